/*
 * Adds English words, case and width forms of the typed text, and the letters or digits behind
 * kana to the main list. EnglishRewriter and GetEnglishFirstCandidate insert at a chosen position,
 * while the other entry points append through AppendPrefixWords, AppendForms or a kana-specific
 * push. A missing dictionary or a failed conversion is reported through the return code, and
 * candidates added before a failed conversion stay listed.
 */
#include "ime/rewriter/english_rewriter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/util.h"
#include "ime/dict/english_dict.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/kana_candidate.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

unsigned Chars(const std::string& s) { return CodeConverter::GetUTF8StrLength(s); }

CandidateWord Latin(const std::string& reading, const std::string& word, unsigned property) {
  return CandidateWord(reading, word, property, 0, "", "", 0, 0);
}

// count must not exceed the length of forms. Forms that come out alike are listed once, in the
// place of the first, because KeepExisting leaves the earlier candidate alone.
void AppendForms(CandidateParams* params, const std::string& reading, const std::string& text,
                 const Util::StringTransform* forms, size_t count, unsigned property) {
  for (size_t i = 0; i < count; ++i) {
    unique_push_back(params->mainList, Latin(reading, forms[i](text), property), KeepExisting);
  }
}

int AppendPrefixWords(InputParams* input, CandidateParams* params, bool byFrequency,
                      size_t limit) {
  EnglishDict* dict = EnglishDict::GetInstance();
  if (dict == nullptr) return kRewriterNoInstance;
  std::vector<EnglishDict::EngWord> words;
  dict->EngWordCandPredictive(input->romaji, &words);
  if (byFrequency) {
    // Stable, so words with equal numA keep the dictionary's order. Sorting comes before the cut
    // to limit, so a limit would drop the words with the lowest numA.
    std::stable_sort(words.begin(), words.end(),
                     [](const EnglishDict::EngWord& a, const EnglishDict::EngWord& b) {
                       return a.numA > b.numA;
                     });
  }
  const size_t n = std::min(limit, words.size());
  for (size_t i = 0; i < n; ++i) {
    // The reading is the completed word itself, not the romaji typed so far.
    CandidateWord c = Latin(words[i].word, words[i].word, rewriter_property::kEnglishMode);
    c.cost = words[i].numA;
    unique_push_back(params->mainList, std::move(c), KeepExisting);
  }
  return kRewriterDone;
}

}  // namespace

int EnglishRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  EnglishDict* dict = EnglishDict::GetInstance();
  if (dict == nullptr) return kRewriterNoInstance;
  std::vector<EnglishDict::EngWord> words;
  // Completions are looked up only for immediate requests that are long enough in both forms,
  // counted in characters, not bytes. "kaki" has 4 but its reading "かき" only 2, so it takes the
  // EngWordCand branch.
  if (input->mode == kInputModeImmediate && Chars(input->romaji) >= 4 &&
      Chars(input->lookupReading) >= 3) {
    dict->EngWordCandPredictive(input->input, &words);
  } else {
    dict->EngWordCand(input->input, &words);
  }
  // Decides both the position, 0 or 4, and whether a wide form is offered. The first test compares
  // lengths in bytes.
  const bool mixed = input->romajiCopy.size() < input->input.size() ||
                     Util::IsKanaEnglishMixed(input->lookupReading);

  std::vector<std::string> texts;
  unsigned position = mixed ? 0 : kPlainPosition;
  // Outside immediate mode a mixed input offers the first word and its wide form; otherwise the
  // first word stands alone.
  if (input->mode != kInputModeImmediate && mixed && !words.empty()) {
    texts = {words[0].word, Util::WideString(words[0].word)};
  } else if (!words.empty()) {
    texts = {words[0].word};
  }
  for (const std::string& text : texts) {
    // The position advances only when the insert reports success. With a new word at 0 the wide
    // form goes to 1; if the word was already listed, the wide form goes to 0.
    if (unique_insert(params->mainList, position,
                      Latin(text, text, rewriter_property::kEnglish), KeepExisting, TakeNew)) {
      ++position;
    }
  }
  return kRewriterDone;
}

