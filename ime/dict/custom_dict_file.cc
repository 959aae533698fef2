#include "ime/dict/custom_dict_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "ime/base/code_converter.h"
#include "ime/base/user_file.h"

namespace {

const std::string kCustomFileName = "custom.dat";
const std::string kEnglishCustomFileName = "engcustom.dat";
const char kTempFileName[] = "/custom.tmp.dat";

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool ReadLE(FILE* f, int bytes, unsigned long long& v) {
  unsigned char buf[8];
  if (std::fread(buf, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) {
    return false;
  }
  v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | buf[i];
  return true;
}

void WriteLE(FILE* f, unsigned long long v, int bytes) {
  unsigned char buf[8];
  for (int i = 0; i < bytes; ++i) buf[i] = static_cast<unsigned char>(v >> (8 * i));
  std::fwrite(buf, 1, static_cast<size_t>(bytes), f);
}

bool Storable(const std::string& text) {
  return text.size() <= kCustomDictMaxTextBytes &&
         CodeConverter::IsValidUTF8String_Simple_Check(text);
}

}  // namespace

const std::string& CustomDictFileName(bool japanese) {
  return japanese ? kCustomFileName : kEnglishCustomFileName;
}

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

int CustomDictExportUTF8(std::string& dir, std::vector<std::string>& readings,
                         std::vector<std::string>& words,
                         std::vector<std::string>& partsOfSpeech,
                         std::vector<unsigned long long>& timeStamps, bool japanese) {
  const std::string path = dir + "/" + CustomDictFileName(japanese);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  unsigned long long magic = 0;
  if (!ReadLE(f, 4, magic) || magic != kUserFileMagic) {
    std::fclose(f);
    return -1;
  }
  readings.clear();
  words.clear();
  partsOfSpeech.clear();
  timeStamps.clear();
  std::string reading, word, pos;
  unsigned long long stamp = 0;
  while (ReadCustomDictLine(f, false, reading) && ReadCustomDictLine(f, true, word) &&
         ReadCustomDictLine(f, false, pos) && ReadLE(f, 8, stamp)) {
    if (!Storable(reading) || !Storable(word) || !Storable(pos)) continue;
    readings.push_back(reading);
    words.push_back(word);
    partsOfSpeech.push_back(pos);
    timeStamps.push_back(stamp);
  }
  std::fclose(f);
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
  const std::string tmp = dir + kTempFileName;
  FILE* f = OpenUserFile(tmp.c_str(), "wb");
  if (f == nullptr) return -1;
  WriteLE(f, kUserFileMagic, 4);
  for (size_t i = 0; i < readings.size(); ++i) {
    if (readings[i].size() > kCustomDictMaxTextBytes || words[i].size() > kCustomDictMaxTextBytes ||
        partsOfSpeech[i].size() > kCustomDictMaxTextBytes) {
      continue;
    }
    for (const std::string* text : {&readings[i], &words[i], &partsOfSpeech[i]}) {
      std::fwrite(text->data(), 1, text->size(), f);
      std::fputc('\n', f);
    }
    WriteLE(f, timeStamps[i], 8);
  }
  // The old file goes only when the new one is whole and on disk.
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  const std::string path = dir + "/" + CustomDictFileName(japanese);
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return -1;
  }
  SyncDirectory(dir);
  return 0;
}
