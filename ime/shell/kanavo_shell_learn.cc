// Learning, the user's custom dictionaries and the sub-dictionary header
// reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/user_file.h"
#include "ime/base/util.h"
#include "ime/converter/pos_matcher.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/system_dictionary.h"
#include "ime/shell/kanavo_shell.h"
#include "ime/shell/shell_state.h"

namespace {

// Counted in characters, not bytes, for reading and value separately; 80 is still learned, 81 is
// not.
const unsigned kMaxLearnChars = 80;
const unsigned kPropertyPhrase = 7;
const unsigned kPropertyTimeDate = 0xfe;

unsigned Chars(const std::string& s) { return CodeConverter::GetUTF8StrLength(s); }

bool TooLong(const candidate_info& c) {
  return Chars(c.reading) > kMaxLearnChars || Chars(c.value) > kMaxLearnChars;
}

unsigned TypeOf(unsigned property) {
  return static_cast<unsigned>(GetDetailProp(static_cast<int>(property), kDetailPropType));
}

LearnDict* LearnDictFor(bool japanese) {
  return japanese ? LearnDict::GetInstance() : LearnDict::GetEnglishLearnDictInstance();
}

CustomDictionary* CustomDictFor(bool japanese) {
  return japanese ? CustomDictionary::GetInstance()
                  : CustomDictionary::GetEnglishCustomDictInstance();
}

// The length is tested first, so the conversion is made for exactly one character.
bool IsSingleKanji(const std::string& s) {
  return Chars(s) == 1 && Util::IsKanji(CodeConverter::UTF8ToUCS4(s));
}

// Which lengths of the two values may join, and how.
bool KanjiRuleHolds(const std::string& previous, const std::string& current) {
  // Two single characters must both be kanji. A single kanji takes a longer value only if that is
  // one of the three endings: 林 and さん join, 林 and です do not. A longer value takes a single kanji,
  // as in 東京 and 都. Two longer values pass, and so does a pair with an empty value.
  const unsigned p = Chars(previous);
  const unsigned c = Chars(current);
  if (p == 1 && c == 1) return IsSingleKanji(previous) && IsSingleKanji(current);
  if (p == 1 && c > 1) {
    return IsSingleKanji(previous) &&
           (current == "ちゃん" || current == "くん" || current == "さん");
  }
  if (p > 1 && c == 1) return IsSingleKanji(current);
  return true;
}

bool InSuffixRanges(unsigned id) {
  static const unsigned kRanges[][2] = {
      {1, 143}, {424, 445}, {467, 479}, {489, 543}, {573, 772}};
  // Both ends belong to a range: 143 is inside and 144 outside.
  for (const auto& range : kRanges) {
    if (id >= range[0] && id <= range[1]) return true;
  }
  return false;
}

// Asked just for phrases that are not system words. One reason against the pair is enough to
// refuse it.
bool MayJoin(const candidate_info& previous, const candidate_info& current,
             const candidate_info& phrase, int count) {
  // The count is the one reported when current was learned a moment before; 2 is the lowest that
  // lets a pair join.
  if (count <= 1) return false;
  if (previous.value == current.value) return false;
  if (phrase.value.find("笑") != std::string::npos) return false;
  if (TypeOf(previous.property) == kPropertyTimeDate ||
      TypeOf(current.property) == kPropertyTimeDate) {
    return false;
  }
  // Tested on the joined text, so one such character in either half rules the phrase out: 東京
  // followed by 2 is not joined.
  if (Util::HasAlphabet(phrase.value) || Util::HasPunctuationExceptLong(phrase.value) ||
      Util::HasNumber(phrase.value)) {
    return false;
  }
  if (!KanjiRuleHolds(previous.value, current.value)) return false;
  if (InSuffixRanges(previous.lid)) return false;
  return !POSMatcher::IsUnSuitableSuffix(current.rid);
}

// Learns current after previous: LearnDict's result.
int LearnInto(LearnDict* dict, candidate_info& previous, candidate_info& current, int& count) {
  // The word to learn goes first, its predecessor after it as reading and value. LearnPhrase
  // passes an empty predecessor, so both of those are empty for a phrase.
  return dict->UserCandLearn(current, previous.reading, previous.value, "", true, true, count);
}

}  // namespace

