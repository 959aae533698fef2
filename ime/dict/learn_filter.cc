/*
 * Answers true to each of the permissive filter's three questions, whatever the arguments, and
 * keeps no state for them; the out-of-line base destructor is virtual, so filters can be deleted
 * through a base pointer.
 */
#include "ime/dict/learn_filter.h"

BasicLearnFilter::~BasicLearnFilter() = default;

TovariLearnFilter::~TovariLearnFilter() = default;

bool TovariLearnFilter::SegConnectStrategy(const std::string&, const std::string&,
                                           const std::string&, unsigned char,
                                           const std::string&, candidate_info&,
                                           candidate_info&) const {
  return true;
}

bool TovariLearnFilter::PredictFilterStrategy(candidate_info&) const { return true; }

bool TovariLearnFilter::PredictTriggerStrategy(candidate_info&, const std::string&) const {
  return true;
}
