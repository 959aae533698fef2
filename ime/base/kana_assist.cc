#include "ime/base/kana_assist.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_scheme.h"
#include "ime/base/romaji_predict_scheme.h"
#include "ime/base/util.h"

namespace kanavoassist {

using kanavoscheme::MappingScheme;

namespace {

MappingScheme* g_romaji_input = nullptr;
MappingScheme* g_kana_jis = nullptr;
MappingScheme* g_uniform = nullptr;
MappingScheme* g_half_katakana = nullptr;
MappingScheme* g_full_katakana = nullptr;
MappingScheme* g_half_hiragana = nullptr;
MappingScheme* g_full_hiragana = nullptr;
MappingScheme* g_half_number = nullptr;
MappingScheme* g_full_number = nullptr;
MappingScheme* g_half_alphabet = nullptr;
MappingScheme* g_full_alphabet = nullptr;
kanavoscheme::RomajiPredictScheme* g_romaji_predict = nullptr;

// Whether the n bytes at a and b are equal (n is a few: a character or a key).
inline bool SameBytes(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// FNV-1a over the bytes: the keys are a few bytes long.
struct ViewHash {
  size_t operator()(std::string_view v) const {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : v) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// The keys of a scheme of the greedy conversions with every leading piece
// of them, so that a match grows one character at a time and stops where
// no key goes on. The text is the scheme's table.
class PrefixIndex {
 public:
  struct Entry {
    const char* key = nullptr;    // the piece, in the table's text; null in an empty slot
    const char* value = nullptr;  // when the piece is a key
    uint32_t value_chars = 0;     // the value's length in characters
    uint16_t key_size = 0;
    bool extends = false;         // when a longer key starts with it
  };

  explicit PrefixIndex(const MappingScheme& scheme) {
    std::unordered_map<std::string_view, Entry, ViewHash> entries;
    for (const auto& [key, value] : scheme.entries()) {
      const std::string_view k(key);
      for (size_t n = 1; n <= k.size(); ++n) {
        Entry& e = entries[k.substr(0, n)];
        if (n == k.size()) {
          e.value = value;
          e.value_chars = CodeConverter::GetUTF8StrLength(value);
        } else {
          e.extends = true;
        }
      }
    }
    // Laid out in one open-addressed table at most three quarters full.
    size_t capacity = 16;
    while (3 * capacity < 4 * entries.size()) capacity *= 2;
    slots_.resize(capacity);
    mask_ = capacity - 1;
    for (auto& [key, entry] : entries) {
      size_t i = ViewHash()(key) & mask_;
      while (slots_[i].key != nullptr) i = (i + 1) & mask_;
      entry.key = key.data();
      entry.key_size = static_cast<uint16_t>(key.size());
      slots_[i] = entry;
    }
  }
  const Entry* Find(std::string_view piece) const {
    for (size_t i = ViewHash()(piece) & mask_;; i = (i + 1) & mask_) {
      const Entry& slot = slots_[i];
      if (slot.key == nullptr) return nullptr;
      if (slot.key_size == piece.size() &&
          SameBytes(slot.key, piece.data(), static_cast<int>(piece.size()))) {
        return &slot;
      }
    }
  }

 private:
  std::vector<Entry> slots_;
  size_t mask_ = 0;
};

// The schemes that have an index, and their indexes in the same order.
MappingScheme** const kIndexedSchemes[] = {&g_romaji_input,   &g_kana_jis,
                                           &g_uniform,        &g_half_katakana,
                                           &g_full_katakana,  &g_half_hiragana,
                                           &g_full_hiragana};
constexpr size_t kIndexedCount = sizeof(kIndexedSchemes) / sizeof(kIndexedSchemes[0]);
// Built on first use and kept for the process: a slot always holds the same
// scheme type, whose keys and values are its static table's, so that an
// index outlives the scheme object it was built from.
PrefixIndex* g_indexes[kIndexedCount] = {};
std::once_flag g_index_built[kIndexedCount];

const size_t kRomajiMaxMatch = 4;
const size_t kJisMaxMatch = 4;
const size_t kUniformMaxMatch = 3;

// Decoded text: the code points and their UTF-8 forms laid end to end, so
// that a run of characters is one substring. A borrowing Chars reads a
// well-formed text in place: the text must outlive it and stay unchanged.
class Chars {
 public:
  explicit Chars(const std::string& text, bool borrow = false) {
    cps_.reserve(text.size());
    offsets_.reserve(text.size() + 1);
    // Decoded as UTF8ToUCS4List does; well-formed text encodes back to
    // itself, so that it need not be built again.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    size_t pos = 0;
    bool same = true;
    while (p < end) {
      const unsigned char b = static_cast<unsigned char>(*p);
      unsigned int c = b;
      unsigned int len = 1;
      if (b >= 0x80) c = CodeConverter::UTF8ToUCS4(p, end, &len);
      p += len;
      cps_.push_back(c);
      if (!same) continue;
      char buf[8];
      int n = 1;
      if (c == 0) {
        n = 0;
      } else if (c < 0x80) {
        buf[0] = static_cast<char>(c);
      } else {
        n = CodeConverter::UCS4ToUTF8(c, buf);
      }
      if (n == 0 || static_cast<size_t>(n) > text.size() - pos || !SameBytes(begin + pos, buf, n)) {
        same = false;
        continue;
      }
      offsets_.push_back(pos);
      pos += static_cast<size_t>(n);
    }
    if (same && pos == text.size()) {
      if (borrow) {
        utf8_view_ = text;
      } else {
        utf8_ = text;
        utf8_view_ = utf8_;
      }
      offsets_.push_back(pos);
      return;
    }
    offsets_.clear();
    for (unsigned int c : cps_) {
      offsets_.push_back(utf8_.size());
      CodeConverter::UCS4ToUTF8Append(c, &utf8_);
    }
    offsets_.push_back(utf8_.size());
    utf8_view_ = utf8_;
  }
  Chars(const Chars&) = delete;
  Chars& operator=(const Chars&) = delete;

  size_t size() const { return cps_.size(); }
  unsigned int at(size_t i) const { return cps_[i]; }
  // The UTF-8 of characters [pos, pos + count).
  std::string Run(size_t pos, size_t count) const { return std::string(View(pos, count)); }
  std::string_view View(size_t pos, size_t count) const {
    return utf8_view_.substr(offsets_[pos], offsets_[pos + count] - offsets_[pos]);
  }
  void AppendChar(size_t pos, std::string& out) const {
    out.append(utf8_view_.substr(offsets_[pos], offsets_[pos + 1] - offsets_[pos]));
  }

 private:
  std::vector<unsigned int> cps_;
  std::string utf8_;
  std::string_view utf8_view_;
  std::vector<size_t> offsets_;
};

// The index of a scheme, or null.
const PrefixIndex* IndexFor(const MappingScheme& scheme) {
  for (size_t i = 0; i < kIndexedCount; ++i) {
    if (*kIndexedSchemes[i] == &scheme) {
      std::call_once(g_index_built[i], [i, &scheme] { g_indexes[i] = new PrefixIndex(scheme); });
      return g_indexes[i];
    }
  }
  return nullptr;
}

// The longest run at pos of at most maxLen characters that the scheme maps;
// returns its length (0 for none) with its value. With the scheme's index
// the runs are tried from one character up while a key can still follow
// (the longest key found wins, as when trying from maxLen down), and the
// value is the table's (*found; value is left alone); without it the value
// is converted into value and *found points at it.
size_t LongestMatch(const MappingScheme& scheme, const PrefixIndex* index, const Chars& text,
                    size_t pos, size_t maxLen, std::string& value, const char** found) {
  size_t longest = std::min(maxLen, text.size() - pos);
  *found = nullptr;
  if (index != nullptr) {
    size_t best = 0;
    for (size_t len = 1; len <= longest; ++len) {
      const PrefixIndex::Entry* e = index->Find(text.View(pos, len));
      if (e == nullptr) break;
      if (e->value != nullptr && *e->value != '\0') {
        best = len;
        *found = e->value;
      }
      if (!e->extends) break;
    }
    return best;
  }
  for (size_t len = longest; len > 0; --len) {
    scheme.Convert(text.Run(pos, len), value);
    if (!value.empty()) {
      *found = value.c_str();
      return len;
    }
  }
  return 0;
}

void GreedyConvert(const MappingScheme& scheme, size_t maxLen, const std::string& in,
                   std::string& out) {
  out.clear();
  out.reserve(in.size() * 2);  // a first guess: kana from romaji take about twice the bytes
  Chars text(in, true);  // in is empty here if it is out
  const PrefixIndex* index = IndexFor(scheme);
  std::string value;
  const char* found = nullptr;
  size_t p = 0;
  while (p < text.size()) {
    size_t k = LongestMatch(scheme, index, text, p, maxLen, value, &found);
    if (k > 0) {
      out += found;
      p += k;
    } else {
      text.AppendChar(p, out);
      ++p;
    }
  }
}

// The entries that replace those of k characters matched into r: r - 1
// ones and k + 1 - r.
void AppendRewrittenCounts(std::vector<uint32_t>& counts, size_t k, size_t r) {
  counts.insert(counts.end(), r - 1, 1u);
  long last = static_cast<long>(k) + 1 - static_cast<long>(r);
  counts.push_back(static_cast<uint32_t>(std::max(last, 0L)));
}

bool IsAsciiVowel(unsigned int c) {
  return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

// Whether an "n" at p must stay a letter for now.
bool KeepLetterN(const Chars& norm, size_t p) {
  if (p + 1 >= norm.size()) return true;
  unsigned int d = norm.at(p + 1);
  if (Util::IsKana(d)) return true;
  if (Util::GetFormat(d) == 1 && (Util::IsPunctuation(d) || Util::IsNumber(d))) return true;
  if (d >= 'N' && d <= 'Z') return true;
  if (d == 'y' && (p + 2 >= norm.size() || !IsAsciiVowel(norm.at(p + 2)))) return true;
  return false;
}

// The typing conversion over keys (looked up) and shown (copied when no key
// matches); both have the same number of characters.
void ConvertCounting(const MappingScheme& scheme, size_t maxLen, const Chars& keys,
                     const Chars& shown, bool letterN, std::string& out,
                     std::vector<uint32_t>& counts) {
  out.clear();
  if (counts.size() != keys.size()) counts.assign(keys.size(), 1);
  // The counts are rewritten front to back: the entries of the characters
  // not reached yet are those given for them.
  std::vector<uint32_t> given;
  given.swap(counts);
  counts.reserve(given.size());
  const PrefixIndex* index = IndexFor(scheme);
  std::string value;
  size_t p = 0;
  while (p < keys.size()) {
    if (letterN && keys.at(p) == 'n' && KeepLetterN(keys, p)) {
      shown.AppendChar(p, out);
      counts.push_back(given[p]);
      ++p;
      continue;
    }
    const char* found = nullptr;
    size_t k = LongestMatch(scheme, index, keys, p, maxLen, value, &found);
    if (k > 0) {
      const size_t found_size = std::strlen(found);
      size_t r = CodeConverter::GetUTF8StrLength(found, static_cast<unsigned int>(found_size));
      out.append(found, found_size);
      AppendRewrittenCounts(counts, k, r);
      p += k;
    } else {
      shown.AppendChar(p, out);
      counts.push_back(given[p]);
      ++p;
    }
  }
}

int ConvertPerChar(const MappingScheme& scheme, const std::string& in, std::string& out,
                   std::vector<uint32_t>& counts) {
  out.clear();
  counts.clear();
  const PrefixIndex* index = IndexFor(scheme);
  if (index == nullptr) {
    Chars text(in);
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
      scheme.Convert(text.Run(i, 1), value);
      if (!value.empty()) {
        out += value;
        counts.push_back(CodeConverter::GetUTF8StrLength(value));
      } else {
        text.AppendChar(i, out);
        counts.push_back(1);
      }
    }
    return 0;
  }
  // Each character decoded and encoded again, as the table is keyed.
  out.reserve(in.size());
  counts.reserve(in.size() / 3 + 1);
  const char* p = in.data();
  const char* const end = p + in.size();
  while (p < end) {
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    p += len;
    char buf[8];
    const int n = c == 0 ? 0 : CodeConverter::UCS4ToUTF8(c, buf);
    const PrefixIndex::Entry* e =
        n == 0 ? nullptr : index->Find(std::string_view(buf, static_cast<size_t>(n)));
    if (e != nullptr && e->value != nullptr && *e->value != '\0') {
      out += e->value;
      counts.push_back(e->value_chars);
    } else {
      out.append(buf, static_cast<size_t>(n));
      counts.push_back(1);
    }
  }
  return 0;
}

typedef int (*PlainConversion)(const std::string&, std::string&);

int ConvertSegments(PlainConversion convert, const std::string& in,
                    const std::vector<int8_t>& segments, std::string& out,
                    std::vector<int8_t>& outSegments) {
  out.clear();
  outSegments.clear();
  unsigned int offset = 0;
  std::string piece;
  for (int8_t segment : segments) {
    unsigned int len = segment > 0 ? static_cast<unsigned int>(segment) : 0;
    convert(CodeConverter::SubString(in, offset, len), piece);
    out += piece;
    outSegments.push_back(static_cast<int8_t>(CodeConverter::GetUTF8StrLength(piece)));
    offset += len;
  }
  return 0;
}

template <typename T, typename Base>
bool Make(Base*& slot) {
  delete slot;  // a repeated start-up must not leak the old object
  slot = new T();
  return slot != nullptr;
}

template <typename T>
void Release(T*& slot) {
  delete slot;
  slot = nullptr;
}

}  // namespace

int KanavoAssistInitialize() {
  using namespace kanavoscheme;
  if (!Make<MsImeRomajiInputScheme>(g_romaji_input)) return -1;
  if (!Make<MsImeKanaJisInputScheme>(g_kana_jis)) return -1;
  if (!Make<UniformScheme>(g_uniform)) return -1;
  if (!Make<HalfKatakanaScheme>(g_half_katakana)) return -1;
  if (!Make<FullKatakanaScheme>(g_full_katakana)) return -1;
  if (!Make<HalfHiraganaScheme>(g_half_hiragana)) return -1;
  if (!Make<FullHiraganaScheme>(g_full_hiragana)) return -1;
  if (!Make<HalfNumberScheme>(g_half_number)) return -1;
  if (!Make<FullNumberScheme>(g_full_number)) return -1;
  if (!Make<HalfAlphabetScheme>(g_half_alphabet)) return -1;
  if (!Make<FullAlphabetScheme>(g_full_alphabet)) return -1;
  if (!Make<RomajiPredictScheme>(g_romaji_predict)) return -1;
  return 0;
}

int KanavoAssistFinalize() {
  Release(g_romaji_input);
  Release(g_kana_jis);
  Release(g_uniform);
  Release(g_half_katakana);
  Release(g_full_katakana);
  Release(g_half_hiragana);
  Release(g_full_hiragana);
  Release(g_half_number);
  Release(g_full_number);
  Release(g_half_alphabet);
  Release(g_full_alphabet);
  Release(g_romaji_predict);
  return 0;
}

int ConvRomajiToHiragana(const std::string& romaji, std::string& out) {
  if (g_romaji_input == nullptr) return kSchemeConversionFailed;
  if (&romaji == &out) {
    GreedyConvert(*g_romaji_input, kRomajiMaxMatch, romaji, out);
    return 0;
  }
  // One request converts the same reading in several places; the scheme's
  // table never changes, so the last answer stands.
  thread_local std::string last_romaji;
  thread_local std::string last_hiragana;
  thread_local bool have_last = false;
  if (have_last && romaji == last_romaji) {
    out = last_hiragana;
    return 0;
  }
  GreedyConvert(*g_romaji_input, kRomajiMaxMatch, romaji, out);
  last_romaji = romaji;
  last_hiragana = out;
  have_last = true;
  return 0;
}

int ConvRomajiToHiragana(const std::string& romaji, std::string& out,
                         std::vector<uint32_t>& counts) {
  if (g_romaji_input == nullptr) return kSchemeConversionFailed;
  Chars shown(romaji);
  Chars keys(Util::FullUpperToHalfLower(romaji));
  if (shown.size() != keys.size()) return kSchemeConversionFailed;
  ConvertCounting(*g_romaji_input, kRomajiMaxMatch, keys, shown, true, out, counts);
  return 0;
}

int ConvJisToHiragana(const std::string& jis, std::string& out) {
  if (g_kana_jis == nullptr) return kSchemeConversionFailed;
  GreedyConvert(*g_kana_jis, kJisMaxMatch, jis, out);
  return 0;
}

int ConvJisToHiragana(const std::string& jis, std::string& out, std::vector<uint32_t>& counts) {
  if (g_kana_jis == nullptr) return kSchemeConversionFailed;
  Chars text(jis);
  ConvertCounting(*g_kana_jis, kJisMaxMatch, text, text, false, out, counts);
  return 0;
}

int ConvHiraganaToUniRomaji(const std::string& kana, std::string& out) {
  if (g_uniform == nullptr) return kSchemeConversionFailed;
  GreedyConvert(*g_uniform, kUniformMaxMatch, kana, out);
  return 0;
}

int ConvHiraganaToUniRomaji(const std::string& kana, std::string& out,
                            std::vector<uint32_t>& counts) {
  if (g_uniform == nullptr) return kSchemeConversionFailed;
  out.clear();
  Chars text(kana, true);  // kana is empty here if it is out
  out.reserve(text.size() * 2);
  counts.reserve(counts.size() + text.size());
  std::string value;
  const char* found = nullptr;
  const PrefixIndex* index = IndexFor(*g_uniform);
  size_t p = 0;
  while (p < text.size()) {
    size_t k = LongestMatch(*g_uniform, index, text, p, kUniformMaxMatch, value, &found);
    if (k > 0) {
      const size_t found_size = std::strlen(found);
      out.append(found, found_size);
      counts.insert(counts.end(), k - 1, 1u);
      long last = static_cast<long>(found_size) + 1 - static_cast<long>(k);
      counts.push_back(static_cast<uint32_t>(std::max(last, 0L)));
      p += k;
    } else {
      size_t before = out.size();
      text.AppendChar(p, out);
      counts.push_back(static_cast<uint32_t>(out.size() - before));
      ++p;
    }
  }
  return 0;
}

int ConvHiraganaToKatakana(const std::string& hiragana, std::string& out,
                           std::vector<uint32_t>& counts, bool half) {
  const MappingScheme* scheme = half ? g_half_katakana : g_full_katakana;
  if (scheme == nullptr) return kSchemeConversionFailed;
  return ConvertPerChar(*scheme, hiragana, out, counts);
}

int ConvKatakanaToHiragana(const std::string& katakana, std::string& out,
                           std::vector<uint32_t>& counts, bool half) {
  const MappingScheme* scheme = half ? g_half_hiragana : g_full_hiragana;
  if (scheme == nullptr) return kSchemeConversionFailed;
  return ConvertPerChar(*scheme, katakana, out, counts);
}

int ConvHiraganaToNumber(const std::string& kana, std::string& out, bool half) {
  const MappingScheme* scheme = half ? g_half_number : g_full_number;
  if (scheme == nullptr) return kSchemeConversionFailed;
  return scheme->ConvertList(kana, out) ? 0 : kSchemeConversionFailed;
}

int ConvHiraganaToAlphabet(const std::string& kana, std::string& out, bool half) {
  const MappingScheme* scheme = half ? g_half_alphabet : g_full_alphabet;
  if (scheme == nullptr) return kSchemeConversionFailed;
  return scheme->ConvertList(kana, out) ? 0 : kSchemeConversionFailed;
}

int ConvRomajiSegToHiraganaSeg(const std::string& romaji, const std::vector<int8_t>& segments,
                               std::string& out, std::vector<int8_t>& outSegments) {
  int (*plain)(const std::string&, std::string&) = ConvRomajiToHiragana;
  return ConvertSegments(plain, romaji, segments, out, outSegments);
}

int ConvJisSegToHiraganaSeg(const std::string& jis, const std::vector<int8_t>& segments,
                            std::string& out, std::vector<int8_t>& outSegments) {
  int (*plain)(const std::string&, std::string&) = ConvJisToHiragana;
  return ConvertSegments(plain, jis, segments, out, outSegments);
}

int ConvRomajiPrefixToHiraganas(const std::string& prefix, std::vector<std::string>& out) {
  out.clear();
  // Callable from outside the engine, possibly before start-up.
  if (g_romaji_predict == nullptr) return 0;
  kanavoscheme::RomajiPredictScheme::PredictMap::const_iterator begin, end;
  g_romaji_predict->MatchPredict(prefix, begin, end);
  for (; begin != end; ++begin) out.push_back(begin->second);
  return 0;
}

}  // namespace kanavoassist
