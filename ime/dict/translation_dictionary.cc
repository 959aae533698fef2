/*
 * Answers exact-key lookups from a mapped file of three tries, an offset table and a record area.
 * Load maps the file and has ReadTables place the tables; a lookup then goes from key to trie id,
 * from id to offset, and from offset to a record whose u32 ids the reading and text tries turn
 * back into strings. The table pointers point into the mapping held by file_, so they are good
 * only as long as it is.
 */
#include "ime/dict/translation_dictionary.h"

#include <climits>
#include <cstdio>

#include "ime/dict/file_cursor.h"

namespace {

TranslationDictionary* g_translation_dict = nullptr;
TranslationDictionary* g_annotation_dict = nullptr;

// The tries must carry their keys: small files whose proof costs little.
constexpr MarisaTrie::Proof kProof = MarisaTrie::kKeysRequired;

// Counts of 0x8000 or more (negative as i16) do not occur in valid files.
bool ReadCount(FileCursor* c, uint16_t* n) { return c->U16(n) && *n < 0x8000; }

// n u32 ids restored from trie.
bool ReadTexts(FileCursor* c, const MarisaTrie& trie, std::vector<std::string>* out) {
  uint16_t n = 0;
  const unsigned char* ids = nullptr;
  // Take comes before the resize, so a count the area cannot hold fails before anything is
  // allocated for it.
  if (!ReadCount(c, &n) || !c->Take(uint64_t{n} * 4, &ids)) return false;
  out->resize(n);
  for (uint16_t i = 0; i < n; ++i) {
    if (!trie.restore(LoadLe32(ids + 4 * i), &(*out)[i])) return false;
  }
  return true;
}

}  // namespace

TranslationDictionary* TranslationDictionary::GetInstance() {
  if (g_translation_dict == nullptr) g_translation_dict = new TranslationDictionary();
  return g_translation_dict;
}

TranslationDictionary* TranslationDictionary::GetInstance_AnnotationDict() {
  if (g_annotation_dict == nullptr) g_annotation_dict = new TranslationDictionary();
  return g_annotation_dict;
}

void TranslationDictionary::FreeInstance() {
  delete g_translation_dict;
  g_translation_dict = nullptr;
}

void TranslationDictionary::FreeInstance_AnnotationDict() {
  delete g_annotation_dict;
  g_annotation_dict = nullptr;
}

TranslationDictionary::~TranslationDictionary() { Unload(); }

void TranslationDictionary::Unload() {
  loaded_ = false;
  keys_.clear();
  readings_.clear();
  texts_.clear();
  offsets_ = nullptr;
  num_offsets_ = 0;
  records_ = nullptr;
  records_size_ = 0;
  // Goes last: offsets_ and records_ point into this mapping.
  file_.reset();
}

void TranslationDictionary::Load(const char* path) {
  if (loaded_) return;
  uint32_t magic = 0;
  int64_t time = 0;
  const DictFileLoad result = MapDictFile(path, "dict", std::nullopt, &file_,
                                          [this] { return ReadTables(); }, &magic, &time);
  if (result != DictFileLoad::kLoaded) {
    if (result == DictFileLoad::kCannotOpen) {
      std::fprintf(stderr, "Can't open file %s\n", path != nullptr ? path : "(null)");
    }
    // ReadTables may have filled some tables before it failed; dropping them lets a later Load
    // start afresh.
    Unload();
    return;
  }
  magic_ = magic;
  build_time_ = static_cast<uint32_t>(time);
  loaded_ = true;
}

bool TranslationDictionary::ReadTables() {
  // The order of the reads is the file's layout: 12 bytes of head, keys, readings, texts, the
  // offset count, the offsets.
  FileCursor c(file_->begin(), file_->end());
  // The file may have changed since its head was read.
  if (!c.Take(12) || !c.Trie(&keys_, kProof) || !c.Trie(&readings_, kProof) ||
      !c.Trie(&texts_, kProof) || !c.U32(&num_offsets_) ||
      !c.Take(uint64_t{num_offsets_} * 4, &offsets_)) {
    return false;
  }
  // The rest of the file is the record area. Its records are not checked here but in GetValue, as
  // they are read.
  records_ = c.pos();
  records_size_ = c.left();
  return true;
}

void TranslationDictionary::LookupExact(const std::string& key,
                                        std::vector<DictionaryItem>& out) const {
  if (!loaded_) return;
  uint32_t id = 0;
  // The offset table may have fewer entries than the trie has keys.
  if (!keys_.lookup(key, &id) || id >= num_offsets_) return;
  const uint32_t offset = LoadLe32(offsets_ + uint64_t{id} * 4);
  // GetValue takes an int: 0x80000001 would arrive there as a negative number.
  if (offset > INT_MAX) return;
  GetValue(key, static_cast<int>(offset), out);
}

void TranslationDictionary::GetValue(const std::string& key, int offset,
                                     std::vector<DictionaryItem>& out) const {
  if (!loaded_ || offset < 0 || static_cast<size_t>(offset) >= records_size_) return;
  FileCursor c(records_ + offset, records_ + records_size_);
  uint16_t count = 0;
  if (!ReadCount(&c, &count)) return;
  for (uint16_t i = 0; i < count; ++i) {
    DictionaryItem item;
    uint16_t value = 0;
    // The item is pushed only once it is whole, so a failure here keeps the earlier items in out.
    if (!c.U16(&value) || !ReadTexts(&c, readings_, &item.readings) ||
        !ReadTexts(&c, texts_, &item.texts)) {
      return;
    }
    item.key = key;
    // 0xFFFF becomes -1.
    item.value = static_cast<int16_t>(value);
    out.push_back(std::move(item));
  }
}

void TranslationDictionary::PrefetchData() const {
  if (loaded_ && file_) file_->Prefetch();
}
