/*
 * Checks the text conversions against tables of literal inputs and exact results: decoding,
 * encoding, lengths, validity, UTF-16, substrings, trimming and wide strings. The tests keep no
 * state for one another, so they can run in any order. The wide-string and codec tests also depend
 * on the machine's locales: where a test needs a particular one it first tries to create it, and
 * skips if that fails. A test that installs a thread locale puts the former one back before
 * freeing its own, because later tests on the same thread would otherwise inherit it.
 */
#include "ime/base/code_converter.h"

#include <clocale>
#include <cstring>
#include <locale.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The expected values describe the first character only: "\xC3\xA9z" expects 0xE9 with len 2, and
// the z stays unread.
struct DecodeCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and use only
  // ASCII letters, digits or underscores.
  const char* name;
  std::string bytes;
  unsigned int code;
  // Bytes to step over. It is 0 for empty text but 1 for an undecodable byte, so a loop that adds
  // it still moves on through bad input.
  unsigned int len;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, FirstCharacter) {
  const DecodeCase& c = GetParam();
  // No row expects 99, so a call that leaves len unwritten fails the check.
  unsigned int len = 99;
  const char* p = c.bytes.data();
  EXPECT_EQ(c.code, CodeConverter::UTF8ToUCS4(p, p + c.bytes.size(), &len));
  EXPECT_EQ(c.len, len);
  EXPECT_EQ(c.code, CodeConverter::UTF8ToUCS4(c.bytes));
  // The 16-bit form keeps the low half and reports no loss: 0x1F600 comes back as 0xF600, and
  // 0x110000 as 0.
  EXPECT_EQ(c.code & 0xFFFFu, CodeConverter::UTF8ToUCS2(p, p + c.bytes.size(), &len));
}

// The decoder is lenient by design of these rows: overlong forms, surrogates and values above
// 0x10FFFF decode to their plain bit value. For "\xE3\x81\x82" the payloads 3, 1 and 2 give 0x3000
// + 0x40 + 2 = 0x3042. Continuation bytes are only masked, so 0x41 contributes 1 and
// "\xE3\x41\x81" yields 0x3041. A cut sequence has len 1 however many of its bytes are present.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", 0, 0},
        DecodeCase{"Ascii", "A", 0x41, 1},
        DecodeCase{"AsciiDel", "\x7F", 0x7F, 1},
        DecodeCase{"TwoBytes", "\xC3\xA9z", 0xE9, 2},
        DecodeCase{"ThreeBytes", "\xE3\x81\x82", 0x3042, 3},
        DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        DecodeCase{"FiveBytes", "\xF8\x88\x80\x80\x80", 0x200000, 5},
        DecodeCase{"SixBytes", "\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        DecodeCase{"SixBytesMax", "\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF, 6},
        DecodeCase{"OverlongNul", std::string("\xC0\x80", 2), 0, 2},
        DecodeCase{"OverlongDel", "\xC1\xBF", 0x7F, 2},
        DecodeCase{"OverlongSlash", "\xE0\x80\xAF", 0x2F, 3},
        DecodeCase{"Surrogate", "\xED\xA0\x80", 0xD800, 3},
        DecodeCase{"AboveUnicode", "\xF4\x90\x80\x80", 0x110000, 4},
        DecodeCase{"ContinuationNotChecked", "\xE3\x41\x81", 0x3041, 3},
        DecodeCase{"TruncatedTwo", "\xC3", 0, 1},
        DecodeCase{"TruncatedThree", "\xE3\x81", 0, 1},
        DecodeCase{"TruncatedFour", "\xF0\x9F\x98", 0, 1},
        DecodeCase{"TruncatedFive", "\xF8\x88\x80\x80", 0, 1},
        DecodeCase{"TruncatedSix", "\xFC\x84\x80\x80\x80", 0, 1},
        DecodeCase{"StrayContinuation", "\x80", 0, 1},
        DecodeCase{"StrayContinuationPair", "\xBF\x80", 0, 1},
        DecodeCase{"ByteFE", "\xFE\x80\x80\x80\x80\x80", 0, 1},
        DecodeCase{"ByteFF", "\xFF", 0, 1}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// A null begin or end gives len 0, unlike the 1 of an undecodable byte, so a loop stepping by len
