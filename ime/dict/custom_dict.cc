/*
 * Keeps the user's own terms in memory by reading, in one dictionary for Japanese and one for
 * English, and writes the whole file anew at each edit. Add(), Delete() and Change() share one
 * path: Editable(), a copy of terms_, the change, then SyncToFile(), with the copy swapped back if
 * writing fails. loadFailed_ bars writing over a file that could not be read, and setAside_ has a
 * damaged or foreign file moved away before the first write.
 */
#include "ime/dict/custom_dict.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/custom_dict_file.h"
#include "ime/dict/dictionary_utility.h"

namespace {

const char kPartOfSpeechText[] = "名詞";
const unsigned kAbbreviationClass = 0x17000;
const unsigned kAbbreviationWordProperty = 0x14000;

CustomDictionary* g_japanese = nullptr;
CustomDictionary* g_english = nullptr;

// Characters and bytes are limited separately, because a UTF-8 character can take up to four
// bytes. A line break or NUL inside the text is refused too.
bool AcceptableText(const std::string& s) {
  return CodeConverter::GetUTF8StrLength(s) <= CustomDictionary::kMaxTermChars &&
         s.size() <= kCustomDictMaxTextBytes && s.find('\n') == std::string::npos &&
         s.find('\0') == std::string::npos && CodeConverter::IsValidUTF8String_Simple_Check(s);
}

}  // namespace

CustomDictionary::CustomDictionary(bool japanese) : japanese_(japanese) {}

CustomDictionary::~CustomDictionary() = default;

// dir counts only in the call that creates the instance. The instance is kept even when loading
// fails, and later edits try the load again.
CustomDictionary* CustomDictionary::GetInstance(const char* dir) {
  if (g_japanese == nullptr) {
    g_japanese = new CustomDictionary(true);
    g_japanese->Load(dir);
  }
  return g_japanese;
}

CustomDictionary* CustomDictionary::GetInstance() { return g_japanese; }

CustomDictionary* CustomDictionary::GetEnglishCustomDictInstance(const char* dir) {
  if (g_english == nullptr) {
    g_english = new CustomDictionary(false);
    g_english->Load(dir);
  }
  return g_english;
}

CustomDictionary* CustomDictionary::GetEnglishCustomDictInstance() { return g_english; }

// Setting the pointers to null lets the next call with a directory create and load a new instance.
void CustomDictionary::FreeInstance() {
  delete g_japanese;
  g_japanese = nullptr;
  delete g_english;
  g_english = nullptr;
}

void CustomDictionary::Load(const char* dir) {
  // Contents and flags are reset first, so Load() can be repeated on the same object.
  clear();
  loadFailed_ = false;
  setAside_ = false;
  if (dir == nullptr) {
    // No directory: nothing to read, and nowhere to write.
    dir_.clear();
    loadFailed_ = true;
    return;
  }
  dir_ = dir;
  std::vector<std::string> readings, words, partsOfSpeech;
  std::vector<unsigned long long> stamps;
  switch (ReadCustomDictFile(dir_, japanese_, readings, words, partsOfSpeech, stamps)) {
    case kCustomDictRead:
    // A missing file counts as an empty dictionary; the first edit will write it.
    case kCustomDictMissing:
      break;
    case kCustomDictDamaged:
    case kCustomDictForeign:
      // Terms that the reader did return are still filed below; the flag only affects the next
      // write.
      setAside_ = true;
      break;
    case kCustomDictUnreadable:
      std::fprintf(stderr, "Can't read %s/%s: %s\n", dir_.c_str(),
                   CustomDictFileName(japanese_).c_str(), std::strerror(errno));
      // dir_ stays set, which is what lets Editable() try again later.
      loadFailed_ = true;
      return;
  }
  // The vectors run in parallel, so index i describes one term. Terms go straight into the map
  // without the duplicate test of AddToMap().
  for (size_t i = 0; i < readings.size(); ++i) {
    CustomTerm term;
    term.reading = readings[i];
    term.word = words[i];
    term.timeStamp = stamps[i];
    terms_[term.reading].push_back(term);
  }
}

bool CustomDictionary::IsAcceptable(const CustomTerm& term) {
  return AcceptableText(term.reading) && AcceptableText(term.word);
}

// Tries a failed load again before each edit, so a passing read error does not block editing for
// good. Without a directory dir_ is empty, nothing is retried and the answer stays false.
bool CustomDictionary::Editable() {
  if (loadFailed_ && !dir_.empty()) {
    // Load() assigns to dir_, so it gets a pointer into a separate copy.
    const std::string dir = dir_;
    Load(dir.c_str());
  }
  return !loadFailed_;
}

int CustomDictionary::Add(const std::vector<CustomTerm>& terms) {
  if (!Editable()) return -1;
  TermMap saved = terms_;
  int result = 0;
  for (const CustomTerm& term : terms) {
    // Terms the file cannot hold are passed over without failing the call.
    if (IsAcceptable(term)) result = AddToMap(term);
  }
  if (SyncToFile() != 0) {
    // Undoes the change in memory, so lookups do not offer terms that were never saved.
    terms_.swap(saved);
    return -1;
  }
  return result;
}

// A term that is not present is ignored, and the call still returns 0 once the file is written.
int CustomDictionary::Delete(const std::vector<CustomTerm>& terms) {
  if (!Editable()) return -1;
  TermMap saved = terms_;
  for (const CustomTerm& term : terms) DeleteFromMap(term);
  if (SyncToFile() != 0) {
    terms_.swap(saved);
    return -1;
  }
  return 0;
}

