// Request-level number operations of NumberCandidate: number forms as
// candidate siblings, kanji numerals and the learned number format.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/code_converter.h"
#include "ime/base/converter_params.h"
#include "ime/base/kana_assist.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/number_form.h"

// Static state shared by all callers: SetNumberLearnFeature stores it and RewriteNumberCandidate
// reads it. It holds a bare type code without the upper property bits, since the setter masks them
// off and replaces anything outside the learnable range.
unsigned int NumberCandidate::learn_feature = kNumberFullWidth;

namespace {

constexpr unsigned int kTypeMask = 0xff;
constexpr unsigned int kNumberPartOfSpeech = 44;
constexpr unsigned int kDeferredDetailClass = 0xc000;
// Exclusive bound for kanji values. It also keeps the amount small enough for the cast to long
// long in ParseKanjiNumber.
constexpr double kKanjiNumberLimit = 1e16;

// Relies on the codes being consecutive, with kNumberFullWidth lowest and kNumberCircled highest.
// A new code placed between them becomes learnable without further change.
bool IsLearnable(unsigned int code) { return code >= kNumberFullWidth && code <= kNumberCircled; }

bool IsSymbolCode(unsigned int code) {
  return code >= kNumberRomanUpper && code <= kNumberCircled;
}

bool Contains(const std::vector<unsigned int>& codes, unsigned int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The ASCII form of a number character, or 0 for any other character.
char NumberChar(unsigned int c) {
  if (c >= '0' && c <= '9') return static_cast<char>(c);
  if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char>('0' + (c - 0xFF10));
  if (c == ',' || c == 0xFF0C) return ',';
  if (c == '.' || c == 0xFF0E) return '.';
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Kanji numeral characters: digits by value, units by rank (0 tens,
// 1 hundreds, 2 thousands, 3 ten thousands, 4 hundred millions, 5 trillions).
const unsigned int kKanjiDigitChars[] = {
    0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D,
    0x96F6, 0x58F1, 0x5F10, 0x53C2, 0x8086, 0x4F0D, 0x9678, 0x8CEA, 0x634C, 0x7396,
    0x96F6, 0x58F9, 0x8CB3, 0x53C3,
};
const unsigned int kKanjiSmallUnitChars[] = {
    0x5341, 0x767E, 0x5343, 0x5341, 0x4F70, 0x4EDF, 0x5341, 0x964C, 0x9621,
};
const unsigned int kKanjiBigUnitChars[] = {0x4E07, 0x5104, 0x5146, 0x842C};
constexpr int kFirstBigRank = 3;

int KanjiDigit(unsigned int c) {
  for (size_t i = 0; i < sizeof(kKanjiDigitChars) / sizeof(kKanjiDigitChars[0]); ++i) {
    // The table runs in rows of ten by value and the last row is short, so index 23 gives 23 % 10
    // = 3.
    if (kKanjiDigitChars[i] == c) return static_cast<int>(i % 10);
  }
  return -1;
}

int KanjiUnitRank(unsigned int c) {
  for (size_t i = 0; i < sizeof(kKanjiSmallUnitChars) / sizeof(kKanjiSmallUnitChars[0]); ++i) {
    if (kKanjiSmallUnitChars[i] == c) return static_cast<int>(i % 3);
  }
  for (size_t i = 0; i < sizeof(kKanjiBigUnitChars) / sizeof(kKanjiBigUnitChars[0]); ++i) {
    // The fourth entry wraps round to kFirstBigRank, a second character for ten thousand.
    if (kKanjiBigUnitChars[i] == c) return kFirstBigRank + static_cast<int>(i % 3);
  }
  return -1;
}

double UnitMultiplier(int rank) {
  // Small units step by ten and big units by ten thousand: rank 2 gives 10^3, rank 3 gives 10^4,
  // rank 5 gives 10^12.
  return rank < kFirstBigRank ? std::pow(10.0, rank + 1) : std::pow(10.0, 4 * (rank - 2));
}

// Keeps ordinary words out of the kanji number path. 万一 would otherwise parse as 10001, because a
// unit with no digit before it counts as one of that unit.
bool StartsWithBigUnit(const std::string& word) {
  static const char* const kUnits[] = {"万", "億", "兆"};
  for (const char* u : kUnits) {
    if (DictionaryUtility::StartsWith(word, u)) return true;
  }
  return false;
}

// Hiragana of a candidate's romaji reading.
std::string HiraganaOf(const std::string& reading) {
  std::string out;
  kanavoassist::ConvRomajiToHiragana(reading, out);
  return out;
}

// The count is in characters, not bytes, so a full-width digit counts as one.
std::string After(const std::string& s, unsigned int chars) {
  return CodeConverter::SubString(s, chars);
}

}  // namespace

bool NumberCandidate::IsNumberLearnFeature(unsigned int property) {
  return IsLearnable(property & kTypeMask);
}

void NumberCandidate::SetNumberLearnFeature(unsigned int property) {
  const unsigned int type = property & kTypeMask;
  learn_feature = IsLearnable(type) ? type : kNumberFullWidth;
}

// Picks the format to show when the learned one may not exist for this number. For "3" there is no
// kNumberKanji form, so kNumberKanjiDigits is returned. The last resort, kNumberFullWidth, is
// returned without checking that codes holds it, so callers must look the result up and cope with
// a miss.
unsigned int NumberCandidate::GetActualLearnType(std::vector<unsigned int>& codes,
                                                 unsigned int learned) {
  if (Contains(codes, learned)) return learned;
  switch (learned) {
    case kNumberKanji:
    case kNumberFormalDigits:
      return Contains(codes, kNumberKanjiDigits) ? kNumberKanjiDigits : kNumberFullWidth;
    case kNumberFormal:
      if (Contains(codes, kNumberFormalDigits)) return kNumberFormalDigits;
      return Contains(codes, kNumberKanjiDigits) ? kNumberKanjiDigits : kNumberFullWidth;
    case kNumberAsciiGrouped:
    case kNumberAsciiUnits:
      return kNumberAscii;
    default:
      return kNumberFullWidth;
  }
}

// Leaves out empty when the type is not learnable or when neither the format nor its fallback has
// a form, as with "3.5".
void NumberCandidate::GetSpecifyNumericCand(const std::string& number, unsigned int property,
                                            std::string& out) {
  out.clear();
  const unsigned int type = property & kTypeMask;
  if (!IsLearnable(type)) return;
  std::vector<std::string> forms;
  std::vector<unsigned int> codes;
  GetNumericCand(number, &forms, &codes);
  const unsigned int t = GetActualLearnType(codes, type);
  for (size_t k = 0; k < codes.size(); ++k) {
    if (codes[k] == t) {
      out = forms[k];
      return;
    }
  }
}

// Strips ",ddd" groups from the end, then wants one to four digits left over: "12,345,678" shrinks
// to "12". A leading part of four digits passes, so "1234,567" is grouped, while ",123" fails
// because nothing is left.
bool NumberCandidate::IsCommaGrouped(const std::string& number) {
  std::string left = number;
  int groups = 0;
  while (left.size() >= 4) {
    const size_t at = left.size() - 4;
    if (left[at] != ',' || !IsDigit(left[at + 1]) || !IsDigit(left[at + 2]) ||
        !IsDigit(left[at + 3])) {
      break;
    }
    left.resize(at);
    ++groups;
  }
  if (groups == 0 || left.empty() || left.size() > 4) return false;
  return std::all_of(left.begin(), left.end(), IsDigit);
}

// Returns the leading number run in ASCII, whatever width it was written in. The result has one
// byte per source character, and callers use its length as a character count.
std::string NumberCandidate::GetNumberText(const std::string& s) {
  std::string run;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    unsigned int len = 0;
    const char a = NumberChar(CodeConverter::UTF8ToUCS4(p, end, &len));
    if (a == 0) break;
    run += a;
    p += len;
  }
  // A run with badly placed commas is refused as a whole, not cut at the comma. This also refuses
  // "1,234.5", which does not end in a three-digit group.
  if (run.find(',') != std::string::npos && !IsCommaGrouped(run)) return "";
  return run;
}

// Reads left to right. total holds the amounts already scaled by a unit, and pending a digit still
// waiting for one. Parsing stops at the first character that is no numeral, so 三百円 gives "300"
// with length 2. The outputs are written only on success, and either may be null.
bool NumberCandidate::ParseKanjiNumber(const std::string& word, std::string* number,
                                       unsigned int* length) {
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(word, chars);
  double total = 0;
  double pending = 0;
  bool has_pending = false;
  int last_rank = -1;
  int highest_rank = -1;
  unsigned int taken = 0;
  for (unsigned int c : chars) {
    // Once the limit is reached the loop stops and the range check after it fails: 一万兆 reaches
    // 10^16 and yields no number.
    if (total + pending < 0 || total + pending >= kKanjiNumberLimit) break;
    const int digit = KanjiDigit(c);
    const int rank = digit < 0 ? KanjiUnitRank(c) : -1;
    if (digit >= 0) {
      // Two digits in a row are not positional notation here, so 二三 is refused.
      if (has_pending) return false;
      pending = digit;
      has_pending = true;
      // A leading digit sets last_rank above every unit rank, so the first unit multiplies it: 三百
      // becomes 3 * 100.
      if (last_rank == -1) last_rank = 65535;
    } else if (rank >= 0) {
      const double m = UnitMultiplier(rank);
      // Refuses a repeat of the largest unit so far, as in 百百 or 二十十.
      if (rank == highest_rank) return false;
      if (last_rank >= rank) {
        total += m * (has_pending ? pending : 1);
      } else {
        // A small unit may not follow a smaller one, which refuses 十百. A big unit may, because it
        // scales what was read before it.
        if (rank < kFirstBigRank && last_rank != -1) return false;
        total += pending;
        if (m > total) {
          // The new unit scales the whole amount: 三千五百万 stands at 3500 and becomes 35000000. A
          // unit that opens the word counts as one, so 十 is 10.
          total = m * (total == 0 ? 1 : total);
        } else {
          // A big unit over a larger amount scales only its last four digits.
          const long long t = static_cast<long long>(total);
          // A filled ten-thousands digit leaves no room for the scaled part: 一億一万五千万 stands at
          // 100015000 here and is refused.
          if ((t % 100000) / 10000 != 0) return false;
          const long long q = t % 10000;
          if (q != 0) {
            // 一億五千万 stands at 100005000; the 5000 is taken out and put back as 50000000, giving
            // 150000000.
            total = total - static_cast<double>(q) + static_cast<double>(q) * m;
          } else {
            total += m;
          }
        }
      }
      pending = 0;
      has_pending = false;
      last_rank = rank;
      highest_rank = std::max(highest_rank, rank);
    } else {
      break;
    }
    ++taken;
  }
  const double value = total + pending;
  // Zero is no number here, which also covers words without any numeral, where nothing was added.
  if (!(value > 0 && value < kKanjiNumberLimit)) return false;
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.0f", value);
  if (number != nullptr) *number = buf;
  if (length != nullptr) *length = taken;
  return true;
}

// Goes through the whole candidate list once per form, building a new list without duplicates. The
// first pass copies the candidates and puts the first form beside its source; later passes add
// their forms behind them, so these end up in blocks by code. A return of 1 means a form was
// placed.
int NumberCandidate::ExtendArabicNumber(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  const std::string num = GetNumberText(input->lookupReading);
  if (num.empty()) return 0;
  std::vector<std::string> forms;
  std::vector<unsigned int> codes;
  GetNumericCand(num, &forms, &codes);
  // Without forms the list would be rebuilt empty: leave it as it is.
  if (forms.empty()) return 0;

  const std::vector<CandidateWord>& list = params->mainList;
  // Computed once per candidate, because the loops below visit every candidate again for each
  // form.
  std::vector<std::string> hiragana(list.size());
  std::vector<std::string> numbers(list.size());
  for (size_t j = 0; j < list.size(); ++j) {
    hiragana[j] = HiraganaOf(list[j].reading);
    numbers[j] = GetNumberText(list[j].word);
  }

  std::vector<CandidateWord> out;
  std::vector<CandidateWord> deferred;
  bool made = false;
  for (size_t i = 0; i < forms.size(); ++i) {
    for (size_t j = 0; j < list.size(); ++j) {
      const CandidateWord& c = list[j];
      if (hiragana[j] != input->kana) {
        unique_push_back(out, c, KeepExisting);
        continue;
      }
      const unsigned int d = DictionaryUtility::TermDictDetailProp(c.termProperty);
      // Later candidates of detail class 0 are kept but get no forms. The first candidate is
      // exempt from this check and the next.
      if (d == 0 && j != 0) {
        unique_push_back(out, c, KeepExisting);
        continue;
      }
      if (d == kDeferredDetailClass && j != 0) {
        unique_push_back(deferred, c, KeepExisting);
        continue;
      }
      unique_push_back(out, c, KeepExisting);
      if (numbers[j] != num) continue;
      // numbers[j] is ASCII, so its size is the number of characters to skip, even when the word
      // is written ３個.
      const std::string rest =
          After(c.word, static_cast<unsigned int>(numbers[j].size()));
      if (!rest.empty()) {
        // Roman and circled forms stand alone and are not joined to following text.
        if (IsSymbolCode(codes[i])) continue;
        if (j != 0 &&
            DictionaryUtility::TermPartOfSpeechProp(c.termProperty) != kNumberPartOfSpeech) {
          continue;
        }
      }
      CandidateWord form(input->romaji, forms[i] + rest, codes[i], 0, "", "", 0, 0);
      // A form equal to a listed candidate takes over that place, so the entry carries the form's
      // code. Later passes keep it, since they add candidates with KeepExisting.
      unique_push_back(out, form, ReplaceInPlace);
      made = true;
    }
  }
  for (const CandidateWord& c : deferred) unique_push_back(out, c, KeepExisting);
  params->mainList.swap(out);
  return made ? 1 : 0;
}

// Works in one pass over the list. Forms close in style to the source go right beside it, and the
// others wait in later until all candidates are placed. A return of 0 can still leave the list
// reordered, because deferred candidates move to the end.
int NumberCandidate::ExtendKanjiNumber(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr || params->mainList.empty()) return 0;
  const std::vector<CandidateWord>& list = params->mainList;
  std::vector<CandidateWord> out;
  std::vector<CandidateWord> later;
  std::vector<CandidateWord> deferred;
  bool made = false;
  // Neighbouring candidates mostly share a reading: the last answer is kept.
  const std::string* last_reading = nullptr;
  bool last_typed = false;
  for (size_t j = 0; j < list.size(); ++j) {
    const CandidateWord& c = list[j];
    if (last_reading == nullptr || c.reading != *last_reading) {
      // Points into params->mainList, which stays unchanged until the swap at the end.
      last_reading = &c.reading;
      last_typed = HiraganaOf(c.reading) == input->kana;
    }
    if (!last_typed) {
      unique_push_back(out, c, KeepExisting);
      continue;
    }
    const unsigned int d = DictionaryUtility::TermDictDetailProp(c.termProperty);
    if (d == 0 && j != 0) {
      unique_push_back(out, c, KeepExisting);
      continue;
    }
    if (d == kDeferredDetailClass && j != 0) {
      unique_push_back(deferred, c, KeepExisting);
      continue;
    }
    unique_push_back(out, c, KeepExisting);
    // Unlike the Arabic path, the first candidate needs the number part of speech too.
    if (StartsWithBigUnit(c.word) ||
        DictionaryUtility::TermPartOfSpeechProp(c.termProperty) != kNumberPartOfSpeech) {
      continue;
    }
    std::string number;
    unsigned int length = 0;
    if (!ParseKanjiNumber(c.word, &number, &length)) continue;
    const std::string rest = After(c.word, length);

    std::vector<std::string> forms;
    std::vector<unsigned int> codes;
    GetNumericCand(number, &forms, &codes);
    const bool has_units = Contains(codes, kNumberFullWidthUnits);
    for (size_t k = 0; k < forms.size(); ++k) {
      const unsigned int code = codes[k];
      if (!rest.empty() && IsSymbolCode(code)) continue;
      const bool digits = code == kNumberFullWidth || code == kNumberAscii;
      const bool units = code == kNumberFullWidthUnits || code == kNumberAsciiUnits;
      // A bare numeral with unit forms gets those beside it (三百: ３百, 3百). With text after it, or
      // without unit forms, the plain digits go there (三百円: ３００円, 300円).
      const bool beside = rest.empty() ? (has_units ? units : digits) : digits;
      CandidateWord form(input->romaji, forms[k] + rest, 1, 0, "", "", 0, 0);
      if (beside) {
        unique_push_back(out, form, KeepExisting);
      } else {
        // The code serves as the sort key below, and these forms keep it as their termProperty.
        form.termProperty = code;
        unique_push_back(later, form, KeepExisting);
      }
      made = true;
    }
  }
  // A stable sort keeps list order among forms that share a code when several candidates produced
  // forms.
  std::stable_sort(later.begin(), later.end(), [](const CandidateWord& a, const CandidateWord& b) {
    return a.termProperty < b.termProperty;
  });
  // Replacing matters for the source itself: 三百 comes back as its own kNumberKanji form and takes
  // the listed entry's place.
  for (const CandidateWord& f : later) unique_push_back(out, f, ReplaceInPlace);
  for (const CandidateWord& c : deferred) unique_push_back(out, c, KeepExisting);
  params->mainList.swap(out);
  return made ? 1 : 0;
}

// Merges the words at the head of the result into one, with the number in the learned format. All
// checks come before the first edit, so a return of 0 leaves the word and segment lists as they
// were, with numberFormat at 0.
int NumberCandidate::RewriteNumberCandidate(InputParams* input, ConverterParams* result) {
  if (result == nullptr) return 0;
  result->numberFormat = 0;
  if (input == nullptr || result->wordCount == 0) return 0;

  // Number characters, then anything but number characters.
  const std::string& reading = input->lookupReading;
  if (reading.empty()) return 0;
  bool past_number = false;
  for (const char *p = reading.data(), *end = p + reading.size(); p < end;) {
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    p += len;
    if (NumberChar(c) == 0) {
      past_number = true;
    } else if (past_number) {
      return 0;
    }
  }

  // The first segment; a result whose lists do not cover it is left alone.
  const size_t words = std::min<size_t>(
      {result->wordCount, result->surfaces.size(), result->readingLengths.size()});
  if (result->segmentEnds.empty() || result->segmentEnds[0] < 0 ||
      static_cast<size_t>(result->segmentEnds[0]) >= words) {
    return 0;
  }
  const size_t head_end = static_cast<size_t>(result->segmentEnds[0]);
  std::string head;
  long long head_length = 0;
  // segmentEnds holds the index of a segment's last word, so the end is included.
  for (size_t w = 0; w <= head_end; ++w) {
    head += result->surfaces[w];
    head_length += result->readingLengths[w];
  }
  if (head_length < 0) return 0;
  const unsigned int n = std::min<unsigned int>(CodeConverter::GetUTF8StrLength(reading),
                                                static_cast<unsigned int>(head_length));

  const unsigned int learned = learn_feature;
  const std::string num = GetNumberText(reading);
  // Symbol formats apply only when the typed text is just the number: "3" may become ③, but "3ko"
  // is left alone.
  if (num != input->romaji && IsSymbolCode(learned)) return 0;
  if (num.empty() || num != GetNumberText(head)) return 0;
  std::vector<std::string> forms;
  std::vector<unsigned int> codes;
  GetNumericCand(num, &forms, &codes);
  if (forms.empty()) return 0;

  unsigned int t;
  // A learned ASCII grouping wins even for a reading typed with commas. With any other learned
  // format, such a reading keeps its commas in full-width form.
  if (learned == kNumberAsciiGrouped) {
    t = GetActualLearnType(codes, kNumberAsciiGrouped);
  } else if (IsCommaGrouped(num)) {
    t = kNumberFullWidthGrouped;
  } else {
    t = GetActualLearnType(codes, learned);
  }
  const auto found = std::find(codes.begin(), codes.end(), t);
  // Reached when even the fallback has no form, as for "3.5".
  if (found == codes.end()) return 0;
  const std::string& form = forms[static_cast<size_t>(found - codes.begin())];

  // Finds the word whose end falls exactly n characters into the reading. If a word straddles that
  // point, nothing can be merged.
  size_t w = 0;
  long long sum = 0;
  for (; w < words; ++w) {
    sum += result->readingLengths[w];
    if (sum == static_cast<long long>(n)) break;
  }
  if (w == words) return 0;

  const std::string surface =
      form + After(head, CodeConverter::GetUTF8StrLength(num));
  // Words before w are dropped and word w becomes the merged one. With lengths {1, 1, 1, 1} and n
  // = 3, w is 2 and the lengths become {3, 1}.
  result->readingLengths.erase(result->readingLengths.begin(),
                               result->readingLengths.begin() + static_cast<long>(w));
  result->readingLengths[0] = static_cast<int32_t>(n);
  result->surfaces.erase(result->surfaces.begin(),
                         result->surfaces.begin() + static_cast<long>(w));
  result->surfaces[0] = surface;
  // Later segments move down by the dropped words, {2, 3, -1} becoming {0, 1, -1}. The -1 ends the
  // list and must not be shifted.
  for (int32_t& end : result->segmentEnds) {
    if (end == -1) break;
    end -= static_cast<int32_t>(w);
  }
  result->wordCount -= static_cast<uint32_t>(w);
  result->numberFormat = t;
  return 1;
}
