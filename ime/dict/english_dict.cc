/*
 * Maps an English word file and answers exact and predictive lookups from it. A typed key is
 * lower-cased and found in the trie, which gives a key id; the block index turns the id into an
 * offset in the record area, and GetWord decodes the entries there. Loading sets loaded_ last, and
 * the lookups check it, so an instance whose load failed finds nothing. One shared instance is
 * kept for GetInstance.
 */
#include "ime/dict/english_dict.h"

#include <algorithm>
#include <cstdio>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/util.h"

namespace {

EnglishDict* g_english_dict = nullptr;

// Entry kinds; 3 and above carry the word.
constexpr uint8_t kKindAsIs = 0;
constexpr uint8_t kKindUpper = 1;
constexpr uint8_t kKindCapital = 2;

}  // namespace

// Entries equal in all three fields compare false both ways, as std::sort requires. The key takes
// no part.
bool CompareEngWord(const EnglishDict::EngWord& a, const EnglishDict::EngWord& b) {
  if (a.numB != b.numB) return a.numB > b.numB;
  if (a.numA != b.numA) return a.numA > b.numA;
  return a.word < b.word;
}

EnglishDict* EnglishDict::GetInstance(const std::string& dir) {
  // The instance is kept even when its load fails, so a later call with another directory does not
  // try again.
  if (g_english_dict == nullptr) {
    g_english_dict = new EnglishDict();
    const char* name = g_kanavo_shell_properties.enhancedMode ? "/englishcost.dat" : "/english.dat";
    g_english_dict->LoadEnglishwithCost((dir + name).c_str());
  }
  return g_english_dict;
}

EnglishDict* EnglishDict::GetInstance() { return g_english_dict; }

void EnglishDict::FreeInstance() {
  delete g_english_dict;
  g_english_dict = nullptr;
}

EnglishDict::~EnglishDict() { Unload(); }

void EnglishDict::Unload() {
  loaded_ = false;
  keys_.clear();
  index_.Clear();
  // Points into the mapping, so it is cleared before file_ lets the mapping go.
  records_ = nullptr;
  records_size_ = 0;
  file_.reset();
}

void EnglishDict::LoadEnglishwithCost(const char* path) {
  if (loaded_) return;
  if (MapDictFile(path, "eng", kMagic, &file_, [this] { return ReadTables(); }) !=
      DictFileLoad::kLoaded) {
    // Drops tables that were read before the failure, so a good file can still be loaded later.
    Unload();
    return;
  }
  loaded_ = true;
  std::fprintf(stderr, "[eng] English Dict loaded\n");
}

bool EnglishDict::ReadTables() {
  // The reads follow the file order: magic, eight bytes, trie, index. What is left is the record
  // area, from which offsets count.
  FileCursor c(file_->begin(), file_->end());
  uint32_t magic = 0;
  // The file may have changed since its head was read.
  // A large word list, trusted on its seal: proving it would cost too much
  // at start-up.
  if (!c.U32(&magic) || magic != kMagic || !c.Take(8) ||
      !c.Trie(&keys_, MarisaTrie::kSealIsEnough) || !index_.Read(&c, 1)) {
    return false;
  }
  records_ = c.pos();
  records_size_ = c.left();
  return true;
}

unsigned EnglishDict::GetOffset(unsigned keyId) const {
  return loaded_ ? index_.Offset32(keyId) : kNoOffset;
}

void EnglishDict::GetWord(unsigned keyId, std::vector<EngWord>& out) {
  std::string key;
  const unsigned offset = GetOffset(keyId);
  if (offset == kNoOffset || offset >= records_size_ || !keys_.restore(keyId, &key)) return;
  // A record stores no length of its own, so the cursor is bounded by the whole area and the count
  // says where to stop.
  FileCursor c(records_ + offset, records_ + records_size_);
  uint16_t count = 0;
  if (!c.U16(&count) || count >= 0x8000) return;
  for (uint16_t i = 0; i < count; ++i) {
    EngWord w;
    uint8_t kind = 0;
    if (!c.U8(&kind) || !c.U32(&w.numA) || !c.U32(&w.numB)) return;
    switch (kind) {
      case kKindAsIs:
        w.word = key;
        break;
      case kKindUpper:
        w.word = Util::UpperString(key);
        break;
      case kKindCapital:
        w.word = Util::CapitalizerString(key);
        break;
      // Any kind from 3 to 255 lands here; the length byte allows up to 255 bytes of text.
      default: {
        uint8_t n = 0;
        const unsigned char* text = nullptr;
        if (!c.U8(&n) || !c.Take(n, &text)) return;
        w.word.assign(reinterpret_cast<const char*>(text), n);
        break;
      }
    }
    w.key = key;
    out.push_back(std::move(w));
  }
}

void EnglishDict::EngWordCand(const std::string& key, std::vector<EngWord>* out) {
  out->clear();
  if (!loaded_ || key.empty()) return;
  uint32_t id = 0;
  if (keys_.lookup(Util::LowerString(key), &id)) GetWord(id, *out);
}

void EnglishDict::EngWordCandPredictive(const std::string& key, std::vector<EngWord>* out) {
  out->clear();
  if (!loaded_ || key.empty()) return;
  std::vector<MarisaTrie::Completion> keys;
  keys_.predict(Util::LowerString(key), &keys, kMaxPredictiveKeys);
  for (const MarisaTrie::Completion& k : keys) GetWord(k.id, *out);
  // The switch is read at each lookup, not remembered from the load.
  if (g_kanavo_shell_properties.enhancedMode) std::sort(out->begin(), out->end(), CompareEngWord);
}

void EnglishDict::PrefetchData() const {
  if (loaded_ && file_) file_->Prefetch();
}