int CustomDictionary::Change(const CustomTerm& oldTerm, const CustomTerm& newTerm) {
  // A term the file cannot hold must not replace one it holds.
  if (!IsAcceptable(newTerm)) return 0;
  if (!Editable()) return -1;
  TermMap saved = terms_;
  // Removing comes first, so that a new term with the same reading and word, say with another time
  // stamp, is not taken for a duplicate. If newTerm already exists elsewhere, oldTerm is still
  // removed and the result is 0.
  DeleteFromMap(oldTerm);
  const int added = AddToMap(newTerm);
  if (SyncToFile() != 0) {
    terms_.swap(saved);
    return -1;
  }
  return added;
}

// Reading and word alone identify a term; time stamp, cost and property are not compared.
bool CustomDictionary::IsExist(const CustomTerm& term) const {
  TermMap::const_iterator it = terms_.find(term.reading);
  if (it == terms_.end()) return false;
  for (const CustomTerm& t : it->second) {
    if (t.word == term.word) return true;
  }
  return false;
}

int CustomDictionary::AddToMap(const CustomTerm& term) {
  if (IsExist(term)) return 0;
  terms_[term.reading].push_back(term);
  return 1;
}

void CustomDictionary::DeleteFromMap(const CustomTerm& term) {
  TermMap::iterator it = terms_.find(term.reading);
  if (it == terms_.end()) return;
  std::vector<CustomTerm>& list = it->second;
  for (std::vector<CustomTerm>::iterator t = list.begin(); t != list.end(); ++t) {
    if (t->word == term.word) {
      // erase() invalidates the iterator, so the loop must end here. A list that becomes empty
      // stays in the map, and lookups then append nothing for that reading.
      list.erase(t);
      return;
    }
  }
}

int CustomDictionary::SyncToFile() {
  if (loadFailed_) return -1;
  if (setAside_) {
    if (!SetAsideCustomDictFile(dir_, japanese_)) return -1;
    // Cleared only after the move succeeded, so a failed move is tried again at the next edit.
    setAside_ = false;
  }
  std::vector<CustomTerm> all;
  // Unsorted output follows the map: by reading, and within one reading in the order the terms
  // were added.
  GetAllCustomTerm(all, false);
  std::vector<std::string> readings, words, partsOfSpeech;
  std::vector<unsigned long long> stamps;
  for (const CustomTerm& term : all) {
    readings.push_back(term.reading);
    words.push_back(term.word);
    partsOfSpeech.push_back(kPartOfSpeechText);
    stamps.push_back(term.timeStamp);
  }
  return CustomDictImportUTF8(dir_, readings, words, partsOfSpeech, stamps, japanese_);
}

void CustomDictionary::clear() { terms_.clear(); }

void CustomDictionary::GetAllCustomTerm(std::vector<CustomTerm>& out, bool sorted) const {
  for (const TermMap::value_type& kv : terms_) {
    out.insert(out.end(), kv.second.begin(), kv.second.end());
  }
  // Sorts all of out, including terms the caller had in it before.
  if (sorted) std::sort(out.begin(), out.end());
}

void CustomDictionary::LookupExact(const std::string& reading,
                                   std::vector<CustomTerm>& out) const {
  GetExactWord(reading, out);
}

void CustomDictionary::LookupPredictive(const std::string& prefix,
                                        std::vector<CustomTerm>& out) const {
  GetPredictWord(prefix, out);
}

void CustomDictionary::LookupAbbreviationWord(const std::string& reading, std::vector<Word*>& out,
                                              unsigned limit) const {
  GetAbbreviationWord(reading, out, limit);
}

void CustomDictionary::GetExactWord(const std::string& reading,
                                    std::vector<CustomTerm>& out) const {
  TermMap::const_iterator it = terms_.find(reading);
  if (it != terms_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

void CustomDictionary::GetPredictWord(const std::string& prefix,
                                      std::vector<CustomTerm>& out) const {
  // Keys with a common prefix lie next to each other in the map, starting at lower_bound. For か
  // the walk takes か, かい and かき and stops at き.
  for (TermMap::const_iterator it = terms_.lower_bound(prefix);
       it != terms_.end() && DictionaryUtility::StartsWith(it->first, prefix); ++it) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
}

void CustomDictionary::GetAbbreviationWord(const std::string& reading, std::vector<Word*>& out,
                                           unsigned limit) const {
  TermMap::const_iterator it = terms_.find(reading);
  if (it == terms_.end()) return;
  unsigned added = 0;
  for (const CustomTerm& term : it->second) {
    // A limit of 0 means no limit. added counts the words made by this call, not those already in
    // out.
    if (limit != 0 && added >= limit) break;
    // Terms of another class are skipped and do not use up the limit.
    if (DictionaryUtility::TermDictDetailProp(term.termProperty) != kAbbreviationClass) continue;
    Word* word = Word::NewWord();
    // When no Word can be had the loop ends, and those already appended stay in out.
    if (word == nullptr) break;
    const uint16_t pos =
        static_cast<uint16_t>(DictionaryUtility::TermPartOfSpeechProp(term.termProperty));
    word->surface = term.word;
    word->reading = reading;
    word->partCount = 1;
    word->partIds.assign(1, pos);
    // The word has a single part, so the same part of speech serves as its left and right id.
    word->lid = pos;
    word->rid = pos;
    word->cost = term.cost;
    // The word gets this fixed property in place of the term's own, which was only needed for the
    // class test.
    word->termProperty = kAbbreviationWordProperty;
    out.push_back(word);
    ++added;
  }
}
