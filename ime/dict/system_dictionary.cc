/*
 * Finds words by reading in a dictionary file, and by surface in an index built for one text. A
 * forward lookup asks the reading trie for ids, and GetValue then appends the records of each id
 * that pass the filter of its mode. A reverse lookup finds nothing until CacheReconvertDict has
 * scanned the records and noted the places of those that can match; AppendRecord decodes them on
 * demand. Two process-wide instances, main and kernel, are created and freed together. The
 * strategy cache holds pointers to pooled words, so it must be cleared when the pool is reset.
 */
#include "ime/dict/system_dictionary.h"

#include <algorithm>
#include <set>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/dict_format.h"
#include "ime/dict/dictionary_utility.h"

using namespace dictformat;

SystemDictionary* SystemDictionary::instance_ = nullptr;
SystemDictionary* SystemDictionary::kernel_instance_ = nullptr;

namespace {

// Byte offsets of every character boundary of text, from 0, without its end.
std::vector<size_t> CharStarts(const std::string& text) {
  std::vector<size_t> starts;
  size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    int n = CodeConverter::GetUTF8CharLength(text.data() + i);
    // A length of 0 or less counts as one byte, so the loop moves on even over malformed text.
    // With lengths 3 and 1, "はa" gives the starts 0 and 3.
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return starts;
}

}  // namespace

SystemDictionary::SystemDictionary(MarisaTrie::Proof proof)
    : file_(DictFile::kIntervalIndex, proof) {}

SystemDictionary::~SystemDictionary() {}

// dir matters just when an instance is created: an instance made with a null dir stays empty, and
// a later call with a directory does not load it.
SystemDictionary* SystemDictionary::GetInstance(const char* dir) {
  if (instance_ == nullptr) {
    instance_ = new SystemDictionary();
    if (dir != nullptr) instance_->Load((std::string(dir) + "/dict.bin").c_str());
  }
  if (kernel_instance_ == nullptr) {
    kernel_instance_ = new SystemDictionary(MarisaTrie::kKeysRequired);
    if (dir != nullptr) kernel_instance_->Load((std::string(dir) + "/kernel_dict.bin").c_str());
  }
  return instance_;
}

SystemDictionary* SystemDictionary::GetInstance() { return instance_; }

SystemDictionary* SystemDictionary::GetKernelInstance() { return kernel_instance_; }

void SystemDictionary::FreeInstance() {
  delete instance_;
  // The null pointers let the next GetInstance(dir) start afresh. Pointers handed out earlier are
  // dead from here on.
  instance_ = nullptr;
  delete kernel_instance_;
  kernel_instance_ = nullptr;
}

void SystemDictionary::Load(const char* path) {
  // After a failed load this test lets another path be tried; after a successful one further paths
  // are ignored.
  if (file_.loaded()) return;
  file_.Load(path);
}

void SystemDictionary::GetValue(uint32_t readingId, const std::string& reading,
                                std::vector<Word*>& out, unsigned limit,
                                LookupMode mode) const {
  // The LookupMode values are defined from the RecordFilter values, so the cast keeps their
  // meaning. limit applies to this one reading.
  file_.AppendWords(readingId, reading, static_cast<DictFile::RecordFilter>(mode), limit, &out);
}

void SystemDictionary::LookupWithMode(const std::string& key, std::vector<Word*>& out,
                                      unsigned limit, LookupMode mode) const {
  uint32_t id;
  if (file_.readings().lookup(key, &id)) GetValue(id, key, out, limit, mode);
}

void SystemDictionary::LookupExact(const std::string& key, std::vector<Word*>& out,
                                   unsigned limit) const {
  LookupWithMode(key, out, limit, kAllRecords);
}

void SystemDictionary::LookupSystemExact(const std::string& key, std::vector<Word*>& out,
                                         unsigned limit) const {
  GetSystemExactWord(key, out, limit);
}

void SystemDictionary::GetSystemExactWord(const std::string& key, std::vector<Word*>& out,
                                          unsigned limit) const {
  LookupWithMode(key, out, limit, kPartRecords);
}

void SystemDictionary::GetStrategyExactWord(const std::string& key, std::vector<Word*>& out,
                                            unsigned limit) const {
  LookupWithMode(key, out, limit, kNoPartRecords);
}

void SystemDictionary::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                    unsigned limit) const {
  // limit is passed on for each reading, so two matching readings with limit 2 can give four
  // words. The call overwrites both scratch members, so two calls on one object must not overlap.
  file_.readings().find(key, &prefixes_);
  for (const MarisaTrie::Prefix& p : prefixes_) {
    prefix_.assign(key, 0, p.length);
    GetValue(p.id, prefix_, out, limit, kPartRecords);
  }
}

void SystemDictionary::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                        unsigned limit, unsigned maxKeys) const {
  std::vector<MarisaTrie::Completion> completions;
  file_.readings().predict(key, &completions, maxKeys);
  for (const MarisaTrie::Completion& c : completions) {
    // maxKeys bounds the readings and limit the words of each, so one call can append up to
    // maxKeys times limit words.
    GetValue(c.id, c.key, out, limit, kPredictiveRecords);
  }
}

