// The query requests: entry forms and their fixed sequences of
// preprocessing, producers and rewriters.
#include "ime/shell/kanavo_shell_queries.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/util.h"
#include "ime/kernel/bunsetsu_candidate.h"
#include "ime/kernel/candidate_format.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/converter_result.h"
#include "ime/kernel/kana_candidate.h"
#include "ime/kernel/number_form.h"
#include "ime/kernel/preprocesser.h"
#include "ime/rewriter/abbreviation_rewriter.h"
#include "ime/rewriter/adjust_rewriter.h"
#include "ime/rewriter/english_rewriter.h"
#include "ime/rewriter/inputed_prediction_rewriter.h"
#include "ime/rewriter/learn_rewriter.h"
#include "ime/rewriter/mail_address_rewriter.h"
#include "ime/rewriter/manual_rewriter.h"
#include "ime/rewriter/mirage_rewriter.h"
#include "ime/rewriter/strategy_rewriter.h"
#include "ime/rewriter/sub_dict_rewriter.h"
#include "ime/rewriter/sysdict_rewriter.h"
#include "ime/rewriter/user_preference.h"
#include "ime/shell/kanavo_shell.h"
#include "ime/shell/shell_state.h"

namespace kanavoshell {

namespace {

// Returns the live global, so a request sees the inputMode that its entry function has just
// written.
const KanavoShellProperties& Props() { return g_kanavo_shell_properties; }

// The list is allocated here and handed out as a raw pointer; nothing in the request code frees
// it, so it belongs to whoever receives it.
CandidateList* NewList(int ret) {
  CandidateList* list = new CandidateList();
  list->ret = ret;
  return list;
}

// The end of every request except the English one.
CandidateList* Finish(CandidateList* list, CandidateParams* params) {
  // Requests that stop early, on empty input for instance, return their list without passing
  // through here, so they neither clear the cache nor write candidates out.
  ClearCache();
  GetOutputResult(params, list);
  return list;
}

// Characters, not bytes. Preprocessing receives this number as the length of typedPerKana, so the
// array must have at least that many entries; Completed pads it accordingly.
size_t KanaCount(const std::string& kana) { return CodeConverter::GetUTF8StrLength(kana); }

// The list of a request on typed input: ret -1 when the romaji or the kana
// is empty, and the request ends there.
CandidateList* NewRequestList(const std::string& romaji, const std::string& kana) {
  // A failed conversion in FromRomaji or FromKana leaves one of the two strings empty, so it ends
  // up here as -1 as well.
  return NewList(romaji.empty() || kana.empty() ? -1 : 0);
}

// The record of a conversion, segment or changed-segment request.
InputParams NormalInput(uint32_t mode, const std::string& input, const std::string& romaji,
                        const std::string& kana, const short* typedPerKana) {
  InputParams in;
  in.mode = mode;
  Preprocesser::PreprocessNormal(&in, input, romaji, kana, typedPerKana, KanaCount(kana));
  return in;
}

// A first candidate of 256 bytes or more is replaced by the kana forms.
bool ApplyLongWordRule(InputParams* input, CandidateParams* params) {
  // The size is in bytes: 85 kana of three bytes each make 255 and stay, 86 make 258 and are
  // replaced. The return value tells the caller that the list was rebuilt, which matters where
  // segments were already set for the old first candidate.
  if (params->mainList.empty() || params->mainList.front().word.size() < 256) return false;
  params->mainList.clear();
  GetKanaCandidate(input, params, 0);
  return true;
}

// Joins the surfaces in order, giving the text that ChooseImmediateResults compares with candidate
// words.
std::string Sentence(const ConverterParams& result) {
  std::string s;
  for (const std::string& surface : result.surfaces) s += surface;
  return s;
}

// The id sits in the low 12 bits, so higher bits have to be masked off before comparing: 0x102c
// gives 0x2c, which is 44.
unsigned PosId(const ConverterParams& result) { return result.latticeProperty & 0xfff; }

// The immediate request's choice among the converter's results.
const unsigned kMarkedPosId = 44;
// Both margins are 64 bits wide, so adding one to a lowest cost near the top of the unsigned range
// does not wrap around.
const unsigned long long kSingleSegmentMargin = 2500;
const unsigned long long kMargin = 500;

// Both ends are included. An id of 0 is outside the range, while kMarkedPosId, 44, is inside it.
bool IsContentPos(unsigned pos) { return pos >= 1 && pos <= 408; }

}  // namespace

// Turns a position in the typed text into a byte offset in the reading by adding up the typed
// characters per kana. For わたし with counts 2, 2, 3 and position 4, the sum reaches 4 at the second
// kana, and わた gives 6. Position 3 falls inside た, matches no sum and gives 0, as do a position
// past the end and a null array.
int SplitForTypedPosition(const std::string& reading, const short* typedPerKana,
                          size_t kanaCount, unsigned typedPosition) {
  if (typedPerKana == nullptr) return 0;
  long sum = 0;
  for (size_t k = 1; k <= kanaCount; ++k) {
    sum += typedPerKana[k - 1];
    // The first kana at which the sum fits wins: with counts 2, 0, 1 and position 2, the split
    // lies after the first kana, not after the second.
    if (sum == static_cast<long>(typedPosition)) {
      // Callers need the byte length of the prefix, because k counts characters and a kana takes
      // several bytes.
      return static_cast<int>(CodeConverter::SubString(reading, 0, static_cast<unsigned>(k)).size());
    }
  }
  return 0;
}

// Fills just the three fields that prediction sets; unlike the other requests, this one does not
// go through Preprocesser.
InputParams PredictionInput(const std::string& kana, const std::string& precedingText,
                            unsigned short contextId) {
  InputParams input;
  input.lookupReading = kana;
  input.precedingText = precedingText;
  input.contextId = contextId;
  return input;
}

// Keeps the results whose cost is near the lowest. With costs 1000, 1400 and 1600 the margin of
// 500 keeps the first two; if the first result is a single segment, the margin of 2500 keeps all
// three. The returned pointers are the ones in results, not copies, so they must not be freed
// separately. As a side effect, matching words in params are marked.
std::vector<ConverterParams*> ChooseImmediateResults(const std::vector<ConverterParams*>& results,
                                                    CandidateParams* params) {
  std::vector<ConverterParams*> chosen;
  if (results.empty()) return chosen;
  unsigned lowest = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const ConverterParams* result = results[i];
    // The first result seeds the minimum; otherwise the initial 0 would count as the lowest cost.
    if (i == 0 || result->cost < lowest) lowest = result->cost;
    if (PosId(*result) == kMarkedPosId) {
      const std::string sentence = Sentence(*result);
      for (CandidateWord& c : params->mainList) {
        // The bits are added to the property the candidate already has, so its other bits survive.
        if (c.word == sentence) c.termProperty |= kMarkedPosId;
      }
    }
  }
  // The first result, not the cheapest, decides which margin applies.
  const bool one = results[0]->singleSegment != 0;
  const bool ok = IsContentPos(PosId(*results[0]));
  const unsigned long long margin = one ? kSingleSegmentMargin : kMargin;
  for (ConverterParams* result : results) {
    // When the first result is a single segment with an id from 1 to 408, others with an id in
    // that range stay whatever they cost. The rest must be within the margin, and the cheapest
    // result always is.
    if (result->cost <= lowest + margin || (one && ok && IsContentPos(PosId(*result)))) {
      chosen.push_back(result);
    }
  }
  return chosen;
}

