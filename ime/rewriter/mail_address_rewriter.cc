/*
 * Puts the typed romaji at the head of the list when Util::IsMailAddress accepts it, leaving an
 * equal word already listed where it stands; the result is 0 either way.
 */
#include "ime/rewriter/mail_address_rewriter.h"

#include "ime/base/util.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/rewriter/rewriter_property.h"

int MailAddressRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  if (!Util::IsMailAddress(input->romaji)) return 0;
  const CandidateWord c(input->romaji, input->romaji, rewriter_property::kMailAddress, 0, "", "",
                        0, 0);
  unique_insert(params->mainList, 0, c, KeepExisting, TakeNew);
  return 0;
}