// would not advance here. Presetting 9 shows that len is written even then.
TEST(CodeConverterDecode, NullPointersGiveNothing) {
  const char text[] = "a";
  unsigned int len = 9;
  EXPECT_EQ(0u, CodeConverter::UTF8ToUCS4(nullptr, text + 1, &len));
  EXPECT_EQ(0u, len);
  len = 9;
  EXPECT_EQ(0u, CodeConverter::UTF8ToUCS4(text, nullptr, &len));
  EXPECT_EQ(0u, len);
}

// Every lead byte with any number of remaining bytes steps forward and
// never past the end.
TEST(CodeConverterDecode, AlwaysAdvancesWithinText) {
  for (int lead = 0; lead < 256; ++lead) {
    // The count includes the lead byte, so 7 leaves one byte beyond the longest sequence of 6.
    // With lead 0xE3, rest 2 is a cut character and rest 3 a complete one.
    for (int rest = 1; rest <= 7; ++rest) {
      std::string s(static_cast<size_t>(rest), '\x80');
      s[0] = static_cast<char>(lead);
      unsigned int len = 0;
      CodeConverter::UTF8ToUCS4(s.data(), s.data() + s.size(), &len);
      EXPECT_GE(len, 1u) << "lead " << lead << " rest " << rest;
      EXPECT_LE(len, static_cast<unsigned int>(rest)) << "lead " << lead << " rest " << rest;
    }
  }
}

// A cut "\xE3\x81" gives two zeros, because the lead is stepped over alone and its continuation
// byte is then decoded as a stray. The literal "a\xFF" "b" is split because a hex escape takes in
// all the hex digits that follow, b included.
TEST(CodeConverterDecode, ListDecodesEveryCharacter) {
  struct Case {
    std::string bytes;
    std::vector<unsigned int> codes;
  } cases[] = {
      {"", {}},
      {"\xE3\x81\x82\xE3\x81\x84", {0x3042, 0x3044}},
      {"\xE3\x81", {0, 0}},
      {"a\xFF" "b", {'a', 0, 'b'}},
      {"\xF0\x9F\x98\x80z", {0x1F600, 'z'}},
  };
  for (const Case& c : cases) {
    // Starts filled to show that the list is replaced, not appended to.
    std::vector<unsigned int> out = {7, 7, 7};
    CodeConverter::UTF8ToUCS4List(c.bytes, out);
    EXPECT_EQ(c.codes, out) << c.bytes;
  }
}

struct EncodeCase {
  unsigned int code;
  std::string bytes;
};

// Rows sit on both sides of each length change, such as 0x7FF (two bytes) and 0x800 (three). 0x7FF
// splits into 0x1F and 0x3F, giving 0xDF 0xBF. Surrogates and values above 0x10FFFF are encoded
// too, so the output is not necessarily valid by the strict check.
TEST(CodeConverterEncode, TableAndRoundTrip) {
  const EncodeCase cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x110000, "\xF4\x90\x80\x80"},
      {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
      {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const EncodeCase& c : cases) {
    char buf[8];
    // The fill makes the later NUL check meaningful: a zero after the bytes can only have been
    // written by the encoder. Eight bytes hold the longest encoding, 6, plus its NUL.
    std::memset(buf, 'x', sizeof(buf));
    ASSERT_EQ(static_cast<int>(c.bytes.size()), CodeConverter::UCS4ToUTF8(c.code, buf)) << c.code;
    EXPECT_EQ(c.bytes, std::string(buf, c.bytes.size()));
    EXPECT_EQ('\0', buf[c.bytes.size()]);
    EXPECT_EQ(c.bytes, CodeConverter::UCS4ToUTF8(c.code));
    std::string appended = "<";
    CodeConverter::UCS4ToUTF8Append(c.code, &appended);
    EXPECT_EQ("<" + c.bytes, appended);
    unsigned int len = 0;
    EXPECT_EQ(c.code, CodeConverter::UTF8ToUCS4(buf, buf + c.bytes.size(), &len));
    EXPECT_EQ(c.bytes.size(), len);
  }
}

