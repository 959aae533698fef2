/*
 * Compiles a tab-separated text into a binary dictionary image. Parsing groups the lines by key;
 * building then collects the distinct keys, readings and texts, makes one trie of each set, and
 * writes records that refer to readings and texts by trie id. The records are laid out in key id
 * order, so that a reader can go from a key's id through the offset table to its items. Errors
 * travel back as a false result with a message, and a file is written only after the whole image
 * has been built.
 */
#include "tools/dictc/annotation_writer.h"

#include <map>

#include "tools/dictc/byte_writer.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/side_dict_util.h"

namespace dictc {

const char kAnnotationHelp[] =
    "dictc annotate IN OUT\n"
    "  Writes an annotation or translation dictionary (annotation.bin) from the\n"
    "  text file IN. One item a line, fields separated by tabs; blank lines and\n"
    "  lines starting with '#' are skipped:\n"
    "    KEY<TAB>VALUE[<TAB>READINGS[<TAB>TEXTS]]\n"
    "  VALUE is an integer from -32768 to 65535 (kept as 16 bits). READINGS and\n"
    "  TEXTS are lists separated by '|' (empty or missing: none); inside them\n"
    "  \\| \\\\ \\t and \\n stand for '|', '\\', a tab and a line feed.\n"
    "  The items of one KEY are returned in the order given.\n";

namespace {

// Limit for the items of a key and for the readings or texts of an item; such counts are stored as
// 16-bit numbers.
constexpr size_t kMaxCount = 0x7FFF;

// Splits a list field at unescaped '|' and undoes the escapes.
bool ParseList(const std::string& field, std::vector<std::string>* out, std::string* what) {
  // An empty field gives no elements, but an empty part between or after separators counts: "a|"
  // gives "a" and "".
  out->clear();
  if (field.empty()) return true;
  std::string cur;
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '|') {
      out->push_back(cur);
      cur.clear();
    } else if (c == '\\') {
      // Steps onto the escaped character, so that an escaped '|' is not seen as a separator in the
      // next round.
      if (++i == field.size()) {
        *what = "a list ends with '\\'";
        return false;
      }
      switch (field[i]) {
        case '|': cur += '|'; break;
        case '\\': cur += '\\'; break;
        case 't': cur += '\t'; break;
        case 'n': cur += '\n'; break;
        default:
          *what = std::string("unknown escape '\\") + field[i] + "'";
          return false;
      }
    } else {
      cur += c;
    }
  }
  // The last element has no '|' after it, so it is added here.
  out->push_back(cur);
  return true;
}

// Ids of distinct strings, in first-seen order, for a trie.
struct StringSet {
  // Maps a string to its position in keys, which is also its position in the id list that the trie
  // builder returns.
  std::map<std::string, size_t> index;
  std::vector<std::string> keys;
  void Add(const std::string& s) {
    // emplace leaves an existing string alone and reports false, so duplicates keep their first
    // position.
    if (index.emplace(s, keys.size()).second) keys.push_back(s);
  }
};

}  // namespace

// Items are gathered in a local list and moved to *entries at the end, so a failed parse leaves
// the caller's list unchanged.
bool ParseAnnotationText(std::istream& in, std::vector<AnnotationEntry>* entries,
                         std::string* error) {
  SourceLines lines(in);
  std::string line;
  std::vector<AnnotationEntry> out;
  std::map<std::string, size_t> by_key;
  while (lines.Next(&line)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 2 || f.size() > 4) {
      *error = lines.Error("expected 'KEY<TAB>VALUE[<TAB>READINGS[<TAB>TEXTS]]'");
      return false;
    }
    if (f[0].empty()) {
      *error = lines.Error("empty key");
      return false;
    }
    AnnotationItem item;
    int64_t v = 0;
    // The range joins signed and unsigned 16-bit numbers, as both are kept in the same 16 bits.
    if (!ParseInteger(f[1], -32768, 65535, &v)) {
      *error = lines.Error("value '" + f[1] + "' is not an integer from -32768 to 65535");
      return false;
    }
    item.value = static_cast<int32_t>(v);
    std::string what;
    if ((f.size() > 2 && !ParseList(f[2], &item.readings, &what)) ||
        (f.size() > 3 && !ParseList(f[3], &item.texts, &what))) {
      *error = lines.Error(what);
      return false;
    }
    // Offers the next free position; a key seen before keeps its old one. Values 1, 2, 3 for keys
    // b, a, b give b with 1 and 3, then a with 2.
    auto at = by_key.emplace(f[0], out.size());
    if (at.second) out.push_back({f[0], {}});
    out[at.first->second].items.push_back(std::move(item));
  }
  *entries = std::move(out);
  return true;
}

