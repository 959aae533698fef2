/*
 * Checks the width and case transforms by calling them through function pointers. One table pairs
 * inputs with exact results, mixing characters a transform maps with ones it must leave alone. A
 * second test feeds the same damaged string to the transforms and checks that only its four
 * letters survive. The last test pins the order of the width and case table. The expected
 * full-width text is encoded by hand here, so it does not depend on the converter under test.
 */
#include <string>

#include <gtest/gtest.h>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

// Full-width form of an ASCII string (letters, digits and symbols).
std::string W(const std::string& ascii) {
  std::string out;
  // Unsigned, so that a byte above 0x7F would not be sign-extended before the offset is added.
  for (unsigned char c : ascii) {
    const unsigned int w = c + 0xFEE0;
    // Every result lies in the three-byte UTF-8 range: 'A' gives 0xFF21, which is written as EF BC
    // A1. A space would give 0xFF00, which is not the full-width space, so the cases keep spaces
    // outside W.
    out += static_cast<char>(0xE0 | (w >> 12));
    out += static_cast<char>(0x80 | ((w >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (w & 0x3F));
  }
  return out;
}

const std::string kA = "\xE3\x81\x82";  // hiragana a, never mapped

// One row: fn applied to in must give exactly want, and name identifies the row in a failure
// message.
struct TransformCase {
  const char* name;
  Util::StringTransform fn;
  std::string in;
  std::string want;
};

// The capitalizing rows also show the split between first character and tail: in
// WideCapitalizeMixed the closing '!' is widened because the tail goes through WideLowerString.
TEST(UtilTransform, Table) {
  const TransformCase cases[] = {
      {"Upper", &Util::UpperString, "abZ" + W("ab") + W("C") + "1" + kA, "ABZ" + W("AB") + W("C") + "1" + kA},
      {"Lower", &Util::LowerString, "ABz" + W("AB") + W("c") + "!", "abz" + W("ab") + W("c") + "!"},
      {"Half", &Util::HalfString, W("aB") + W("1") + "x", "aB" + W("1") + "x"},
      {"HalfNumber", &Util::HalfNumber, W("09") + W("a") + "5", "09" + W("a") + "5"},
      {"WideNumber", &Util::WideNumber, "09a" + kA, W("09") + "a" + kA},
      {"Wide", &Util::WideString, "aZ1 ", W("aZ") + "1 "},
      {"HalfLower", &Util::HalfLowerString, W("aB") + "Cd1" + W("1"), "abcd1" + W("1")},
      {"HalfUpper", &Util::HalfUpperString, W("aB") + "cD1", "ABCD1"},
      {"WideLower", &Util::WideLowerString, "Ab1 ", W("ab1") + " "},
      {"WideLowerSymbols", &Util::WideLowerString, "!@[`{~" + W("X") + W("y"), W("!@[`{~") + W("xy")},
      {"WideLowerDel", &Util::WideLowerString, "\x7F", "\x7F"},
      {"WideUpper", &Util::WideUpperString, "a1", W("A") + "1"},
      {"WideUpperAll", &Util::WideUpperString, "Ab" + W("c") + W("D") + "!", W("ABCD") + "!"},
      {"FullSmallToHalf", &Util::FullSmallRomajiToHalfSmallRomaji, W("aZ") + "Q", "a" + W("Z") + "Q"},
      {"HalfSmallToFull", &Util::HalfSmallRomajiToFullSmallRomaji, "aZ1", W("a") + "Z1"},
      {"FullUpperToHalfLower", &Util::FullUpperToHalfLower, W("HTTP:") + "A" + W("b"), "http" + W(":") + "A" + W("b")},
      {"Capitalizer", &Util::CapitalizerString, "tokYO", "TokYO"},
      {"CapitalizerWide", &Util::CapitalizerString, W("t") + "ok", W("T") + "ok"},
      {"CapitalizerKana", &Util::CapitalizerString, kA + "b", kA + "b"},
      {"WideCapitalize", &Util::WideCapitalizeString, "tokyo", W("Tokyo")},
      {"WideCapitalizeMixed", &Util::WideCapitalizeString, W("t") + "OKYO!", W("Tokyo!")},
      {"HalfCapitalizer", &Util::HalfCapitalizerString, W("jAPAN"), "Japan"},
      {"HalfCapitalizerAscii", &Util::HalfCapitalizerString, "jAPAN", "Japan"},
      {"CapitalizerEmpty", &Util::CapitalizerString, "", ""},
      {"WideCapitalizeEmpty", &Util::WideCapitalizeString, "", ""},
      {"HalfCapitalizerEmpty", &Util::HalfCapitalizerString, "", ""},
  };
  for (const TransformCase& c : cases) {
    EXPECT_EQ(c.want, c.fn(c.in)) << c.name;
  }
}

// Undecodable bytes and NUL characters never reach a transform's result.
TEST(UtilTransform, DropUndecodableBytesAndNul) {
  // The explicit length 3 keeps the embedded NUL. The literals are split because c and d are hex
  // digits and would otherwise be read as part of the escape before them.
  const std::string dirty = std::string("a\0b", 3) + "\xFF" "c\x80" "d\xE3\x81";
  const Util::StringTransform all[] = {
      &Util::UpperString, &Util::LowerString, &Util::HalfString, &Util::HalfNumber,
      &Util::WideNumber, &Util::WideString, &Util::HalfLowerString, &Util::HalfUpperString,
      &Util::WideLowerString, &Util::WideUpperString, &Util::FullSmallRomajiToHalfSmallRomaji,
      &Util::HalfSmallRomajiToFullSmallRomaji, &Util::FullUpperToHalfLower,
      &Util::CapitalizerString, &Util::WideCapitalizeString, &Util::HalfCapitalizerString,
  };
  for (Util::StringTransform fn : all) {
    const std::string out = fn(dirty);
    EXPECT_EQ(std::string::npos, out.find('\0'));
    EXPECT_TRUE(CodeConverter::IsValidUTF8String(out)) << ::testing::PrintToString(out);
    // The letters a, b, c and d remain. The count is in characters because the widening transforms
    // give three bytes for each letter.
    EXPECT_EQ(4u, CodeConverter::GetUTF8StrLength(out)) << ::testing::PrintToString(out);
  }
  EXPECT_EQ("ABCD", Util::UpperString(dirty));
  // A lone truncated sequence leaves nothing for the first character or for the tail.
  EXPECT_EQ("", Util::HalfCapitalizerString("\xE3\x81"));
}

TEST(UtilTransform, WidthCaseTableOrder) {
  const Util::StringTransform want[] = {
      &Util::HalfString, &Util::HalfLowerString, &Util::HalfUpperString,
      &Util::HalfCapitalizerString, &Util::WideString, &Util::WideLowerString,
      &Util::WideUpperString, &Util::WideCapitalizeString,
  };
  // Fatal on purpose: the loop below is bounded by this count, and a larger one would read past
  // the eight entries of want.
  ASSERT_EQ(8, Util::kWidthCaseTransformCount);
  for (int i = 0; i < Util::kWidthCaseTransformCount; ++i) {
    EXPECT_EQ(want[i], Util::kWidthCaseTransforms[i]) << i;
  }
}

}  // namespace
