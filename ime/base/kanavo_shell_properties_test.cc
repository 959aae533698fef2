/*
 * Drives the settings setter and checks the global record it writes. Each test starts from a
 * zeroed record filled by one accepted call, then reads fields back, mostly after a further call.
 * Together they cover refusal without a partial store, the fields that no argument controls, and
 * the storage of switch bytes.
 */
#include "ime/base/kanavo_shell_properties.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The record is global and the setter leaves inputMode alone, so without the memset a 1 stored by
// one test would still be there in the next.
class PropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&g_kanavo_shell_properties, 0, sizeof(g_kanavo_shell_properties));
    ASSERT_EQ(SetKanavoShellProperties(1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 1), 0);
  }
};

TEST_F(PropertiesTest, DefaultsMatchTheStartUpCall) {
  const KanavoShellProperties& p = g_kanavo_shell_properties;
  EXPECT_EQ(p.keyCorrection, 1);
  EXPECT_EQ(p.kaomojiCandidates, 1);
  EXPECT_EQ(p.enhancedMode, 1);
  EXPECT_EQ(p.learnLevel, 2u);
  EXPECT_EQ(p.punctuationStyle, 0u);
  EXPECT_EQ(p.inputMode, 0u);
}

TEST_F(PropertiesTest, OutOfRangeNumbersAreRejectedAndNothingStored) {
  struct Case { uint32_t learn, punct, symbol, spare; } cases[] = {
      {3, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 2},
      {static_cast<uint32_t>(-1), 0, 0, 0}, {0, static_cast<uint32_t>(-1), 0, 0},
      {0, 0, static_cast<uint32_t>(-2), 0}, {0, 0, 0, static_cast<uint32_t>(-1)},
  };
  KanavoShellProperties before = g_kanavo_shell_properties;
  // The calls pass 0 for the switches while the record holds 1s, so a store made before the range
  // check would show in the memcmp.
  for (const Case& c : cases) {
    EXPECT_EQ(SetKanavoShellProperties(0, 0, 0, 0, 0, 0, 0, c.learn, c.punct, c.symbol, c.spare, 0), -1);
    EXPECT_EQ(std::memcmp(&before, &g_kanavo_shell_properties, sizeof(before)), 0);
  }
}

TEST_F(PropertiesTest, FieldsSevenToNineAlwaysOneAndInputModeKept) {
  g_kanavo_shell_properties.inputMode = 1;
  // 3, 3 and 1 are the highest values accepted for the last three numbers.
  ASSERT_EQ(SetKanavoShellProperties(0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 1, 0), 0);
  const KanavoShellProperties& p = g_kanavo_shell_properties;
  EXPECT_EQ(p.switch7, 1);
  EXPECT_EQ(p.mailAddressCandidates, 1);
  EXPECT_EQ(p.switch9, 1);
  EXPECT_EQ(p.keyCorrection, 0);
  EXPECT_EQ(p.enhancedMode, 0);
  EXPECT_EQ(p.punctuationStyle, 3u);
  EXPECT_EQ(p.spareSetting, 1u);
  EXPECT_EQ(p.inputMode, 1u);
}

TEST_F(PropertiesTest, SwitchBytesAreStoredUnchanged) {
  ASSERT_EQ(SetKanavoShellProperties(7, 0, 0, 0, 0, 0, 200, 1, 0, 0, 0, 9), 0);
  EXPECT_EQ(g_kanavo_shell_properties.keyCorrection, 7);
  EXPECT_EQ(g_kanavo_shell_properties.kaomojiCandidates, 200);
  EXPECT_EQ(g_kanavo_shell_properties.enhancedMode, 9);
}

}  // namespace
