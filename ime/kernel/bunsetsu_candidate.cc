/*
 * Gathers the candidates for one segment from several sources into the lists of CandidateParams,
 * then ranks each list. System words go in first, extended words next, so that an extended word
 * can be checked against the main list before it is placed. Latin spellings follow for alphabetic
 * input, and ranking comes last, when the lists are complete. The functions share nothing but the
 * two parameter structs. Rewriting to an English word and pushing a given text are separate steps,
 * which the main function does not call.
 */
#include "ime/kernel/bunsetsu_candidate.h"

#include <algorithm>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/util.h"
#include "ime/converter/converter.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/english_dict.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/converter_result.h"

namespace {

const unsigned kSystemProperty = 0x10001;
const unsigned kSegmentEndProperty = 0x60001;
const unsigned kSegmentEndClass = 0x14000;
const unsigned kExtendProperty = 0x70001;
const unsigned kExactEnglishProperty = 0x70006;
const unsigned kGivenProperty = 1;

// Record classes of the extended words.
const unsigned char kMainKind = 0;
const unsigned char kPersonPlaceKind = 2;

// Extended words of these detail classes are left out of every list.
bool SkippedExtendClass(unsigned detailClass) {
  static const unsigned kSkipped[] = {0xf000, 0xe000, 0x9000, 0x12000, 0xa000, 0x16000};
  return std::find(std::begin(kSkipped), std::end(kSkipped), detailClass) != std::end(kSkipped);
}

}  // namespace

int GetBunsetsuCandidate(InputParams* input, CandidateParams* params) {
  GetBunsetsuSystemCandidate(input, params);
  GetBunsetsuExtendCandidate(input, params);
  // All three conditions must hold: input mode 0, kana made up of letters only, and romaji that is
  // not a URL.
  if (g_kanavo_shell_properties.inputMode == 0 && Util::IsAlphabet(input->kana) &&
      !Util::IsUrl(input->romaji)) {
    GetPureEnglishCandidate(input, params, 1);
  }
  RankCandidateList(params->mainList.begin(), params->mainList.end());
  RankSingleKanjiCandidateList(params->singleKanjiList);
  RankPersonPlaceCandidateList(params->personPlaceList);
  return 0;
}

int GetBunsetsuSystemCandidate(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  // Without a converter the lists stay untouched and the result is still 0, so the caller cannot
  // tell this from a lookup without words.
  if (converter == nullptr) return 0;
  std::vector<std::string> surfaces;
  std::vector<unsigned> termProperties;
  std::vector<std::string> descriptions;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;
  converter->SystemCand(input->lookupReading.c_str(), &surfaces, &termProperties, &descriptions,
                        nullptr, &rids, &lids);
  std::vector<CandidateWord>& list = params->mainList;
  for (size_t i = 0; i < surfaces.size(); ++i) {
    // rids and lids may be shorter than surfaces, and a missing id becomes 0. termProperties and
    // descriptions are indexed without a check, so they must be at least as long as surfaces.
    CandidateWord c(input->romaji, surfaces[i], kSystemProperty, termProperties[i],
                    descriptions[i], "", i < rids.size() ? rids[i] : 0,
                    i < lids.size() ? lids[i] : 0);
    if (DictionaryUtility::TermDictDetailProp(c.termProperty) == kSegmentEndClass) {
      c.property = kSegmentEndProperty;
      // Words of this class are given the current end of the list as their position and are passed
      // with TakeNew, where the others use KeepExisting.
      unique_insert(list, static_cast<unsigned>(list.size()), c, MoveToPosition, TakeNew);
    } else {
      unique_push_back(list, c, KeepExisting);
    }
  }
  return 0;
}

