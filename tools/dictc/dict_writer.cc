/*
 * Compiles text records into the dictionary image shared by several dictionary files. Parsing
 * yields entries; the builder checks them, gives readings and surfaces their ids by building two
 * tries, and ranks the part tuples so that frequent ones get a table index. Only then can records
 * be encoded, since they contain those ids and indexes. They go into a side buffer because the
 * reading index, which holds their offsets, comes before them in the file. The order written is
 * header, surface trie, reading trie, index, part tables, records.
 */
#include "tools/dictc/dict_writer.h"

#include <algorithm>
#include <exception>
#include <map>
#include <sstream>

#include "ime/dict/dictionary_utility.h"
#include "ime/dict/trie_region.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/text_source.h"

using namespace dictformat;

namespace dictc {

// A macro, not a constant, so that the compiler can join the text with the literals around it in
// each help string.
#define DICT_TEXT_FORMAT                                                                   \
  "  One record a line; '#' starts a comment, blank lines are skipped:\n"                 \
  "    READING SURFACE COST POS [p] [class=N] [explicit]\n"                               \
  "  READING   the kana key; '|' splits a compound word into its parts\n"                 \
  "  SURFACE   the written form, split by '|' like READING; '=' for the reading\n"       \
  "            itself\n"                                                                  \
  "  COST      0-65535; for a word without parts, its class value\n"                     \
  "  POS       '-' for a word without part-of-speech data, else one id (0-65535)\n"      \
  "            per part, joined by ','\n"                                                 \
  "  p         the word may be offered by predictive lookups\n"                          \
  "  class=N   the record class, 0-3 (default 0)\n"                                      \
  "  explicit  store the parts as an explicit list, not through a part table\n"          \
  "  Pieces of every part but the last are at most 63 bytes; an id stored in an\n"       \
  "  explicit list is at most 4095; at most 15 parts. Records of one reading keep\n"     \
  "  their order. Surfaces equal to the reading or to its katakana form are not\n"       \
  "  stored.\n"

const char kDictHelp[] =
    "dictc dict IN OUT\n"
    "  Writes the system dictionary (dict.bin) from the text file IN.\n" DICT_TEXT_FORMAT
    "  An optional first record '@interval N' (1-65536) sets the interval of the\n"
    "  reading index; without it the largest of 64, 32, ... 1 that fits is used.\n";

const char kKernelHelp[] =
    "dictc kernel IN OUT\n"
    "  Writes the kernel dictionary (kernel_dict.bin), in the format of\n"
    "  'dictc dict', from the text file IN. Unlike dict.bin, its tries carry\n"
    "  their keys, which the engine proves them against at load.\n";

const char kStrategyHelp[] =
    "dictc strategy IN OUT\n"
    "  Writes the strategy dictionary (strategy.bin) from the text file IN.\n" DICT_TEXT_FORMAT
    "  Predictive lookups return only the records marked 'p'.\n";

const char kPredictHelp[] =
    "dictc predict IN OUT\n"
    "  Writes the prediction dictionary (predict.bin) from the text file IN.\n" DICT_TEXT_FORMAT
    "  Records of class 0 marked 'p' are the next-word candidates; records of\n"
    "  class 1-3 marked 'p' complete a typed prefix.\n";

namespace {

// Empty pieces are kept: "a||b" gives three pieces and an empty text gives one. The piece counts
// compared in ParseEntry depend on this.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string s;
  for (const std::string& p : pieces) s += p;
  return s;
}

// Fills one entry from the fields of a record. The part lengths are taken from the pieces before
// they are joined, as the entry itself keeps only the joined strings.
bool ParseEntry(const std::vector<std::string>& f, const TextSource& text, DictEntry* e,
                std::string* error) {
  if (f.size() < 4) {
    *error = text.Error("expected 'READING SURFACE COST POS [p] [class=N] [explicit]'");
    return false;
  }
  std::vector<std::string> reading = Split(f[0], '|');
  // "=" copies the pieces and not only the text, so a compound written like its reading keeps the
  // same split.
  std::vector<std::string> surface = f[1] == "=" ? reading : Split(f[1], '|');
  e->reading = Join(reading);
  e->surface = Join(surface);
  // Only the joined strings must not be empty; a single piece may be.
  if (e->reading.empty() || e->surface.empty()) {
    *error = text.Error("empty reading or surface");
    return false;
  }
  uint64_t v;
  if (!ParseNumber(f[2], 65535, &v)) {
    *error = text.Error("cost '" + f[2] + "' is not 0-65535");
    return false;
  }
  e->cost = static_cast<uint16_t>(v);
  if (f[3] == "-") {
    // Without ids there are no parts to hold the piece lengths, so a split would be lost.
    if (reading.size() > 1 || surface.size() > 1) {
      *error = text.Error("a word without parts cannot be split by '|'");
      return false;
    }
  } else {
    std::vector<std::string> ids = Split(f[3], ',');
    // Each id needs one reading piece and one surface piece at the same position.
    if (ids.size() != reading.size() || ids.size() != surface.size()) {
      *error = text.Error(std::to_string(ids.size()) + " part ids for " +
                          std::to_string(reading.size()) + " reading and " +
                          std::to_string(surface.size()) + " surface pieces");
      return false;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      if (!ParseNumber(ids[i], 65535, &v)) {
        *error = text.Error("part id '" + ids[i] + "' is not 0-65535");
        return false;
      }
      DictPart part;
      part.id = static_cast<uint16_t>(v);
      // Lengths have 16 bits, so a longer piece is held at 65535 instead of wrapping. A piece of
      // 65546 bytes would otherwise look like 10 and slip past the 63-byte check in CheckEntry.
      part.reading_length = static_cast<uint16_t>(std::min<size_t>(reading[i].size(), 65535));
      part.surface_length = static_cast<uint16_t>(std::min<size_t>(surface[i].size(), 65535));
      e->parts.push_back(part);
    }
  }
  for (size_t i = 4; i < f.size(); ++i) {
    if (f[i] == "p") {
      e->predictive = true;
    } else if (f[i] == "explicit") {
      // The prefix test can succeed only with six characters present, so taking the rest from
      // position 6 stays in range. If the option is repeated, the last one counts.
      e->explicit_parts = true;
    } else if (f[i].compare(0, 6, "class=") == 0 && ParseNumber(f[i].substr(6), 3, &v)) {
      e->record_class = static_cast<uint8_t>(v);
    } else {
      *error = text.Error("unknown option '" + f[i] + "'");
      return false;
    }
  }
  return true;
}

// Index of each distinct part tuple in its table, most frequent first.
class PartTable {
 public:
  // The calls go in a fixed order: Count for every tuple, Assign once, then Find. Before Assign no
  // tuple has an index.
  explicit PartTable(size_t capacity) : capacity_(capacity) {}
  void Count(const std::vector<uint16_t>& ids) {
    auto it = counts_.find(ids);
    if (it == counts_.end()) {
      // Stores the count with the order of first appearance, which later breaks ties.
      counts_[ids] = {1, order_++};
    } else {
      ++it->second.first;
    }
  }
  void Assign() {
    std::vector<std::pair<std::vector<uint16_t>, std::pair<size_t, size_t>>> all(counts_.begin(),
                                                                                 counts_.end());
    // Frequent tuples come first so that they win the limited places. Equal counts fall back to
    // first appearance, which makes the indexes repeatable: with counts A 2, B 5, C 2 seen in that
    // order, the table is B, A, C.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      if (a.second.first != b.second.first) return a.second.first > b.second.first;
      return a.second.second < b.second.second;
    });
    // Tuples past the capacity get no index. Find then fails for them and the encoder writes an
    // explicit list.
    for (size_t i = 0; i < all.size() && i < capacity_; ++i) {
      index_[all[i].first] = static_cast<uint32_t>(i);
      entries_.push_back(all[i].first);
    }
  }
  bool Find(const std::vector<uint16_t>& ids, uint32_t* index) const {
    auto it = index_.find(ids);
    if (it == index_.end()) return false;
    *index = it->second;
    return true;
  }
  const std::vector<std::vector<uint16_t>>& entries() const { return entries_; }

 private:
  size_t capacity_;
  size_t order_ = 0;
  std::map<std::vector<uint16_t>, std::pair<size_t, size_t>> counts_;  // count, first seen
  std::map<std::vector<uint16_t>, uint32_t> index_;
  std::vector<std::vector<uint16_t>> entries_;
};

