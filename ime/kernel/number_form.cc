/*
 * Turns a typed number into its written forms, each paired with a format code. GetNumericCand
 * reduces the text to ASCII digits plus separator flags and passes the digits to the helpers,
 * which pick glyphs from the tables; UnitForm and PositionalForm return an empty string where
 * their form does not apply. The results meet in a map keyed by text, so two formats that write
 * the same thing leave one entry, and the map is then sorted by code into two parallel outputs.
 */
#include "ime/kernel/number_form.h"

#include <algorithm>
#include <map>
#include <utility>

#include "ime/base/code_converter.h"

namespace {

const char* const kFullDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
const char* const kAsciiDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kKanjiDigits[10] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kFormalDigits[10] = {"〇", "壱", "弐", "参", "四", "五", "六", "七", "八", "九"};
// Indexed by a digit's place within its group of four, as the big units are by the group's place
// from the right. Entry 0 is empty because the ones and the lowest group carry no unit.
const char* const kKanjiSmallUnits[4] = {"", "十", "百", "千"};
const char* const kFormalSmallUnits[4] = {"", "拾", "百", "千"};
const char* const kKanjiBigUnits[4] = {"", "万", "億", "兆"};
const char* const kFormalBigUnits[4] = {"", "萬", "億", "兆"};

// Symbol forms exist for values above 0 and below these limits.
constexpr unsigned kRomanLimit = 13;
constexpr unsigned kCircledLimit = 51;
// Reading the value for the symbol forms stops here.
constexpr unsigned kSymbolGiveUp = 101;
// Unit and positional forms need fewer digits than this.
constexpr size_t kMaxUnitDigits = 16;

// Unicode has the circled numbers in three separate runs, so 21 restarts at 0x3251 and 36 at
// 0x32B1. v must be 1 to 50, which the caller ensures with kCircledLimit.
unsigned int CircledCodePoint(unsigned v) {
  if (v <= 20) return 0x2460 + v - 1;
  if (v <= 35) return 0x3251 + v - 21;
  return 0x32B1 + v - 36;
}

// Takes ASCII digits only, since c - '0' indexes the table directly.
std::string Digits(const std::string& digits, const char* const table[10]) {
  std::string out;
  for (char c : digits) out += table[c - '0'];
  return out;
}

// Groups of four digits counted from the right; the leading digits (fewer
// than four) come first. Returns the groups from the highest down.
std::vector<std::string> FourDigitGroups(const std::string& digits) {
  std::vector<std::string> groups;
  size_t r = digits.size() % 4;
  if (r != 0) groups.push_back(digits.substr(0, r));
  for (size_t i = r; i < digits.size(); i += 4) groups.push_back(digits.substr(i, 4));
  return groups;
}

std::string Grouped(const std::string& digits, const char* const table[10], const char* sep) {
  std::string out;
  size_t n = digits.size();
  size_t lead = n % 3;
  for (size_t i = 0; i < n; ++i) {
    // i >= lead is tested first because i - lead is unsigned and would wrap. i != 0 matters when
    // lead is 0: 123456 would otherwise begin with a separator.
    if (i >= lead && (i - lead) % 3 == 0 && i != 0) out += sep;
    out += table[digits[i] - '0'];
  }
  return out;
}

// Keeps the digits and adds units between groups: 120000 splits into 12 and 0000 and gives 12万.
std::string UnitForm(const std::string& digits, const char* const table[10]) {
  size_t n = digits.size();
  // Three digits have a form only as a round hundred from 200 up: 200 gives 2百, 100 and 250 give
  // nothing.
  if (n == 3) {
    if (digits[0] != '1' && digits[1] == '0' && digits[2] == '0') {
      return std::string(table[digits[0] - '0']) + "百";
    }
    return "";
  }
  // The upper bound allows at most four groups, so index stays within kKanjiBigUnits.
  if (n < 4 || n >= kMaxUnitDigits) return "";
  std::vector<std::string> groups = FourDigitGroups(digits);
  bool has_lead = n % 4 != 0;
  std::string out;
  for (size_t k = 0; k < groups.size(); ++k) {
    const std::string& g = groups[k];
    size_t index = groups.size() - 1 - k;  // 0 for the lowest group
    std::string part;
    if (k == 0 && has_lead) {
      part = Digits(g, table);
    } else if (g[0] != '0' && g.compare(1, 3, "000") == 0) {
      part = std::string(table[g[0] - '0']) + "千";
    } else {
      // Leading zeros of a later group are dropped, so 0001 adds just 1, and 0000 leaves part
      // empty.
      size_t nz = g.find_first_not_of('0');
      if (nz != std::string::npos) part = Digits(g.substr(nz), table);
    }
    out += part;
    // An empty group gets no unit, or 100000000 would end in 億万.
    if (index >= 1 && !part.empty()) out += kKanjiBigUnits[index];
  }
  return out;
}

// Spells each nonzero digit with its unit. In 2013 the 2 gives 二千, the 0 is skipped, the 1 gives 十
// and the 3 gives 三.
std::string PositionalForm(const std::string& digits, const char* const table[10],
                           const char* const small[4], const char* const big[4]) {
  if (digits.size() >= kMaxUnitDigits) return "";
  std::vector<std::string> groups = FourDigitGroups(digits);
  std::string out;
  for (size_t k = 0; k < groups.size(); ++k) {
    const std::string& g = groups[k];
    size_t index = groups.size() - 1 - k;
    std::string part;
    for (size_t i = 0; i < g.size(); ++i) {
      int d = g[i] - '0';
      size_t pos = g.size() - 1 - i;
      if (d == 0) continue;
      if (pos == 0) {
        part += table[d];
      } else {
        // A 1 is dropped before a small unit but written in the ones place, so 10 is 十 while 10000
        // is 一万.
        if (d != 1) part += table[d];
        part += small[pos];
      }
    }
    out += part;
    if (index >= 1 && !part.empty()) out += big[index];
  }
  return out;
}

}  // namespace

