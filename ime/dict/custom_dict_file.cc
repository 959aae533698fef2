/*
 * Turns the four parallel lists of a custom dictionary into the bytes of its file and back.
 * Reading takes the whole file into memory and parses it through a stream over that buffer;
 * writing builds the full image in a string and hands it to ReplaceUserFile. The ".damaged" copy
 * and the rewrite use the same temporary name, so for one directory they must run one after the
 * other.
 */
#include "ime/dict/custom_dict_file.h"

#include <cerrno>
#include <cstring>

#include "ime/base/code_converter.h"
#include "ime/base/user_file.h"

namespace {

const std::string kCustomFileName = "custom.dat";
const std::string kEnglishCustomFileName = "engcustom.dat";
const char kTempFileName[] = "/custom.tmp.dat";

std::string FilePath(const std::string& dir, bool japanese) {
  return dir + "/" + CustomDictFileName(japanese);
}

// bytes must be at most 8, the size of buf. The low byte comes first in the file, so the loop runs
// from the last byte down: c8 00 gives 200. A short read leaves v untouched.
bool ReadLE(FILE* f, int bytes, unsigned long long& v) {
  unsigned char buf[8];
  if (std::fread(buf, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) {
    return false;
  }
  v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | buf[i];
  return true;
}

void PutLE(std::string& out, unsigned long long v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

bool Storable(const std::string& text) {
  return text.size() <= kCustomDictMaxTextBytes &&
         CodeConverter::IsValidUTF8String_Simple_Check(text);
}

}  // namespace

const std::string& CustomDictFileName(bool japanese) {
  return japanese ? kCustomFileName : kEnglishCustomFileName;
}

// A chunk that does not end in a line feed means the line goes on, so the loop appends the next
// one. When the file ends first, the part already read stays in text although the result is false.
bool ReadCustomDictLine(FILE* file, bool keepBlanks, std::string& text) {
  text.clear();
  char buf[kCustomDictMaxTextBytes];
  for (;;) {
    if (std::fgets(buf, sizeof(buf), file) == nullptr) return false;
    const size_t n = std::strlen(buf);
    text.append(buf, n);
    if (n > 0 && buf[n - 1] == '\n') break;
  }
  while (!text.empty()) {
    const char c = text.back();
    if (c != '\n' && c != '\r' && c != '\t' && (keepBlanks || c != ' ')) break;
    text.pop_back();
  }
  return true;
}

CustomDictReadResult ReadCustomDictFile(const std::string& dir, bool japanese,
                                        std::vector<std::string>& readings,
                                        std::vector<std::string>& words,
                                        std::vector<std::string>& partsOfSpeech,
                                        std::vector<unsigned long long>& timeStamps) {
  readings.clear();
  words.clear();
  partsOfSpeech.clear();
  timeStamps.clear();
  std::string bytes;
  if (!ReadUserFile(FilePath(dir, japanese), bytes)) {
    // errno must be read before another call can change it: it alone tells a missing file from an
    // unreadable one.
    return errno == ENOENT ? kCustomDictMissing : kCustomDictUnreadable;
  }
  // An empty file ends here too, so fmemopen is not given a buffer of size 0.
  if (bytes.size() < 4) return kCustomDictForeign;
  FILE* f = fmemopen(&bytes[0], bytes.size(), "rb");
  if (f == nullptr) return kCustomDictUnreadable;
  unsigned long long magic = 0;
  if (!ReadLE(f, 4, magic) || magic != kUserFileMagic) {
    std::fclose(f);
    return kCustomDictForeign;
  }
  CustomDictReadResult result = kCustomDictRead;
  std::string reading, word, pos;
  unsigned long long stamp = 0;
  for (;;) {
    // The start of the term tells a clean end from a cut one: if reading fails with start at the
    // size of the file, the last term was complete; if start lies before it, bytes of an
    // unfinished term remain.
    const long start = std::ftell(f);
    if (!ReadCustomDictLine(f, false, reading) || !ReadCustomDictLine(f, true, word) ||
        !ReadCustomDictLine(f, false, pos) || !ReadLE(f, 8, stamp)) {
      if (start != static_cast<long>(bytes.size())) result = kCustomDictDamaged;
      break;
    }
    if (!Storable(reading) || !Storable(word) || !Storable(pos)) {
      result = kCustomDictDamaged;
      // The stream is already past this term's time stamp, so the next term is read in step.
      continue;
    }
    readings.push_back(reading);
    words.push_back(word);
    partsOfSpeech.push_back(pos);
    timeStamps.push_back(stamp);
  }
  std::fclose(f);
  return result;
}

bool SetAsideCustomDictFile(const std::string& dir, bool japanese) {
  const std::string path = FilePath(dir, japanese);
  std::string bytes;
  if (!ReadUserFile(path, bytes)) return errno == ENOENT;
  return ReplaceUserFile(path + ".damaged", dir + kTempFileName, bytes);
}

int CustomDictExportUTF8(std::string& dir, std::vector<std::string>& readings,
                         std::vector<std::string>& words,
                         std::vector<std::string>& partsOfSpeech,
                         std::vector<unsigned long long>& timeStamps, bool japanese) {
  // Local lists leave the caller's lists unchanged on failure. A damaged file still counts as
  // success and gives the terms that could be read.
  std::vector<std::string> r, w, p;
  std::vector<unsigned long long> t;
  const CustomDictReadResult result = ReadCustomDictFile(dir, japanese, r, w, p, t);
  if (result != kCustomDictRead && result != kCustomDictDamaged) return -1;
  readings.swap(r);
  words.swap(w);
  partsOfSpeech.swap(p);
  timeStamps.swap(t);
  return 0;
}

int CustomDictImportUTF8(const std::string& dir, const std::vector<std::string>& readings,
                         const std::vector<std::string>& words,
                         const std::vector<std::string>& partsOfSpeech,
                         const std::vector<unsigned long long>& timeStamps, bool japanese) {
  if (words.size() != readings.size() || partsOfSpeech.size() != readings.size() ||
      timeStamps.size() != readings.size()) {
    return -1;
  }
  std::string bytes;
  PutLE(bytes, kUserFileMagic, 4);
  for (size_t i = 0; i < readings.size(); ++i) {
    // The term is left out with all four of its parts. UTF-8 and line feeds are not checked here;
    // a line feed inside a text would shift the lines that follow, so callers must refuse it
    // first.
    if (readings[i].size() > kCustomDictMaxTextBytes || words[i].size() > kCustomDictMaxTextBytes ||
        partsOfSpeech[i].size() > kCustomDictMaxTextBytes) {
      continue;
    }
    for (const std::string* text : {&readings[i], &words[i], &partsOfSpeech[i]}) {
      bytes += *text;
      bytes += '\n';
    }
    PutLE(bytes, timeStamps[i], 8);
  }
  // The old file goes only when the new one is whole and on disk.
  return ReplaceUserFile(FilePath(dir, japanese), dir + kTempFileName, bytes) ? 0 : -1;
}