TEST(CodeConverterEncode, OutOfRangeAndNul) {
  for (unsigned int c : {0x80000000u, 0xFFFFFFFFu}) {
    // The filled buffer shows that a refused code point still leaves an empty C string behind.
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(0, CodeConverter::UCS4ToUTF8(c, buf));
    EXPECT_EQ('\0', buf[0]);
    EXPECT_EQ("", CodeConverter::UCS4ToUTF8(c));
  }
  // Code point 0 encodes as the empty C string: dropped from strings.
  EXPECT_EQ("", CodeConverter::UCS4ToUTF8(0u));
  std::string s = "a";
  CodeConverter::UCS4ToUTF8Append(0, &s);
  EXPECT_EQ("a", s);
  std::string list;
  // Both the 0 and the out-of-range value vanish without stopping the list, so five code points
  // yield only a, U+3042 and b.
  CodeConverter::UCS4ListToUTF8Append({'a', 0, 0x3042, 0x80000000u, 'b'}, &list);
  EXPECT_EQ("a\xE3\x81\x82" "b", list);

  char buf[8];
  EXPECT_EQ(3, CodeConverter::UCS2ToUTF8(0x3042, buf));
  EXPECT_STREQ("\xE3\x81\x82", buf);
}

// Rows are the two ends of each lead-byte range. A continuation byte counts as length 1, but 0xFE
// and 0xFF give 0, so code that steps by this value must handle 0 itself or it will stand still.
TEST(CodeConverterLength, CharLengthTable) {
  struct Case {
    unsigned char lead;
    int len;
  } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
               {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5},
               {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
  for (const Case& c : cases) {
    // A lone byte with no terminator: the length has to come from the lead byte without looking
    // further.
    const char b = static_cast<char>(c.lead);
    EXPECT_EQ(c.len, CodeConverter::GetUTF8CharLength(&b)) << int(c.lead);
  }
  EXPECT_EQ(0, CodeConverter::GetUTF8CharLength(nullptr));
}

// Counting steps by lead-byte length and so can differ from decoding: the cut "\xE3\x81" is one
// character here but two entries in UTF8ToUCS4List. 0xFE and 0xFF count as one each, and an
// embedded NUL does not end the text.
TEST(CodeConverterLength, StringLength) {
  struct Case {
    std::string bytes;
    unsigned int chars;
  } cases[] = {
      {"", 0},
      {"\xE3\x81", 1},
      {"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 3},
      {"\x80\x80", 2},
      {"a\xFE\xFF" "b", 4},
      {"\xF0\x9F\x98\x80z", 2},
      {std::string("a\0b", 3), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.chars, CodeConverter::GetUTF8StrLength(c.bytes)) << c.bytes;
  }
  const char* aiu = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";
  // Four bytes hold the first character and one byte of the second, and the cut one still counts.
  EXPECT_EQ(2u, CodeConverter::GetUTF8StrLength(aiu, 4));
  EXPECT_EQ(0u, CodeConverter::GetUTF8StrLength(aiu, 0));
  EXPECT_EQ(0u, CodeConverter::GetUTF8StrLength(nullptr, 5));
}

// The lenient check looks only at sequence structure, so it accepts overlong forms, surrogates,
// five- and six-byte forms and stray continuation bytes. The strict one also checks the range:
// "\xE0\xA0\x80" is 0x800 and passes, while "\xE0\x9F\x80" is 0x7C0, which fits in two bytes, and
// fails. Likewise 0x10FFFF passes and 0x110000 does not.
TEST(CodeConverterValidity, StrictAndLenientChecks) {
  struct Case {
    std::string bytes;
    bool strict;
    bool lenient;
  } cases[] = {
      {"", true, true},
      {"abc", true, true},
      {"\xEF\xBB\xBF", true, true},
      {"\xE3\x81\x82", true, true},
      {"\xF4\x8F\xBF\xBF", true, true},
      {"\xF0\x90\x80\x80", true, true},
      {"\xE0\xA0\x80", true, true},
      {std::string("\xC0\x80", 2), false, true},
      {"\xC1\xBF", false, true},
      {"\xE0\x9F\x80", false, true},
      {"\xED\xA0\x80", false, true},
      {"\xF0\x8F\xBF\xBF", false, true},
      {"\xF4\x90\x80\x80", false, true},
      {"\xF5\x80\x80\x80", false, true},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", false, true},
      {"\x80", false, true},
      {"\xE3\x81\x82\x80", false, true},
      {"\xE3\x41\x81", false, false},
      {"\xC2\x7F", false, false},
      {"a\xE3\x81", false, false},
      {"\xFE", false, false},
      {"\xFF", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.strict, CodeConverter::IsValidUTF8String(c.bytes)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.lenient, CodeConverter::IsValidUTF8String_Simple_Check(c.bytes))
        << ::testing::PrintToString(c.bytes);
  }
}

// For 0x1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and its
// lower ten, 0x200, give 0xDE00. A pair that does not fit yields 0 units, never half a pair.
TEST(CodeConverterUtf16, EncodeOneCodePoint) {
  struct Case {
    unsigned int code;
    unsigned int room;
    std::vector<unsigned short> units;
  } cases[] = {
      {0x41, 0, {0x41}},  // a single unit does not consult the room
      {0xFFFF, 1, {0xFFFF}},
      {0x1F600, 1, {}},
      {0x1F600, 2, {0xD83D, 0xDE00}},
      {0x10000, 2, {0xD800, 0xDC00}},
      {0x10FFFF, 2, {0xDBFF, 0xDFFF}},
      {0x110000, 2, {}},
  };
  for (const Case& c : cases) {
    unsigned short out[3] = {1, 1, 1};
    const unsigned int n = CodeConverter::UCS4ToUTF16(c.code, out, c.room);
    // Stops on a wrong count, since n bounds the range read from out on the next line.
    ASSERT_EQ(c.units.size(), n) << std::hex << c.code;
    EXPECT_EQ(c.units, std::vector<unsigned short>(out, out + n));
  }
  EXPECT_EQ(0u, CodeConverter::UCS4ToUTF16(0x41, nullptr, 4));
}

// The result is the number of units read, and 0 means failure with code left as it was, hence the
// preset 12345. The closing 0 in each row matters: a high surrogate at the end finds it as the
// next unit, and it is no low surrogate.
TEST(CodeConverterUtf16, DecodeUnits) {
  struct Case {
    std::vector<unsigned short> units;
    unsigned int read;
    unsigned int code;
  } cases[] = {
      {{0x41, 0}, 1, 0x41},
      {{0xFFFF, 0}, 1, 0xFFFF},
      {{0xD83D, 0xDE00, 0}, 2, 0x1F600},
      {{0xDBFF, 0xDFFF, 0}, 2, 0x10FFFF},
      {{0xDC00, 0}, 0, 12345},    // lone low surrogate
      {{0xD800, 0x41, 0}, 0, 12345},
      {{0xD800, 0}, 0, 12345},    // high surrogate at the end
      {{0xD800, 0xD800, 0}, 0, 12345},
  };
  for (const Case& c : cases) {
    unsigned int code = 12345;
    EXPECT_EQ(c.read, CodeConverter::UTF16ToUCS4(c.units.data(), code));
    EXPECT_EQ(c.code, code);
  }
  unsigned int code = 0;
  EXPECT_EQ(0u, CodeConverter::UTF16ToUCS4(nullptr, code));
}

// The text needs 1 + 1 + 2 units plus a terminator, so room 4 fails although the units alone would
// fit.
TEST(CodeConverterUtf16, Utf8StringToUtf16NeedsRoomForTerminator) {
  const char* text = "a\xE3\x81\x82\xF0\x9F\x98\x80";  // 4 units
  const std::vector<unsigned short> want = {'a', 0x3042, 0xD83D, 0xDE00, 0};
  for (unsigned int room = 0; room <= 6; ++room) {
    // Larger than any room tried, so a write past the room lands in owned memory and shows as a
    // changed fill value.
    std::vector<unsigned short> out(8, 0x7777);
    const unsigned int n = CodeConverter::UTF8StrToUTF16Str(text, out.data(), room);
    if (room >= 5) {
      EXPECT_EQ(4u, n);
      EXPECT_EQ(want, std::vector<unsigned short>(out.begin(), out.begin() + 5));
    } else {
      EXPECT_EQ(0u, n) << room;
    }
    for (unsigned int i = room; i < out.size(); ++i) {
      EXPECT_EQ(0x7777, out[i]) << "written past the room at " << i << " (room " << room << ")";
    }
  }
}

TEST(CodeConverterUtf16, Utf8StringToUtf16EdgeInputs) {
  unsigned short out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(0u, CodeConverter::UTF8StrToUTF16Str(nullptr, out, 8));
  EXPECT_EQ(0u, CodeConverter::UTF8StrToUTF16Str("", out, 8));
  // Empty input writes no terminator, so a caller must go by the returned 0 and not read out as a
  // string.
  EXPECT_EQ(9, out[0]);
  EXPECT_EQ(0u, CodeConverter::UTF8StrToUTF16Str("a", nullptr, 8));
  // An undecodable byte becomes a 0 unit.
  EXPECT_EQ(3u, CodeConverter::UTF8StrToUTF16Str("a\xFF" "b", out, 8));
  // The 0 unit sits inside the result, so only the returned count tells its true length; scanning
  // for the terminator would stop after a.
  EXPECT_EQ('a', out[0]);
  EXPECT_EQ(0, out[1]);
  EXPECT_EQ('b', out[2]);
  // A character beyond UTF-16 fails the whole conversion.
  EXPECT_EQ(0u, CodeConverter::UTF8StrToUTF16Str("a\xF4\x90\x80\x80", out, 8));
}

// The result counts bytes without the NUL: 1 + 3 + 4 = 8. A null out gives the same count, so a
// caller can measure first and must then add one for the terminator.
TEST(CodeConverterUtf16, Utf16StringToUtf8) {
  const unsigned short text[] = {'a', 0x3042, 0xD83D, 0xDE00, 0};
  char out[16];
  std::memset(out, 'x', sizeof(out));
  EXPECT_EQ(8, CodeConverter::UTF16StrToUTF8Str(text, out));
  EXPECT_STREQ("a\xE3\x81\x82\xF0\x9F\x98\x80", out);
  EXPECT_EQ(8, CodeConverter::UTF16StrToUTF8Str(text, nullptr));

  // One lone surrogate fails the whole text, valid letters included. The result 0 is also what
  // empty text gives, so it cannot tell the two apart.
  const unsigned short lone[] = {'a', 0xDC00, 'b', 0};
  EXPECT_EQ(0, CodeConverter::UTF16StrToUTF8Str(lone, out));
  const unsigned short empty[] = {0};
  EXPECT_EQ(0, CodeConverter::UTF16StrToUTF8Str(empty, out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(0, CodeConverter::UTF16StrToUTF8Str(nullptr, out));
}

// A start past the end gives "" and a large count stops at the end. With start 1 and count
// 0xFFFFFFFF a 32-bit sum would wrap to 0, so the end must not be computed that way. Malformed
// bytes are copied unchanged: the cut "\xE3\x81" is returned as it stands, and 0xFE or 0xFF takes
// up one position.
TEST(CodeConverterSubString, ByCharacters) {
  const std::string aiu = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";
  struct Case {
    std::string text;
    unsigned int start;
    unsigned int count;
    std::string want;
  } cases[] = {
      {aiu, 1, 1, "\xE3\x81\x84"},
      {aiu, 0, 2, "\xE3\x81\x82\xE3\x81\x84"},
      {aiu, 1, 0xFFFFFFFFu, "\xE3\x81\x84\xE3\x81\x86"},
      {aiu, 2, 5, "\xE3\x81\x86"},
      {aiu, 3, 1, ""},
      {aiu, 5, 1, ""},
      {aiu, 0, 0, ""},
      {"", 0, 1, ""},
      {"a\xE3\x81", 1, 1, "\xE3\x81"},  // cut at the end of the text
      {"a\xFE" "b", 1, 1, "\xFE"},
      {"a\xFF\xFE" "b", 3, 1, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, CodeConverter::SubString(c.text, c.start, c.count))
        << ::testing::PrintToString(c.text) << " " << c.start << " " << c.count;
    std::string appended = "<";
    CodeConverter::SubString(c.text, c.start, c.count, &appended);
    EXPECT_EQ("<" + c.want, appended);
  }
  EXPECT_EQ("\xE3\x81\x84\xE3\x81\x86", CodeConverter::SubString(aiu, 1u));
  EXPECT_EQ("", CodeConverter::SubString(aiu, 5u));
  std::string out = "x";
  CodeConverter::SubString(aiu, 2u, &out);
  EXPECT_EQ("x\xE3\x81\x86", out);
}

// Vertical tab and form feed stay, so isspace would strip too much here. Blanks inside the text
// are kept.
TEST(CodeConverterTrim, OnlyAsciiBlanks) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"\t a b \r\n", "a b"},
      {" \t\r\n ", ""},
      {"", ""},
      {"abc", "abc"},
      {"\n\na", "a"},
      {"\xE3\x80\x80" "a\xE3\x80\x80", "\xE3\x80\x80" "a\xE3\x80\x80"},  // U+3000 stays
      {"\va\f", "\va\f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, CodeConverter::Trim(c.text)) << ::testing::PrintToString(c.text);
  }
}

// Creates the locale object only to learn whether it is installed, and frees it without making it
// current, so the thread's locale is untouched.
bool HaveUtf8Locale() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "zh_CN.utf-8", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  freelocale(loc);
  return true;
}

// Runs without a locale check, since these results must hold with or without the locale. U+1F600
// takes a single element, which presumes a wchar_t wider than 16 bits.
TEST(CodeConverterWide, RoundTrip) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"a\xE3\x81\x82\xF0\x9F\x98\x80", std::wstring{L'a', wchar_t(0x3042), wchar_t(0x1F600)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.wide, CodeConverter::UTF8ToWide(c.utf8));
    EXPECT_EQ(c.wide, CodeConverter::UTF8ToWide(c.utf8.c_str()));
    EXPECT_EQ(c.utf8, CodeConverter::WideToUTF8(c.wide));
    EXPECT_EQ(c.utf8, CodeConverter::WideToUTF8(c.wide.c_str()));
  }
  EXPECT_EQ(L"", CodeConverter::UTF8ToWide(static_cast<const char*>(nullptr)));
  EXPECT_EQ("", CodeConverter::WideToUTF8(static_cast<const wchar_t*>(nullptr)));
}