int EnglishModeRewriter::GetEngWordPrefixCandidate(InputParams* input, CandidateParams* params) {
  // Tested ahead of the romaji, so a missing dictionary is reported even for empty input.
  if (EnglishDict::GetInstance() == nullptr) return kRewriterNoInstance;
  if (input->romaji.empty()) return kRewriterDone;
  return AppendPrefixWords(input, params, false, kMaxPrefixWords);
}

int EnglishModeRewriter::GetDynamicCandidateForTovari(InputParams* input,
                                                      CandidateParams* params) {
  static const Util::StringTransform kForms[] = {Util::HalfLowerString,
                                                 Util::HalfCapitalizerString,
                                                 Util::HalfUpperString};
  AppendForms(params, input->romaji, input->lookupReading, kForms, 3,
              rewriter_property::kEnglishMode);
  return kRewriterDone;
}

int EnglishModeRewriter::GetEnglishFirstCandidate(InputParams* input, CandidateParams* params) {
  // Enhanced mode changes only the word shown; the reading remains the typed text. MoveToPosition
  // brings the word to the top even if it is already listed further down.
  const std::string word = g_kanavo_shell_properties.enhancedMode
                               ? Util::WideLowerString(input->lookupReading)
                               : input->lookupReading;
  unique_insert(params->mainList, 0,
                Latin(input->lookupReading, word, rewriter_property::kEnglishMode),
                MoveToPosition, TakeNew);
  return kRewriterDone;
}

int EnglishModeRewriter::GetDynamicCandidate(InputParams* input, CandidateParams* params) {
  AppendForms(params, input->romaji, input->lookupReading, Util::kWidthCaseTransforms,
              Util::kWidthCaseTransformCount, rewriter_property::kEnglishMode);
  return kRewriterDone;
}

int EnglishModeRewriter::GetEnglishPrefixCandidate(InputParams* input, CandidateParams* params) {
  if (EnglishDict::GetInstance() == nullptr) return kRewriterNoInstance;
  // One typed letter gets no completions here, while GetEngWordPrefixCandidate turns away only
  // empty romaji.
  if (Chars(input->romaji) < 2) return kRewriterDone;
  // The largest size_t, so the minimum taken in AppendPrefixWords is the number of words found.
  return AppendPrefixWords(input, params, true, static_cast<size_t>(-1));
}

int TovariAlphabetRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  static const Util::StringTransform kHalfForms[] = {Util::HalfLowerString,
                                                     Util::HalfCapitalizerString,
                                                     Util::HalfUpperString};
  static const Util::StringTransform kWideForms[] = {Util::WideLowerString,
                                                     Util::WideCapitalizeString,
                                                     Util::WideUpperString};
  std::string letters;
  // The conversion with true feeds the half-width forms and the one with false the wide ones. If
  // the second fails, its code is returned and the half-width forms remain.
  int rc = kanavoassist::ConvHiraganaToAlphabet(input->lookupReading, letters, true);
  if (rc != 0) return rc;
  AppendForms(params, input->romaji, letters, kHalfForms, 3, rewriter_property::kTovariAlphabet);
  rc = kanavoassist::ConvHiraganaToAlphabet(input->lookupReading, letters, false);
  if (rc != 0) return rc;
  AppendForms(params, input->romaji, letters, kWideForms, 3, rewriter_property::kTovariAlphabet);
  return kRewriterDone;
}

int TovariNumberRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  // Digits carry kKanaFormTermProperty and go through the kana variant of the push, unlike the
  // letters above, whose term property is 0.
  auto add = [&](const std::string& digits) {
    unique_push_back_kana(params->mainList,
                          CandidateWord(input->romaji, digits, rewriter_property::kTovariNumber,
                                        kKanaFormTermProperty, "", "", 0, 0));
  };
  std::string digits;
  int rc = kanavoassist::ConvHiraganaToNumber(input->lookupReading, digits, true);
  if (rc != 0) return rc;
  add(digits);
  add(Util::FormatNumber(digits));
  // digits is reused, so both candidates from the first conversion must be added before this call.
  // If it fails they stay listed, and its code is returned.
  rc = kanavoassist::ConvHiraganaToNumber(input->lookupReading, digits, false);
  if (rc == 0) add(digits);
  return rc;
}
