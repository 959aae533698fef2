/*
 * Offers words from the loaded sub-dictionaries as candidates in params->mainList. Both entry
 * points check the length of lookupReading but search with input->kana, first as it stands and
 * then, if nothing came back, in its shortened form. The search fills five parallel lists, already
 * sorted by frequency, which the entry points walk by index. They differ in what happens next: one
 * puts its first words at a fixed place with no description or source record, the other appends,
 * attaches both and overwrites words already listed.
 */
#include "ime/rewriter/sub_dict_rewriter.h"

#include <algorithm>

#include "ime/base/code_converter.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

// Parallel lists: index i describes the same word in all five, so they must grow and be cleared
// together.
struct SubDictLists {
  std::vector<std::string> readings;
  std::vector<std::string> words;
  std::vector<unsigned> termProperties;
  std::vector<std::string> descriptions;
  std::vector<SubDictWord> subDictWords;

  void Lookup(const std::string& key, unsigned limit) {
    SubDictRewriter::SubDictCandPredictive(key, readings, words, termProperties, descriptions,
                                           subDictWords, limit);
  }
};

// Looks key up, and once more with the shortened key when nothing was
// found; a shortened key of fewer than minChars characters is not tried.
void LookupWithRetry(const std::string& key, unsigned limit, unsigned minChars,
                     SubDictLists* lists) {
  lists->Lookup(key, limit);
  if (!lists->words.empty()) return;
  std::string shortened;
  if (!ShortenedRetryKey(key, &shortened)) return;
  // With minChars 4, かなざz passes the caller's length check, but its shortened key かなざ has only
  // three characters and is not searched.
  if (CodeConverter::GetUTF8StrLength(shortened) < minChars) return;
  lists->Lookup(shortened, limit);
}

}  // namespace

void SubDictRewriter::SubDictCandPredictive(const std::string& key,
                                            std::vector<std::string>& readings,
                                            std::vector<std::string>& words,
                                            std::vector<unsigned>& termProperties,
                                            std::vector<std::string>& descriptions,
                                            std::vector<SubDictWord>& subDictWords,
                                            unsigned limit) {
  // Clearing comes before the instance check, so a caller that reuses its lists sees empty ones,
  // not the last result, when there are no dictionaries.
  readings.clear();
  words.clear();
  termProperties.clear();
  descriptions.clear();
  subDictWords.clear();
  SubDictionarys* dicts = SubDictionarys::GetInstance();
  if (dicts == nullptr) return;
  std::vector<Word*> found;
  // The limit holds in both branches, the cap on keys only in the predictive one.
  if (g_kanavo_shell_properties.enhancedMode == 0) {
    dicts->LookupPredictive(key, found, limit, SubDictionarys::kPredictiveMaxKeys);
  } else {
    dicts->LookupExact(key, found, limit);
  }
  // Null entries must go before the sort, because the comparator and the loop below dereference
  // every pointer. The sort is stable, so words of equal cost stay in lookup order.
  found.erase(std::remove(found.begin(), found.end(), nullptr), found.end());
  // The cost field holds a frequency-derived value here: most frequent first.
  std::stable_sort(found.begin(), found.end(),
                   [](const Word* a, const Word* b) { return a->cost > b->cost; });
  for (const Word* w : found) {
    readings.push_back(w->reading);
    words.push_back(w->surface);
    termProperties.push_back(w->termProperty);
    descriptions.push_back(w->description);
    SubDictWord s;
    s.surface = w->surface;
    s.subDictId = w->subDictId;
    s.value = 0;
    subDictWords.push_back(s);
  }
}

int SubDictRewriter::RewriterForTovari(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  if (input->lookupReading.empty()) return 0;
  SubDictLists lists;
  LookupWithRetry(input->kana, kTovariLimit, 1, &lists);
  for (size_t i = 0; i < lists.words.size(); ++i) {
    const CandidateWord c(lists.readings[i], lists.words[i], rewriter_property::kSubDict,
                          lists.termProperties[i], "", "", 0, 0);
    // The position does not advance, so the second word lands in front of the first: 仮名 goes to 4,
    // then 金沢 goes to 4 and pushes 仮名 to 5.
    if (i < kTovariPlaced) {
      unique_insert(params->mainList, kTovariPosition, c, MoveToPosition, TakeNew);
    } else {
      unique_push_back(params->mainList, c, KeepExisting);
    }
  }
  return 0;
}

int SubDictRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  // The same minimum is applied to the reading here and to the shortened key in the retry.
  const unsigned minChars = input->mode == 6 ? 1 : 4;
  if (CodeConverter::GetUTF8StrLength(input->lookupReading) < minChars) return 0;
  SubDictLists lists;
  LookupWithRetry(input->kana, kTovariLimit, minChars, &lists);
  for (size_t i = 0; i < lists.words.size(); ++i) {
    CandidateWord c(lists.readings[i], lists.words[i], rewriter_property::kSubDict,
                    lists.termProperties[i], lists.descriptions[i], "", 0, 0);
    // An id of -1 means there is no source to record, and the candidate's own list stays empty.
    if (lists.subDictWords[i].subDictId != -1) c.subDictWords.push_back(lists.subDictWords[i]);
    // A word already listed keeps its place but takes this record, so its property becomes
    // kSubDict.
    unique_push_back(params->mainList, c, ReplaceInPlace);
  }
  return 0;
}
