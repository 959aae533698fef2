/*
 * Changes the cost, order and membership of candidates already in the main list.
 * AdjustExactRewriter fills in missing hiragana, makes candidates that match the typed kana
 * cheaper and sorts. AdjustCorrectorRewriter filters key-corrected candidates by cost, place and
 * word ending. It measures them against the first entry, so its result depends on the order in
 * which the list arrives.
 */
#include "ime/rewriter/adjust_rewriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

const unsigned kManualSource = 0x80000;

bool IsKeyCorrected(const CandidateWord& c) {
  return (c.termProperty & rewriter_property::kKeyCorrected) != 0;
}

// True when the last code point of word is last.
bool EndsWithChar(const std::string& word, unsigned int last) {
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(word, chars);
  return !chars.empty() && chars.back() == last;
}

const unsigned int kRo = 0x308D;  // ろ
const unsigned int kRu = 0x308B;  // る

}  // namespace

int AdjustExactRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  // Neighbouring candidates mostly share a reading: the last one's kana is
  // kept.
  std::string last_reading;
  std::string last_hiragana;
  bool have_last = false;
  bool last_converted = false;
  for (CandidateWord& c : params->mainList) {
    if (c.hiragana.empty()) {
      if (!have_last || c.reading != last_reading) {
        last_reading = c.reading;
        last_hiragana.clear();
        // A failed conversion is remembered too: a run of equal readings is tried once, and its
        // candidates keep an empty hiragana.
        last_converted = kanavoassist::ConvRomajiToHiragana(c.reading, last_hiragana) == 0;
        have_last = true;
      }
      if (last_converted) c.hiragana = last_hiragana;
    }
    if (!c.hiragana.empty() && c.hiragana == input->kana) {
      // Costs are unsigned, so the bonus stops at 0 instead of wrapping: 2500 becomes 500, 1500
      // becomes 0.
      c.cost = c.cost > kExactBonus ? c.cost - kExactBonus : 0;
    }
  }
  SortCandidatesByCost(params->mainList, false);
  return kRewriterDone;
}

int AdjustCorrectorRewriter::Rewriter(InputParams* /*input*/, CandidateParams* params) {
  std::vector<CandidateWord>& list = params->mainList;
  if (list.empty()) return kRewriterDone;
  const int firstSource = GetDetailProp(static_cast<int>(list[0].property), kDetailPropSource);
  // Settled before the loop, because such a word counts even when it stands below the corrected
  // one.
  const bool roOffered = std::any_of(list.begin(), list.end(), [](const CandidateWord& c) {
    return !IsKeyCorrected(c) && c.rid == 99 && EndsWithChar(c.word, kRo);
  });
  // Added in 64 bits: a first cost of 0xFFFFFFF0 plus 3000 would wrap to 2984 in 32 bits, but here
  // gives the ceiling, 17000.
  const uint64_t limit =
      std::min<uint64_t>(static_cast<uint64_t>(list[0].cost) + kCostWindow, kCostCeiling);

  std::vector<CandidateWord> kept;
  kept.reserve(list.size());
  bool correctedKept = false;
  unsigned visited = 0;
  for (CandidateWord& c : list) {
    ++visited;
    if (!IsKeyCorrected(c)) {
      kept.push_back(std::move(c));
      continue;
    }
    // visited also counts dropped candidates, so a removal in second place does not let the third
    // one in.
    bool stays = static_cast<unsigned>(firstSource) != kManualSource && c.cost < limit &&
                 visited <= 2 && !correctedKept;
    if (stays && roOffered) {
      stays = c.rid != 390 && c.rid != 96 && EndsWithChar(c.word, kRu);
    }
    if (stays) {
      correctedKept = true;
      kept.push_back(std::move(c));
    }
  }
  list.swap(kept);
  return kRewriterDone;
}