// Stricter than UTF8ToUCS4: the surrogate "\xED\xA0\x80" and the overlong "\xC0\x80" decode there
// but are invalid here. Entries are read as C strings, so none may contain a NUL.
const char* const kBadUtf8[] = {
    "\xFF", "a\x80", "ab\xE3\x81", "\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xE3\x41\x81",
    "\xFE\x80\x80\x80\x80\x80",
};
// Both ends of the surrogate range, then values that turn negative where wchar_t is a signed
// 32-bit type.
const unsigned int kBadWide[] = {0xD800u, 0xDFFFu, 0x80000000u, 0xFFFFFFFFu};

TEST(CodeConverterWide, InvalidInputGivesEmpty) {
  for (const char* bad : kBadUtf8) {
    EXPECT_EQ(L"", CodeConverter::UTF8ToWide(bad)) << ::testing::PrintToString(std::string(bad));
  }
  for (unsigned int c : kBadWide) {
    // The valid letter in front shows that a failure discards the converted part as well.
    const std::wstring w = {L'a', static_cast<wchar_t>(c)};
    EXPECT_EQ("", CodeConverter::WideToUTF8(w)) << std::hex << c;
  }
}

// The conversion used without the locale gives what the locale gives.
TEST(CodeConverterWide, DirectConversionMatchesLocale) {
  // Without the locale both sides would take the direct route, and their agreement would prove
  // nothing.
  if (!HaveUtf8Locale()) GTEST_SKIP() << "locale zh_CN.utf-8 missing";
  std::vector<std::string> utf8(std::begin(kBadUtf8), std::end(kBadUtf8));
  // These inputs carry no expected value: beyond the Unicode range the locale's own answer is the
  // reference, whether it converts or refuses.
  for (const char* good : {"", "abc", "\xE3\x81\x82\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
                           "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFD\xBF\xBF\xBF\xBF\xBF",
                           "\xEF\xBF\xBE", "\xC2\x80"}) {
    utf8.push_back(good);
  }
  for (const std::string& s : utf8) {
    EXPECT_EQ(CodeConverter::UTF8ToWide(s), code_converter_internal::DirectUTF8ToWide(s.c_str()))
        << ::testing::PrintToString(s);
  }
  std::vector<unsigned int> wide(std::begin(kBadWide), std::end(kBadWide));
  for (unsigned int c : {0x41u, 0x3042u, 0xFFFEu, 0x10FFFFu, 0x110000u, 0x7FFFFFFFu}) {
    wide.push_back(c);
  }
  for (unsigned int c : wide) {
    const std::wstring w = {L'a', static_cast<wchar_t>(c)};
    EXPECT_EQ(CodeConverter::WideToUTF8(w), code_converter_internal::DirectWideToUTF8(w.c_str()))
        << std::hex << c;
  }
}

