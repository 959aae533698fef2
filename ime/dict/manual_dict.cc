/*
 * Turns a lookup key into placement words by walking a memory-mapped file: the key trie gives an
 * id, the block index turns the id into an offset, and the record there holds fixed-size entries
 * that name their reading and value by ids in a second trie. Loading checks the tables but not the
 * records, so a lookup bounds its own reads and returns what it could parse up to there. A failed
 * load clears everything, after which lookups find nothing. The shared instance lives until it is
 * freed explicitly.
 */
#include "ime/dict/manual_dict.h"

#include <cstdio>

#include "ime/base/code_converter.h"

namespace {

ManualDict* g_manual_dict = nullptr;

// The tries must carry their keys: a small file whose proof costs little.
constexpr MarisaTrie::Proof kProof = MarisaTrie::kKeysRequired;

// One tag byte, a 16-bit position, then the 32-bit ids of the reading and the value: 1 + 2 + 4 + 4
// = 11.
constexpr size_t kEntrySize = 11;
const char kSeparator[] = "||";

}  // namespace

ManualDict* ManualDict::GetInstance(const std::string& dir) {
  if (g_manual_dict == nullptr) {
    // The instance is kept even if loading fails, so callers then get an object that finds
    // nothing, and later calls do not try again.
    g_manual_dict = new ManualDict();
    g_manual_dict->Load((dir + "/rules.bin").c_str());
  }
  return g_manual_dict;
}

ManualDict* ManualDict::GetInstance() { return g_manual_dict; }

void ManualDict::FreeInstance() {
  delete g_manual_dict;
  g_manual_dict = nullptr;
}

ManualDict::~ManualDict() { Unload(); }

void ManualDict::Unload() {
  loaded_ = false;
  keys_.clear();
  strings_.clear();
  index_.Clear();
  // These point into the mapping, so they are dropped before file_ releases it.
  records_ = nullptr;
  records_size_ = 0;
  base_ = nullptr;
  file_.reset();
}

void ManualDict::Load(const char* path) {
  if (loaded_) return;
  if (MapDictFile(path, "manual", kMagic, &file_, [this] { return ReadTables(); }) !=
      DictFileLoad::kLoaded) {
    Unload();
    return;
  }
  loaded_ = true;
  std::fprintf(stderr, "[manual] Manual Dict loaded\n");
}

bool ManualDict::ReadTables() {
  FileCursor c(file_->begin(), file_->end());
  uint32_t magic = 0;
  // The file may have changed since its head was read.
  if (!c.U32(&magic) || magic != kMagic || !c.Take(8) || !c.Trie(&keys_, kProof) ||
      !c.Trie(&strings_, kProof) || !index_.Read(&c, 2)) {
    return false;
  }
  base_ = reinterpret_cast<const unsigned char*>(file_->begin());
  // Whatever follows the index is the record area; its length bounds the reads in GetWord.
  records_ = c.pos();
  records_size_ = c.left();
  return true;
}

bool ManualDict::TagMatch(ManualTag request, ManualTag entry) {
  return request == entry || (entry == MANUAL_TAG_BOTH && (request == MANUAL_TAG_SENTENCE ||
                                                           request == MANUAL_TAG_IMMEDIATE));
}

unsigned ManualDict::GetOffset(unsigned keyId) const {
  return loaded_ ? index_.Offset32(keyId) : kNoOffset;
}

void ManualDict::GetWord(unsigned keyId, ManualTag tag, std::vector<ManualWord>& out) {
  const unsigned offset = GetOffset(keyId);
  if (offset == kNoOffset || offset >= records_size_) return;
  FileCursor c(records_ + offset, records_ + records_size_);
  uint16_t count = 0;
  if (!c.U16(&count) || count >= 0x8000) return;
  for (uint16_t i = 0; i < count; ++i) {
    const unsigned char* e = nullptr;
    // A count larger than the area holds ends the walk at the first entry that does not fit; words
    // found before it stay in out.
    if (!c.Take(kEntrySize, &e)) return;
    // Read as signed so that a stored 0xFF becomes -1, the delete tag; as 255 it would match no
    // request.
    const ManualTag entry_tag = static_cast<ManualTag>(static_cast<int8_t>(e[0]));
    if (!TagMatch(tag, entry_tag)) continue;
    std::string reading, value;
    if (!strings_.restore(LoadLe32(e + 3), &reading) ||
        !strings_.restore(LoadLe32(e + 7), &value)) {
      continue;
    }
    ManualWord word;
    word.tag = entry_tag;
    word.position = LoadLe16(e + 1);
    if (ParseReadingAndValue(reading, value, word)) out.push_back(std::move(word));
  }
}

void ManualDict::ManualCand(const std::string& key, ManualTag tag, std::vector<ManualWord>& out) {
  out.clear();
  if (!loaded_ || key.empty()) return;
  uint32_t id = 0;
  if (keys_.lookup(key, &id)) GetWord(id, tag, out);
}

bool ManualDict::ParseItem(const std::string& text, std::vector<std::string>& pieces) {
  size_t start = 0;
  while (true) {
    const size_t at = text.find(kSeparator, start);
    const std::string piece = CodeConverter::Trim(
        text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (piece.empty()) return false;
    pieces.push_back(piece);
    if (at == std::string::npos) return true;
    start = at + 2;
  }
}

bool ManualDict::ParseReadingAndValue(const std::string& reading, const std::string& value,
                                      ManualWord& word) {
  if (reading.empty() || value.empty()) return false;
  // Both texts are split into local lists first, because ParseItem may append pieces before it
  // fails and word must stay untouched on failure.
  std::vector<std::string> readings, values;
  if (!ParseItem(reading, readings) || !ParseItem(value, values) ||
      readings.size() != values.size()) {
    return false;
  }
  int reading_end = 0, value_end = 0;
  for (size_t i = 0; i < readings.size(); ++i) {
    word.reading += readings[i];
    word.value += values[i];
    reading_end += static_cast<int>(CodeConverter::GetUTF8StrLength(readings[i]));
    value_end += static_cast<int>(CodeConverter::GetUTF8StrLength(values[i]));
    word.readingEnds.push_back(reading_end);
    word.valueEnds.push_back(value_end);
  }
  return true;
}

void ManualDict::PrefetchData() const {
  if (loaded_ && file_) file_->Prefetch();
}
