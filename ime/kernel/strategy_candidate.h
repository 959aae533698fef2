// Strategy-dictionary words of one detail class placed at fixed positions of
// the main list.
#ifndef IME_KERNEL_STRATEGY_CANDIDATE_H_
#define IME_KERNEL_STRATEGY_CANDIDATE_H_

#include "ime/base/candidate_params.h"
#include "ime/kernel/candidate_insert.h"

// The strategy words of detailClass under the lookup reading. While
// positioned is true, up to count of them are inserted from position on
// with mode (the first insertion that adds one clears positioned); the
// others are appended. Returns 0.
int GetStrategyCandidateProxy(InputParams* input, CandidateParams* params, unsigned detailClass,
                              unsigned position, unsigned count, unsigned property,
                              bool& positioned, OverwriteMode mode);
// The continuations of the preceding text among the strategy dictionary's
// predictive words of detailClass under the lookup reading; positioned is
// never cleared. Returns 0.
int GetInputedPredictionStrategyCandidateProxy(InputParams* input, CandidateParams* params,
                                               unsigned detailClass, unsigned position,
                                               unsigned count, unsigned property,
                                               bool& positioned, OverwriteMode mode);

#endif  // IME_KERNEL_STRATEGY_CANDIDATE_H_