namespace {

// The phrase step of Learn: previous and current joined into one entry of
// the Japanese dictionary when they qualify. 0, or -1.
int LearnPhrase(candidate_info& previous, const candidate_info& current, int count) {
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return -1;
  const unsigned long long stamp = dict->GetTimeStamp(previous);
  // Besides ending the step when there is no stamp for previous, this keeps the subtraction below
  // from wrapping to a huge unsigned value.
  if (stamp == 0) return 0;

  candidate_info phrase;
  phrase.reading = previous.reading + current.reading;
  phrase.value = previous.value + current.value;
  phrase.count = 0;
  // Dated one unit before previous: a stamp of 1000 gives the phrase 999, so it does not count as
  // newer than its own first half.
  phrase.timeStamp = stamp - 1;
  phrase.property = kPropertyPhrase;
  // The phrase takes rid from its second half and lid from its first, the same two ids that
  // MayJoin tests.
  phrase.rid = current.rid;
  phrase.lid = previous.lid;
  // Halves that passed the limit in Learn can exceed it together, as 50 and 50 characters do.
  if (TooLong(phrase)) return 0;

  const SystemDictionary* system = SystemDictionary::GetInstance();
  if (system == nullptr) return 0;
  // A pair that forms a system word skips MayJoin and is joined even at a count of 1.
  if (!system->IsSystemWord(phrase.reading, phrase.value) &&
      !MayJoin(previous, current, phrase, count)) {
    return 0;
  }
  candidate_info none;
  none.timeStamp = phrase.timeStamp;
  none.property = kPropertyPhrase;
  int phraseCount = 0;
  // A phrase the log could not give back is simply not joined.
  return LearnInto(dict, none, phrase, phraseCount) == LearnDict::kNotWritten ? -1 : 0;
}

}  // namespace

int Learn(candidate_info& previous, candidate_info& current, bool japanese) {
  if (!kanavoshell::IsRunning()) return -1;
  // This and the length test below answer 0 although nothing is stored: such a request counts as
  // not meant for learning, not as failed.
  if (g_kanavo_shell_properties.learnLevel < 2) return 0;
  if (TooLong(previous) || TooLong(current)) return 0;
  // Writes into the caller's object, replacing the stamp it came with.
  current.timeStamp = static_cast<uint64_t>(Util::GetTime());
  if (TypeOf(current.property) == kPropertyPhrase) {
    // Replaces the low byte and keeps the bits above it: 0x107 becomes 0x102.
    current.property = (current.property & ~0xffu) | 2u;
  }
  // A learned dictionary that does not exist (after an import) learns
  // nothing and fails nothing; a learning that does not reach its log, or
  // that the log could not give back, fails and changes nothing.
  int count = 0;
  LearnDict* chosen = LearnDictFor(japanese);
  if (chosen != nullptr && LearnInto(chosen, previous, current, count) != LearnDict::kChanged) {
    return -1;
  }
  int r = 0;
  // Has to follow the learning of current, whose count it needs. The phrase goes into the same
  // Japanese instance, so the one sync below covers both entries.
  if (japanese && !previous.reading.empty() && !previous.value.empty()) {
    r = LearnPhrase(previous, current, count);
  }
  // On disk before it returns.
  if (chosen != nullptr && chosen->SyncLog() != 0) return -1;
  return r;
}

// Plainer than Learn: no learning level, no length limit, no joined phrase, and the caller's time
// stamp is kept. A missing dictionary is a failure here, and count goes back to the caller.
int LearnUserHistory(candidate_info& previous, candidate_info& current, bool japanese,
                     int& count) {
  if (!kanavoshell::IsRunning()) return -1;
  LearnDict* dict = LearnDictFor(japanese);
  if (dict == nullptr) return -1;
  if (LearnInto(dict, previous, current, count) != LearnDict::kChanged) return -1;
  return dict->SyncLog() == 0 ? 0 : -1;
}

int DeleteCand(candidate_info* entry) {
  if (entry == nullptr) return -1;
  // Freed at shut-down, so a stopped engine deletes nothing.
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return 0;
  // A deletion that did not reach the log would come back at the next start.
  if (dict->UserCandDelete(*entry) == LearnDict::kNotWritten) return -1;
  // Results other than kNotWritten get this far and count as success once the log is synced.
  return dict->SyncLog() == 0 ? 0 : -1;
}