CandidateList* InnerGetPredictCandidateList(const std::string&, const std::string& kana,
                                            const std::string& precedingText,
                                            unsigned short contextId) {
  CandidateList* list = NewList(0);
  // Nothing to predict from is not an error here: the list comes back empty with ret 0, whereas
  // the other kana requests answer empty input with -1.
  if (kana.empty() || precedingText.empty()) return list;
  InputParams input = PredictionInput(kana, precedingText, contextId);
  CandidateParams params;
  // These rewriters work in turn on the same params, with learned entries handled last.
  SysDictInputedPredictionRewriter::Rewriter(&input, &params);
  StrategyDictInputedPredictionRewriter::Rewriter(&input, &params);
  InputedPredictionKaomojiRewriter::Rewriter(&input, &params);
  NumberInputedPredictionRewriter::Rewriter(&input, &params);
  DefaultInputedPredictionRewriter::Rewriter(&input, &params);
  TovariLearnDictRewriter::InputedPredictRewriter(&input, &params);
  return Finish(list, &params);
}

// Converts the whole input into a sentence. The abbreviation and English steps come first, and a
// non-zero result from either ends the search, so the converter runs only when both have passed.
CandidateList* InnerGetConvertedCandidateList(const std::string& input, const std::string& romaji,
                                              const std::string& kana,
                                              const short* typedPerKana) {
  CandidateList* list = NewRequestList(romaji, kana);
  if (list->ret != 0) return list;
  // Remembered for the segment request, which offers abbreviations only for this exact romaji. It
  // is set after the empty check, so a refused request leaves the earlier value in place.
  lastConvertedRomaji = romaji;
  InputParams in = NormalInput(kInputModeConvert, input, romaji, kana, typedPerKana);
  CandidateParams params;

  int r = AbbreviationRewriter::Rewriter(&in, &params);
  if (Props().englishCandidates != 0 && r == 0) r = RewriteEnglishCandidate(&in, &params);
  if (r == 0) {
    // Drops whatever the two steps above may have left in the list although they returned 0, so
    // the sentence candidates start from an empty one.
    params.mainList.clear();
    ConverterParams result;
    // Uses the shared history, which the immediate request fills for its own run and empties again
    // before going on.
    GetConverterResult(&in, history, &result, 0);
    UserPreferencer::GetUserPreferenceStyle(&result, &g_kanavo_shell_properties);
    // The learned format has to be in place before the numbers are rewritten on the next line.
    NumberCandidate::SetNumberLearnFeature(learnedNumberFormat);
    NumberCandidate::RewriteNumberCandidate(&in, &result);
    const unsigned property =
        NumberCandidate::IsNumberLearnFeature(result.numberFormat) ? result.numberFormat : 1;
    // The number format is passed on as the property only if it is one that can be learned;
    // otherwise the property is 1, the same value the changed-segment request uses.
    GetSentenceCandidate(&in, &result, &params, property);
    BunsetsuSeiri(&in, &result, &params);
    ManualRewriter::SetSentenceCandidate(&in, &params);
  }
  return Finish(list, &params);
}

