/*
 * Compiles the text form of a sub-dictionary into one image with two tries and a record table.
 * ParseSubDictText fills a SubDictSource, BuildSubDictImage turns it into bytes, and the Run
 * functions chain parsing and writing. In the image a reading's key id leads through the offset
 * table to its record, where each word names its surface by trie id and its attributes by table
 * index. The tries must be built before the records because they assign those ids.
 */
#include "tools/dictc/subdict_writer.h"

#include <map>

#include "ime/dict/sub_dictionary_format.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/text_source.h"

namespace dictc {

const char kSubDictHelp[] =
    "dictc subdict IN OUT\n"
    "  Writes a trie-kind sub-dictionary from the text file IN.\n" DICTC_SUBDICT_SOURCE_HELP
    "  The name is UTF-8 of at most 248 bytes; a reading holds at most 32767 words;\n"
    "  at most 1023 distinct (POS, CLASS) pairs.\n";

namespace {

// A number in decimal, or in hex after "0x".
bool ParseFlexible(const std::string& text, uint64_t max, uint64_t* value) {
  // A bare '0x' has no digits and goes on to ParseNumber. The 18 characters allowed here hold at
  // most 16 hex digits, which is 64 bits, so the shift below drops nothing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() > 18) return false;
    uint64_t v = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      v = v << 4 | static_cast<uint64_t>(d);
      if (v > max) return false;
    }
    *value = v;
    return true;
  }
  return ParseNumber(text, max, value);
}

}  // namespace

// The length is stored in one byte, so the caller must keep the name, padding included, within 255
// bytes. The NUL written after it is not counted. An entry count set in the source is written as
// given, even when it differs from the number of entries.
void WriteSubDictHead(uint32_t magic, const SubDictSource& source, const std::string& name,
                      ByteWriter* w) {
  w->U32(magic);
  w->U64(source.build_time);
  w->U8(static_cast<uint8_t>(source.id));
  w->U8(static_cast<uint8_t>(name.size()));
  w->Bytes(name.data(), name.size());
  w->U8(0);
  w->U32(source.has_entry_count ? source.entry_count
                                : static_cast<uint32_t>(source.entries.size()));
}

bool ParseSubDictText(std::istream& in, SubDictSource* source, std::string* error) {
  TextSource text(in);
  std::vector<std::string> f;
  SubDictSource out;
  uint64_t v;
  while (text.Next(&f)) {
    // A first field starting with '@' is taken as a directive, so no reading in the text can begin
    // with it. Directives may stand between entries, and a repeated one replaces the earlier
    // value.
    if (f[0][0] == '@') {
      const std::string& d = f[0];
      if (d == "@name") {
        out.name.clear();
        // A name may consist of several fields, which are joined with one space each; '@name'
        // alone gives an empty name.
        for (size_t i = 1; i < f.size(); ++i) out.name += (i > 1 ? " " : "") + f[i];
        continue;
      }
      if (f.size() != 2) {
        *error = text.Error("expected '" + d + " N'");
        return false;
      }
      if (d == "@id") {
        if (!ParseNumber(f[1], subdictformat::kLastId, &v) || v < subdictformat::kFirstId) {
          *error = text.Error("id '" + f[1] + "' is not 1-127");
          return false;
        }
        out.id = static_cast<uint32_t>(v);
      } else if (d == "@time") {
        if (!ParseNumber(f[1], UINT64_MAX, &v)) {
          *error = text.Error("time '" + f[1] + "' is not a number");
          return false;
        }
        out.build_time = v;
      } else if (d == "@entries") {
        if (!ParseNumber(f[1], UINT32_MAX, &v)) {
          *error = text.Error("entry count '" + f[1] + "' is not a 32-bit number");
          return false;
        }
        out.has_entry_count = true;
        out.entry_count = static_cast<uint32_t>(v);
      } else {
        *error = text.Error("unknown directive '" + d + "'");
        return false;
      }
      continue;
    }
    if (f.size() != 5) {
      *error = text.Error("expected 'READING SURFACE POS CLASS FREQ'");
      return false;
    }
    SubDictEntry e;
    e.reading = f[0];
    e.surface = f[1];
    if (!ParseFlexible(f[2], subdictformat::kLegacyPosMask, &v)) {
      *error = text.Error("part of speech '" + f[2] + "' is not 0-4095");
      return false;
    }
    e.legacy_pos = static_cast<uint32_t>(v);
    // The range check alone is not enough: a number no larger than the mask can still have bits
    // outside it, and the builder would drop them.
    if (!ParseFlexible(f[3], subdictformat::kDetailClassMask, &v) ||
        (v & ~uint64_t{subdictformat::kDetailClassMask}) != 0) {
      *error = text.Error("class '" + f[3] + "' is not 0xNN000");
      return false;
    }
    e.detail = static_cast<uint32_t>(v);
    if (!ParseNumber(f[4], UINT32_MAX, &v)) {
      *error = text.Error("frequency '" + f[4] + "' is not a 32-bit number");
      return false;
    }
    e.frequency = static_cast<uint32_t>(v);
    out.entries.push_back(e);
  }
  *source = std::move(out);
  return true;
}