TEST(CodeConverterWide, LeavesProcessAndThreadLocaleAlone) {
  if (!HaveUtf8Locale()) GTEST_SKIP() << "locale zh_CN.utf-8 missing";
  // A null name only queries. The result is copied into a string because a later setlocale call
  // may overwrite the returned text.
  const std::string global_before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(std::wstring(1, wchar_t(0x3042)), CodeConverter::UTF8ToWide("\xE3\x81\x82"));
  EXPECT_EQ("\xE3\x81\x82", CodeConverter::WideToUTF8(std::wstring(1, wchar_t(0x3042))));
  EXPECT_EQ(global_before, std::setlocale(LC_CTYPE, nullptr));
  // Passing 0 queries the thread's locale, and LC_GLOBAL_LOCALE means it has none of its own. This
  // relies on earlier tests on this thread having restored theirs.
  EXPECT_EQ(LC_GLOBAL_LOCALE, uselocale(static_cast<locale_t>(0)));

  // A thread's own locale comes back after the call.
  std::thread t([] {
    // A separate thread keeps this locale away from the test thread. "C" is not a UTF-8 locale, so
    // the conversion below must switch away from it and back.
    locale_t mine = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(static_cast<locale_t>(0), mine);
    uselocale(mine);
    EXPECT_EQ(std::wstring(1, wchar_t(0x3044)), CodeConverter::UTF8ToWide("\xE3\x81\x84"));
    EXPECT_EQ(mine, uselocale(static_cast<locale_t>(0)));
    // The locale must be out of use before it is freed; freeing the current one is undefined.
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(mine);
  });
  t.join();
}