// Lists the alternatives for one segment. Dictionary candidates come first, the optional given
// text is pushed next, and the rewriters then extend the same list according to the properties. No
// sentence conversion takes place.
CandidateList* InnerGetBunsetsuCandidateList(const std::string& input, const std::string& romaji,
                                             const std::string& kana, const short* typedPerKana,
                                             const std::string& given) {
  CandidateList* list = NewRequestList(romaji, kana);
  if (list->ret != 0) return list;
  InputParams in = NormalInput(kInputModeSegment, input, romaji, kana, typedPerKana);
  CandidateParams params;

  GetBunsetsuCandidate(&in, &params);
  if (!given.empty()) PushGivenCandidate(&in, &params, given);
  // Kanji numbers are tried only when the Arabic extension reports 0.
  if (NumberCandidate::ExtendArabicNumber(&in, &params) == 0) {
    NumberCandidate::ExtendKanjiNumber(&in, &params);
  }
  if (Props().kaomojiCandidates != 0) KaomojiRewriter::Rewriter(&in, &params);
  if (Props().englishCandidates != 0) EnglishRewriter::Rewriter(&in, &params);
  KigouRewriter::RewriterForTovari(&in, &params);
  // True when the segment covers the whole input of the latest conversion, so abbreviations do not
  // appear for a mere part of it.
  if (romaji == lastConvertedRomaji) AbbreviationRewriter::Rewriter(&in, &params);
  if (!Util::IsKanaEnglishMixed(in.lookupReading)) GetKanaCandidate(&in, &params, 1);
  if (Props().englishCandidates != 0) KanaEngRewriter::RewriterForTovari(&in, &params);
  // Completed sets 1 for the kana entry forms, so these two rewriters are skipped for romaji
  // input.
  if (Props().inputMode == 1) {
    TovariNumberRewriter::Rewriter(&in, &params);
    TovariAlphabetRewriter::Rewriter(&in, &params);
  }
  // Any level other than 0 brings learned entries into the list, while the tests expect new
  // commits to be stored at level 2 and not at level 1.
  if (Props().learnLevel != 0) TovariLearnDictRewriter::Rewriter(&in, &params);
  // Placed after learning, so that the length check sees the final first candidate. Descriptions
  // follow, so that kana forms put in as replacements get theirs too.
  ApplyLongWordRule(&in, &params);
  CandidateFormat::SetDescription(&params.mainList, 128);
  return Finish(list, &params);
}