int NumberCandidate::GetNumericCand(const std::string& number, std::vector<std::string>* words,
                                    std::vector<unsigned int>* codes) {
  if (words == nullptr || codes == nullptr) return -1;
  words->clear();
  codes->clear();

  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(number, chars);
  std::string digits;
  bool invalid = false, has_point = false, has_comma = false;
  for (unsigned int c : chars) {
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
    } else if (c >= 0xFF10 && c <= 0xFF19) {
      digits += static_cast<char>('0' + (c - 0xFF10));
    } else if (c == '.' || c == 0xFF0E) {
      has_point = true;
    } else if (c == ',' || c == 0xFF0C) {
      has_comma = true;
    } else {
      invalid = true;
    }
  }
  // Both outputs are already empty here, so unusable text returns 0 with no forms.
  if (invalid || digits.empty()) return 0;

  std::map<std::string, unsigned int> forms;
  // Keeping the smaller code makes the result independent of the order of the calls below. For 100
  // both positional forms give 百, and 216 wins over 218.
  auto add = [&forms](const std::string& text, unsigned int code) {
    if (text.empty()) return;
    auto it = forms.find(text);
    if (it == forms.end()) {
      forms.emplace(text, code);
    } else if (code < it->second) {
      it->second = code;
    }
  };

  if (!has_point) {
    add(Digits(digits, kFullDigits), kNumberFullWidth);
    add(Digits(digits, kAsciiDigits), kNumberAscii);
    add(Digits(digits, kKanjiDigits), kNumberKanjiDigits);
    add(Digits(digits, kFormalDigits), kNumberFormalDigits);
    // A leading zero rules out grouping, units and positional forms, but not the symbols below: 05
    // still gives Ⅴ.
    if (digits[0] != '0') {
      if (digits.size() >= 4) {
        add(Grouped(digits, kFullDigits, "，"), kNumberFullWidthGrouped);
        add(Grouped(digits, kAsciiDigits, ","), kNumberAsciiGrouped);
      }
      add(UnitForm(digits, kFullDigits), kNumberFullWidthUnits);
      add(UnitForm(digits, kAsciiDigits), kNumberAsciiUnits);
      add(PositionalForm(digits, kKanjiDigits, kKanjiSmallUnits, kKanjiBigUnits), kNumberKanji);
      add(PositionalForm(digits, kFormalDigits, kFormalSmallUnits, kFormalBigUnits),
          kNumberFormal);
    }
    // value is at most 100 before each multiplication, so no length of input can overflow it, and
    // a value that stops the loop is past both symbol limits.
    unsigned value = 0;
    for (char c : digits) {
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value >= kSymbolGiveUp) break;
    }
    if (value > 0 && value < kRomanLimit) {
      add(CodeConverter::UCS4ToUTF8(0x2160 + value - 1), kNumberRomanUpper);
      add(CodeConverter::UCS4ToUTF8(0x2170 + value - 1), kNumberRomanLower);
    }
    if (value > 0 && value < kCircledLimit) {
      add(CodeConverter::UCS4ToUTF8(CircledCodePoint(value)), kNumberCircled);
    }
  } else if (!has_comma) {
    // Built from chars because digits has lost the place of the point. A point together with a
    // comma enters neither branch and yields nothing.
    std::string full, ascii;
    for (unsigned int c : chars) {
      if (c == '.' || c == 0xFF0E) {
        full += "．";
        ascii += ".";
      } else {
        int d = c <= '9' ? static_cast<int>(c - '0') : static_cast<int>(c - 0xFF10);
        full += kFullDigits[d];
        ascii += kAsciiDigits[d];
      }
    }
    add(full, kNumberFullWidthDecimal);
    add(ascii, kNumberAsciiDecimal);
  }

  // The map is ordered by text, so its entries are copied out to be ordered by code. Each code is
  // added at most once, so no two entries tie.
  std::vector<std::pair<std::string, unsigned int>> sorted(forms.begin(), forms.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& f : sorted) {
    words->push_back(f.first);
    codes->push_back(f.second);
  }
  return 0;
}
