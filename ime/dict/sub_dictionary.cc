/*
 * Reads a separately supplied dictionary file and answers exact, prefix and predictive lookups
 * from it. GetSubDictionary opens the file and Parse records where its sections lie; a lookup then
 * goes from key to key id in one trie, to a record offset in a table, to entries whose surfaces
 * come from a second trie. GetValue turns those entries into pooled words, with costs and fields
 * that depend on the lookup mode. Decoding shares one scratch word across all instances, so
 * lookups must not overlap between threads.
 */
#include "ime/dict/sub_dictionary.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "ime/base/word.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/pos_mapper.h"
#include "ime/dict/sub_dictionary_format.h"
#include "ime/dict/trie_region.h"

using subdictformat::ByteCursor;

namespace {

// Each entry is decoded here and copied into a pooled word when it is added.
Word g_scratch;

}  // namespace

// Both tries were mapped over bytes of file_, so they are cleared here, while the file is still
// held, whatever order the members are destroyed in.
SubDictionary::~SubDictionary() {
  keys_.clear();
  surfaces_.clear();
}

// The caller owns the result and must delete it. Any failure gives null, and the unique_ptr then
// frees the half-built object together with its file.
SubDictionary* SubDictionary::GetSubDictionary(const char* path) {
  std::unique_ptr<MMFile> file;
  if (!subdictformat::OpenFile(path, subdictformat::kTrieMagic, true, &file)) return nullptr;
  std::unique_ptr<SubDictionary> dict(new SubDictionary());
  dict->file_ = std::move(file);
  bool unkeyed = false;
  if (!dict->Parse(&unkeyed)) {
    if (unkeyed) {
      std::fprintf(stderr, "[subdict] No trie keys in %s: rebuild it with dictc\n", path);
    } else {
      subdictformat::ReportDamaged(path);
    }
    return nullptr;
  }
  return dict.release();
}

bool SubDictionary::MapTrie(ByteCursor* c, MarisaTrie* trie, bool* unkeyed) {
  uint32_t size;
  const unsigned char* region;
  if (!c->U32(&size) || !c->Take(size, &region)) return false;
  // A file from outside: its tries are used only once proved.
  if (trie->map(region, size, MarisaTrie::kKeysRequired)) return true;
  // Reached only after mapping failed. The split merely finds out whether absent keys were the
  // cause, so that the caller can print the rebuild hint; the result is false either way.
  trieregion::Parts parts;
  *unkeyed = trieregion::Split(region, size, &parts) && !parts.keyed;
  return false;
}

bool SubDictionary::Parse(bool* unkeyed) {
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(file_->begin());
  ByteCursor c(begin, begin + file_->size());
  // Sections are read strictly in file order, each starting where the last one ended, so no step
  // can be moved. The attribute count is checked against its maximum before its table of 4-byte
  // values is taken.
  if (!head_.Read(&c, subdictformat::kTrieMagic) || !c.U32(&entry_count_) ||
      !c.U32(&attribute_count_) || attribute_count_ > subdictformat::kMaxAttributes ||
      !c.Take(uint64_t{attribute_count_} * 4, &attributes_)) {
    return false;
  }
  if (!MapTrie(&c, &surfaces_, unkeyed) || !MapTrie(&c, &keys_, unkeyed)) return false;
  // The product is computed in 64 bits: a count of 0x40000001 would wrap to 4 bytes in 32 bits and
  // pass the size check with a far too short table.
  if (!c.U32(&key_offset_count_) ||
      !c.Take(uint64_t{key_offset_count_} * 4, &key_offsets_)) {
    return false;
  }
  // Records have no count or size of their own and take up the rest of the file. Their offsets are
  // not checked here but at each lookup, in RecordOffset.
  records_ = c.pos();
  records_size_ = c.remaining();
  return true;
}

bool SubDictionary::RecordOffset(uint32_t keyId, uint32_t* offset) const {
  // The number of keys in the trie is never compared with the length of the offset table, so an id
  // may lie beyond it.
  if (keyId >= key_offset_count_) return false;
  *offset = ByteCursor::LoadLE(key_offsets_ + size_t{keyId} * 4, 4);
  // The INT_MAX bound keeps the offset positive when the callers cast it to the int that GetValue
  // takes.
  return *offset < records_size_ && *offset <= static_cast<uint32_t>(INT_MAX);
}

