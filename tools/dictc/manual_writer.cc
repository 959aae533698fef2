/*
 * Parses tab-separated placement rules and packs them into one in-memory image, which is written
 * only once it is complete. Two tries are built first: one of lookup keys, and one shared by all
 * reading and value strings, so that a record entry can refer to its strings by id and keep a
 * fixed size. Records follow the order of the key ids. The parser checks the strings with the
 * engine's own ManualDict, while the builder checks only keys, ranges and counts, so rules made in
 * code can carry strings that the parser would refuse.
 */
#include "tools/dictc/manual_writer.h"

#include <map>

#include "ime/base/code_converter.h"
#include "ime/dict/manual_dict.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/side_dict_util.h"

namespace dictc {

const char kManualHelp[] =
    "dictc manual IN OUT\n"
    "  Writes the manual placement rules (rules.bin) from the text file IN.\n"
    "  One rule a line, fields separated by tabs; blank lines and lines\n"
    "  starting with '#' are skipped:\n"
    "    READING<TAB>VALUE<TAB>TAG<TAB>POSITION\n"
    "    KEY<TAB>READING<TAB>VALUE<TAB>TAG<TAB>POSITION\n"
    "  READING and VALUE hold as many pieces (one per segment) separated by\n"
    "  '||'; blanks around a piece are dropped. KEY, the reading looked up, is\n"
    "  by default the reading pieces joined. TAG is delete (-1), place (0),\n"
    "  sentence (1), immediate (2) or both (3: sentence and immediate).\n"
    "  POSITION is the 1-based place in the candidate list, 0 to 65535.\n"
    "  The rules of one KEY are returned in the order given.\n";

namespace {

// Limit for the rules of one key, whose count is stored in 16 bits.
constexpr size_t kMaxRules = 0x7FFF;

// Tries the names first, then a number, so "both" and "3" give the same tag. Numbers end at -128
// and 127 because the record keeps the tag in one signed byte. *tag is unchanged on failure.
bool ParseTag(const std::string& text, int* tag) {
  static const std::map<std::string, int> names = {
      {"delete", -1}, {"place", 0}, {"sentence", 1}, {"immediate", 2}, {"both", 3}};
  auto it = names.find(text);
  if (it != names.end()) {
    *tag = it->second;
    return true;
  }
  int64_t v = 0;
  if (!ParseInteger(text, -128, 127, &v)) return false;
  *tag = static_cast<int>(v);
  return true;
}

}  // namespace

// Trims each piece and appends it: " a ||b|| c " gives "abc", and "a||" gives "a" because its last
// piece is empty.
std::string ManualKey(const std::string& reading) {
  std::string key;
  size_t start = 0;
  while (true) {
    const size_t at = reading.find("||", start);
    key += CodeConverter::Trim(
        reading.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return key;
    // After a trailing "||" start equals the length, where substr still returns an empty string
    // rather than throwing.
    start = at + 2;
  }
}

bool ParseManualText(std::istream& in, std::vector<ManualRule>* rules, std::string* error) {
  SourceLines lines(in);
  std::string line;
  std::vector<ManualRule> out;
  while (lines.Next(&line)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 4 && f.size() != 5) {
      *error = lines.Error("expected '[KEY<TAB>]READING<TAB>VALUE<TAB>TAG<TAB>POSITION'");
      return false;
    }
    // 0 without a KEY field and 1 with one, so the same offsets from b reach the other fields in
    // both shapes.
    const size_t b = f.size() - 4;
    ManualRule r;
    r.reading = f[b];
    r.value = f[b + 1];
    // A given KEY is taken as it stands; it is neither split at "||" nor compared with the
    // reading.
    r.key = b == 1 ? f[0] : ManualKey(r.reading);
    int64_t position = 0;
    if (!ParseTag(f[b + 2], &r.tag)) {
      *error = lines.Error("unknown tag '" + f[b + 2] + "'");
      return false;
    }
    if (!ParseInteger(f[b + 3], 0, 0xFFFF, &position)) {
      *error = lines.Error("position '" + f[b + 3] + "' is not an integer from 0 to 65535");
      return false;
    }
    r.position = static_cast<uint32_t>(position);
    // Only the verdict is used. The rule keeps the raw strings, separators and blanks included.
    ManualWord check;
    if (!ManualDict::ParseReadingAndValue(r.reading, r.value, check)) {
      *error = lines.Error("reading and value need as many non-empty pieces");
      return false;
    }
    // A line that starts with a tab has five fields and an empty KEY. It is refused here rather
    // than given the joined reading.
    if (r.key.empty()) {
      *error = lines.Error("empty key");
      return false;
    }
    out.push_back(std::move(r));
  }
  *rules = std::move(out);
  return true;
}

// The lists point into rules, which must not change during the call. *image and *layout are set
// only on success.
bool BuildManualImage(const std::vector<ManualRule>& rules, const ManualOptions& options,
                      std::string* image, std::string* error, ManualImageLayout* layout) {
  std::vector<std::string> keys, strings;
  std::map<std::string, std::vector<const ManualRule*>> by_key;
  std::map<std::string, size_t> string_index;
  std::vector<std::string> rule_keys;
  for (const ManualRule& r : rules) {
    // Unlike in the parser, an empty key here asks for the joined reading; it is an error only if
    // that is empty too.
    const std::string key = r.key.empty() ? ManualKey(r.reading) : r.key;
    if (key.empty()) {
      *error = "empty key";
      return false;
    }
    if (r.tag < -128 || r.tag > 127 || r.position > 0xFFFF) {
      *error = "the tag or position of '" + key + "' is out of range";
      return false;
    }
    std::vector<const ManualRule*>& list = by_key[key];
    if (list.empty()) keys.push_back(key);
    list.push_back(&r);
    if (list.size() > kMaxRules) {
      *error = "'" + key + "' has more than 32767 rules";
      return false;
    }
    for (const std::string* s : {&r.reading, &r.value}) {
      // emplace inserts only a new string, and the size before the push is the place it will take.
      // A string used by several rules, or as both reading and value, is stored once.
      if (string_index.emplace(*s, strings.size()).second) strings.push_back(*s);
    }
    // Keeps the resolved key, since r.key may be empty, for the per-rule ids in the layout.
    rule_keys.push_back(key);
  }
  std::string key_region, string_region;
  std::vector<uint32_t> key_ids, string_ids;
  if (!BuildTrieRegion(keys, true, &key_region, &key_ids, error) ||
      !BuildTrieRegion(strings, true, &string_region, &string_ids, error)) {
    return false;
  }
  const size_t n = keys.size();
  std::vector<const std::string*> by_id(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    // The ids must be a permutation of 0 to n-1, so that every by_id slot is filled before the
    // record loop reads it.
    if (key_ids[i] >= n || by_id[key_ids[i]] != nullptr) {
      *error = "the key trie gave unexpected ids";
      return false;
    }
    by_id[key_ids[i]] = &keys[i];
  }
  ByteWriter records;
  std::vector<uint64_t> offsets;
  for (size_t id = 0; id < n; ++id) {
    offsets.push_back(records.size());
    const std::vector<const ManualRule*>& list = by_key[*by_id[id]];
    records.U16(static_cast<uint16_t>(list.size()));
    for (const ManualRule* r : list) {
      // Going through int8_t stores -1 as 0xFF. An entry takes 1 + 2 + 4 + 4 = 11 bytes.
      records.U8(static_cast<uint8_t>(static_cast<int8_t>(r->tag)));
      records.U16(static_cast<uint16_t>(r->position));
      // Two steps: the string gives its place in strings, and that place gives its trie id. Every
      // reading and value was entered above, so the lookup adds nothing.
      records.U32(string_ids[string_index[r->reading]]);
      records.U32(string_ids[string_index[r->value]]);
    }
  }
  ByteWriter w;
  w.U32(options.magic);
  w.U64(options.build_time);
  ManualImageLayout at;
  at.key_trie_offset = w.size();
  w.U32(static_cast<uint32_t>(key_region.size()));
  w.Bytes(key_region.data(), key_region.size());
  at.string_trie_offset = w.size();
  w.U32(static_cast<uint32_t>(string_region.size()));
  w.Bytes(string_region.data(), string_region.size());
  at.index_offset = w.size();
  ByteWriter index;
  // The 2 selects two-byte deltas, where the English writer passes 1.
  if (!WriteBlockIndex(offsets, 2, options.block_size, &index, &at.block_size, error)) {
    return false;
  }
  w.Bytes(index.data().data(), index.size());
  at.records_offset = w.size();
  w.Bytes(records.data().data(), records.size());
  std::map<std::string, uint32_t> id_of;
  for (size_t i = 0; i < n; ++i) id_of[keys[i]] = key_ids[i];
  // Rules that share a key repeat its id.
  for (const std::string& k : rule_keys) at.key_ids.push_back(id_of[k]);
  if (layout != nullptr) *layout = std::move(at);
  *image = w.data();
  return true;
}

bool WriteManualFile(const std::vector<ManualRule>& rules, const std::string& path,
                     const ManualOptions& options, std::string* error) {
  std::string image;
  // A failed build returns before the path is touched.
  return BuildManualImage(rules, options, &image, error) && WriteFileBytes(path, image, error);
}

bool RunManual(std::istream& in, const std::string& out, std::string* error) {
  std::vector<ManualRule> rules;
  return ParseManualText(in, &rules, error) &&
         WriteManualFile(rules, out, ManualOptions(), error);
}

}  // namespace dictc
