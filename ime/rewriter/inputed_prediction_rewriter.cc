/*
 * Adds next-word candidates to mainList from three sources: predictions of the Converter, counters
 * that fit a number at the end of the preceding text, and fixed follow-ups. The three rewriters
 * share no state and work only through the input and the list they are given. The last one acts
 * only on an empty list, so to serve as a fallback it has to run after the others.
 */
#include "ime/rewriter/inputed_prediction_rewriter.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/util.h"
#include "ime/converter/converter.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/rewriter/adjust_rewriter.h"
#include "ime/rewriter/converter_words.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

const unsigned kNumberCounterProperty = 0x70001;
const unsigned kFollowUpProperty = 1;

// Decimal value of ASCII digits, held at the largest int32 when too long.
int32_t ParseCount(const std::string& digits) {
  // n is at most the int32 maximum before each step, so n * 10 + 9 fits in 64 bits. An over-long
  // number ends at that maximum, which fails the bounded counter rows and still fits the open
  // ones.
  int64_t n = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') break;
    n = n * 10 + (ch - '0');
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(n);
}

}  // namespace

int SysDictInputedPredictionRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  ConverterWords words;
  converter->SystemCandInputedPrefix(input->lookupReading, input->precedingText, input->contextId,
                                     &words.readings, &words.surfaces, &words.termProperties,
                                     &words.costs, &words.descriptions, &words.rids, &words.lids);
  static const std::string kNoReading;
  params->mainList.reserve(params->mainList.size() + words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // A readings column shorter than the words yields an empty reading instead of a read past its
    // end.
    const std::string& reading = i < words.readings.size() ? words.readings[i] : kNoReading;
    // A word already listed takes the dictionary's entry in its place instead of appearing twice.
    unique_push_back(params->mainList, words.TakeCandidate(i, reading, rewriter_property::kSysDict),
                     ReplaceInPlace);
  }
  // Sorting after the merge covers earlier entries too, so the cut drops the costliest words
  // whatever their source.
  SortCandidatesByCost(params->mainList, true, kMaxCandidates);
  return kRewriterDone;
}

// Rows are offered in this order. The texts sit in fixed arrays, so beside the terminator a
// reading may take 9 bytes and a word 11, enough for three kanji of 3 bytes.
const NumberCounter NumberInputedPredictionRewriter::kCounters[] = {
    {0, 27, "zi", "", "時"},    {1, 31, "niti", "", "日"},  {1, 12, "gatu", "", "月"},
    {1, 9, "tu", "", "つ"},     {-1, -1, "nenn", "", "年"}, {-1, -1, "enn", "", "円"},
    {-1, -1, "ninn", "", "人"}, {-1, -1, "ko", "", "個"},   {-1, -1, "hunn", "", "分"},
    {-1, -1, "mann", "", "万"}, {-1, -1, "kai", "", "回"},
};
const unsigned NumberInputedPredictionRewriter::kCounterCount =
    static_cast<unsigned>(std::size(kCounters));

int NumberInputedPredictionRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(input->precedingText, chars);
  // Walks back over code points, since a full-width digit takes several bytes: 今日は5 stops at index
  // 3 and leaves 5.
  size_t first = chars.size();
  while (first > 0 && Util::IsNumber(chars[first - 1])) --first;
  if (first == chars.size()) return 0;
  std::string digits;
  CodeConverter::UCS4ListToUTF8Append(
      std::vector<unsigned int>(chars.begin() + static_cast<std::ptrdiff_t>(first), chars.end()),
      &digits);
  // Full-width digits are narrowed first, because ParseCount stops at anything but ASCII digits.
  const int32_t n = ParseCount(Util::HalfNumber(digits));
  for (const NumberCounter& row : kCounters) {
    // For 28 the maximums 27, 12 and 9 fail and 31 passes, so 日 is the only bounded counter
    // offered.
    if ((row.minimum < 0 || row.minimum <= n) && (row.maximum < 0 || row.maximum >= n)) {
      const CandidateWord c(row.reading, row.word, kNumberCounterProperty, 0, "", row.hiragana,
                            0, 0);
      unique_push_back(params->mainList, c, KeepExisting);
    }
  }
  return 0;
}

const DefaultFollowUp DefaultInputedPredictionRewriter::kAfterAlphabet[] = {
    {"を", "を"},       {"する", "する"},   {"の", "の"},     {"に", "に"},
    {"が", "が"},       {"は", "は"},       {",", ","},       {".", "."},
    {"でした", "でした"}, {"して", "して"}, {"します", "します"}, {"と", "と"},
    {"も", "も"},       {"について", "について"}, {"や", "や"}, {"！", "！"},
    {nullptr, nullptr},
};

const DefaultFollowUp DefaultInputedPredictionRewriter::kAfterOther[] = {
    {"が", "が"},       {"の", "の"},     {"を", "を"},     {"に", "に"},
    {"へ", "へ"},       {"と", "と"},     {"から", "から"}, {"より", "より"},
    {"で", "で"},       {"、", "、"},     {"。", "。"},     {"！", "！"},
    {"？", "？"},       {"や", "や"},     {"けれども", "けれども"}, {"ところが", "ところが"},
    {"のに", "のに"},   {"では", "では"}, {nullptr, nullptr},
};

int DefaultInputedPredictionRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  if (!params->mainList.empty()) return 0;
  const DefaultFollowUp* table =
      Util::IsAlphabet(input->precedingText) ? kAfterAlphabet : kAfterOther;
  // The null reading ends the loop, so each table must keep its last row and new rows go above it.
  for (const DefaultFollowUp* row = table; row->reading != nullptr; ++row) {
    std::string reading;
    // The tables hold kana, while the candidate carries romaji as its reading.
    kanavoassist::ConvHiraganaToUniRomaji(row->reading, reading);
    const CandidateWord c(reading, row->word, kFollowUpProperty, 0, "", "", 0, 0);
    unique_push_back(params->mainList, c, KeepExisting);
  }
  return 0;
}
