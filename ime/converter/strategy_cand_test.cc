// Strategy and extended candidates over a small system dictionary and a
// sub-dictionary compiled by dictc.
#include "ime/converter/strategy_cand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/converter.h"
#include "ime/converter/sample_dict_test_util.h"

namespace {

// Words without part data carry their class value (the cost field) as
// detail class; words with part data have detail class 0x1000.
const char kDict[] =
    "かお (^_^) 2 - p\n"
    "かお (;_;) 3 -\n"
    "かお 顔 3000 550 class=2\n"
    "かお (^o^) 2 -\n"
    "こんいちは ☺ 5 -\n"
    "こんにちは こんにちは 2600 410\n"
    "こんにちは ☺ 5 -\n"
    "こんにちは ♪ 6 -\n";

// The single word shares its reading with the faces above, and its 0x3000 gives it the detail
// class of (;_;), so one filter can select words from both dictionaries.
const char kSubDict[] =
    "@id 7\n"
    "@name faces\n"
    "かお カオ 1916 0x3000 10\n";

// The output lists of one call; index i describes the same word in each of them.
struct Candidates {
  std::vector<std::string> surfaces;
  std::vector<unsigned> props;
  std::vector<std::string> descriptions;
  std::vector<SubDictWord> subs;
  std::vector<unsigned char> classes;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;
};

enum class Producer { kStrategy, kExtSystem };

// Runs one producer with all optional lists given and checks that the lists come back equally
// long, so the tests can index them in step.
Candidates Produce(Producer producer, const std::string& reading,
               const std::vector<unsigned>* filter = nullptr) {
  Candidates c;
  // Declared outside the branch because f points to it until the producer returns.
  std::vector<unsigned> filter_copy;
  std::vector<unsigned>* f = nullptr;
  // The producers take a pointer to a non-const vector, hence the copy. A null filter stays null,
  // which keeps it distinct from an empty one.
  if (filter != nullptr) {
    filter_copy = *filter;
    f = &filter_copy;
  }
  Converter* converter = Converter::GetInstance();
  if (producer == Producer::kStrategy) {
    converter->StrategyCand(reading.c_str(), &c.surfaces, &c.props, f, &c.descriptions, &c.subs,
                            &c.classes, &c.rids, &c.lids);
  } else {
    converter->ExtSystemCand(reading.c_str(), &c.surfaces, &c.props, f, &c.descriptions, &c.subs,
                             &c.classes, &c.rids, &c.lids);
  }
  const size_t n = c.surfaces.size();
  EXPECT_EQ(c.props.size(), n);
  EXPECT_EQ(c.descriptions.size(), n);
  EXPECT_EQ(c.subs.size(), n);
  EXPECT_EQ(c.classes.size(), n);
  EXPECT_EQ(c.rids.size(), n);
  EXPECT_EQ(c.lids.size(), n);
  return c;
}

class StrategyCandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both texts are compiled before Load, which needs the finished sub-dictionary file.
    dicts_.CompileText("dict", kDict, "dict.bin");
    dicts_.CompileText("subdict", kSubDict, "faces.dic");
    dicts_.Load({dicts_.Path("faces.dic")});
  }
  sample_dict_test::ScopedDictionaries dicts_;
};

TEST_F(StrategyCandTest, ListsTheWordsOfTheReadingInLookupOrder) {
  Candidates s = Produce(Producer::kStrategy, "かお");
  // 顔 is missing because it has part data and so is no strategy entry. The class values run 2, 3,
  // 2, which shows that the words are not sorted by them.
  EXPECT_EQ(s.surfaces, (std::vector<std::string>{"(^_^)", "(;_;)", "(^o^)"}));
  // A class value appears shifted up by twelve bits: 2 becomes 0x2000 and 3 becomes 0x3000.
  EXPECT_EQ(s.props, (std::vector<unsigned>{0x2000, 0x3000, 0x2000}));
  EXPECT_EQ(s.rids, (std::vector<unsigned short>{0, 0, 0}));
  // Words of the system dictionary still get an entry each, with an empty surface and -1, so that
  // subs stays parallel to surfaces.
  for (const SubDictWord& sub : s.subs) {
    EXPECT_EQ(sub.surface, "");
    EXPECT_EQ(sub.subDictId, -1);
    EXPECT_EQ(sub.value, -1);
  }

  // The whole set: the word with part data and the sub-dictionary's word.
  Candidates e = Produce(Producer::kExtSystem, "かお");
  // 顔 takes its place in dictionary order, and the sub-dictionary's word comes after those of the
  // system dictionary.
  EXPECT_EQ(e.surfaces, (std::vector<std::string>{"(^_^)", "(;_;)", "顔", "(^o^)", "カオ"}));
  EXPECT_EQ(e.classes[2], 2);
  // The single number 550 in the dictionary text serves as both left and right id.
  EXPECT_EQ(e.lids[2], 550);
  EXPECT_EQ(e.rids[2], 550);
  EXPECT_EQ(e.props[2], 0x1000u);
  EXPECT_EQ(e.subs[4].surface, "カオ");
  EXPECT_EQ(e.subs[4].subDictId, 7);
  EXPECT_EQ(e.subs[4].value, 0);
  EXPECT_EQ(e.subs[2].subDictId, -1);

  // An unknown reading is no error; the helper has also checked that the other lists are empty.
  EXPECT_TRUE(Produce(Producer::kStrategy, "なし").surfaces.empty());
}

