/*
 * Fills an InputParams from typed text for several kinds of request. Beside the raw strings it
 * prepares two readings: lookupReading, where a final n may become ん, and conversionReading, which
 * may lose an unfinished syllable in the immediate case. The helpers work from params->kana and
 * params->romaji, so an entry point stores those before calling them. Null params is accepted and
 * returns 0 like any other call.
 */
#include "ime/kernel/preprocesser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

// Consonants and clusters that can still grow into a kana syllable.
const char* const kIncompleteRomaji[] = {
    "b",   "c",   "d",   "f",   "g",   "h",   "j",   "k",   "l",   "m",   "n",   "p",
    "q",   "r",   "s",   "t",   "v",   "x",   "y",   "z",   "bb",  "by",  "cc",  "ch",
    "cy",  "dd",  "dh",  "dw",  "dy",  "ff",  "fw",  "fy",  "gg",  "gw",  "gy",  "hh",
    "hy",  "jj",  "jy",  "kk",  "kw",  "ky",  "lk",  "ll",  "lt",  "lw",  "ly",  "mm",
    "my",  "ny",  "pp",  "py",  "qq",  "qw",  "qy",  "rr",  "ry",  "sh",  "ss",  "sw",
    "sy",  "th",  "ts",  "tt",  "tw",  "ty",  "vv",  "vy",  "wh",  "wy",  "xk",  "xn",
    "xt",  "xw",  "xx",  "xy",  "yy",  "zy",  "zz",  "bby", "cch", "ccy", "ddh", "ddw",
    "ddy", "ffw", "ffy", "ggw", "ggy", "hhy", "jjy", "kkw", "kky", "llk", "llt", "llw",
    "lly", "lts", "mmy", "ppy", "qqw", "qqy", "rry", "ssh", "ssw", "ssy", "tth", "tts",
    "ttw", "tty", "vvy", "wwh", "xxk", "xxn", "xxt", "xxw", "xxy", "zzy",
};

bool IsIncompleteRomaji(const char* s) {
  if (s == nullptr) return false;
  // The table in byte order, sorted once.
  static const std::vector<std::string_view> sorted = [] {
    std::vector<std::string_view> v(std::begin(kIncompleteRomaji), std::end(kIncompleteRomaji));
    // The table lists shorter entries first, which is not the order binary_search needs.
    std::sort(v.begin(), v.end());
    return v;
  }();
  return std::binary_search(sorted.begin(), sorted.end(), std::string_view(s));
}

const unsigned int kHiraganaN = 0x3093;

// Adds one count per character of kana and at most countsSize, so a short array is not read past
// its end. Entries already in typedPerKana stay in front.
void AppendTypedCounts(InputParams* params, const std::string& kana, const short* counts,
                       size_t countsSize) {
  if (counts == nullptr) return;
  const size_t chars = std::min<size_t>(CodeConverter::GetUTF8StrLength(kana), countsSize);
  params->typedPerKana.insert(params->typedPerKana.end(), counts, counts + chars);
}

// Cuts a trailing incomplete syllable of letters from romajiCopy and
// conversionReading.
void CutIncompleteTail(InputParams* params) {
  // For kana かＫ and romaji kak, one trailing letter is found and k is in the table, so
  // conversionReading becomes か and romajiCopy ka.
  std::vector<unsigned int> kana;
  std::vector<unsigned int> romaji;
  CodeConverter::UTF8ToUCS4List(params->kana, kana);
  CodeConverter::UTF8ToUCS4List(params->romaji, romaji);
  const size_t k = kana.size();
  if (k < 2) return;
  size_t letters = 0;
  while (letters < k) {
    const Util::DescriptionScript script = Util::GetWCharScript(kana[k - 1 - letters]);
    if (script != Util::FULL_ALPHABET && script != Util::ALPHABET) break;
    ++letters;
  }
  // A reading made only of letters is kept, as the cut would leave nothing.
  if (letters == k) return;
  std::string tail;
  CodeConverter::UCS4ListToUTF8Append(
      std::vector<unsigned int>(kana.end() - static_cast<std::ptrdiff_t>(letters), kana.end()),
      &tail);
  // The whole tail must be one table entry. Without trailing letters it is empty, matches nothing,
  // and both fields stay as the caller set them.
  if (!IsIncompleteRomaji(Util::FullUpperToHalfLower(tail).c_str())) return;
  params->conversionReading =
      CodeConverter::SubString(params->kana, 0, static_cast<unsigned>(k - letters));
  // One romaji character goes for each letter cut; the comparison keeps the unsigned difference
  // from wrapping when romaji is shorter.
  const size_t keep = romaji.size() > letters ? romaji.size() - letters : 0;
  params->romajiCopy = CodeConverter::SubString(params->romaji, 0, static_cast<unsigned>(keep));
}

}  // namespace