void SystemDictionary::LookupStrategyExact(const std::string& key, std::vector<Word*>& out,
                                           unsigned limit) const {
  auto it = strategy_cache_.find(key);
  // A list made with a smaller limit may be cut short, so it cannot serve a larger one: an item of
  // limit 512 answers a request for 2, but one of limit 1 does not answer 512.
  if (it != strategy_cache_.end() && it->second.limit >= limit) {
    const std::vector<Word*>& words = it->second.words;
    const size_t n = std::min<size_t>(limit, words.size());
    out.insert(out.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
    return;
  }
  GetStrategyExactWord(key, out, limit);
  StrategyCacheItem& item = strategy_cache_[key];
  item.limit = limit;
  item.words = out;
}

void SystemDictionary::ClearCache() { strategy_cache_.clear(); }

bool SystemDictionary::IsSystemWord(const std::string& reading,
                                    const std::string& surface) const {
  std::vector<Word*> words;
  // At most 200 records of the reading are compared.
  LookupExact(reading, words, 200);
  for (const Word* w : words) {
    if (w->surface == surface) return true;
  }
  return false;
}

void SystemDictionary::CacheReconvertDict(const std::string& text) {
  UnloadReconvertCache();
  std::set<uint32_t> surface_ids;
  std::set<uint32_t> reading_ids;
  std::vector<MarisaTrie::Prefix> prefixes;
  // Trying every character start finds the surfaces inside the text as well as those at its
  // beginning.
  for (size_t start : CharStarts(text)) {
    file_.surfaces().find(text.substr(start), &prefixes);
    for (const MarisaTrie::Prefix& p : prefixes) surface_ids.insert(p.id);
  }
  // Readings are looked up in the hiragana form, so ネコ in the text leads to the reading ねこ.
  const std::string hiragana = DictionaryUtility::KataToHira(text);
  for (size_t start : CharStarts(hiragana)) {
    file_.readings().find(hiragana.substr(start), &prefixes);
    for (const MarisaTrie::Prefix& p : prefixes) reading_ids.insert(p.id);
  }

  for (uint32_t id = 0; id < file_.num_indexed(); ++id) {
    DictFile::Cursor cursor;
    if (!file_.Records(id, &cursor)) continue;
    const bool reading_collected = reading_ids.count(id) != 0;
    std::string reading;
    bool have_reading = false;
    uint8_t flags;
    size_t length;
    while (file_.Peek(&cursor, &flags, &length)) {
      // The reference gets its own cursor at this record, so it must be taken before Skip moves
      // on.
      const RecordRef ref{id, {cursor.next, cursor.end, 1}};
      const uint8_t kind = flags & kSurfaceKindMask;
      if (kind == kSurfaceId || kind == kSurfaceIdAlt) {
        // The last three bytes of the record are the surface id, high byte first: 01 02 03 gives
        // 0x010203, or 66051.
        const unsigned char* t = cursor.next + length - 3;
        const uint32_t sid = uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2];
        if (surface_ids.count(sid) != 0) reverse_by_id_.emplace(sid, ref);
      } else if (reading_collected) {
        // The reading is fetched when a record first needs it and kept for the other records of
        // this id.
        if (!have_reading) have_reading = file_.Reading(id, &reading);
        if (have_reading) {
          const std::string surface =
              kind == kSurfaceIsReading ? reading : DictionaryUtility::HiraToKata(reading);
          // The reading matched the hiragana form, so the surface itself may be absent: ねこ in the
          // text also brings up the record of ネコ, which is dropped here.
          if (!surface.empty() && text.find(surface) != std::string::npos) {
            reverse_by_text_.emplace(surface, ref);
            longest_text_key_ = std::max(longest_text_key_, surface.size());
          }
        }
      }
      DictFile::Skip(&cursor, length);
    }
  }
  reconvert_ = true;
}

void SystemDictionary::UnloadReconvertCache() {
  reverse_by_id_.clear();
  reverse_by_text_.clear();
  longest_text_key_ = 0;
  reconvert_ = false;
}

bool SystemDictionary::AppendRecord(const RecordRef& ref, std::vector<Word*>& out) const {
  std::string reading;
  if (!file_.Reading(ref.readingId, &reading)) return false;
  Word* word = Word::NewWord();
  if (word == nullptr) return false;
  // Decode moves the cursor, and the one in the index must stay at its record for later lookups.
  DictFile::Cursor cursor = ref.cursor;
  if (!file_.Decode(&cursor, reading, word)) {
    // The word came from the pool and is not in out yet, so it is handed back here.
    Word::Recycle(word);
    return false;
  }
  out.push_back(word);
  return true;
}

void SystemDictionary::LookupReverse(const std::string& text, std::vector<Word*>& out,
                                     unsigned limit) const {
  if (!reconvert_) return;
  unsigned added = 0;
  std::vector<MarisaTrie::Prefix> prefixes;
  file_.surfaces().find(text, &prefixes);
  for (const MarisaTrie::Prefix& p : prefixes) {
    auto range = reverse_by_id_.equal_range(p.id);
    for (auto it = range.first; it != range.second; ++it) {
      // added counts the words of this call across both indexes, so words already in out do not
      // use up the limit, and a limit of 0 adds none.
      if (added >= limit) return;
      if (AppendRecord(it->second, out)) ++added;
    }
  }
  // Every character prefix of text, up to the longest key of the index.
  size_t end = 0;
  while (end < text.size()) {
    const int n = CodeConverter::GetUTF8CharLength(text.data() + end);
    // The minimum keeps end inside the text when the last character is cut short.
    end = std::min(text.size(), end + (n > 0 ? static_cast<size_t>(n) : 1));
    // No longer prefix can match. With a longest key of 12 bytes, three-byte characters give the
    // ends 3, 6, 9 and 12, and 15 returns.
    if (end > longest_text_key_) return;
    auto range = reverse_by_text_.equal_range(text.substr(0, end));
    for (auto it = range.first; it != range.second; ++it) {
      if (added >= limit) return;
      if (AppendRecord(it->second, out)) ++added;
    }
  }
}

void SystemDictionary::PrefetchData() const { file_.Prefetch(); }
