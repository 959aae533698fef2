#include "ime/base/kana_assist.h"

#include <algorithm>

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

const size_t kRomajiMaxMatch = 4;
const size_t kJisMaxMatch = 4;
const size_t kUniformMaxMatch = 3;

// Decoded text: the code points and their UTF-8 forms laid end to end, so
// that a run of characters is one substring.
class Chars {
 public:
  explicit Chars(const std::string& text) {
    CodeConverter::UTF8ToUCS4List(text, cps_);
    offsets_.reserve(cps_.size() + 1);
    for (unsigned int c : cps_) {
      offsets_.push_back(utf8_.size());
      CodeConverter::UCS4ToUTF8Append(c, &utf8_);
    }
    offsets_.push_back(utf8_.size());
  }

  size_t size() const { return cps_.size(); }
  unsigned int at(size_t i) const { return cps_[i]; }
  // The UTF-8 of characters [pos, pos + count).
  std::string Run(size_t pos, size_t count) const {
    return utf8_.substr(offsets_[pos], offsets_[pos + count] - offsets_[pos]);
  }
  void AppendChar(size_t pos, std::string& out) const {
    out.append(utf8_, offsets_[pos], offsets_[pos + 1] - offsets_[pos]);
  }

 private:
  std::vector<unsigned int> cps_;
  std::string utf8_;
  std::vector<size_t> offsets_;
};

// The longest run at pos of at most maxLen characters that the scheme maps;
// returns its length (0 for none) with its value.
size_t LongestMatch(const MappingScheme& scheme, const Chars& text, size_t pos, size_t maxLen,
                    std::string& value) {
  size_t longest = std::min(maxLen, text.size() - pos);
  for (size_t len = longest; len > 0; --len) {
    scheme.Convert(text.Run(pos, len), value);
    if (!value.empty()) return len;
  }
  return 0;
}

void GreedyConvert(const MappingScheme& scheme, size_t maxLen, const std::string& in,
                   std::string& out) {
  out.clear();
  Chars text(in);
  std::string value;
  size_t p = 0;
  while (p < text.size()) {
    size_t k = LongestMatch(scheme, text, p, maxLen, value);
    if (k > 0) {
      out += value;
      p += k;
    } else {
      text.AppendChar(p, out);
      ++p;
    }
  }
}

// Replaces the k entries at v by r entries: r - 1 ones and k + 1 - r.
void RewriteCounts(std::vector<uint32_t>& counts, size_t v, size_t k, size_t r) {
  counts.erase(counts.begin() + v, counts.begin() + v + k);
  long last = static_cast<long>(k) + 1 - static_cast<long>(r);
  counts.insert(counts.begin() + v, static_cast<uint32_t>(std::max(last, 0L)));
  counts.insert(counts.begin() + v, r - 1, 1u);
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
  std::string value;
  size_t p = 0;
  size_t v = 0;
  while (p < keys.size()) {
    if (letterN && keys.at(p) == 'n' && KeepLetterN(keys, p)) {
      shown.AppendChar(p, out);
      ++p;
      ++v;
      continue;
    }
    size_t k = LongestMatch(scheme, keys, p, maxLen, value);
    if (k > 0) {
      size_t r = CodeConverter::GetUTF8StrLength(value);
      out += value;
      RewriteCounts(counts, v, k, r);
      p += k;
      v += r;
    } else {
      shown.AppendChar(p, out);
      ++p;
      ++v;
    }
  }
}

int ConvertPerChar(const MappingScheme& scheme, const std::string& in, std::string& out,
                   std::vector<uint32_t>& counts) {
  out.clear();
  counts.clear();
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
  GreedyConvert(*g_romaji_input, kRomajiMaxMatch, romaji, out);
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
  Chars text(kana);
  std::string value;
  size_t p = 0;
  while (p < text.size()) {
    size_t k = LongestMatch(*g_uniform, text, p, kUniformMaxMatch, value);
    if (k > 0) {
      out += value;
      counts.insert(counts.end(), k - 1, 1u);
      long last = static_cast<long>(value.size()) + 1 - static_cast<long>(k);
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
