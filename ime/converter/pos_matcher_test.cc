/*
 * Checks the two part-of-speech predicates by counting the ids each accepts below
 * InternalSegmenter::kRSize and by looking up chosen ids.
 */
#include "ime/converter/pos_matcher.h"

#include "gtest/gtest.h"
#include "ime/converter/segmenter.h"

namespace {

int CountIds(bool (*predicate)(unsigned short)) {
  int n = 0;
  for (int id = 0; id < InternalSegmenter::kRSize; ++id) {
    if (predicate(static_cast<unsigned short>(id))) ++n;
  }
  return n;
}

TEST(POSMatcherTest, SetSizes) {
  // The totals catch an id gained or lost that the sampled rows miss; one id exchanged for another
  // would leave them unchanged.
  EXPECT_EQ(CountIds(&POSMatcher::IsUnSuitableSuffix), 350);
  EXPECT_EQ(CountIds(&POSMatcher::IsExtensible), 119);
}

TEST(POSMatcherTest, Members) {
  struct Case {
    unsigned short rid;
    bool unsuitable;
    bool extensible;
  };
  // The rows cover all four combinations of answers. Neighbours whose answers differ, such as 143
  // and 144 or 634 and 635, catch a set shifted by one.
  const Case cases[] = {
      {0, false, false},    {2, true, false},     {10, true, true},
      {11, false, false},   {143, true, true},    {144, false, false},
      {407, true, false},   {408, false, false},  {415, false, true},
      {418, false, true},   {419, false, false},  {492, true, false},
      {634, false, true},   {635, true, true},    {714, true, true},
      {716, true, true},    {717, false, false},  {773, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(POSMatcher::IsUnSuitableSuffix(c.rid), c.unsuitable) << c.rid;
    EXPECT_EQ(POSMatcher::IsExtensible(c.rid), c.extensible) << c.rid;
  }
}

TEST(POSMatcherTest, UnknownIdsAreInNeitherSet) {
  for (unsigned short id : {774, 775, 4095, 65535}) {
    EXPECT_FALSE(POSMatcher::IsUnSuitableSuffix(id)) << id;
    EXPECT_FALSE(POSMatcher::IsExtensible(id)) << id;
  }
}

}  // namespace
