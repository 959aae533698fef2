/*
 * Checks the boundary table and the merge rules directly, then the caching holder against them,
 * then the factory and Word::IsSingleBunsetsu on top. The table tests probe the ends of id ranges,
 * while the holder tests ask for pairs in orders that evict slots, share them or would alias their
 * keys. Tests that install a segmenter of their own set the factory back to null before that
 * object goes out of scope, because the factory hands out the same pointer it was given.
 */
#include "ime/converter/segmenter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ime/base/word.h"
#include "ime/base/factory.h"
#include "ime/base/singleton_finalizer.h"

namespace {

struct RowCase {
  std::vector<int> rids;  // the ends of each rid range of the row
  int listed_lid;
  int other_lid;  // -1: the row lists every lid
  bool listed_answer;
};

// One case per row of the boundary rules.
const RowCase kRows[] = {
    {{0, 410, 574, 576, 577, 579}, 41, -1, true},
    {{1, 143, 489, 572}, 190, 544, false},
    {{144, 408}, 773, 41, true},
    {{409, 413, 415, 417, 418, 575, 578, 773}, 473, 190, false},
    {{411, 719, 720, 725, 728, 734, 743, 746, 752}, 190, 489, false},
    {{412}, 489, 544, false},
    {{416}, 457, 420, true},
    {{419, 421, 423, 458, 460, 464, 466, 481, 485, 488}, 755, 753, false},
    {{420, 446, 455, 486, 487}, 190, 753, false},
    {{424, 445}, 753, 190, false},
    {{456, 457}, 470, 190, false},
    {{461, 463}, 474, 470, false},
    {{467, 468}, 200, 475, false},
    {{469, 474, 476, 480}, 772, 479, false},
    {{475}, 479, 475, false},
    {{482}, 480, 483, false},
    {{483}, 483, 484, false},
    {{484}, 484, 486, false},
    {{573}, 573, 574, false},
    {{580, 601, 609, 716}, 466, 190, false},
    {{602, 608}, 489, 419, false},
    {{717, 718, 721, 724, 729, 733, 735, 736, 738, 742, 748, 751, 753, 758,
      771},
     473, 489, false},
    {{737, 747, 772}, 200, 419, false},
    {{759, 760, 762, 764, 767, 770}, 1, 190, false},
    {{761, 765, 766}, 200, 544, false},
    {{768, 769}, 143, 419, false},
};

TEST(InternalSegmenterTest, BoundaryRows) {
  InternalSegmenter seg;
  int row = 0;
  for (const RowCase& c : kRows) {
    ++row;
    // The listed lid must give the row's answer and the other lid its opposite. Asking at both
    // ends of a rid range makes a bound that is off by one show up.
    for (int rid : c.rids) {
      if (rid == 0) continue;  // the sentinel has its own test
      EXPECT_EQ(seg.IsBoundary(rid, c.listed_lid), c.listed_answer)
          << "row " << row << " rid " << rid << " lid " << c.listed_lid;
      if (c.other_lid >= 0) {
        EXPECT_EQ(seg.IsBoundary(rid, c.other_lid), !c.listed_answer)
            << "row " << row << " rid " << rid << " lid " << c.other_lid;
      }
    }
  }
}

TEST(InternalSegmenterTest, SentinelIsABoundaryOnEitherSide) {
  InternalSegmenter seg;
  for (int x = 0; x < InternalSegmenter::kLSize; ++x) {
    EXPECT_TRUE(seg.IsBoundary(x, 0)) << x;
    EXPECT_TRUE(seg.IsBoundary(0, x)) << x;
  }
}

TEST(InternalSegmenterTest, UnknownIdsAreBoundariesAndNeverMerge) {
  InternalSegmenter seg;
  // 774 is the first id past the rules and 65535 the largest 16-bit value. In the merge checks the
  // known side, 120 or 200, fits the rule for 144 to 408 before 117 to 143, so the unknown side
  // alone decides.
  const int unknown[] = {774, 775, 4095, 65535, -1};
  for (int id : unknown) {
    EXPECT_TRUE(seg.IsBoundary(id, 41)) << id;
    EXPECT_TRUE(seg.IsBoundary(1, id)) << id;
    EXPECT_FALSE(seg.IsBasicWordMerge(id, 120)) << id;
    EXPECT_FALSE(seg.IsBasicWordMerge(200, id)) << id;
  }
}

TEST(InternalSegmenterTest, BasicWordMerge) {
  struct Case {
    int rid;
    int lid;
    bool merge;
  };
  // Many pairs sit on the ends of a rule or just past them, such as 472 and 473 after 457, and two
  // merging pairs are also tried in reverse.
  const Case cases[] = {
      {416, 420, true},  {416, 419, false}, {461, 474, true},
      {463, 474, true},  {464, 474, false}, {456, 469, true},
      {457, 472, true},  {457, 473, false}, {482, 480, true},
      {484, 483, true},  {483, 481, false}, {144, 117, true},
      {408, 143, true},  {409, 117, false}, {144, 144, false},
      {486, 478, true},  {478, 486, false}, {420, 416, false},
      {486, 479, false}, {0, 0, false},
  };
  InternalSegmenter seg;
  for (const Case& c : cases) {
    EXPECT_EQ(seg.IsBasicWordMerge(c.rid, c.lid), c.merge)
        << c.rid << "," << c.lid;
  }
}

TEST(SegmenterHolderTest, AgreesWithTheRulesForEveryPair) {
  InternalSegmenter rules;
  SegmenterHolder holder;
  const int n = InternalSegmenter::kLSize;
  // Row-major, then column-major so that slots are evicted and refilled.
  for (int rid = 0; rid < n; ++rid) {
    for (int lid = 0; lid < n; ++lid) {
      // A pass sends 774 * 774 = 599076 pairs through 256 slots; ASSERT stops at the first
      // mismatch instead of reporting one per pair.
      ASSERT_EQ(holder.IsBoundary(rid, lid), rules.IsBoundary(rid, lid))
          << rid << "," << lid;
    }
  }
  for (int lid = 0; lid < n; ++lid) {
    for (int rid = 0; rid < n; ++rid) {
      ASSERT_EQ(holder.IsBoundary(rid, lid), rules.IsBoundary(rid, lid))
          << rid << "," << lid;
    }
  }
}

TEST(SegmenterHolderTest, PairsSharingASlotEachKeepTheirAnswer) {
  SegmenterHolder holder;
  // Keys 1*774+41 and 1*774+297 differ by 256: same slot, other answers.
  for (int i = 0; i < 3; ++i) {
    // The two pairs evict each other on every call, so an answer taken without comparing the full
    // key would already fail at the second call.
    EXPECT_FALSE(holder.IsBoundary(1, 41));
    EXPECT_TRUE(holder.IsBoundary(1, 297));
  }
}

TEST(SegmenterHolderTest, UnknownIdsDoNotAliasKnownPairs) {
  SegmenterHolder holder;
  // 1 * 774 + 815 is the key of (2, 41), which joins.
  EXPECT_FALSE(holder.IsBoundary(2, 41));
  // Without the bypass this would return the cached false of (2, 41). The next line guards the
  // other direction: the true for (1, 815) must not have been stored under that key.
  EXPECT_TRUE(holder.IsBoundary(1, 815));
  EXPECT_FALSE(holder.IsBoundary(2, 41));
  EXPECT_TRUE(holder.IsBoundary(-1, 42));
}

TEST(SegmenterHolderTest, MergeIsForwarded) {
  SegmenterHolder holder;
  EXPECT_TRUE(holder.IsBasicWordMerge(486, 478));
  EXPECT_FALSE(holder.IsBasicWordMerge(478, 486));
}

class FixedSegmenter : public SegmenterInterface {
 public:
  // Denies even the boundary next to id 0, so its answers can be told from those of the default
  // rules.
  bool IsBoundary(int, int) const override { return false; }
  bool IsBasicWordMerge(int, int) const override { return true; }
};

TEST(SegmenterFactoryTest, DefaultHolderOrOverride) {
  SingletonFinalizer::Finalize();
  SegmenterInterface* def = SegmenterFactory::GetSegmenter();
  EXPECT_NE(dynamic_cast<SegmenterHolder*>(def), nullptr);
  EXPECT_TRUE(def->IsBoundary(0, 5));
  FixedSegmenter fixed;
  SegmenterFactory::SetSegmenter(&fixed);
  EXPECT_EQ(SegmenterFactory::GetSegmenter(), &fixed);
  // Null removes the override and brings back the same default object, not a new one.
  SegmenterFactory::SetSegmenter(nullptr);
  EXPECT_EQ(SegmenterFactory::GetSegmenter(), def);
  SingletonFinalizer::Finalize();
}

// Word::IsSingleBunsetsu asks the factory's segmenter about neighbouring
// parts.
TEST(WordSegmentTest, IsSingleBunsetsuAsksTheSegmenterAboutNeighbours) {
  struct Case {
    std::vector<uint16_t> ids;
    bool single;
  };
  // 1 -> 41 joins; 1 -> 300 and anything -> 0 are boundaries.
  const Case cases[] = {
      {{1, 41}, true},
      {{1, 300}, false},
      {{1, 41, 300}, false},
      {{300, 1}, true},
  };
  // Order counts in these cases: 1 before 300 is a boundary but 300 before 1 joins, because the
  // two rids fall in different rows of the table.
  for (const Case& c : cases) {
    const std::vector<uint16_t> lengths(c.ids.size() - 1, 1);
    Word w(std::string(c.ids.size(), 'b'), std::string(c.ids.size(), 'a'), c.ids.front(),
           c.ids.back(), 0, 0, 0);
    w.partCount = static_cast<uint16_t>(c.ids.size());
    w.partIds = c.ids;
    // The length lists hold one entry fewer than the ids, here 1 for each part but the last.
    w.partSurfaceLengths = lengths;
    w.partReadingLengths = lengths;
    EXPECT_EQ(w.IsSingleBunsetsu(), c.single) << c.ids.size();
  }
  // Ids 1 and 300 would be a boundary between two parts, but a word of one part is never put to
  // the segmenter.
  Word simple("a", "b", 1, 300, 0, 0, 0);
  EXPECT_TRUE(simple.IsSingleBunsetsu());
  // A segmenter without boundaries makes every compound one segment.
  FixedSegmenter fixed;
  SegmenterFactory::SetSegmenter(&fixed);
  Word split("bb", "aa", 1, 300, 0, 0, 0);
  split.partCount = 2;
  // The same ids gave false under the default rules, so true here shows that the factory's current
  // segmenter is the one asked.
  split.partIds = {1, 300};
  split.partSurfaceLengths = {1};
  split.partReadingLengths = {1};
  EXPECT_TRUE(split.IsSingleBunsetsu());
  SegmenterFactory::SetSegmenter(nullptr);
  Word::ResetMemory();
}

}  // namespace
