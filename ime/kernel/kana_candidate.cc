/*
 * Writes the lookup reading as hiragana, full-width katakana and, in enhanced mode, half-width
 * katakana, and puts each form into the main list. All forms are built by KanaForm and go in
 * through unique_push_back_kana, so a word that is already listed is not repeated. The order of
 * the calls decides the order of new entries.
 */
#include "ime/kernel/kana_candidate.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/kernel/candidate_insert.h"

namespace {

// The reading shown with a kana form is the typed romaji, not the kana.
CandidateWord KanaForm(const InputParams& input, const std::string& word, unsigned property) {
  return CandidateWord(input.romaji, word, property, kKanaFormTermProperty, "", "", 0, 0);
}

}  // namespace

int GetHiraganaCandidate(InputParams* input, CandidateParams* params, unsigned property) {
  unique_push_back_kana(params->mainList, KanaForm(*input, input->lookupReading, property));
  return 0;
}

int GetKatakanaCandidate(InputParams* input, CandidateParams* params, unsigned property,
                         bool halfWidth) {
  std::string katakana;
  std::vector<uint32_t> counts;
  const int rc =
      kanavoassist::ConvHiraganaToKatakana(input->lookupReading, katakana, counts, halfWidth);
  // Leave before the insert, so that a failed conversion's text never reaches the list.
  if (rc != 0) return rc;
  unique_push_back_kana(params->mainList, KanaForm(*input, katakana, property));
  return 0;
}

int GetKanaCandidate(InputParams* input, CandidateParams* params, unsigned property) {
  // This always returns 0, so there is no result to check.
  GetHiraganaCandidate(input, params, property);
  int rc = GetKatakanaCandidate(input, params, property, false);
  if (rc != 0) return rc;
  if (g_kanavo_shell_properties.enhancedMode) {
    rc = GetKatakanaCandidate(input, params, property, true);
  }
  return rc;
}
