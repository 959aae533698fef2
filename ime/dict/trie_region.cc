/*
 * Builds and reads sealed regions that hold a marisa trie image and, in the keyed form, the keys
 * it was made from. Build writes a region; Split checks the seal and finds the parts; Prove and
 * Keys then work on those parts. The proof rebuilds the trie from the stored keys and compares it
 * byte for byte with the stored image, so both sides must feed marisa the same keys in the same
 * order with the same settings.
 */
#include "ime/dict/trie_region.h"

#include <marisa/agent.h>
#include <marisa/iostream.h>
#include <marisa/keyset.h>
#include <marisa/trie.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "ime/base/region_seal.h"

namespace trieregion {

namespace {

// Two u32 at the end of a keyed region's contents: the image size, then the size of the key block,
// both without padding.
constexpr size_t kTrailerSize = 8;

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
size_t Padded(size_t n) { return (n + 7) / 8 * 8; }

uint32_t LoadU32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool AllZero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Reads the next key of a key block; false at its end or when the block is
// damaged (*damaged then set).
bool NextKey(const unsigned char** p, const unsigned char* end, const char** key, size_t* length,
             bool* damaged) {
  *damaged = false;
  // Ending exactly between two keys is the normal end, not damage.
  if (*p == end) return false;
  uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    // Shifts 0 to 28 allow five length bytes. They can carry 35 bits, which is why n is 64 bits
    // wide.
    if (*p == end || shift > 28) {
      *damaged = true;
      return false;
    }
    const unsigned char byte = *(*p)++;
    // Low groups come first: 0xAC 0x02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
    n |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  // Compared with the bytes left rather than by advancing the pointer, which a huge n could take
  // past the block.
  if (n > static_cast<uint64_t>(end - *p)) {
    *damaged = true;
    return false;
  }
  *key = reinterpret_cast<const char*>(*p);
  *length = static_cast<size_t>(n);
  *p += n;
  return true;
}

// An output stream buffer that compares what is written with a stored
// image instead of keeping it.
class CompareBuffer : public std::streambuf {
 public:
  CompareBuffer(const unsigned char* image, size_t size) : p_(image), left_(size) {}
  // Output that stops early matches as far as it goes, so the whole image must also be used up.
  bool Matched() const { return same_ && left_ == 0; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const size_t count = static_cast<size_t>(n);
    // The size test comes first and keeps memcmp inside the image. After one mismatch same_ stays
    // false.
    if (!same_ || count > left_ || std::memcmp(p_, s, count) != 0) {
      same_ = false;
    } else {
      p_ += count;
      left_ -= count;
    }
    // Reports success even on a mismatch, so the stream stays good and the verdict rests with
    // Matched.
    return n;
  }
  // The buffer has no put area, so characters written singly arrive here.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

