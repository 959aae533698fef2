/*
 * Offers the words of the learn and custom dictionaries as conversions, predictions, next words
 * and English completions. Conversion and prediction look entries up under the typed kana, and for
 * kana input under its fuzzy variants too, then merge both dictionaries by time and insert the
 * result from a given position on. A conversion of the whole input also sets the segments from its
 * leading entry. The dictionaries are fetched on each call and may be absent: without the learn
 * dictionary a method stops, without the custom one it goes on with learned words.
 */
#include "ime/rewriter/learn_rewriter.h"

#include <algorithm>
#include <functional>

#include "ime/base/code_converter.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/key_corrector.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/learn_filter.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/converter_result.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

// Clears bits 16 to 19, the place of the source, and leaves the bits above and below.
const unsigned kSourceClear = 0xfff0ffff;
const unsigned kLearnedSource = 0x20000;
const unsigned kNextWordSource = 0x60000;
// This and the two English values are complete properties, while the two sources above only fill
// bits 16 to 19 of an entry's own property.
const unsigned kCustomPredictionProperty = 0x60002;
const unsigned kEnglishLearnedProperty = 0x20003;
const unsigned kEnglishCustomProperty = 0x60003;
const uint32_t kKanaInput = 1;

// Reads input without a null check, so callers test the pointer first.
bool Japanese(const InputParams* input) { return input->mode != kInputModeEnglish; }

// With the learned source 0x10001 becomes 0x20001, and 0x110002 becomes 0x120002.
unsigned WithSource(unsigned property, unsigned source) {
  return (property & kSourceClear) | source;
}

// Lookups hand back a best entry separately; one without a reading or value counts as none found.
bool HasText(const candidate_info& c) { return !c.reading.empty() && !c.value.empty(); }

// Stable, so entries of equal time keep the order of the lookups: those for the typed kana stay
// ahead of those for its variants.
void SortNewestFirst(std::vector<candidate_info>& list) {
  std::stable_sort(list.begin(), list.end(), candidate_info_timestamp_greater());
}

// Twelve-key neighbours of the kana form; none for romaji input.
std::vector<std::string> FuzzyVariants(const std::string& kana) {
  std::vector<std::string> variants;
  if (g_kanavo_shell_properties.inputMode == kKanaInput) {
    KeyCorrector::GetFuzzyWords(kana, KeyCorrector::KANA, variants);
  }
  return variants;
}