// Converts again with a segment boundary forced at the typed position. It resembles the sentence
// conversion but leaves out the abbreviation, English and number steps and does not touch
// lastConvertedRomaji.
CandidateList* InnerGetChangeBunsetsuCandidateList(const std::string& input,
                                                   const std::string& romaji,
                                                   const std::string& kana,
                                                   const short* typedPerKana,
                                                   unsigned typedPosition) {
  CandidateList* list = NewRequestList(romaji, kana);
  if (list->ret != 0) return list;
  InputParams in = NormalInput(kInputModeChangeSegment, input, romaji, kana, typedPerKana);
  CandidateParams params;

  // Works on the reading and counts that preprocessing stored in the record rather than on the raw
  // arguments, so the offset fits the text the converter will split. A position that matches no
  // kana boundary becomes 0.
  const int split = SplitForTypedPosition(in.lookupReading, in.typedPerKana.data(),
                                          in.typedPerKana.size(), typedPosition);
  // An empty history is passed instead of the shared one, so an earlier word cannot influence the
  // new segmentation.
  HistoryInfoString fresh;
  ConverterParams result;
  GetConverterResult(&in, fresh, &result, split);
  GetSentenceCandidate(&in, &result, &params, 1);
  BunsetsuSeiri(&in, &result, &params);
  // The segments were arranged for the converted sentence. Once the kana forms have taken its
  // place, they must be set again from the new first candidate.
  if (ApplyLongWordRule(&in, &params)) ResetSegmentBaseOnFirstCandidate(&in, &params);
  return Finish(list, &params);
}