void SubDictionary::GetValue(const std::string& key, int offset, std::vector<Word*>& out,
                             unsigned limit, unsigned lookupMode) const {
  if (limit == 0 || offset < 0 || static_cast<size_t>(offset) >= records_size_) return;
  ByteCursor c(records_ + offset, records_ + records_size_);
  uint16_t count;
  if (!c.U16(&count) || count == 0 || count > subdictformat::kMaxRecordEntries) return;
  // The index width follows from the attribute count and sets the entry layout. With width 1 an
  // entry has 9 bytes: surface id at 0, attribute index at 4, frequency at 5. With width 2 it has
  // 10, and the frequency moves to 6.
  const unsigned width = subdictformat::AttributeIndexBytes(attribute_count_);
  // Predictive words carry the converted key as their reading, the other modes the key itself. All
  // entries of a record share it, so it is computed once.
  const std::string reading = lookupMode == kPredictive ? DictionaryUtility::HiraToRoma(key) : key;
  std::string surface;
  unsigned added = 0;
  for (unsigned i = 0; i < count && added < limit; ++i) {
    const unsigned char* entry;
    // A cut-off entry ends the record, since nothing after it can be located. A bad attribute
    // index or surface id below skips just that entry, without using up the limit.
    if (!c.Take(8 + width, &entry)) return;
    const uint32_t surface_id = ByteCursor::LoadLE(entry, 4);
    const uint32_t index = ByteCursor::LoadLE(entry + 4, width);
    const uint32_t frequency = ByteCursor::LoadLE(entry + 4 + width, 4);
    if (index >= attribute_count_) continue;
    const uint32_t attribute = ByteCursor::LoadLE(attributes_ + size_t{index} * 4, 4);
    // Entries of these classes are withheld from prefix lookups only; exact and predictive lookups
    // still return them.
    if (lookupMode == kPrefix && subdictformat::IsSkippedDetailClass(attribute)) continue;
    // An empty surface would let a conversion drop the reading's text.
    if (!surfaces_.restore(surface_id, &surface) || surface.empty()) continue;
    const unsigned short pos =
        POSMapper::GetIdFromLegacy(attribute & subdictformat::kLegacyPosMask);

    Word& w = g_scratch;
    w.Initialize();
    w.reading = reading;
    w.surface = surface;
    // Keeps the detail class bits of the attribute and puts the mapped id in place of the legacy
    // one.
    w.termProperty = (attribute & subdictformat::kDetailClassMask) + pos;
    // Each mode derives the cost from the frequency by its own formula. Only kPrefix fills
    // partIds, and with a single part lid and rid both equal pos; in the other modes these fields
    // stay as Initialize left them.
    switch (lookupMode) {
      case kExact:
        w.cost = subdictformat::ExactCost(frequency);
        break;
      case kPrefix:
        w.cost = subdictformat::PrefixCost(frequency);
        w.partIds.push_back(pos);
        w.lid = w.partIds.front();
        w.rid = w.partIds.back();
        break;
      default:
        w.cost = subdictformat::PredictiveCost(frequency);
        break;
    }
    w.subDictId = head_.id;
    w.partCount = 1;
    w.description = head_.name.get();

    Word* word = Word::NewWord();
    // When the pool gives no word, the lookup stops for this record and keeps what was already
    // added.
    if (word == nullptr) return;
    *word = w;
    out.push_back(word);
    ++added;
  }
}

// Does nothing: the file is opened and parsed in GetSubDictionary.
void SubDictionary::Load(const char* /*path*/) {}

void SubDictionary::LookupExact(const std::string& key, std::vector<Word*>& out,
                                unsigned limit) const {
  uint32_t id;
  uint32_t offset;
  // The offset is read only after the key was found, as id is not set before that.
  if (keys_.lookup(key, &id) && RecordOffset(id, &offset)) {
    GetValue(key, static_cast<int>(offset), out, limit, kExact);
  }
}

void SubDictionary::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                 unsigned limit) const {
  std::vector<MarisaTrie::Prefix> prefixes;
  keys_.find(key, &prefixes, MarisaTrie::kMaxPrefixes);
  for (const MarisaTrie::Prefix& p : prefixes) {
    uint32_t offset;
    if (RecordOffset(p.id, &offset)) {
      // Each matching prefix gets the full limit, so the total may exceed it.
      GetValue(key.substr(0, p.length), static_cast<int>(offset), out, limit, kPrefix);
    }
  }
}

void SubDictionary::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                     unsigned limit, unsigned /*maxKeys*/) const {
  // Replaces the ignored maxKeys. With limit 5, up to 200 completions can add as many as 1000
  // words.
  static const size_t kMaxCompletions = 200;
  std::vector<MarisaTrie::Completion> completions;
  keys_.predict(key, &completions, kMaxCompletions);
  for (const MarisaTrie::Completion& completion : completions) {
    uint32_t offset;
    if (RecordOffset(completion.id, &offset)) {
      GetValue(completion.key, static_cast<int>(offset), out, limit, kPredictive);
    }
  }
}

// Reverse lookup is not offered here: out stays unchanged.
void SubDictionary::LookupReverse(const std::string& /*text*/, std::vector<Word*>& /*out*/,
                                  unsigned /*limit*/) const {}

void SubDictionary::PrefetchData() const {
  if (file_) file_->Prefetch();
}