void Append(std::vector<candidate_info>& to, const std::vector<candidate_info>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Walks both lists newest first and hands each entry to emit (true for a
// custom one). On equal time stamps the custom entry goes first unless
// learnedOnTie. A time stamp of 0 is the oldest time: such entries are
// still offered after the other list runs out.
void MergeByTime(const std::vector<candidate_info>& learned,
                 const std::vector<candidate_info>& custom, bool learnedOnTie,
                 const std::function<void(const candidate_info&, bool)>& emit) {
  // Only the two heads are compared, so the order within each list is taken as given. With
  // learnedOnTie false, learned times 30, 10 and custom times 30, 20 come out as custom 30,
  // learned 30, custom 20, learned 10.
  size_t l = 0;
  size_t c = 0;
  while (l < learned.size() || c < custom.size()) {
    bool takeLearned;
    // The end checks come first, so the time comparison never reads past a list.
    if (c >= custom.size()) {
      takeLearned = true;
    } else if (l >= learned.size()) {
      takeLearned = false;
    } else if (learned[l].timeStamp == custom[c].timeStamp) {
      takeLearned = learnedOnTie;
    } else {
      takeLearned = learned[l].timeStamp > custom[c].timeStamp;
    }
    if (takeLearned) {
      emit(learned[l++], false);
    } else {
      emit(custom[c++], true);
    }
  }
}

// Inserts at *position and advances it when the candidate was added.
int InsertAdvancing(std::vector<CandidateWord>& list, unsigned* position,
                    const CandidateWord& candidate, PropertyKeepMode keep) {
  // A result of 0 leaves the position, so the next entry takes the same place. Returning 0 or 1
  // lets callers add up the inserts.
  if (unique_insert(list, *position, candidate, MoveForwardOnly, keep) == 0) return 0;
  ++*position;
  return 1;
}

// Gives custom terms the type of learned entries, so that both can go through one merge. Only
// reading, word and time stamp are taken over; the rest is zero or null.
candidate_info FromCustomTerm(const CustomTerm& term) {
  return candidate_info(term.reading, term.word, 0, term.timeStamp, 0, nullptr, nullptr, nullptr,
                        nullptr);
}

CustomDictionary* CustomInstance(bool japanese) {
  return japanese ? CustomDictionary::GetInstance()
                  : CustomDictionary::GetEnglishCustomDictInstance();
}

}  // namespace

// Only segment and convert modes are served. For other modes or a null input the outputs stay as
// they were, so the caller must check the result before using them.
int SetParamsByMode(InputParams* input, unsigned& exactNum, unsigned& position, short& segments,
                    bool& whole) {
  if (input == nullptr) return kRewriterUnsupportedMode;
  switch (input->mode) {
    case kInputModeSegment:
      exactNum = 4;
      position = 0;
      segments = 1;
      whole = false;
      return 0;
    case kInputModeConvert:
      exactNum = 1;
      position = 0;
      segments = 2;
      whole = true;
      return 0;
    default:
      return kRewriterUnsupportedMode;
  }
}

// Appends to out without clearing it, so the results for the typed kana and its variants add up.
void TovariLearnDictRewriter::GetCustomExact(const std::string& key, bool japanese,
                                             std::vector<candidate_info>& out) {
  CustomDictionary* dict = CustomInstance(japanese);
  if (dict == nullptr) return;
  std::vector<CustomTerm> terms;
  dict->LookupExact(key, terms);
  for (const CustomTerm& t : terms) out.push_back(FromCustomTerm(t));
}

void TovariLearnDictRewriter::GetCustomPredictive(const std::string& key, bool japanese,
                                                  std::vector<candidate_info>& out) {
  CustomDictionary* dict = CustomInstance(japanese);
  if (dict == nullptr) return;
  std::vector<CustomTerm> terms;
  dict->LookupPredictive(key, terms);
  for (const CustomTerm& t : terms) out.push_back(FromCustomTerm(t));
}

int TovariLearnDictRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  unsigned exactNum = 0;
  unsigned position = 0;
  short segments = 0;
  bool whole = false;
  if (SetParamsByMode(input, exactNum, position, segments, whole) != 0) {
    return kRewriterUnsupportedMode;
  }
  // The count is dropped: finding nothing is still a finished run.
  GetLearnedCandidate(input, params, exactNum, position, whole);
  return kRewriterDone;
}

