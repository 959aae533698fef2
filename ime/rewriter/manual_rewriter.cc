/*
 * Applies the rules of the manual dictionary to a finished candidate list, looking them up by the
 * lookup reading and a tag for the kind of rule. Deletion and placement edit the list in place,
 * while a sentence rule replaces it and also rewrites the segments. All of them respect protected
 * candidates, and they return 0 without changes when an argument or the dictionary is missing.
 */
#include "ime/rewriter/manual_rewriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/manual_dict.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/converter_result.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

// The two classes are compared with the detail of termProperty, the two sources below with the
// source part of property. The values belong to different fields and cannot be exchanged.
const unsigned kAbbreviationClass = 0x17000;
const unsigned kProtectedClass = 0x14000;
const int kLearnedSource = 0x20000;
const int kManualSource = 0x80000;

// No rule moves or removes a user abbreviation or a learned candidate;
// placing also spares the manual candidates placed before.
bool IsProtected(const CandidateWord& c, bool placing) {
  const unsigned detail = DictionaryUtility::TermDictDetailProp(c.termProperty);
  if (detail == kAbbreviationClass || detail == kProtectedClass) return true;
  const int source = GetDetailProp(static_cast<int>(c.property), kDetailPropSource);
  return source == kLearnedSource || (placing && source == kManualSource);
}

CandidateWord RuleCandidate(const std::string& reading, const ManualWord& rule) {
  return CandidateWord(reading, rule.value, rewriter_property::kManual, 0, "", "", 0, 0);
}

// The result 1 means that a deletion rule exists for the reading, even if no word was removed. An
// empty list gives 0 before the rules are looked up.
int DelManualCandidate(InputParams* input, CandidateParams* params, size_t start) {
  if (input == nullptr || params == nullptr) return 0;
  ManualDict* dict = ManualDict::GetInstance();
  if (dict == nullptr || params->mainList.empty()) return 0;
  std::vector<ManualWord> rules;
  dict->ManualCand(input->lookupReading, MANUAL_TAG_DELETE, rules);
  if (rules.empty()) return 0;
  std::vector<CandidateWord>& list = params->mainList;
  for (const ManualWord& rule : rules) {
    for (size_t i = start; i < list.size();) {
      if (list[i].word == rule.value && !IsProtected(list[i], false)) {
        // The next candidate slides into index i, so i must not advance here. The scan goes on to
        // the end and removes every unprotected copy of the word.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  return 1;
}

}  // namespace

int ManualRewriter::DelImmediateCandidate(InputParams* input, CandidateParams* params) {
  return DelManualCandidate(input, params, 0);
}

int ManualRewriter::DelBunsetsuCandidate(InputParams* input, CandidateParams* params) {
  return DelManualCandidate(input, params, 1);
}

int ManualRewriter::SetImmediateCandidate(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  ManualDict* dict = ManualDict::GetInstance();
  if (dict == nullptr) return 0;
  std::vector<ManualWord> rules;
  dict->ManualCand(input->lookupReading, MANUAL_TAG_IMMEDIATE, rules);
  if (rules.empty()) return 0;
  std::vector<CandidateWord>& list = params->mainList;
  // Rules run in dictionary order, each on the list left by the one before. Words placed earlier
  // count as protected, so a later rule cannot displace them.
  for (const ManualWord& rule : rules) {
    std::string reading;
    kanavoassist::ConvHiraganaToUniRomaji(rule.reading, reading);
    const CandidateWord c = RuleCandidate(reading, rule);
    const size_t n = list.size();
    const size_t p = rule.position;
    // Positions count from 1. Position 0 or one beyond the list keeps this default, which appends.
    size_t target = n;
    if (p >= 1 && p <= n) {
      target = p - 1;
      // Each protected candidate from the wanted place to the end moves the target down by one.
      // With f0, L, M, f3 and position 2, where L and M are protected, the target goes from 1 to
      // 3, just before f3. It cannot exceed n.
      for (size_t i = p - 1; i < n; ++i) {
        if (IsProtected(list[i], true)) ++target;
      }
    }
    const auto listed = std::find(list.begin(), list.end(), c);
    if (listed == list.end()) {
      unique_insert(list, static_cast<unsigned>(std::min(target, n)), c, KeepExisting, TakeNew);
    } else if (!IsProtected(*listed, true)) {
      // The old entry must go first, or unique_insert would find it and keep it in place. The list
      // is then one shorter, hence the n - 1 limit.
      list.erase(listed);
      unique_insert(list, static_cast<unsigned>(std::min(target, n - 1)), c, KeepExisting,
                    TakeNew);
    }
  }
  return 1;
}

int ManualRewriter::SetSentenceCandidate(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  ManualDict* dict = ManualDict::GetInstance();
  if (dict == nullptr || params->mainList.empty()) return 0;
  std::vector<ManualWord> rules;
  dict->ManualCand(input->lookupReading, MANUAL_TAG_SENTENCE, rules);
  if (rules.empty()) return 1;
  // Checked after the rule lookup, so a reading without rules returns 1 even when the first
  // candidate is protected.
  if (IsProtected(params->mainList.front(), false)) return 0;
  const ManualWord& rule = rules.front();
  params->mainList.clear();
  params->mainList.push_back(RuleCandidate(input->romaji, rule));
  // A rule claims as many segments as it has pieces on both sides.
  const size_t pieces = std::min(rule.readingEnds.size(), rule.valueEnds.size());
  // Both lists are cut to the shorter length so that each kana end has a value end. For わたし||は
  // with 私||は these are 3, 4 and 1, 2.
  std::vector<int> readingEnds(rule.readingEnds.begin(),
                               rule.readingEnds.begin() + static_cast<std::ptrdiff_t>(pieces));
  std::vector<int> valueEnds(rule.valueEnds.begin(),
                             rule.valueEnds.begin() + static_cast<std::ptrdiff_t>(pieces));
  BunsetsuSeiriWithLearnResult(input, params, readingEnds, valueEnds);
  return 1;
}