// Builds the list shown while typing. Dictionary words go in first, then the converter's chosen
// sentences, then the extensions chosen by the properties, and finally corrections and learned
// entries. Later steps see and may reorder what earlier ones produced, so their sequence is part
// of the result.
CandidateList* InnerGetImmediateCandidateList(const std::string& input, const std::string& romaji,
                                              const std::string& kana, const short* typedPerKana,
                                              const std::string& previousReading,
                                              const std::string& previousText,
                                              unsigned short previousId) {
  CandidateList* list = NewRequestList(romaji, kana);
  if (list->ret != 0) return list;
  InputParams in;
  CandidateParams params;
  Preprocesser::PreprocessImmediate(&in, input, romaji, kana, typedPerKana, KanaCount(kana));

  history = HistoryInfoString();
  // Both the reading and the text are required. The three vectors run in parallel, so one entry
  // has to go into each of them.
  if (!previousReading.empty() && !previousText.empty()) {
    history.readings.push_back(previousReading);
    history.texts.push_back(previousText);
    history.posIds.push_back(previousId);
  }
  const KanavoShellProperties& p = Props();
  // The same flag goes to the dictionary rewriter and then to the converter, and it is true as
  // well when the rewriter is skipped.
  bool oneGramCost = true;
  if (p.immediateDictCandidates != 0) {
    SysDictRewriter::Rewriter(&in, &params, history, oneGramCost);
  }
  if (p.immediateConversion != 0 || p.immediateDictCandidates != 0) {
    std::vector<ConverterParams*> results;
    GetConverterResult(&in, history, &results, false, 0, oneGramCost);
    // Has to run before the sentences are added: the marking inside it is meant for words already
    // in the list, and the converter's own sentences are not there yet.
    const std::vector<ConverterParams*> chosen = ChooseImmediateResults(results, &params);
    // The first result is read directly, so the empty case must be excluded.
    if (!results.empty()) BunsetsuSeiri(&in, results[0], &params);
    for (ConverterParams* result : chosen) {
      UserPreferencer::GetUserPreferenceStyle(result, &g_kanavo_shell_properties);
      GetSentenceCandidate(&in, result, &params, 2);
    }
    // Ownership lies with results. Entries of chosen point to the same objects, so they must not
    // be deleted again or used after this loop.
    for (ConverterParams* result : results) delete result;
  }
  // Emptied so that a following sentence conversion does not take this request's previous word as
  // its context.
  history = HistoryInfoString();

  AdjustExactRewriter::Rewriter(&in, &params);
  if (p.immediateDictCandidates != 0) {
    DictExactRewriter::Rewriter(&in, &params);
    SuffixExtensionRewriter::Rewriter(&in, &params);
  }
  // The limit of 100 is applied here, ahead of the rewriters below, so candidates they add later
  // are not cut by it.
  CutPredictRowCandidate(&params, 100);
  if (NumberCandidate::ExtendArabicNumber(&in, &params) == 0) {
    NumberCandidate::ExtendKanjiNumber(&in, &params);
  }
  if (p.immediateDictCandidates != 0) {
    if (p.englishCandidates != 0) EnglishRewriter::Rewriter(&in, &params);
    NumberExtensionRewriter::Rewriter(&in, &params);
    if (p.kaomojiCandidates != 0) KaomojiRewriter::Rewriter(&in, &params);
    StationRewriter::Rewriter(&in, &params);
    KigouRewriter::RewriterForTovari(&in, &params);
    CommonKigouRewriter::Rewriter(&in, &params);
    SubDictRewriter::RewriterForTovari(&in, &params);
    MirageRewriter::Rewriter(&in, &params);
    LogWordRewriter::Rewriter(&in, &params);
    FullNameRewriter::Rewriter(&in, &params);
    if (p.mailAddressCandidates != 0) MailAddressRewriter::Rewriter(&in, &params);
  }
  if (p.firstSegmentCandidates != 0) FirstBunsetsuRewriter::Rewriter(&in, &params);
  GetKanaCandidate(&in, &params, 2);
  if (p.englishCandidates != 0) KanaEngRewriter::RewriterForTovari(&in, &params);
  if (p.inputMode == 1) {
    TovariNumberRewriter::Rewriter(&in, &params);
    TovariAlphabetRewriter::Rewriter(&in, &params);
  }
  // Removal runs before insertion, so an entry set by hand on the next line is not taken out again
  // by this step.
  ManualRewriter::DelImmediateCandidate(&in, &params);
  ManualRewriter::SetImmediateCandidate(&in, &params);
  AdjustCorrectorRewriter::Rewriter(&in, &params);
  // Learned entries come in through PredictRewriter here, not through the Rewriter call of the
  // segment request, and still ahead of the length check.
  if (p.learnLevel != 0) TovariLearnDictRewriter::PredictRewriter(&in, &params);
  ApplyLongWordRule(&in, &params);
  CandidateFormat::SetDescription(&params.mainList, 128);
  return Finish(list, &params);
}

}  // namespace kanavoshell

// ---- Exported entry forms -------------------------------------------------

namespace {

using kanavoshell::CandidateList;

// Failures are reported through a real list with ret -1 and not through a null pointer, so a
// caller can read ret in either case.
CandidateList* ErrorList() {
  CandidateList* list = new CandidateList();
  list->ret = -1;
  return list;
}

// Whether any of the texts has more than kMaxQueryTextLength characters
// (counted up to that limit only).
bool AnyTooLong(std::initializer_list<const char*> texts) {
  for (const char* s : texts) {
    // Optional arguments may be null and then count as short enough.
    if (s == nullptr) continue;
    unsigned chars = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
      // Counts only bytes that start a UTF-8 character: あ is E3 81 82, and the last two have the
      // form 10xxxxxx and are skipped. A text of exactly the limit passes, and reading stops at
      // the first character beyond it.
      if ((*p & 0xC0) != 0x80 && ++chars > kanavoshell::kMaxQueryTextLength) return true;
    }
  }
  return false;
}

