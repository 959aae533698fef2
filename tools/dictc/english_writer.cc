/*
 * Parses English word lines into entries and packs them into one in-memory image. RunEnglish
 * chains parsing, building and writing, and stops at the first step that returns false, so the
 * output file is not touched until a whole image exists. The image holds the magic, the build
 * time, the sized key trie, the block index and the records. Records follow the order of the
 * trie's ids, so the trie must be built before any record is laid out.
 */
#include "tools/dictc/english_writer.h"

#include <map>

#include "ime/base/util.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/side_dict_util.h"

namespace dictc {

const char kEnglishHelp[] =
    "dictc english IN OUT\n"
    "  Writes an English dictionary (english.dat or englishcost.dat) from the\n"
    "  text file IN. One word a line, fields separated by blanks; blank lines\n"
    "  and lines starting with '#' are skipped:\n"
    "    WORD NUMA NUMB        the key is WORD in lower case\n"
    "    KEY WORD NUMA NUMB    KEY (lower case) shows WORD\n"
    "  NUMA (the candidate's cost) and NUMB are integers from 0 to 4294967295;\n"
    "  englishcost.dat lists prefix matches by greater NUMB, then NUMA. A WORD\n"
    "  that is the key, or the key upper-cased or capitalised, is stored as\n"
    "  that form; any other WORD (at most 255 bytes) is stored as it is.\n"
    "  The words of one key are returned in the order given.\n";

namespace {

// Limit for one key, not for the file; the count is stored in 16 bits.
constexpr size_t kMaxEntries = 0x7FFF;

// The first match wins, so the order matters: key "a" with word "A" is both upper-cased and
// capitalised and gets 1, and a key without letters, such as "12", gets 0.
uint8_t PickKind(const EnglishEntry& e) {
  if (e.word == e.key) return 0;
  if (e.word == Util::UpperString(e.key)) return 1;
  if (e.word == Util::CapitalizerString(e.key)) return 2;
  return 3;
}

}  // namespace

// *entries is replaced only when every line is good; on failure it keeps its old content.
bool ParseEnglishText(std::istream& in, std::vector<EnglishEntry>* entries, std::string* error) {
  SourceLines lines(in);
  std::string line;
  std::vector<EnglishEntry> out;
  while (lines.Next(&line)) {
    const std::vector<std::string> f = SplitBlanks(line);
    if (f.size() != 3 && f.size() != 4) {
      *error = lines.Error("expected 'WORD NUMA NUMB' or 'KEY WORD NUMA NUMB'");
      return false;
    }
    EnglishEntry e;
    const size_t n = f.size();
    // Counting from the end serves both shapes: the word is field 0 of three or field 1 of four.
    e.word = f[n - 3];
    e.key = n == 4 ? f[0] : Util::LowerString(e.word);
    int64_t a = 0, b = 0;
    // The range is checked in 64 bits, so 4294967296 is refused instead of wrapping to 0 in the
    // cast below.
    if (!ParseInteger(f[n - 2], 0, 0xFFFFFFFFll, &a) ||
        !ParseInteger(f[n - 1], 0, 0xFFFFFFFFll, &b)) {
      *error = lines.Error("NUMA and NUMB must be integers from 0 to 4294967295");
      return false;
    }
    e.num_a = static_cast<uint32_t>(a);
    e.num_b = static_cast<uint32_t>(b);
    if (e.key.empty() || e.key != Util::LowerString(e.key)) {
      *error = lines.Error("key '" + e.key + "' is not in lower case");
      return false;
    }
    out.push_back(std::move(e));
  }
  *entries = std::move(out);
  return true;
}

// The maps hold pointers into entries, which must stay unchanged during the call. *image and
// *layout are set only on success.
bool BuildEnglishImage(const std::vector<EnglishEntry>& entries, const EnglishOptions& options,
                       std::string* image, std::string* error, EnglishImageLayout* layout) {
  std::vector<std::string> keys;
  std::map<std::string, std::vector<const EnglishEntry*>> by_key;
  for (const EnglishEntry& e : entries) {
    if (e.key.empty()) {
      *error = "empty key";
      return false;
    }
    if (e.kind < -1 || e.kind > 255) {
      *error = "kind " + std::to_string(e.kind) + " of '" + e.key + "' is not a byte";
      return false;
    }
    std::vector<const EnglishEntry*>& list = by_key[e.key];
    // Each key is added once, at its first entry, so keys[i] pairs with ids[i] later.
    if (list.empty()) keys.push_back(e.key);
    list.push_back(&e);
    if (list.size() > kMaxEntries) {
      *error = "'" + e.key + "' has more than 32767 words";
      return false;
    }
  }
  std::string region;
  std::vector<uint32_t> ids;
  if (!BuildTrieRegion(keys, false, &region, &ids, error)) return false;
  const size_t n = keys.size();
  std::vector<const std::string*> by_id(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    // The ids must be a permutation of 0 to n-1. With n ids, all in range and none repeated, every
    // slot of by_id is filled and can be dereferenced below.
    if (ids[i] >= n || by_id[ids[i]] != nullptr) {
      *error = "the key trie gave unexpected ids";
      return false;
    }
    by_id[ids[i]] = &keys[i];
  }
  ByteWriter records;
  std::vector<uint64_t> offsets;
  for (size_t id = 0; id < n; ++id) {
    // Offsets count from the start of the records, not of the image.
    offsets.push_back(records.size());
    const std::vector<const EnglishEntry*>& list = by_key[*by_id[id]];
    records.U16(static_cast<uint16_t>(list.size()));
    for (const EnglishEntry* e : list) {
      const uint8_t kind = e->kind < 0 ? PickKind(*e) : static_cast<uint8_t>(e->kind);
      records.U8(kind);
      records.U32(e->num_a);
      records.U32(e->num_b);
      // Kinds 0 to 2 take 9 bytes, as the word can be rebuilt from the key. From 3 on a length
      // byte and the word follow: "NaSa" takes 9 + 1 + 4 = 14.
      if (kind >= 3) {
        if (e->word.size() > 255) {
          *error = "word '" + e->word + "' is longer than 255 bytes";
          return false;
        }
        records.U8(static_cast<uint8_t>(e->word.size()));
        records.Bytes(e->word.data(), e->word.size());
      }
    }
  }
  ByteWriter w;
  w.U32(options.magic);
  w.U64(options.build_time);
  EnglishImageLayout at;
  at.trie_offset = w.size();
  w.U32(static_cast<uint32_t>(region.size()));
  w.Bytes(region.data(), region.size());
  at.index_offset = w.size();
  ByteWriter index;
  // The 1 selects one-byte deltas. The block size really used comes back in at.block_size, which
  // the next offset needs.
  if (!WriteBlockIndex(offsets, 1, options.block_size, &index, &at.block_size, error)) {
    return false;
  }
  w.Bytes(index.data().data(), index.size());
  // Skips 8 bytes and one u32 per block, rounding up: 65 keys in blocks of 64 make 2 blocks, so
  // the deltas start 16 bytes into the index.
  at.deltas_offset = at.index_offset + 8 + 4 * ((n + at.block_size - 1) / at.block_size);
  at.records_offset = w.size();
  w.Bytes(records.data().data(), records.size());
  std::map<std::string, uint32_t> id_of;
  for (size_t i = 0; i < n; ++i) id_of[keys[i]] = ids[i];
  // Entries that share a key get the same id here.
  for (const EnglishEntry& e : entries) at.key_ids.push_back(id_of[e.key]);
  for (uint64_t o : offsets) at.record_offsets.push_back(static_cast<uint32_t>(o));
  if (layout != nullptr) *layout = std::move(at);
  *image = w.data();
  return true;
}

bool WriteEnglishFile(const std::vector<EnglishEntry>& entries, const std::string& path,
                      const EnglishOptions& options, std::string* error) {
  std::string image;
  return BuildEnglishImage(entries, options, &image, error) && WriteFileBytes(path, image, error);
}

bool RunEnglish(std::istream& in, const std::string& out, std::string* error) {
  std::vector<EnglishEntry> entries;
  return ParseEnglishText(in, &entries, error) &&
         WriteEnglishFile(entries, out, EnglishOptions(), error);
}

}  // namespace dictc