// The results keep lookup order whatever the order of the filter: {0x3000, 0x2000} still lists
// (^_^) before (;_;).
TEST_F(StrategyCandTest, DetailClassFilter) {
  struct Case {
    Producer producer;
    std::vector<unsigned> filter;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Producer::kStrategy, {0x2000}, {"(^_^)", "(^o^)"}},
      {Producer::kStrategy, {0x3000, 0x2000}, {"(^_^)", "(;_;)", "(^o^)"}},
      {Producer::kStrategy, {0x1000}, {}},
      {Producer::kExtSystem, {0x1000}, {"顔"}},
      {Producer::kExtSystem, {0x3000}, {"(;_;)", "カオ"}},
      // Given but empty: nothing passes.
      {Producer::kStrategy, {}, {}},
      {Producer::kExtSystem, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Produce(c.producer, "かお", &c.filter).surfaces, c.expected)
        << (c.producer == Producer::kStrategy ? "strategy " : "extended ") << c.filter.size();
  }
}

// The typed こんいちは has its own entry ☺ and is corrected to こんにちは, which has three words, ☺ among
// them. With correction on, that makes one plus three results.
TEST_F(StrategyCandTest, KeyCorrectedWordsFollowFromTheWholeSet) {
  struct Case {
    Producer producer;
    bool correction;
    bool filtered;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Producer::kStrategy, false, false, {"☺"}},
      // The corrected reading's words come from every dictionary, and a word
      // found both ways is listed twice.
      {Producer::kStrategy, true, false, {"☺", "こんにちは", "☺", "♪"}},
      {Producer::kExtSystem, true, false, {"☺", "こんにちは", "☺", "♪"}},
      // A filter turns key correction off.
      {Producer::kStrategy, true, true, {"☺"}},
      {Producer::kExtSystem, true, true, {"☺"}},
  };
  // Holds the detail classes of all the words of こんにちは, so if correction ran despite the filter,
  // they would show up in the result.
  const std::vector<unsigned> filter = {0x5000, 0x6000, 0x1000};
  for (const Case& c : cases) {
    // Set before the call, because the producers read the switch while they run.
    g_kanavo_shell_properties.keyCorrection = c.correction ? 1 : 0;
    EXPECT_EQ(Produce(c.producer, "こんいちは", c.filtered ? &filter : nullptr).surfaces, c.expected)
        << c.correction << c.filtered;
  }
}

TEST_F(StrategyCandTest, RequiredAndOptionalLists) {
  Candidates c;
  // Each list starts with one element, so that both clearing and appending would change its size.
  c.surfaces = {"x"};
  c.props = {1};
  c.descriptions = {"x"};
  c.classes = {1};
  c.rids = {1};
  c.lids = {1};
  c.subs = {SubDictWord()};
  Converter* converter = Converter::GetInstance();
  // Any missing required argument ends the call before anything changes.
  converter->StrategyCand(nullptr, &c.surfaces, &c.props, nullptr, &c.descriptions, &c.subs,
                          &c.classes, &c.rids, &c.lids);
  // Together these calls leave out each of the five required arguments once, spread over both
  // producers.
  converter->StrategyCand("かお", nullptr, &c.props, nullptr, &c.descriptions, &c.subs,
                          &c.classes, &c.rids, &c.lids);
  converter->ExtSystemCand("かお", &c.surfaces, nullptr, nullptr, &c.descriptions, &c.subs,
                           &c.classes, &c.rids, &c.lids);
  converter->ExtSystemCand("かお", &c.surfaces, &c.props, nullptr, nullptr, &c.subs, &c.classes,
                           &c.rids, &c.lids);
  converter->StrategyCand("かお", &c.surfaces, &c.props, nullptr, &c.descriptions, &c.subs,
                          nullptr, &c.rids, &c.lids);
  // The old value is still there, so the refused calls neither cleared nor filled the list.
  EXPECT_EQ(c.surfaces, (std::vector<std::string>{"x"}));
  EXPECT_EQ(c.rids.size(), 1u);
  EXPECT_EQ(c.subs.size(), 1u);

  // Sub-dictionary words are appended to; the other lists start anew.
  converter->StrategyCand("かお", &c.surfaces, &c.props, nullptr, &c.descriptions, &c.subs,
                          &c.classes, &c.rids, &c.lids);
  // The three strategy words of かお have replaced the old element.
  EXPECT_EQ(c.surfaces.size(), 3u);
  EXPECT_EQ(c.rids.size(), 3u);
  // One element from before plus three appended ones.
  EXPECT_EQ(c.subs.size(), 4u);

  // Without the optional lists.
  Candidates d;
  converter->ExtSystemCand("かお", &d.surfaces, &d.props, nullptr, &d.descriptions, nullptr,
                           &d.classes, nullptr, nullptr);
  // All five words of かお still arrive, so a null optional list costs no candidate.
  EXPECT_EQ(d.surfaces.size(), 5u);
  EXPECT_EQ(d.classes.size(), 5u);
}

}  // namespace