int GetBunsetsuExtendCandidate(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return 0;
  std::vector<std::string> surfaces;
  std::vector<unsigned> termProperties;
  std::vector<std::string> descriptions;
  std::vector<unsigned char> kinds;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;
  converter->ExtSystemCand(input->lookupReading.c_str(), &surfaces, &termProperties, nullptr,
                           &descriptions, nullptr, &kinds, &rids, &lids);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    // Tested before the main list is searched, so a skipped word does not change the description
    // of a listed one either.
    if (SkippedExtendClass(DictionaryUtility::TermDictDetailProp(termProperties[i]))) continue;
    const CandidateWord c(input->romaji, surfaces[i], kExtendProperty, termProperties[i],
                          descriptions[i], "", i < rids.size() ? rids[i] : 0,
                          i < lids.size() ? lids[i] : 0);
    // A word already in the main list gets no second entry, whatever its kind; the listed one only
    // takes over the new description. This is why the system words must be in place first.
    auto listed = std::find(params->mainList.begin(), params->mainList.end(), c);
    if (listed != params->mainList.end()) {
      listed->description = c.description;
      continue;
    }
    // A word without a kind counts as main. Kind 2 goes to the person and place list and any other
    // nonzero kind to the single kanji list.
    const unsigned char kind = i < kinds.size() ? kinds[i] : kMainKind;
    std::vector<CandidateWord>& target = kind == kMainKind          ? params->mainList
                                         : kind == kPersonPlaceKind ? params->personPlaceList
                                                                    : params->singleKanjiList;
    unique_push_back(target, c, KeepExisting);
  }
  return 0;
}

// Two transforms can give the same text for one input, so each spelling goes through
// unique_push_back. The table order is the order of insertion, with the wide forms before the half
// ones.
int GetPureEnglishCandidate(InputParams* input, CandidateParams* params, unsigned property) {
  static const Util::StringTransform kSpellings[] = {
      Util::WideString,  Util::WideLowerString,      Util::WideUpperString,
      Util::WideCapitalizeString, Util::HalfString, Util::HalfCapitalizerString,
      Util::HalfUpperString, Util::HalfLowerString};
  for (Util::StringTransform spell : kSpellings) {
    unique_push_back(params->mainList,
                     CandidateWord(input->romaji, spell(input->romaji), property, 0, "", "", 0, 0),
                     KeepExisting);
  }
  return 0;
}

// Adds one spelling where GetPureEnglishCandidate tries eight; the caller chooses the property
// here too.
int GetFullLowerCaseEnglishCandidate(InputParams* input, CandidateParams* params,
                                     unsigned property) {
  unique_push_back(params->mainList,
                   CandidateWord(input->romaji, Util::WideLowerString(input->romaji), property, 0,
                                 "", "", 0, 0),
                   KeepExisting);
  return 0;
}

// Returns 1 only when the main list has been replaced by the first English word found, and 0 when
// it is left as it was. The dictionary is asked with input->input, while the test for mixed text
// looks at lookupReading.
int RewriteEnglishCandidate(InputParams* input, CandidateParams* params) {
  EnglishDict* dict = EnglishDict::GetInstance();
  if (dict == nullptr) return 0;
  std::vector<EnglishDict::EngWord> words;
  dict->EngWordCand(input->input, &words);
  // The test for an empty result also guards words[0] below.
  if (words.empty() || !Util::IsKanaEnglishMixed(input->lookupReading)) return 0;
  // The word serves as its own reading, unlike the other candidates here, which carry the romaji.
  CandidateWord c(words[0].word, words[0].word, kExactEnglishProperty, 0, "", "", 0, 0);
  c.cost = words[0].numA;
  params->mainList.clear();
  unique_push_back(params->mainList, c, KeepExisting);
  // Called once the list holds its new single entry, as the old first candidate is gone by then.
  ResetSegmentBaseOnFirstCandidate(input, params);
  return 1;
}

// Asks for position 0, ahead of whatever is listed. Ranking the list afterwards may order it anew.
int PushGivenCandidate(InputParams* input, CandidateParams* params, const std::string& given) {
  unique_insert(params->mainList, 0,
                CandidateWord(input->romaji, given, kGivenProperty, 0, "", "", 0, 0),
                MoveToPosition, MergeProperties);
  return 0;
}