std::vector<uint16_t> Ids(const DictEntry& e) {
  std::vector<uint16_t> ids;
  for (const DictPart& p : e.parts) ids.push_back(p.id);
  return ids;
}

// Tables exist for one, two and three parts only. Counting and encoding both ask here, so they
// agree on which entries take part.
bool UsesTable(const DictEntry& e) {
  return !e.explicit_parts && e.parts.size() >= 1 && e.parts.size() <= 3;
}

std::string EntryName(const DictEntry& e) { return "'" + e.reading + " " + e.surface + "'"; }

// Guards the bit fields of Encode, and also covers entries that were built by code and never went
// through the parser.
bool CheckEntry(const DictEntry& e, std::string* error) {
  if (e.reading.empty()) {
    *error = "an entry has an empty reading";
    return false;
  }
  if (e.record_class > 3) {
    *error = EntryName(e) + ": record class above 3";
    return false;
  }
  if (e.parts.size() > kMaxExplicitParts) {
    *error = EntryName(e) + ": more than 15 parts";
    return false;
  }
  size_t reading_sum = 0, surface_sum = 0;
  // The last part is left out because its lengths are never stored; the stored lengths of the
  // others leave the rest of the word to it.
  for (size_t i = 0; i + 1 < e.parts.size(); ++i) {
    if (e.parts[i].reading_length > kMaxPartLength || e.parts[i].surface_length > kMaxPartLength) {
      *error = EntryName(e) + ": a part piece is longer than 63 bytes";
      return false;
    }
    reading_sum += e.parts[i].reading_length;
    surface_sum += e.parts[i].surface_length;
  }
  // Equal sums are allowed, which leaves an empty last piece.
  if (reading_sum > e.reading.size() || surface_sum > e.surface.size()) {
    *error = EntryName(e) + ": part lengths run past the reading or surface";
    return false;
  }
  return true;
}