int ClearUserHistory(const char* userDir) {
  // An empty directory would name files at the root.
  if (userDir == nullptr || *userDir == '\0' || !kanavoshell::IsRunning()) return -1;
  // The user directory belongs to another process.
  if (UserFilesReadOnly()) return -1;
  const std::string dir(userDir);
  // Both are tried; logs left behind come back in the new instances.
  const bool removedJa = LearnDict::RemoveFiles(dir, true);
  const bool removedEn = LearnDict::RemoveFiles(dir, false);
  // Pointers to the old instances are dead from here on; code that calls this function has to
  // fetch them again, as ImportLearnDictFromSqlite does. The files are removed first because the
  // new instances would otherwise read them back.
  LearnDict::FreeInstance();
  LearnDict::GetInstance(dir);
  LearnDict::GetEnglishLearnDictInstance(dir);
  kanavoshell::learnedNumberFormat = kanavoshell::kDefaultNumberFormat;
  return removedJa && removedEn ? 0 : -1;
}

int ImportLearnDictFromSqlite(std::vector<candidate_info>& japanese,
                              std::vector<candidate_info>& english, const std::string& userDir) {
  // The import replaces the learned entries instead of adding to them. If clearing fails, nothing
  // is imported.
  if (ClearUserHistory(userDir.c_str()) != 0) return -1;
  LearnDict* ja = LearnDict::GetInstance();
  LearnDict* en = LearnDict::GetEnglishLearnDictInstance();
  if (ja == nullptr || en == nullptr) return -1;
  // A log is synced only after its own import worked. The two languages are separate statements,
  // so English is still tried when Japanese fails.
  const bool storedJa = ja->ImportLearnDict(japanese) == 1 && ja->SyncLog() == 0;
  const bool storedEn = en->ImportLearnDict(english) == 1 && en->SyncLog() == 0;
  const bool stored = storedJa && storedEn;
  // Both instances are gone even after a success. Until they are created again, LearnUserHistory
  // returns -1 and DeleteCand finds nothing to delete.
  LearnDict::FreeInstance();
  return stored ? 0 : -1;
}

int ImportCustom(const std::vector<CustomTerm>& terms, const std::string& userDir,
                 bool japanese) {
  if (!kanavoshell::IsRunning()) return -1;
  CustomDictionary* dict = CustomDictFor(japanese);
  if (dict == nullptr) {
    // The directory matters just for creating a missing dictionary; with an instance present,
    // userDir is ignored.
    if (userDir.empty()) return -1;
    dict = japanese ? CustomDictionary::GetInstance(userDir.c_str())
                    : CustomDictionary::GetEnglishCustomDictInstance(userDir.c_str());
  }
  if (dict == nullptr) return -1;
  return dict->Add(terms) < 0 ? -1 : 0;
}

int CustomDictAdd(const CustomTerm* term, bool japanese) {
  if (term == nullptr) return -1;
  // Works on a copy, so the time stamp set by CustomDictAddArray does not reach the caller's term.
  std::vector<CustomTerm> terms(1, *term);
  return CustomDictAddArray(terms, japanese);
}

int CustomDictAddArray(std::vector<CustomTerm>& terms, bool japanese) {
  if (!kanavoshell::IsRunning()) return -1;
  CustomDictionary* dict = CustomDictFor(japanese);
  if (dict == nullptr) return -1;
  // Changes the caller's terms, and they keep the new stamps even when the addition fails.
  for (CustomTerm& term : terms) term.timeStamp = static_cast<uint64_t>(Util::GetTime());
  return dict->Add(terms) < 0 ? -1 : 0;
}

int CustomDictDelete(const std::vector<CustomTerm>& terms, bool japanese) {
  if (!kanavoshell::IsRunning()) return -1;
  CustomDictionary* dict = CustomDictFor(japanese);
  if (dict == nullptr) return -1;
  return dict->Delete(terms) < 0 ? -1 : 0;
}

int CustomDictChange(const CustomTerm* oldTerm, const CustomTerm* newTerm, bool japanese) {
  if (oldTerm == nullptr || newTerm == nullptr || !kanavoshell::IsRunning()) return -1;
  CustomDictionary* dict = CustomDictFor(japanese);
  if (dict == nullptr) return -1;
  return dict->Change(*oldTerm, *newTerm) < 0 ? -1 : 0;
}

int GetAllCustomTerm(std::vector<CustomTerm>& out, bool japanese) {
  if (!kanavoshell::IsRunning()) return -1;
  const CustomDictionary* dict = CustomDictFor(japanese);
  if (dict == nullptr) return -1;
  dict->GetAllCustomTerm(out, true);
  return 0;
}