// conversionReading is copied after PreprocessPostfix has run, so it carries the ん too: kana ほＮ
// gives ほん in both readings.
int Preprocesser::PreprocessNormal(InputParams* params, const std::string& input,
                                   const std::string& romaji, const std::string& kana,
                                   const short* counts, size_t countsSize) {
  if (params == nullptr) return 0;
  params->input = input;
  params->romaji = romaji;
  params->kana = kana;
  AppendTypedCounts(params, kana, counts, countsSize);
  params->lookupReading = kana;
  PreprocessPostfix(params);
  params->romajiCopy = romaji;
  params->conversionReading = params->lookupReading;
  return 0;
}

// Here the two readings can differ: for ほＮ conversionReading is cut to ほ while lookupReading
// becomes ほん. romajiCopy and conversionReading get the full strings first because
// CutIncompleteTail writes them only when it cuts.
int Preprocesser::PreprocessImmediate(InputParams* params, const std::string& input,
                                      const std::string& romaji, const std::string& kana,
                                      const short* counts, size_t countsSize) {
  if (params == nullptr) return 0;
  params->input = input;
  params->romaji = romaji;
  params->kana = kana;
  params->romajiCopy = romaji;
  params->conversionReading = kana;
  CutIncompleteTail(params);
  AppendTypedCounts(params, kana, counts, countsSize);
  params->lookupReading = kana;
  PreprocessPostfix(params);
  return 0;
}

// The text serves as its own reading, and without PreprocessPostfix a final n stays a letter.
int Preprocesser::PreprocessEnglish(InputParams* params, const std::string& text) {
  if (params == nullptr) return 0;
  params->input = text;
  params->kana = text;
  params->lookupReading = text;
  params->romaji = Util::LowerString(text);
  return 0;
}

// Uses kana unchanged for both readings, with neither the cut nor the change of n.
int Preprocesser::PreprocessPredict(InputParams* params, const std::string& romaji,
                                    const std::string& kana, const std::string& text) {
  if (params == nullptr) return 0;
  params->romaji = romaji;
  params->kana = kana;
  params->romajiCopy = romaji;
  params->conversionReading = kana;
  params->lookupReading = kana;
  params->precedingText = text;
  params->contextId = 0;
  return 0;
}

// Writes lookupReading only when it replaces an n, and otherwise leaves it alone, so callers set
// it to kana beforehand. A romaji text that is a URL keeps its final n.
int Preprocesser::PreprocessPostfix(InputParams* params) {
  if (params == nullptr) return 0;
  if (Util::IsUrl(params->romaji)) return 0;
  static thread_local std::vector<unsigned int> points;
  CodeConverter::UTF8ToUCS4List(params->kana, points);
  if (points.empty()) return 0;
  size_t i = points.size() - 1;
  while (i > 0 && Util::IsPunctuation(points[i])) --i;
  if (points[i] != 'n' && points[i] != 0xFF2E) return 0;
  points[i] = kHiraganaN;
  // The converter appends, so the old reading must go first. Punctuation after the n is still in
  // points and is written back.
  params->lookupReading.clear();
  CodeConverter::UCS4ListToUTF8Append(points, &params->lookupReading);
  return 0;
}