struct Encoder {
  // Borrowed pointers, indexed by part count less one; the tables must outlive the encoder and
  // have had Assign called.
  const PartTable* tables[3];
  uint8_t surface_id_kind;

  // Appends one record: flags, cost, part data, then a surface id if the kind calls for one. The
  // flags decide how many bytes follow, so they have to agree with the branches below.
  bool Encode(const DictEntry& e, uint32_t surface_id, uint8_t surface_kind, ByteWriter* w,
              std::string* error) const {
    const size_t n = e.parts.size();
    uint32_t index = 0;
    uint8_t part_kind = kPartsNone;
    if (n > 0) {
      part_kind = kPartsExplicit;
      // UsesTable has to come first: it limits n to 3, while an entry may have 15 parts and there
      // are only three tables.
      if (UsesTable(e) && tables[n - 1]->Find(Ids(e), &index)) {
        part_kind = n == 1 ? kPartsTable1 : n == 2 ? kPartsTable2 : kPartsTable3;
      }
    }
    // An explicit id has 12 bits. Words of one to three parts also come here when their tuple
    // found no place in a table, so a large id can fail even without the explicit option.
    if (part_kind == kPartsExplicit) {
      for (const DictPart& p : e.parts) {
        if (p.id > kMaxExplicitId) {
          *error = EntryName(e) + ": part id " + std::to_string(p.id) +
                   " needs an explicit list, which holds ids up to 4095";
          return false;
        }
      }
    }
    uint8_t flags = static_cast<uint8_t>((e.predictive ? kPredictiveFlag : 0) |
                                         (e.record_class << kClassShift) | surface_kind |
                                         part_kind);
    w->U8(flags);
    // Numbers inside a record are stored high byte first, unlike the little-endian fields that
    // ByteWriter's wider methods write around them.
    w->U8(static_cast<uint8_t>(e.cost >> 8));
    w->U8(static_cast<uint8_t>(e.cost));
    auto rl = [&](size_t i) { return static_cast<unsigned>(e.parts[i].reading_length); };
    auto sl = [&](size_t i) { return static_cast<unsigned>(e.parts[i].surface_length); };
    switch (part_kind) {
      case kPartsNone:
        break;
      case kPartsTable1:
        // The index takes one byte, so this table can have no more than 256 tuples.
        w->U8(static_cast<uint8_t>(index));
        break;
      case kPartsTable2:
        // Packs a 12-bit index and two 6-bit lengths into 3 bytes. Index 0x123 with lengths 6 and
        // 3 gives 0x12, 0x31, 0x83.
        w->U8(static_cast<uint8_t>(index >> 4));
        w->U8(static_cast<uint8_t>((index & 0x0F) << 4 | rl(0) >> 2));
        w->U8(static_cast<uint8_t>((rl(0) & 0x03) << 6 | sl(0)));
        break;
      case kPartsTable3:
        // An 8-bit index and the reading and surface lengths of the first two parts, 6 bits each,
        // fill exactly 4 bytes.
        w->U8(static_cast<uint8_t>(index));
        w->U8(static_cast<uint8_t>(rl(0) << 2 | sl(0) >> 4));
        w->U8(static_cast<uint8_t>((sl(0) & 0x0F) << 4 | rl(1) >> 2));
        w->U8(static_cast<uint8_t>((rl(1) & 0x03) << 6 | sl(1)));
        break;
      default:
        // The part count takes the high 4 bits and the first id the other 12, so two parts with
        // first id 0x123 start with 0x21, 0x23.
        w->U8(static_cast<uint8_t>(n << 4 | e.parts[0].id >> 8));
        w->U8(static_cast<uint8_t>(e.parts[0].id));
        for (size_t i = 1; i < n; ++i) {
          // Each further part adds 3 bytes: the two lengths of the part before it, then its own
          // 12-bit id. Three parts take 8 bytes in all.
          w->U8(static_cast<uint8_t>(rl(i - 1) << 2 | sl(i - 1) >> 4));
          w->U8(static_cast<uint8_t>((sl(i - 1) & 0x0F) << 4 | e.parts[i].id >> 8));
          w->U8(static_cast<uint8_t>(e.parts[i].id));
        }
        break;
    }
    // Surfaces equal to the reading or its katakana form need no id, as the flags already say how
    // to derive them.
    if (surface_kind == surface_id_kind) {
      w->U8(static_cast<uint8_t>(surface_id >> 16));
      w->U8(static_cast<uint8_t>(surface_id >> 8));
      w->U8(static_cast<uint8_t>(surface_id));
    }
    return true;
  }
};

}  // namespace