TEST(CodeConverterWide, ConcurrentCallsAgree) {
  const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc";
  const std::wstring want = CodeConverter::UTF8ToWide(text);
  // Three kanji, a space and abc make 7. Without this check, a conversion that failed everywhere
  // would agree on the empty string.
  ASSERT_EQ(7u, want.size());
  std::vector<std::thread> threads;
  // One slot per thread, so the increments need no lock; the slots are read only after the joins.
  std::vector<int> bad(4, 0);
  for (int i = 0; i < 4; ++i) {
    // i is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them.
    threads.emplace_back([&, i] {
      for (int n = 0; n < 500; ++n) {
        if (CodeConverter::UTF8ToWide(text) != want) ++bad[i];
        if (CodeConverter::WideToUTF8(want) != text) ++bad[i];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::vector<int>(4, 0), bad);
}

// The wrappers convert in whatever locale the thread has.
TEST(CodeConverterCodec, WrappersUseCurrentLocale) {
  locale_t gb = newlocale(LC_CTYPE_MASK, "zh_CN.gb18030", static_cast<locale_t>(0));
  if (gb == static_cast<locale_t>(0)) GTEST_SKIP() << "locale zh_CN.gb18030 missing";
  const locale_t old = uselocale(gb);
  const wchar_t wide[] = {0x4E2D, 0x6587, 'a', 0};  // "中文a"
  EXPECT_EQ(5u, kanavocodec::wcstombs_r(nullptr, wide, 0));
  char mb[8] = {};
  EXPECT_EQ(5u, kanavocodec::wcstombs_r(mb, wide, sizeof(mb)));
  EXPECT_STREQ("\xD6\xD0\xCE\xC4" "a", mb);
  EXPECT_EQ(3u, kanavocodec::mbstowcs_r(nullptr, mb, 0));
  // Three characters and the terminator fill this exactly, and the limit passed below counts
  // elements, not bytes.
  wchar_t back[4] = {};
  EXPECT_EQ(3u, kanavocodec::mbstowcs_r(back, mb, 4));
  EXPECT_EQ(std::wstring(wide), std::wstring(back));
  // Invalid input is reported as size_t(-1) even when only counting, so compare with it before
  // using the result as a size.
  EXPECT_EQ(static_cast<size_t>(-1), kanavocodec::mbstowcs_r(nullptr, "a\xFF", 0));
  uselocale(old);
  freelocale(gb);
}

}  // namespace
