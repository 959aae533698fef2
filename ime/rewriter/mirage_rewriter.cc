/*
 * Looks the reading up in the time/date dictionary and puts the words found into the main list as
 * one block, in dictionary order.
 */
#include "ime/rewriter/mirage_rewriter.h"

#include <string>
#include <vector>

#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/time_mirage.h"
#include "ime/rewriter/rewriter_property.h"

int MirageRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  TimeMirageDict* dict = TimeMirageDict::GetInstance();
  if (dict == nullptr) return kRewriterNoInstance;
  std::vector<std::string> readings;
  std::vector<std::string> texts;
  dict->GetTimeMirageCandidates(input->lookupReading, &readings, &texts);
  unsigned position = kPosition;
  for (size_t i = 0; i < texts.size(); ++i) {
    CandidateWord c(i < readings.size() ? readings[i] : std::string(), texts[i],
                    rewriter_property::kMirage, 0, "", "", 0, 0);
    c.cost = 0;
    // The position advances only after a real insertion, so a word already listed leaves its place
    // to the next one.
    if (unique_insert(params->mainList, position, c, KeepExisting, TakeNew) != 0) ++position;
  }
  return kRewriterDone;
}