// Constructing a std::string from a null pointer is undefined, so optional arguments pass through
// here and become empty.
std::string OrEmpty(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// The request's input derived from its first argument.
struct EntryInput {
  // Either string may be empty after a failed conversion, and NewRequestList then turns the
  // request down.
  std::string romaji;
  std::string kana;
  std::vector<short> counts;  // at least one entry per kana character
};

// Takes the converter's counts, padded to one per kana character and one
// more, and sets the request's input mode.
EntryInput Completed(EntryInput* e, const std::vector<uint32_t>& counts, int inputMode) {
  e->counts.assign(counts.begin(), counts.end());
  // Never shortens the array. For three kana and two counts it grows to four entries, the new ones
  // 0; six counts stay six. Even empty kana gets one entry, so data() has something to point to.
  e->counts.resize(
      std::max<size_t>(e->counts.size(), CodeConverter::GetUTF8StrLength(e->kana) + 1), 0);
  // Writes the global property as a side effect, so this must happen before the request reads
  // Props().
  g_kanavo_shell_properties.inputMode = inputMode;
  return std::move(*e);
}

EntryInput FromRomaji(const char* romaji) {
  EntryInput e;
  e.romaji = romaji;
  // Starts with a 1 for each typed character; the converter receives the vector by name together
  // with the kana and adjusts both.
  std::vector<uint32_t> counts(CodeConverter::GetUTF8StrLength(e.romaji), 1);
  if (kanavoassist::ConvRomajiToHiragana(e.romaji, e.kana, counts) != 0) {
    e.kana.clear();
    counts.clear();
  }
  return Completed(&e, counts, 0);
}

// Mirror of FromRomaji: the kana is given and the romaji derived, the counts start empty, and the
// input mode becomes 1.
EntryInput FromKana(const char* kana) {
  EntryInput e;
  e.kana = kana;
  std::vector<uint32_t> counts;
  if (kanavoassist::ConvHiraganaToUniRomaji(e.kana, e.romaji, counts) != 0) {
    e.romaji.clear();
    counts.clear();
  }
  return Completed(&e, counts, 1);
}

}  // namespace