bool BuildSubDictImage(const SubDictSource& source, std::string* image, std::string* error,
                       SubDictLayout* layout) {
  // This limit is only what the byte in the head can hold; the narrower range 1-127 is kept by the
  // parser.
  if (source.id > 0xFF) {
    *error = "id " + std::to_string(source.id) + " does not fit a byte";
    return false;
  }
  if (source.entries.empty()) {
    *error = "no entries";
    return false;
  }
  static const size_t kMaxName = 248;  // room for 7 bytes of alignment
  // The stored length includes the padding, at most 248 + 7 = 255. A NUL inside the name could not
  // be told from that padding.
  if (source.name.size() > kMaxName || source.name.find('\0') != std::string::npos) {
    *error = "the name is longer than 248 bytes";
    return false;
  }

  // Attribute words in first-seen order; readings and surfaces.
  std::vector<uint32_t> attributes;
  // Each map finds a value's place in the vector beside it, so values are stored once and keep
  // their first-seen order.
  std::map<uint32_t, uint32_t> attribute_index;
  std::vector<std::string> readings;
  std::map<std::string, std::vector<size_t>> by_reading;
  std::vector<std::string> surfaces;
  std::map<std::string, size_t> surface_slot;
  for (size_t i = 0; i < source.entries.size(); ++i) {
    const SubDictEntry& e = source.entries[i];
    if (e.reading.empty() || e.surface.empty()) {
      *error = "entry " + std::to_string(i + 1) + " has an empty reading or surface";
      return false;
    }
    const uint32_t a = (e.detail & subdictformat::kDetailClassMask) |
                       (e.legacy_pos & subdictformat::kLegacyPosMask);
    // emplace does nothing for a known word; for a new one the size before the push is its index.
    if (attribute_index.emplace(a, static_cast<uint32_t>(attributes.size())).second) {
      attributes.push_back(a);
    }
    // Entries of one reading need not be adjacent. They gather here in source order, and a word
    // given twice stays in the record twice.
    std::vector<size_t>& group = by_reading[e.reading];
    if (group.empty()) readings.push_back(e.reading);
    group.push_back(i);
    if (group.size() > subdictformat::kMaxRecordEntries) {
      *error = "reading " + e.reading + " has more than 32767 words";
      return false;
    }
    if (surface_slot.emplace(e.surface, surfaces.size()).second) surfaces.push_back(e.surface);
  }
  if (attributes.size() > subdictformat::kMaxAttributes) {
    *error = "more than 1023 distinct (POS, CLASS) pairs";
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(attributes.size());
  const unsigned width = subdictformat::AttributeIndexBytes(n);

  std::string surface_region, key_region;
  // Ids come back in input order: surface_ids[i] belongs to surfaces[i] and key_ids[r] to
  // readings[r].
  std::vector<uint32_t> surface_ids, key_ids;
  // Sub-dictionaries come from outside: both tries carry their keys.
  if (!BuildTrieRegion(surfaces, true, &surface_region, &surface_ids, error) ||
      !BuildTrieRegion(readings, true, &key_region, &key_ids, error)) {
    return false;
  }

  // Records in key id order.
  std::vector<size_t> reading_of_id(readings.size());
  // Inverts key_ids: ids 2, 0, 1 for readings 0, 1, 2 give the order 1, 2, 0. This needs the ids
  // to be 0 to size - 1, each used once.
  for (size_t r = 0; r < readings.size(); ++r) reading_of_id[key_ids[r]] = r;
  std::vector<uint32_t> offsets(readings.size());
  ByteWriter records;
  for (size_t id = 0; id < readings.size(); ++id) {
    const std::vector<size_t>& group = by_reading[readings[reading_of_id[id]]];
    // Offsets count from the start of the records, not of the image.
    offsets[id] = static_cast<uint32_t>(records.size());
    // A record is this count, then for each word its surface id, attribute index and frequency, 2
    // + words * (8 + width) bytes in all.
    records.U16(static_cast<uint16_t>(group.size()));
    for (size_t i : group) {
      const SubDictEntry& e = source.entries[i];
      records.U32(surface_ids[surface_slot[e.surface]]);
      // This must combine the fields exactly as the first loop did; an unknown word would be
      // inserted by the map lookup and get index 0.
      const uint32_t a = (e.detail & subdictformat::kDetailClassMask) |
                         (e.legacy_pos & subdictformat::kLegacyPosMask);
      const uint32_t index = attribute_index[a];
      // The low byte goes first: index 258 in two bytes is 2, 1.
      for (unsigned b = 0; b < width; ++b) records.U8(static_cast<uint8_t>(index >> (8 * b)));
      records.U32(e.frequency);
    }
  }

  // NUL padding after the name puts the surface trie on an 8-byte boundary.
  std::string name = source.name;
  while ((27 + name.size() + 4 * size_t{n}) % 8 != 0) name.push_back('\0');

  // The 27 is the fixed part ahead of the surface trie: magic 4, time 8, id 1, name length 1, NUL
  // 1, entry count 4, attribute count 4 and trie size 4. A 4-byte name and one attribute make 35,
  // so 5 NULs bring it to 40. A field added before the trie must be added to this sum.
  ByteWriter w;
  WriteSubDictHead(subdictformat::kTrieMagic, source, name, &w);
  w.U32(n);
  // Positions are taken from the writer just before each section's first byte, after its count, so
  // they hold only while the writes keep this order.
  SubDictLayout l;
  l.attribute_count = n;
  l.attributes = w.size();
  for (uint32_t a : attributes) w.U32(a);
  w.U32(static_cast<uint32_t>(surface_region.size()));
  l.surface_trie = w.size();
  w.Bytes(surface_region.data(), surface_region.size());
  w.U32(static_cast<uint32_t>(key_region.size()));
  l.key_trie = w.size();
  w.Bytes(key_region.data(), key_region.size());
  w.U32(static_cast<uint32_t>(offsets.size()));
  l.key_offsets = w.size();
  for (uint32_t o : offsets) w.U32(o);
  l.records = w.size();
  w.Bytes(records.data().data(), records.size());
  *image = w.data();
  if (layout != nullptr) *layout = l;
  return true;
}

bool WriteSubDictFile(const SubDictSource& source, const std::string& path,
                      std::string* error) {
  std::string image;
  return BuildSubDictImage(source, &image, error) && WriteFileBytes(path, image, error);
}

// The writer is a parameter, so the same text form can serve another kind of file. It runs only
// after the whole text has parsed.
bool RunSubDictText(std::istream& in, const std::string& out, SubDictFileWriter write,
                    std::string* error) {
  SubDictSource source;
  return ParseSubDictText(in, &source, error) && write(source, out, error);
}

bool RunSubDict(std::istream& in, const std::string& out, std::string* error) {
  return RunSubDictText(in, out, WriteSubDictFile, error);
}

}  // namespace dictc
