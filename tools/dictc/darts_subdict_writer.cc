/*
 * Compiles a sub-dictionary source into a file image whose readings are looked up through a double
 * array. One pass over the entries converts the texts, stores each distinct term once and groups
 * the words by reading; a second pass turns the groups into records and gives the array each
 * record's offset as its value. Both areas are built in side buffers because their sizes and
 * offsets stand before them in the file. The layout sent back holds positions in the finished
 * image.
 */
#include "tools/dictc/darts_subdict_writer.h"

#include <darts.h>

#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/sub_dictionary_format.h"
#include "tools/dictc/byte_writer.h"

namespace dictc {

const char kDartsSubDictHelp[] =
    "dictc dasubdict IN OUT\n"
    "  Writes a double-array sub-dictionary from the text file IN; its texts are\n"
    "  stored in GB18030.\n" DICTC_SUBDICT_SOURCE_HELP
    "  The name takes at most 255 bytes in GB18030. Frequencies from 2097152 on\n"
    "  must be multiples of 16 (at most 4294967280).\n";

namespace {

// An empty result signals a failed conversion, so empty input, which is valid, has to be handled
// first.
bool ToGB18030(const std::string& utf8, std::string* out) {
  if (utf8.empty()) {
    out->clear();
    return true;
  }
  *out = DictionaryUtility::wcstombs_string(CodeConverter::UTF8ToWide(utf8));
  return !out->empty();
}

}  // namespace

// The leading bits of the first byte tell the prefix length: 0 for one byte, 10 for two, 110 for
// three and 111 for four. The value follows high byte first, so 300 (0x12C) becomes 0x81 0x2C.
bool EncodeTermFrequency(uint32_t f, std::string* prefix) {
  prefix->clear();
  if (f < 0x80) {
    prefix->push_back(static_cast<char>(f));
  } else if (f < 0x4000) {
    prefix->push_back(static_cast<char>(0x80 | f >> 8));
    prefix->push_back(static_cast<char>(f & 0xFF));
  } else if (f < 0x200000) {
    prefix->push_back(static_cast<char>(0xC0 | f >> 16));
    prefix->push_back(static_cast<char>(f >> 8 & 0xFF));
    prefix->push_back(static_cast<char>(f & 0xFF));
  } else {
    // The four-byte form has 28 value bits and drops the low four bits of the frequency, so these
    // must be zero. 2097152 is stored as 0x20000, giving the bytes E0 02 00 00.
    if (f % 16 != 0) return false;
    const uint32_t v = f >> 4;
    prefix->push_back(static_cast<char>(0xE0 | v >> 24));
    prefix->push_back(static_cast<char>(v >> 16 & 0xFF));
    prefix->push_back(static_cast<char>(v >> 8 & 0xFF));
    prefix->push_back(static_cast<char>(v & 0xFF));
  }
  return true;
}

bool BuildDartsSubDictImage(const SubDictSource& source, std::string* image,
                            std::string* error, DartsSubDictLayout* layout) {
  if (source.id > 0xFF) {
    *error = "id " + std::to_string(source.id) + " does not fit a byte";
    return false;
  }
  if (source.entries.empty()) {
    *error = "no entries";
    return false;
  }
  std::string name;
  if (!ToGB18030(source.name, &name) || name.size() > 255 ||
      name.find('\0') != std::string::npos) {
    *error = "the name cannot be stored in 255 bytes of GB18030";
    return false;
  }

  // Terms, and the words of each GB18030 reading (in byte order).
  ByteWriter terms;
  std::vector<uint32_t> term_offsets;
  // The frequency belongs to the key because it is stored with the term: one surface with two
  // frequencies needs two terms.
  std::map<std::pair<std::string, uint32_t>, uint32_t> term_index;
  // The map keeps readings in byte order, which the double-array builder requires of its keys,
  // while each vector keeps its words in source order.
  std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> records_by_key;
  for (size_t i = 0; i < source.entries.size(); ++i) {
    const SubDictEntry& e = source.entries[i];
    const std::string where = "entry " + std::to_string(i + 1) + ": ";
    std::string key, surface, prefix;
    if (e.reading.empty() || e.surface.empty()) {
      *error = where + "empty reading or surface";
      return false;
    }
    if (!ToGB18030(e.reading, &key) || !ToGB18030(e.surface, &surface)) {
      *error = where + "text that GB18030 cannot hold";
      return false;
    }
    if (!EncodeTermFrequency(e.frequency, &prefix)) {
      *error = where + "frequency " + std::to_string(e.frequency) + " cannot be stored";
      return false;
    }
    // The next free index is offered; if the term exists, emplace leaves it alone and returns the
    // old index, which the record then uses.
    auto found = term_index.emplace(std::make_pair(surface, e.frequency),
                                    static_cast<uint32_t>(term_offsets.size()));
    if (found.second) {
      // The new index must fit the bits that a term id leaves for it.
      if (term_offsets.size() > subdictformat::kTermIndexMask) {
        *error = "too many terms";
        return false;
      }
      term_offsets.push_back(static_cast<uint32_t>(terms.size()));
      terms.Bytes(prefix.data(), prefix.size());
      terms.Bytes(surface.data(), surface.size());
      terms.U8(0);
    }
    // The class bits and the older part-of-speech bits share one word, and each is masked so it
    // cannot spill into the other.
    const uint32_t attribute = (e.detail & subdictformat::kDetailClassMask) |
                               (e.legacy_pos & subdictformat::kLegacyPosMask);
    records_by_key[key].emplace_back(subdictformat::MakeTermId(found.first->second), attribute);
  }

  ByteWriter records;
  std::vector<const char*> keys;
  std::vector<size_t> lengths;
  std::vector<int> values;
  for (const auto& kv : records_by_key) {
    // The array stores offsets as int values, so a record has to start within that range.
    if (records.size() > static_cast<size_t>(INT_MAX - 1)) {
      *error = "the record area is too large";
      return false;
    }
    // The pointers refer to strings owned by the map, which must stay unchanged until the array is
    // built.
    keys.push_back(kv.first.c_str());
    lengths.push_back(kv.first.size());
    values.push_back(static_cast<int>(records.size()));
    records.U32(static_cast<uint32_t>(kv.second.size()));
    for (const auto& entry : kv.second) {
      records.U32(entry.first);
      records.U32(entry.second);
    }
  }
  Darts::DoubleArray array;
  if (array.build(keys.size(), keys.data(), lengths.data(), values.data()) != 0 ||
      array.array() == nullptr) {
    *error = "cannot build the double array";
    return false;
  }

  // Counts every byte before the term area, and must match what is written below or the alignment
  // fails. With a 3-byte name and one term it is 34; a 5-byte term area and the 12 bytes of array
  // sizes make 51, so 5 zeros are added to reach 56.
  const size_t header = 14 + name.size() + 1 + 4 + 4 + 4 * term_offsets.size() + 4;
  // Zero padding after the terms puts the image on an 8-byte boundary.
  std::string term_area = terms.data();
  while ((header + term_area.size() + 12) % 8 != 0) term_area.push_back('\0');

  ByteWriter w;
  WriteSubDictHead(subdictformat::kDartsMagic, source, name, &w);
  w.U32(static_cast<uint32_t>(term_offsets.size()));
  DartsSubDictLayout l;
  l.term_count = static_cast<uint32_t>(term_offsets.size());
  l.term_offsets = w.size();
  for (uint32_t o : term_offsets) w.U32(o);
  w.U32(static_cast<uint32_t>(term_area.size()));
  l.term_area = w.size();
  w.Bytes(term_area.data(), term_area.size());
  l.array_block = w.size();
  w.U32(static_cast<uint32_t>(array.unit_size()));
  w.U32(static_cast<uint32_t>(array.size()));
  w.U32(static_cast<uint32_t>(array.total_size()));
  l.image = w.size();
  l.array_size = static_cast<uint32_t>(array.size());
  // total_size counts bytes, while size, stored in the layout, counts units.
  w.Bytes(array.array(), array.total_size());
  w.U32(static_cast<uint32_t>(records.size()));
  l.records = w.size();
  w.Bytes(records.data().data(), records.size());
  *image = w.data();
  if (layout != nullptr) *layout = l;
  return true;
}

bool WriteDartsSubDictFile(const SubDictSource& source, const std::string& path,
                           std::string* error) {
  std::string image;
  return BuildDartsSubDictImage(source, &image, error) && WriteFileBytes(path, image, error);
}

// Source reading is shared with other sub-dictionary kinds; only the writer passed in is specific
// to this one.
bool RunDartsSubDict(std::istream& in, const std::string& out, std::string* error) {
  return RunSubDictText(in, out, WriteDartsSubDictFile, error);
}

}  // namespace dictc