// Returns the size of the whole list after inserting, not the number of words added, and 0 when no
// entry was found, even if the list holds other words.
int TovariLearnDictRewriter::GetLearnedCandidate(InputParams* input, CandidateParams* params,
                                                 unsigned exactNum, unsigned position,
                                                 bool whole) {
  if (input == nullptr || params == nullptr) return 0;
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return 0;
  TovariLearnFilter filter;
  filter.SetIsPredict(false);
  filter.SetExactCandNum(exactNum);
  const bool japanese = Japanese(input);

  std::vector<candidate_info> learned;
  std::vector<candidate_info> custom;
  // The learn dictionary is searched by lookupReading and the custom one by kana; a fuzzy variant
  // serves as both.
  auto lookup = [&](const std::string& reading, const std::string& kana) {
    std::vector<candidate_info> found;
    candidate_info best;
    dict->UserCand(reading, found, best, filter);
    if (HasText(best)) found.push_back(best);
    Append(learned, found);
    GetCustomExact(kana, japanese, custom);
  };
  lookup(input->lookupReading, input->kana);
  for (const std::string& variant : FuzzyVariants(input->kana)) lookup(variant, variant);

  SortNewestFirst(learned);
  SortNewestFirst(custom);
  // Cut after sorting, so the newest stay: four in segment mode, one in convert mode. Custom
  // entries are not cut.
  if (learned.size() > exactNum) learned.resize(exactNum);
  if (learned.empty() && custom.empty()) return 0;

  if (whole) {
    // The newest entry decides the segments, a learned one at equal times. The return above
    // guarantees that at least one list has an element to refer to.
    const candidate_info& head =
        custom.empty() || (!learned.empty() && learned[0].timeStamp >= custom[0].timeStamp)
            ? learned[0]
            : custom[0];
    // Copies, because the segment call takes int vectors by non-const reference and so cannot
    // alter the entry itself.
    std::vector<int> readingEnds(head.readingEnds.begin(), head.readingEnds.end());
    std::vector<int> valueEnds(head.valueEnds.begin(), head.valueEnds.end());
    const unsigned readingLength = CodeConverter::GetUTF8StrLength(input->lookupReading);
    const unsigned valueLength = CodeConverter::GetUTF8StrLength(head.value);
    if (CheckUserSegment(readingEnds, valueEnds, readingLength, valueLength) != 0) {
      // Without ends on either side the segments are set from the full lengths of romaji, reading
      // and word; otherwise the entry's own ends are used.
      if (readingEnds.empty() && valueEnds.empty()) {
        BunsetsuSeiriWithWholeSentence(params, CodeConverter::GetUTF8StrLength(input->romaji),
                                       readingLength, valueLength);
      } else {
        TovariLearnDictRewriter::BunsetsuSeiriWithLearnResult(input, params, readingEnds,
                                                              valueEnds);
      }
    }
  }

  MergeByTime(learned, custom, false, [&](const candidate_info& e, bool) {
    // The reading is the full typed romaji, even for an entry found under a variant, so the word
    // still stands for the input as typed. Learned and custom entries both get the learned source
    // here.
    const CandidateWord c(input->romaji, e.value, WithSource(e.property, kLearnedSource), 0,
                          e.extra, "", e.rid, e.lid);
    InsertAdvancing(params->mainList, &position, c, MergeProperties);
  });
  return static_cast<int>(params->mainList.size());
}

int TovariLearnDictRewriter::PredictRewriter(InputParams* input, CandidateParams* params) {
  GetLearnedPredictionCandidate(input, params, kPredictionNumber, 0);
  return kRewriterDone;
}

// At most number learned entries are offered, and custom ones come on top of that. The result is
// the count of inserts, unlike that of GetLearnedCandidate.
int TovariLearnDictRewriter::GetLearnedPredictionCandidate(InputParams* input,
                                                           CandidateParams* params,
                                                           unsigned number, unsigned position) {
  if (input == nullptr || params == nullptr) return 0;
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return 0;
  TovariLearnFilter filter;
  filter.SetIsPredict(true);
  filter.SetExactCandNum(number);
  filter.SetSegPredictCandNum(number);
  filter.SetExactPredictCandNum(number);
  const bool japanese = Japanese(input);

  std::vector<candidate_info> learned;
  std::vector<candidate_info> best;
  std::vector<candidate_info> custom;
  // With no kana the three lists stay empty and the call ends with 0.
  if (!input->kana.empty()) {
    auto lookup = [&](const std::string& typed, const std::string& key) {
      std::vector<candidate_info> found;
      candidate_info top;
      // The top entry is kept apart from found, so that one winner can be picked over the typed
      // kana and its variants.
      dict->UserCandPredictive(typed, key, found, top, filter);
      Append(learned, found);
      if (HasText(top)) best.push_back(top);
      GetCustomPredictive(typed, japanese, custom);
    };
    lookup(input->kana, input->conversionReading);
    for (const std::string& variant : FuzzyVariants(input->kana)) lookup(variant, variant);
    SortNewestFirst(learned);
    SortNewestFirst(best);
    SortNewestFirst(custom);
    // The stable sort keeps the earlier order by time, so among equal frequencies the newest
    // leads. Frequencies 5, 5 and 3 at times 10, 20 and 30 put the entry of time 20 first.
    std::stable_sort(best.begin(), best.end(), candidate_info_freq_greater());
  }
  if (!best.empty()) {
    // Only the winner joins the list. It lands at the end, so the list is sorted again, and it
    // counts toward number in the cut below.
    learned.push_back(best.front());
    SortNewestFirst(learned);
  }
  if (learned.size() > number) learned.resize(number);

  int added = 0;
  MergeByTime(learned, custom, false, [&](const candidate_info& e, bool isCustom) {
    const unsigned property =
        isCustom ? kCustomPredictionProperty : WithSource(e.property, kLearnedSource);
    // A prediction can run past the typed text, so it takes its own reading, turned into romaji,
    // and not the input's.
    const CandidateWord c(DictionaryUtility::HiraToRoma(e.reading), e.value, property, 0, e.extra,
                          "", e.rid, e.lid);
    added += InsertAdvancing(params->mainList, &position, c, MergeProperties);
  });
  return added;
}