bool ParseDictText(std::istream& in, DictSource* source, std::string* error) {
  TextSource text(in);
  std::vector<std::string> f;
  // Filled apart from *source, which stays unchanged if a line fails.
  DictSource out;
  bool first = true;
  while (text.Next(&f)) {
    if (f[0] == "@interval") {
      uint64_t v;
      // The flag is cleared by any record, so the setting is refused after an entry and also when
      // given twice.
      if (!first || f.size() != 2 || !ParseNumber(f[1], 65536, &v) || v == 0) {
        *error = text.Error("expected '@interval N' (1-65536) as the first record");
        return false;
      }
      out.interval = static_cast<uint32_t>(v);
      first = false;
      continue;
    }
    first = false;
    DictEntry e;
    if (!ParseEntry(f, text, &e, error)) return false;
    out.entries.push_back(e);
  }
  *source = std::move(out);
  return true;
}

bool BuildTrieRegion(const std::vector<std::string>& keys, bool keyed, std::string* region,
                     std::vector<uint32_t>* ids, std::string* error) {
  // The ids come back in the order of the keys, so ids[i] belongs to keys[i] whatever numbers the
  // trie chose.
  return trieregion::Build(keys, keyed, region, ids, error);
}

bool BuildDictImage(const std::vector<DictEntry>& entries, const DictOptions& options,
                    std::string* image, std::string* error, DictImageLayout* layout) {
  if (options.surface_id_kind != kSurfaceId && options.surface_id_kind != kSurfaceIdAlt) {
    *error = "the surface id kind must be 0x00 or 0x18";
    return false;
  }
  // All entries are checked before any work, since the encoder shifts classes and lengths into
  // place without testing them again.
  for (const DictEntry& e : entries) {
    if (!CheckEntry(e, error)) return false;
  }

  // Readings and the surfaces that need an id.
  std::vector<std::string> readings;
  // Maps a reading to its place in the readings list, which is not yet its trie id.
  std::map<std::string, size_t> reading_index;
  std::vector<std::string> surfaces;
  std::map<std::string, size_t> surface_index;
  std::vector<uint8_t> surface_kinds(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictEntry& e = entries[i];
    // emplace reports true only for a new reading, so the trie receives each key once and the
    // stored position is that of the push.
    if (reading_index.emplace(e.reading, readings.size()).second) readings.push_back(e.reading);
    // The order of the tests settles ties: a surface equal to both the reading and its katakana
    // form is stored as the reading.
    if (e.surface == e.reading) {
      surface_kinds[i] = kSurfaceIsReading;
    } else if (e.surface == DictionaryUtility::HiraToKata(e.reading)) {
      surface_kinds[i] = kSurfaceIsKatakana;
    } else {
      surface_kinds[i] = options.surface_id_kind;
      if (surface_index.emplace(e.surface, surfaces.size()).second) surfaces.push_back(e.surface);
    }
  }
  std::string surface_region, reading_region;
  std::vector<uint32_t> surface_ids, reading_ids;
  if (!BuildTrieRegion(surfaces, options.trie_keys, &surface_region, &surface_ids, error) ||
      !BuildTrieRegion(readings, options.trie_keys, &reading_region, &reading_ids, error)) {
    return false;
  }
  // Record fields for surface ids have 3 bytes, which hold 0 to 16777215.
  if (surfaces.size() > kMaxSurfaceId + 1) {
    *error = "more than 16777216 distinct surfaces";
    return false;
  }

  PartTable table1(kMaxTable1), table2(kMaxTable2), table3(kMaxTable3);
  PartTable* tables[3] = {&table1, &table2, &table3};
  // Every tuple is counted before any index is given out, because a later entry can still change
  // the ranking.
  for (const DictEntry& e : entries) {
    if (UsesTable(e)) tables[e.parts.size() - 1]->Count(Ids(e));
  }
  for (PartTable* t : tables) t->Assign();
  Encoder encoder{{&table1, &table2, &table3}, options.surface_id_kind};

  // Records grouped by reading id, each group in source order.
  const size_t num_readings = readings.size();
  std::vector<std::vector<size_t>> groups(num_readings);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Two steps lead to the group: the reading's place in the list, then the trie id for that
    // place. Grouping by trie id matters because a lookup yields that id, and the index below is
    // ordered by it.
    groups[reading_ids[reading_index[entries[i].reading]]].push_back(i);
  }
  ByteWriter records;
  std::vector<uint64_t> offsets(num_readings);
  for (size_t id = 0; id < num_readings; ++id) {
    // The count before each group has 16 bits.
    if (groups[id].size() > 65535) {
      *error = "reading '" + entries[groups[id][0]].reading + "' has over 65535 records";
      return false;
    }
    // Offsets count from the start of the record area and grow with the id, so the differences
    // taken for the interval index are never negative.
    offsets[id] = records.size();
    records.U16(static_cast<uint16_t>(groups[id].size()));
    for (size_t i : groups[id]) {
      const DictEntry& e = entries[i];
      uint32_t sid = 0;
      // Other kinds keep id 0, which Encode does not write.
      if (surface_kinds[i] == options.surface_id_kind) {
        sid = surface_ids[surface_index[e.surface]];
      }
      if (!encoder.Encode(e, sid, surface_kinds[i], &records, error)) return false;
    }
  }
  // The index stores offsets and bases in 32 bits.
  if (records.size() > 0xFFFFFFFFull) {
    *error = "the record area is larger than 4 GiB";
    return false;
  }

  ByteWriter w;
  w.U32(options.magic);
  w.U64(options.build_time);
  DictImageLayout where;
  w.U32(static_cast<uint32_t>(surface_region.size()));
  where.surface_trie_offset = w.size();
  where.surface_trie_size = surface_region.size();
  w.Bytes(surface_region.data(), surface_region.size());
  w.U32(static_cast<uint32_t>(reading_region.size()));
  where.reading_trie_offset = w.size();
  where.reading_trie_size = reading_region.size();
  w.Bytes(reading_region.data(), reading_region.size());
  where.index_offset = w.size();

  if (options.layout == DictLayout::kIntervalIndex) {
    // True if every record group starts within 65535 bytes of the base of its block. With x = 4,
    // id 6 is measured from id 4.
    auto fits = [&](uint64_t x) {
      for (size_t id = 0; id < num_readings; ++id) {
        if (id % x != 0 && offsets[id] - offsets[id - id % x] > 0xFFFF) return false;
      }
      return true;
    };
    uint64_t x = options.interval;
    if (x == 0) {
      // Tries 64, 32 and so on, and stops at 1 without a test: there each reading is its own base
      // and the distance is 0. Larger intervals come first because they need fewer bases.
      for (x = 64; x > 1 && !fits(x); x /= 2) {
      }
    } else if (!fits(x)) {
      *error = "the records of " + std::to_string(x) +
               " readings span more than 65535 bytes; use a smaller interval";
      return false;
    }
    // Rounds up so that a short last block also has a base: 10 readings at interval 4 need 3.
    const uint64_t bases = (num_readings + x - 1) / x;
    w.U32(static_cast<uint32_t>(x));
    w.U32(static_cast<uint32_t>(bases));
    for (uint64_t b = 0; b < bases; ++b) w.U32(static_cast<uint32_t>(offsets[b * x]));
    w.U32(static_cast<uint32_t>(num_readings));
    for (size_t id = 0; id < num_readings; ++id) {
      // A lookup adds this distance to the base of block id / x; the first reading of a block has
      // distance 0.
      w.U16(id % x == 0 ? 0 : static_cast<uint16_t>(offsets[id] - offsets[id - id % x]));
    }
    where.interval = static_cast<uint32_t>(x);
  } else {
    w.U32(static_cast<uint32_t>(num_readings));
    for (uint64_t off : offsets) w.U32(static_cast<uint32_t>(off));
  }

  where.tables_offset = w.size();
  // Becomes the number of the highest table in use, not how many are in use. If only two-part
  // words occur it is 2, and an empty first table is still written, so a table's position keeps
  // telling its tuple length.
  int16_t count = 0;
  for (int t = 0; t < 3; ++t) {
    if (!tables[t]->entries().empty()) count = static_cast<int16_t>(t + 1);
  }
  w.U16(static_cast<uint16_t>(count));
  for (int t = 0; t < count; ++t) {
    w.U16(static_cast<uint16_t>(tables[t]->entries().size()));
    for (const std::vector<uint16_t>& ids : tables[t]->entries()) {
      // Ids are widened to 32 bits here, though an entry holds them in 16.
      for (uint16_t id : ids) w.U32(id);
    }
  }
  where.records_offset = w.size();
  w.Bytes(records.data().data(), records.size());
  *image = w.data();
  // The layout is handed over only when the image is complete.
  if (layout != nullptr) *layout = where;
  return true;
}

bool WriteDictFile(const std::vector<DictEntry>& entries, const std::string& path,
                   const DictOptions& options, std::string* error) {
  std::string image;
  // The file is not touched until the whole image has been built, so bad entries leave an existing
  // dictionary in place.
  return BuildDictImage(entries, options, &image, error) && WriteFileBytes(path, image, error);
}

}  // namespace dictc
