/*
 * Turns the text form of a connection-cost matrix into the bytes of matrix.bin. Data goes from
 * ParseMatrixText through a MatrixSource to BuildMatrixImage, and WriteMatrixFile puts the image
 * on disk. The parser refuses a repeated default line but leaves repeated pairs to the builder,
 * which sorts its own copy of the costs and so needs no input order. Both hand over their result
 * only when everything has passed.
 */
#include "tools/dictc/matrix_writer.h"

#include <cmph.h>

#include <algorithm>
#include <memory>

#include "ime/base/region_seal.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/text_source.h"

namespace dictc {

const char kMatrixHelp[] =
    "dictc matrix IN OUT\n"
    "  Writes the connection-cost matrix (matrix.bin) from the text file IN.\n"
    "  One record a line; '#' starts a comment, blank lines are skipped:\n"
    "    ids N            the number of context ids, 1-65536; the first record\n"
    "    default L COST   the cost of every pair (L, r) without a cost of its own;\n"
    "                     L '*' gives it to every left id without a default line\n"
    "                     (a left id with neither has default cost 0)\n"
    "    L R COST         the cost of the pair (L, R); each pair at most once\n"
    "  Ids are below N, costs 0-65535, all in decimal.\n";

namespace {

// The limit is num_ids - 1, so num_ids must not be 0 or the subtraction wraps. With the largest
// count, 65536, the limit is 65535 and the cast to 16 bits loses nothing.
bool ParseId(const std::string& text, uint32_t num_ids, uint16_t* id) {
  uint64_t v;
  if (!ParseNumber(text, num_ids - 1, &v)) return false;
  *id = static_cast<uint16_t>(v);
  return true;
}

bool ParseCost(const std::string& text, uint16_t* cost) {
  uint64_t v;
  if (!ParseNumber(text, 65535, &v)) return false;
  *cost = static_cast<uint16_t>(v);
  return true;
}

struct HashDeleter {
  void operator()(cmph_t* h) const { cmph_destroy(h); }
};

}  // namespace

bool ParseMatrixText(std::istream& in, MatrixSource* source, std::string* error) {
  TextSource text(in);
  std::vector<std::string> f;
  if (!text.Next(&f)) {
    *error = "no 'ids N' record";
    return false;
  }
  uint64_t n;
  if (f.size() != 2 || f[0] != "ids" || !ParseNumber(f[1], kMaxMatrixIds, &n) || n == 0) {
    *error = text.Error("expected 'ids N' with N 1-65536");
    return false;
  }
  // Records collect in a local that is moved out at the end, so *source keeps its old content when
  // a record is refused.
  MatrixSource out;
  out.num_ids = static_cast<uint32_t>(n);
  // A default of 0 is legal, so the value alone cannot show that a left id had a line. This flag
  // does, for repeats and for the wildcard pass.
  std::vector<bool> has_default(out.num_ids, false);
  bool has_wildcard = false;
  uint16_t wildcard = 0;
  out.default_costs.assign(out.num_ids, 0);

  while (text.Next(&f)) {
    if (f[0] == "default") {
      uint16_t cost;
      if (f.size() != 3 || !ParseCost(f[2], &cost)) {
        *error = text.Error("expected 'default L COST' with COST 0-65535");
        return false;
      }
      if (f[1] == "*") {
        if (has_wildcard) {
          *error = text.Error("second 'default *'");
          return false;
        }
        // The wildcard is only remembered here and applied after the last record, so its place in
        // the text does not matter: with 4 ids, 'default 1 30' and 'default * 7' give 7, 30, 7, 7
        // in either order.
        has_wildcard = true;
        wildcard = cost;
        continue;
      }
      uint16_t left;
      if (!ParseId(f[1], out.num_ids, &left)) {
        *error = text.Error("left id '" + f[1] + "' is not below " + std::to_string(n));
        return false;
      }
      if (has_default[left]) {
        *error = text.Error("second default for left id " + f[1]);
        return false;
      }
      has_default[left] = true;
      out.default_costs[left] = cost;
      continue;
    }
    MatrixCost c;
    if (f.size() != 3) {
      *error = text.Error("expected 'L R COST' or 'default L COST'");
      return false;
    }
    if (!ParseId(f[0], out.num_ids, &c.left) || !ParseId(f[1], out.num_ids, &c.right)) {
      *error = text.Error("ids must be below " + std::to_string(n));
      return false;
    }
    if (!ParseCost(f[2], &c.cost)) {
      *error = text.Error("cost '" + f[2] + "' is not 0-65535");
      return false;
    }
    out.costs.push_back(c);
  }
  if (has_wildcard) {
    for (uint32_t l = 0; l < out.num_ids; ++l) {
      if (!has_default[l]) out.default_costs[l] = wildcard;
    }
  }
  *source = std::move(out);
  return true;
}

bool BuildMatrixImage(const MatrixSource& source, const MatrixOptions& options,
                      std::string* image, std::string* error) {
  const uint64_t n = source.num_ids;
  // A source may be filled without the parser, so its ranges are checked again before anything is
  // sized from them.
  if (n == 0 || n > kMaxMatrixIds) {
    *error = "the number of ids must be 1-65536";
    return false;
  }
  if (source.default_costs.size() != n) {
    *error = "one default cost per left id is needed";
    return false;
  }
  std::vector<MatrixCost> costs = source.costs;
  for (const MatrixCost& c : costs) {
    if (c.left >= n || c.right >= n) {
      *error = "pair (" + std::to_string(c.left) + ", " + std::to_string(c.right) +
               ") has an id not below " + std::to_string(n);
      return false;
    }
  }
  // The row-major cell number orders the pairs, finds repeats and picks the bitmap bit. It needs
  // 64 bits in between because n * n is 4294967296 for 65536 ids.
  auto index = [n](const MatrixCost& c) { return uint64_t{c.left} * n + c.right; };
  std::sort(costs.begin(), costs.end(),
            [&](const MatrixCost& a, const MatrixCost& b) { return index(a) < index(b); });
  // Sorting made equal pairs neighbours, so one pass finds them. They must stop here: the same key
  // twice cannot get two slots in a perfect hash.
  for (size_t i = 1; i < costs.size(); ++i) {
    if (index(costs[i]) == index(costs[i - 1])) {
      *error = "pair (" + std::to_string(costs[i].left) + ", " +
               std::to_string(costs[i].right) + ") is given twice";
      return false;
    }
  }

  const uint64_t bits = n * n;
  // One bit per cell, rounded up to whole words: 33 ids give 1089 bits and 35 words. The bitmap is
  // needed beside the hash because a perfect hash returns some slot for unknown pairs too.
  std::vector<uint32_t> bitmap(static_cast<size_t>((bits + 31) / 32), 0);
  for (const MatrixCost& c : costs) {
    uint64_t i = index(c);
    // With 33 ids the pair (1, 2) is cell 35, which is bit 3 of word 1.
    bitmap[i / 32] |= uint32_t{1} << (i % 32);
  }

  // The hash key of a pair: left, right as little-endian 16-bit values.
  std::vector<uint8_t> keys(costs.size() * 4);
  for (size_t i = 0; i < costs.size(); ++i) {
    keys[4 * i + 0] = static_cast<uint8_t>(costs[i].left);
    keys[4 * i + 1] = static_cast<uint8_t>(costs[i].left >> 8);
    keys[4 * i + 2] = static_cast<uint8_t>(costs[i].right);
    keys[4 * i + 3] = static_cast<uint8_t>(costs[i].right >> 8);
  }
  std::string packed;
  std::vector<uint16_t> slots(costs.size(), 0);
  if (!costs.empty()) {
    const cmph_uint32 count = static_cast<cmph_uint32>(costs.size());
    // The adapter reads the 4-byte keys straight from this vector, so keys must stay in place
    // until the hash is built.
    cmph_io_adapter_t* adapter = cmph_io_struct_vector_adapter(keys.data(), 4, 0, 4, count);
    cmph_config_t* config = cmph_config_new(adapter);
    cmph_config_set_algo(config, CMPH_BDZ);
    cmph_config_set_verbosity(config, 0);
    std::unique_ptr<cmph_t, HashDeleter> hash(cmph_new(config));
    cmph_config_destroy(config);
    cmph_io_struct_vector_adapter_destroy(adapter);
    if (!hash) {
      *error = "cannot build the perfect hash of the pairs";
      return false;
    }
    packed.resize(cmph_packed_size(hash.get()));
    cmph_pack(hash.get(), packed.data());
    // Looking up each key in the packed form both places its cost and proves the hash one-to-one:
    // a slot past the end or used twice fails the build. Slots therefore follow hash order, not
    // the sorted order.
    std::vector<bool> taken(costs.size(), false);
    for (size_t i = 0; i < costs.size(); ++i) {
      cmph_uint32 h = cmph_search_packed(packed.data(),
                                         reinterpret_cast<const char*>(&keys[4 * i]), 4);
      if (h >= count || taken[h]) {
        *error = "the perfect hash of the pairs is not minimal";
        return false;
      }
      taken[h] = true;
      slots[h] = costs[i].cost;
    }
  }

  // The hash is stored sealed; without explicit costs there is none.
  if (!packed.empty()) packed = regionseal::Seal(packed, kMatrixHashSealMagic);

  ByteWriter w;
  w.U32(options.magic);
  w.U64(options.build_time);
  w.U32(static_cast<uint32_t>(n));
  for (uint16_t d : source.default_costs) w.U16(d);
  w.U32(static_cast<uint32_t>(bitmap.size()));
  for (uint32_t word : bitmap) w.U32(word);
  // The length is that of the sealed bytes, since packed was replaced above. Without explicit
  // pairs it is 0, and so is the slot count after it.
  w.U32(static_cast<uint32_t>(packed.size()));
  w.Bytes(packed.data(), packed.size());
  w.U32(static_cast<uint32_t>(slots.size()));
  for (uint16_t s : slots) w.U16(s);
  *image = w.data();
  return true;
}

bool WriteMatrixFile(const MatrixSource& source, const std::string& path,
                     const MatrixOptions& options, std::string* error) {
  std::string image;
  // A failed build short-circuits, so the file is not touched.
  return BuildMatrixImage(source, options, &image, error) && WriteFileBytes(path, image, error);
}

}  // namespace dictc
