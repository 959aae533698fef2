// The length limit of the queries' texts: every query answers a text at the
// limit, and refuses one past it, or of 200,000 kana, with ret -1 at once.
#include "ime/shell/kanavo_shell_queries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ime/shell/shell_test_util.h"

namespace {

using kanavoshell::CandidateList;
using kanavoshell::kMaxQueryTextLength;

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Every query with its text arguments taken from t (the first from
// first).
std::vector<std::pair<std::string, std::function<CandidateList*()>>> Queries(
    const std::string& first, const std::string& t) {
  const char* f = first.c_str();
  const char* a = t.c_str();
  return {
      {"predict", [=] { return GetPredictCandidateList(f, 0, "私", 0, 550); }},
      {"predict preceding", [=] { return GetPredictCandidateList("ha", 0, a, 0, 0); }},
      {"predict kana", [=] { return GetPredictCandidateListKanaMode(f, 0, "私", 0, 550); }},
      {"convert", [=] { return GetConvertedCandidateList(f, 0, 0); }},
      {"convert kana", [=] { return GetConvertedCandidateListKanaMode(f, 0, 0); }},
      {"segment", [=] { return GetBunsetsuCandidateList(f, 0, nullptr); }},
      {"segment given", [=] { return GetBunsetsuCandidateList("ha", 0, a); }},
      {"segment kana", [=] { return GetBunsetsuCandidateListKanaMode(f, 0, nullptr); }},
      {"change", [=] { return GetChangeBunsetsuCandidateList(f, 0, 4); }},
      {"change kana", [=] { return GetChangeBunsetsuCandidateListKanaMode(f, 0, 2); }},
      {"immediate", [=] { return GetImmediateCandidateList(f, 0, f, 0, "", 0, "", 0, 0); }},
      {"immediate typed",
       [=] { return GetImmediateCandidateList("ha", 0, a, 0, "", 0, "", 0, 0); }},
      {"immediate previous",
       [=] { return GetImmediateCandidateList("ha", 0, "ha", 0, a, 0, a, 0, 550); }},
      {"immediate kana",
       [=] { return GetImmediateCandidateListKanaMode(f, 0, f, 0, "", 0, "", 0, 0); }},
      {"english", [=] { return GetEngCandidateList(a, 0); }},
  };
}

using QueryLengthTest = shell_test::EngineTest;

TEST_F(QueryLengthTest, TextsPastTheLimitAreRefused) {
  // One character more than the limit, in romaji and in kana; 200,000 kana.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {Repeat("a", kMaxQueryTextLength + 1), Repeat("a", kMaxQueryTextLength + 1)},
      {Repeat("か", kMaxQueryTextLength + 1), Repeat("か", kMaxQueryTextLength + 1)},
      {Repeat("は", 200000), Repeat("は", 200000)},
  };
  for (const auto& [first, text] : inputs) {
    for (const auto& q : Queries(first, text)) {
      CandidateList* list = q.second();
      ASSERT_NE(list, nullptr) << q.first;
      EXPECT_EQ(-1, list->ret) << q.first << " " << first.size();
      EXPECT_EQ(0, list->candidateCount) << q.first;
      EXPECT_EQ(0, list->segmentCount) << q.first;
      FreeCandidateList(list);
    }
  }
}

TEST_F(QueryLengthTest, TextsAtTheLimitAreAnswered) {
  // Romaji of 1024 letters, and 1024 kana: a long path of particles.
  const std::string romaji = Repeat("ha", kMaxQueryTextLength / 2);
  const std::string kana = Repeat("は", kMaxQueryTextLength);
  for (const std::string& first : {romaji, kana}) {
    for (const auto& q : Queries(first, first)) {
      CandidateList* list = q.second();
      ASSERT_NE(list, nullptr) << q.first;
      EXPECT_EQ(0, list->ret) << q.first << " " << first.size();
      FreeCandidateList(list);
    }
  }
  // The conversion in kana form ends its last segment at the whole input.
  CandidateList* list = GetConvertedCandidateListKanaMode(kana.c_str(), 0, 0);
  ASSERT_GT(list->segmentCount, 0);
  EXPECT_EQ(static_cast<int>(kMaxQueryTextLength), list->kanaEnds[list->segmentCount - 1]);
  FreeCandidateList(list);
}

}  // namespace