CandidateList* GetPredictCandidateList(const char* romaji, int, const char* precedingText, int,
                                       unsigned short contextId) {
  if (romaji == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  // The length check comes before the mode is written, so a refused request leaves the global
  // properties as they were.
  if (AnyTooLong({romaji, precedingText})) return ErrorList();
  g_kanavo_shell_properties.inputMode = 0;
  std::string kana;
  // A failed conversion gives empty kana, which prediction answers with an empty list and ret 0
  // rather than with -1.
  if (kanavoassist::ConvRomajiToHiragana(romaji, kana) != 0) kana.clear();
  return kanavoshell::InnerGetPredictCandidateList(romaji, kana, OrEmpty(precedingText),
                                                   contextId);
}

CandidateList* GetPredictCandidateListKanaMode(const char* kana, int, const char* precedingText,
                                               int, unsigned short contextId) {
  if (kana == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({kana, precedingText})) return ErrorList();
  g_kanavo_shell_properties.inputMode = 1;
  std::string romaji;
  // A failure here does not stop the prediction, because it tests only the kana and the preceding
  // text.
  if (kanavoassist::ConvHiraganaToUniRomaji(kana, romaji) != 0) romaji.clear();
  return kanavoshell::InnerGetPredictCandidateList(romaji, kana, OrEmpty(precedingText),
                                                   contextId);
}

CandidateList* GetConvertedCandidateList(const char* romaji, int, unsigned int) {
  if (romaji == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({romaji})) return ErrorList();
  const EntryInput e = FromRomaji(romaji);
  // For romaji entry the typed input and the romaji are the same string; the kana form below
  // passes its kana as the input instead.
  return kanavoshell::InnerGetConvertedCandidateList(e.romaji, e.romaji, e.kana, e.counts.data());
}

CandidateList* GetConvertedCandidateListKanaMode(const char* kana, int, unsigned int) {
  if (kana == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({kana})) return ErrorList();
  const EntryInput e = FromKana(kana);
  return kanavoshell::InnerGetConvertedCandidateList(e.kana, e.romaji, e.kana, e.counts.data());
}

CandidateList* GetBunsetsuCandidateList(const char* romaji, int, const char* given) {
  if (romaji == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  // given may be null: it then passes the length check, becomes empty, and no candidate is pushed
  // for it.
  if (AnyTooLong({romaji, given})) return ErrorList();
  const EntryInput e = FromRomaji(romaji);
  return kanavoshell::InnerGetBunsetsuCandidateList(e.romaji, e.romaji, e.kana, e.counts.data(),
                                                    OrEmpty(given));
}

CandidateList* GetBunsetsuCandidateListKanaMode(const char* kana, int, const char* given) {
  if (kana == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({kana, given})) return ErrorList();
  const EntryInput e = FromKana(kana);
  return kanavoshell::InnerGetBunsetsuCandidateList(e.kana, e.romaji, e.kana, e.counts.data(),
                                                    OrEmpty(given));
}

// typedPosition counts typed characters, not kana or bytes. SplitForTypedPosition translates it
// with the counts built here.
CandidateList* GetChangeBunsetsuCandidateList(const char* romaji, int,
                                              unsigned int typedPosition) {
  if (romaji == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({romaji})) return ErrorList();
  const EntryInput e = FromRomaji(romaji);
  return kanavoshell::InnerGetChangeBunsetsuCandidateList(e.romaji, e.romaji, e.kana,
                                                          e.counts.data(), typedPosition);
}

CandidateList* GetChangeBunsetsuCandidateListKanaMode(const char* kana, int,
                                                      unsigned int typedPosition) {
  if (kana == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({kana})) return ErrorList();
  const EntryInput e = FromKana(kana);
  return kanavoshell::InnerGetChangeBunsetsuCandidateList(e.kana, e.romaji, e.kana,
                                                          e.counts.data(), typedPosition);
}

CandidateList* GetImmediateCandidateList(const char* romaji, int, const char* typed, int,
                                         const char* previousReading, int,
                                         const char* previousText, int,
                                         unsigned short previousId) {
  if (romaji == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  // The typed text and the previous word are optional; a null turns into an empty string, and only
  // the romaji decides whether the request can run.
  if (AnyTooLong({romaji, typed, previousReading, previousText})) return ErrorList();
  const EntryInput e = FromRomaji(romaji);
  return kanavoshell::InnerGetImmediateCandidateList(OrEmpty(typed), e.romaji, e.kana,
                                                     e.counts.data(), OrEmpty(previousReading),
                                                     OrEmpty(previousText), previousId);
}

CandidateList* GetImmediateCandidateListKanaMode(const char* kana, int, const char* typed, int,
                                                 const char* previousReading, int,
                                                 const char* previousText, int,
                                                 unsigned short previousId) {
  if (kana == nullptr || !kanavoshell::IsRunning()) return ErrorList();
  if (AnyTooLong({kana, typed, previousReading, previousText})) return ErrorList();
  // The typed text stays separate from the kana here too, so the input handed on may differ from
  // the string that is converted.
  const EntryInput e = FromKana(kana);
  return kanavoshell::InnerGetImmediateCandidateList(OrEmpty(typed), e.romaji, e.kana,
                                                     e.counts.data(), OrEmpty(previousReading),
                                                     OrEmpty(previousText), previousId);
}

CandidateList* GetEngCandidateList(const char* text, int) {
  CandidateList* list = new CandidateList();
  // The list is created first so that the three refusals share one exit with ret -1.
  if (text == nullptr || !kanavoshell::IsRunning() || AnyTooLong({text})) {
    list->ret = -1;
    return list;
  }
  InputParams input;
  CandidateParams params;
  input.mode = kInputModeEnglish;
  Preprocesser::PreprocessEnglish(&input, text);
  // Learned words are fetched before the other producers, the reverse of the kana requests, where
  // they come near the end.
  if (g_kanavo_shell_properties.learnLevel != 0) {
    TovariLearnDictRewriter::GetEnglishLearnedCandidate(&input, &params);
  }
  EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &params);
  EnglishModeRewriter::GetDynamicCandidateForTovari(&input, &params);
  EnglishModeRewriter::GetEnglishFirstCandidate(&input, &params);
  CandidateFormat::SetDescription(&params.mainList, 128);
  // Writes the output directly instead of going through Finish, so the cache is left as it is.
  kanavoshell::GetOutputResult(&params, list);
  return list;
}