// Checks its input again because entries may come from callers other than the parser. *image and
// *layout are assigned only after everything has succeeded.
bool BuildAnnotationImage(const std::vector<AnnotationEntry>& entries,
                          const AnnotationOptions& options, std::string* image,
                          std::string* error, AnnotationImageLayout* layout) {
  StringSet keys, readings, texts;
  // Holds pointers into entries, so nothing is copied, and entries must stay unchanged until the
  // records are written.
  std::map<std::string, std::vector<const AnnotationItem*>> items;
  for (const AnnotationEntry& e : entries) {
    if (e.key.empty()) {
      *error = "empty key";
      return false;
    }
    keys.Add(e.key);
    // Entries that repeat a key share one list, so their items are joined in order.
    std::vector<const AnnotationItem*>& list = items[e.key];
    for (const AnnotationItem& item : e.items) {
      if (item.value < -32768 || item.value > 65535) {
        *error = "value " + std::to_string(item.value) + " of '" + e.key + "' needs more than 16 bits";
        return false;
      }
      if (item.readings.size() > kMaxCount || item.texts.size() > kMaxCount) {
        *error = "'" + e.key + "' has an item with more than 32767 readings or texts";
        return false;
      }
      for (const std::string& r : item.readings) readings.Add(r);
      for (const std::string& t : item.texts) texts.Add(t);
      list.push_back(&item);
    }
    // Checked on the joined list, since several entries of one key can pass the limit together.
    if (list.size() > kMaxCount) {
      *error = "'" + e.key + "' has more than 32767 items";
      return false;
    }
  }
  std::string key_region, reading_region, text_region;
  std::vector<uint32_t> key_ids, reading_ids, text_ids;
  // Each call fills an id list parallel to its key list: key_ids[i] is the trie id of
  // keys.keys[i].
  if (!BuildTrieRegion(keys.keys, true, &key_region, &key_ids, error) ||
      !BuildTrieRegion(readings.keys, true, &reading_region, &reading_ids, error) ||
      !BuildTrieRegion(texts.keys, true, &text_region, &text_ids, error)) {
    return false;
  }
  // Records in key id order.
  const size_t n = keys.keys.size();
  std::vector<const std::string*> by_id(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    // With n ids, all below n and none repeated, each slot of by_id gets filled. The loop below
    // relies on that when it dereferences the pointers.
    if (key_ids[i] >= n || by_id[key_ids[i]] != nullptr) {
      *error = "the key trie gave unexpected ids";
      return false;
    }
    by_id[key_ids[i]] = &keys.keys[i];
  }
  ByteWriter records;
  std::vector<uint32_t> offsets;
  for (size_t id = 0; id < n; ++id) {
    if (records.size() > 0xFFFFFFFFu) {
      *error = "the records need more than 4 GB";
      return false;
    }
    // Counted from the start of the records, not from the start of the image.
    offsets.push_back(static_cast<uint32_t>(records.size()));
    const std::vector<const AnnotationItem*>& list = items[*by_id[id]];
    // A record is the item count, then for each item its value, reading count, reading ids, text
    // count and text ids. One item with one reading and no text is written as 1, value, 1, id, 0.
    records.U16(static_cast<uint16_t>(list.size()));
    for (const AnnotationItem* item : list) {
      // Keeps the low 16 bits, so -1 and 65535 are stored alike and the reader has to choose the
      // sign.
      records.U16(static_cast<uint16_t>(item->value));
      records.U16(static_cast<uint16_t>(item->readings.size()));
      // Two steps: from the string to its position in the set, then from that position to its trie
      // id.
      for (const std::string& r : item->readings) records.U32(reading_ids[readings.index[r]]);
      records.U16(static_cast<uint16_t>(item->texts.size()));
      for (const std::string& t : item->texts) records.U32(text_ids[texts.index[t]]);
    }
  }
  ByteWriter w;
  w.U32(options.magic);
  w.U64(options.build_time);
  AnnotationImageLayout at;
  // The layout offset points at the size field in front of the region, not at the trie itself; the
  // other two tries follow the same form.
  at.key_trie_offset = w.size();
  w.U32(static_cast<uint32_t>(key_region.size()));
  w.Bytes(key_region.data(), key_region.size());
  at.reading_trie_offset = w.size();
  w.U32(static_cast<uint32_t>(reading_region.size()));
  w.Bytes(reading_region.data(), reading_region.size());
  at.text_trie_offset = w.size();
  w.U32(static_cast<uint32_t>(text_region.size()));
  w.Bytes(text_region.data(), text_region.size());
  at.offsets_offset = w.size();
  // The number of offsets equals the number of distinct keys, and the position in the table is the
  // key id.
  w.U32(static_cast<uint32_t>(offsets.size()));
  for (uint32_t o : offsets) w.U32(o);
  at.records_offset = w.size();
  w.Bytes(records.data().data(), records.size());
  // One id for each input entry, in input order; entries with the same key get the same id.
  for (const AnnotationEntry& e : entries) at.key_ids.push_back(key_ids[keys.index[e.key]]);
  if (layout != nullptr) *layout = std::move(at);
  *image = w.data();
  return true;
}

bool WriteAnnotationFile(const std::vector<AnnotationEntry>& entries, const std::string& path,
                         const AnnotationOptions& options, std::string* error) {
  std::string image;
  // The && keeps a failed build from touching the output file.
  return BuildAnnotationImage(entries, options, &image, error) &&
         WriteFileBytes(path, image, error);
}

bool RunAnnotation(std::istream& in, const std::string& out, std::string* error) {
  std::vector<AnnotationEntry> entries;
  // Parsing has to succeed before anything is written; the image gets the default options.
  return ParseAnnotationText(in, &entries, error) &&
         WriteAnnotationFile(entries, out, AnnotationOptions(), error);
}

}  // namespace dictc
