/*
 * Each rewriter here is one constant rule plus a property word, handed to Place, which calls one
 * of two strategy proxies. The rule says which class of words to fetch, where they go and what
 * happens to a word already listed. The rewriters keep no state of their own. KaomojiRewriter
 * alone runs several rules in a row and links them through a shared flag.
 */
#include "ime/rewriter/strategy_rewriter.h"

#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/strategy_candidate.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

// Where one rewriter places the words of its detail class.
struct StrategyRule {
  // A class number shifted left by 12, so 0x9000 is class 9 and 0x12000 is class 18.
  unsigned detailClass;
  // Zero-based index in the main list; a shorter list receives the words at its end.
  unsigned position;
  // How many words go in from the position on; further words of the class are appended to the
  // list. 0 sets no limit, so all of them start at the position.
  unsigned count;
  // KeepExisting leaves a listed word where it is. MoveForwardOnly moves it up to the position but
  // never back.
  OverwriteMode mode;
  bool predictive;  // the predictive proxy of the prediction request
};

// This rule and the next two aim at the same place, so the order in which KaomojiRewriter runs
// them decides which class gets it.
const StrategyRule kSpecialKaomoji = {0x12000, 3, 1, KeepExisting, false};
const StrategyRule kKaomoji = {0x9000, 3, 1, KeepExisting, false};
const StrategyRule kEmoji = {0x16000, 3, 1, KeepExisting, false};
const StrategyRule kKigou = {0xa000, 5, 4, KeepExisting, false};
const StrategyRule kKigouForTovari = {0xa000, 4, 2, KeepExisting, false};
const StrategyRule kCommonKigou = {0xc000, 4, 0, KeepExisting, false};
const StrategyRule kLogWord = {0x5000, 1, 2, MoveForwardOnly, false};
const StrategyRule kStation = {0xd000, 2, 2, MoveForwardOnly, false};
const StrategyRule kNumberExtension = {0x3000, 1, 2, KeepExisting, false};
const StrategyRule kInputedPrediction = {0x1000, 0, 0, MoveForwardOnly, true};
const StrategyRule kInputedPredictionKaomoji = {0x9000, 4, 1, MoveForwardOnly, true};

// Both proxies take the same arguments, and the flag is passed by reference so that a change made
// in one call reaches the next.
int Place(const StrategyRule& rule, InputParams* input, CandidateParams* params,
          unsigned property, bool& positioned) {
  if (rule.predictive) {
    return GetInputedPredictionStrategyCandidateProxy(input, params, rule.detailClass,
                                                      rule.position, rule.count, property,
                                                      positioned, rule.mode);
  }
  return GetStrategyCandidateProxy(input, params, rule.detailClass, rule.position, rule.count,
                                   property, positioned, rule.mode);
}

// For rewriters with a single rule: the flag starts as true on every call and is dropped
// afterwards, so nothing carries over to another rewriter.
int Place(const StrategyRule& rule, InputParams* input, CandidateParams* params,
          unsigned property) {
  bool positioned = true;
  return Place(rule, input, params, property, positioned);
}

}  // namespace

// The special class runs first and can take position 3, which clears the flag; the later classes
// then append. With five fillers and the reading かお, the special word lands at 3 and the two
// ordinary ones at 6 and 7.
int KaomojiRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  bool positioned = true;
  InsertSpecialKaomojiCand(input, params, rewriter_property::kKaomoji, positioned);
  InsertKaomojiCand(input, params, rewriter_property::kKaomoji, positioned);
  return InsertEmojiCand(input, params, rewriter_property::kKaomoji, positioned);
}

int KaomojiRewriter::InsertSpecialKaomojiCand(InputParams* input, CandidateParams* params,
                                              unsigned property, bool& positioned) {
  return Place(kSpecialKaomoji, input, params, property, positioned);
}

int KaomojiRewriter::InsertKaomojiCand(InputParams* input, CandidateParams* params,
                                       unsigned property, bool& positioned) {
  return Place(kKaomoji, input, params, property, positioned);
}

int KaomojiRewriter::InsertEmojiCand(InputParams* input, CandidateParams* params,
                                     unsigned property, bool& positioned) {
  return Place(kEmoji, input, params, property, positioned);
}

int KigouRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kKigou, input, params, rewriter_property::kKigou);
}

int KigouRewriter::RewriterForTovari(InputParams* input, CandidateParams* params) {
  return Place(kKigouForTovari, input, params, rewriter_property::kKigou);
}

// Writes the same property as KigouRewriter, so the property word does not tell the two kinds of
// symbols apart.
int CommonKigouRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kCommonKigou, input, params, rewriter_property::kKigou);
}

int LogWordRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kLogWord, input, params, rewriter_property::kLogWord);
}

int StationRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kStation, input, params, rewriter_property::kStation);
}

int NumberExtensionRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kNumberExtension, input, params, rewriter_property::kNumberExtension);
}

int StrategyDictInputedPredictionRewriter::Rewriter(InputParams* input,
                                                    CandidateParams* params) {
  return Place(kInputedPrediction, input, params, rewriter_property::kStrategyInputedPrediction);
}

// Shares its class and property with the ordinary kaomoji step, but looks the words up through the
// predictive proxy and moves a listed word up instead of keeping it.
int InputedPredictionKaomojiRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  return Place(kInputedPredictionKaomoji, input, params, rewriter_property::kKaomoji);
}