int TovariLearnDictRewriter::InputedPredictRewriter(InputParams* input, CandidateParams* params) {
  // The dictionary is checked before the arguments, so without it even a null input returns
  // kRewriterNoInstance.
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return kRewriterNoInstance;
  if (input == nullptr || params == nullptr || input->lookupReading.empty()) return kRewriterDone;
  std::vector<candidate_info> followers;
  dict->InputedPredictive(input->lookupReading, input->precedingText, followers);
  unsigned position = 0;
  // Taken in the dictionary's order, without a sort by time. The limit counts entries looked at,
  // so one that is not added still uses up a place.
  for (size_t i = 0; i < followers.size() && i < kMaxNextWords; ++i) {
    const candidate_info& e = followers[i];
    const CandidateWord c(DictionaryUtility::HiraToRoma(e.reading), e.value,
                          WithSource(e.property, kNextWordSource), 0, e.extra, "", e.rid, e.lid);
    InsertAdvancing(params->mainList, &position, c, MergeProperties);
  }
  return kRewriterDone;
}

int TovariLearnDictRewriter::GetEnglishLearnedCandidate(InputParams* input,
                                                        CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  LearnDict* dict = LearnDict::GetEnglishLearnDictInstance();
  if (dict == nullptr || input->romaji.empty()) return 0;
  TovariLearnFilter filter;
  filter.SetExactPredictCandNum(kEnglishPredictNumber);
  std::vector<candidate_info> learned;
  candidate_info best;
  // The typed letters serve both as the text and as the key.
  dict->UserCandPredictive(input->romaji, input->romaji, learned, best, filter);
  std::vector<candidate_info> custom;
  GetCustomPredictive(input->romaji, false, custom);
  SortNewestFirst(custom);

  unsigned position = 0;
  int added = 0;
  MergeByTime(learned, custom, false, [&](const candidate_info& e, bool isCustom) {
    // The entry's reading goes in unchanged, with no conversion from kana as in the Japanese
    // prediction.
    const CandidateWord c(e.reading, e.value,
                          isCustom ? kEnglishCustomProperty : kEnglishLearnedProperty, 0, e.extra,
                          "", 0, 0);
    added += InsertAdvancing(params->mainList, &position, c, TakeNew);
  });
  return added;
}

int TovariLearnDictRewriter::BunsetsuSeiriWithLearnResult(InputParams* input,
                                                          CandidateParams* params,
                                                          std::vector<int>& readingEnds,
                                                          std::vector<int>& valueEnds) {
  // The leading :: picks the free function. Without it the name would find this method again and
  // call itself without end.
  return ::BunsetsuSeiriWithLearnResult(input, params, readingEnds, valueEnds);
}

void TovariLearnDictRewriter::FilLearnSegment(CandidateParams* source, CandidateParams* target) {
  // A null on either side, or one object given as both, leaves everything unchanged.
  if (source == nullptr || target == nullptr || source == target) return;
  auto at = [](const std::vector<int16_t>& ends, size_t i) -> int16_t {
    return i < ends.size() ? ends[i] : 0;
  };
  // One segment per kana end of source; the target's own segments go.
  std::vector<int16_t> typed, kana, converted;
  // kanaEnds sets the number of segments: a missing typed or converted end becomes 0 and surplus
  // ones are dropped. kanaEnds 2, 5 with typedEnds 3 gives typed ends 3, 0.
  for (size_t i = 0; i < source->kanaEnds.size(); ++i) {
    typed.push_back(at(source->typedEnds, i));
    kana.push_back(source->kanaEnds[i]);
    converted.push_back(at(source->convertedEnds, i));
  }
  target->typedEnds.swap(typed);
  target->kanaEnds.swap(kana);
  target->convertedEnds.swap(converted);
  // Copied as it stands, not counted from the ends.
  target->segmentCount = source->segmentCount;
}