namespace {

// The magic also tells how the name is encoded: one value sends it through the locale codec, the
// other through the UTF-8 conversion.
const uint32_t kSubDictMagicLocale = 0xe5a1c2ee;
const uint32_t kSubDictMagicUtf8 = 0x9e8f910c;

// Copies at most size - 1 characters and terminates them: size 5 turns "1970-01-01" into "1970".
// With size 0 nothing is written.
void CopyWide(const wchar_t* from, wchar_t* to, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  for (; i + 1 < size && from[i] != L'\0'; ++i) to[i] = from[i];
  to[i] = L'\0';
}

// The value is stored lowest byte first, so it is built from the last byte down: 0c 91 8f 9e gives
// 0x9e8f910c. At most 8 bytes may be asked for, the size of buf. A short read leaves value as it
// was.
bool ReadLe(FILE* f, size_t bytes, uint64_t* value) {
  unsigned char buf[8];
  if (std::fread(buf, 1, bytes, f) != bytes) return false;
  *value = 0;
  for (size_t i = bytes; i > 0; --i) *value = (*value << 8) | buf[i - 1];
  return true;
}

}  // namespace

int SubDictGetDescription(const char* path, unsigned char* id, wchar_t* name, size_t nameSize,
                          unsigned int* count, wchar_t* date, size_t dateSize) {
  if (path == nullptr || id == nullptr || name == nullptr || count == nullptr ||
      date == nullptr) {
    return -1;
  }
  FILE* f = std::fopen(path, "rb");
  // Results -1 and -2 come before any output is written; past this point the defaults are in
  // place.
  if (f == nullptr) return -2;
  *id = 0;
  CopyWide(L"名前のない", name, nameSize);
  *count = 0;
  CopyWide(L"1970-01-01", date, dateSize);

  // The whole header is read before any output changes: a wrong magic or a
  // header cut short anywhere leaves every output at its default.
  uint64_t magic = 0, stamp = 0, file_id = 0, length = 0, entries = 0;
  bool whole = ReadLe(f, 4, &magic) && (magic == kSubDictMagicLocale || magic == kSubDictMagicUtf8);
  std::vector<char> raw;
  // The header holds 4 bytes of magic, 8 of stamp, 1 of id, 1 of name length, the name with its
  // NUL, and 4 of entry count. With a name length of 5, the count starts at byte 20.
  if (whole) whole = ReadLe(f, 8, &stamp) && ReadLe(f, 1, &file_id) && ReadLe(f, 1, &length);
  if (whole) {
    // The name and its NUL; terminated here whatever the file holds.
    raw.assign(static_cast<size_t>(length) + 2, '\0');
    // For a length of 5 the buffer has 7 bytes and 6 are read, so the last one stays NUL.
    whole = std::fread(raw.data(), 1, static_cast<size_t>(length) + 1, f) ==
                static_cast<size_t>(length) + 1 &&
            ReadLe(f, 4, &entries);
  }
  std::fclose(f);
  if (!whole) return -3;

  // Only the low 32 bits of the stamp are used as seconds; the upper half is ignored.
  const std::time_t seconds = static_cast<std::time_t>(stamp & 0xffffffffu);
  std::tm local;
  // The date follows the local time zone: a stamp of 0 shows 1970-01-01 at UTC but 1969-12-31 in
  // zones behind it.
  if (localtime_r(&seconds, &local) != nullptr && dateSize > 0) {
    wchar_t buf[64];
    // A result of 0 means that buf holds no usable text, so the default date stays.
    if (std::wcsftime(buf, sizeof(buf) / sizeof(buf[0]), L"%Y-%m-%d", &local) > 0) {
      CopyWide(buf, date, dateSize);
    }
  }
  *id = static_cast<unsigned char>(file_id);
  raw.back() = '\0';
  if (magic == kSubDictMagicUtf8) {
    const std::wstring wide = CodeConverter::UTF8ToWide(raw.data());
    // A name that converts to nothing leaves the default name in place.
    if (!wide.empty()) CopyWide(wide.c_str(), name, nameSize);
  } else if (nameSize > 0) {
    // Reached with nameSize above 0, without which nameSize - 1 would wrap around.
    std::vector<wchar_t> wide(nameSize, L'\0');
    const size_t n =
        kanavocodec::mbstowcs_r(wide.data(), raw.data(), static_cast<unsigned>(nameSize - 1));
    // The value -1 cast to size_t reports a failed conversion, after which the default name stays.
    // Otherwise the index below is capped at the last element.
    if (n != static_cast<size_t>(-1)) {
      wide[std::min(n, nameSize - 1)] = L'\0';
      CopyWide(wide.data(), name, nameSize);
    }
  }
  *count = static_cast<unsigned int>(entries);
  return 0;
}