 private:
  const unsigned char* p_;
  size_t left_;
  bool same_ = true;
};

void AppendLength(size_t n, std::string* out) {
  // The body runs at least once, so an empty key still gets its one length byte, 0.
  do {
    unsigned char byte = static_cast<unsigned char>(n & 0x7F);
    n >>= 7;
    if (n != 0) byte |= 0x80;
    out->push_back(static_cast<char>(byte));
  } while (n != 0);
}

void AppendU32(uint32_t v, std::string* out) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

bool Split(const void* region, size_t size, Parts* parts) {
  *parts = Parts();
  const uint32_t magic = regionseal::MagicOf(region, size);
  if (magic != kSealedMagic && magic != kKeyedMagic) return false;
  if (!regionseal::Check(region, size, magic)) return false;
  const unsigned char* p = static_cast<const unsigned char*>(region);
  const size_t contents = size - regionseal::kSealSize;
  // Without keys the contents are the image alone, with no padding or trailer.
  if (magic == kSealedMagic) {
    parts->image = p;
    parts->image_size = contents;
    return true;
  }
  if (contents < kTrailerSize) return false;
  // Widened to 64 bits so that rounding up and adding cannot wrap.
  const uint64_t image_size = LoadU32(p + contents - kTrailerSize);
  const uint64_t keys_size = LoadU32(p + contents - kTrailerSize + 4);
  const uint64_t keys_at = Padded(image_size);
  // The sizes must account for the contents exactly: image 13 and keys 5 need 16 + 8 + 8 = 32
  // bytes. This also keeps the padding checks below within the region.
  if (keys_at + Padded(keys_size) + kTrailerSize != contents) return false;
  if (!AllZero(p + image_size, keys_at - image_size) ||
      !AllZero(p + keys_at + keys_size, Padded(keys_size) - keys_size)) {
    return false;
  }
  parts->image = p;
  parts->image_size = image_size;
  parts->keys = p + keys_at;
  parts->keys_size = keys_size;
  parts->keyed = true;
  return true;
}

bool Prove(const Parts& parts) {
  // Without stored keys there is nothing to rebuild from.
  if (!parts.keyed) return false;
  // marisa reports its errors by throwing; any of them counts as not proven.
  try {
    marisa::Keyset keyset;
    const unsigned char* p = parts.keys;
    const unsigned char* end = parts.keys + parts.keys_size;
    const char* key;
    size_t length;
    bool damaged = false;
    while (NextKey(&p, end, &key, &length, &damaged)) keyset.push_back(key, length);
    if (damaged) return false;
    marisa::Trie trie;
    trie.build(keyset);
    // A different size settles it before any output is produced.
    if (trie.io_size() != parts.image_size) return false;
    CompareBuffer compare(parts.image, parts.image_size);
    std::ostream out(&compare);
    marisa::write(out, trie);
    return out.good() && compare.Matched();
  } catch (const std::exception&) {
    return false;
  }
}

// Reads the key block alone and does not compare it with the image. On damage the keys read so far
// stay in the vector.
bool Keys(const Parts& parts, std::vector<std::string>* keys) {
  keys->clear();
  if (!parts.keyed) return false;
  const unsigned char* p = parts.keys;
  const unsigned char* end = parts.keys + parts.keys_size;
  const char* key;
  size_t length;
  bool damaged = false;
  while (NextKey(&p, end, &key, &length, &damaged)) keys->emplace_back(key, length);
  return !damaged;
}

bool Build(const std::vector<std::string>& keys, bool keyed, std::string* region,
           std::vector<uint32_t>* ids, std::string* error) {
  try {
    // One fixed order of the distinct keys: the order the proof rebuilds
    // them in.
    std::vector<std::string> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    marisa::Keyset keyset;
    // Passed with their lengths, so keys may contain zero bytes.
    for (const std::string& k : distinct) keyset.push_back(k.data(), k.size());
    marisa::Trie trie;
    trie.build(keyset);
    std::ostringstream stream;
    marisa::write(stream, trie);
    std::string contents = stream.str();
    if (keyed) {
      const size_t image_size = contents.size();
      contents.resize(Padded(image_size), '\0');
      const size_t keys_at = contents.size();
      for (const std::string& k : distinct) {
        AppendLength(k.size(), &contents);
        contents += k;
      }
      // Taken before the padding is added, since the trailer holds the bare size.
      const size_t keys_size = contents.size() - keys_at;
      if (image_size > UINT32_MAX || keys_size > UINT32_MAX) {
        *error = "a trie region of more than 4 GiB";
        return false;
      }
      contents.resize(Padded(contents.size()), '\0');
      AppendU32(static_cast<uint32_t>(image_size), &contents);
      AppendU32(static_cast<uint32_t>(keys_size), &contents);
    }
    *region = regionseal::Seal(contents, keyed ? kKeyedMagic : kSealedMagic);
    ids->clear();
    marisa::Agent agent;
    // Goes over the caller's list, not the distinct one, so ids lines up with keys: for b, a, b it
    // gets three ids, the first and third equal.
    for (const std::string& k : keys) {
      agent.set_query(k.data(), k.size());
      if (!trie.lookup(agent)) {
        *error = "a key is missing from its trie";
        return false;
      }
      ids->push_back(static_cast<uint32_t>(agent.key().id()));
    }
    return true;
  } catch (const std::exception& e) {
    *error = std::string("cannot build a trie: ") + e.what();
    return false;
  }
}

}  // namespace trieregion
