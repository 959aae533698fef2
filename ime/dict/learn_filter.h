// Filters that tell the learned-candidate lookups how many candidates to
// return and which learned entries may be offered as predictions.
#ifndef IME_DICT_LEARN_FILTER_H_
#define IME_DICT_LEARN_FILTER_H_

#include <string>

#include "ime/base/candidate_info.h"

class BasicLearnFilter {
 public:
  BasicLearnFilter() = default;
  virtual ~BasicLearnFilter();

  virtual bool SegConnectStrategy(const std::string& reading, const std::string& value,
                                  const std::string& prevValue, unsigned char kind,
                                  const std::string& extra, candidate_info& prev,
                                  candidate_info& next) const = 0;
  // Asked for every ranked entry before it is appended; false drops it.
  virtual bool PredictFilterStrategy(candidate_info& entry) const = 0;
  // Asked for every entry that a predictive walk finds; false drops it.
  virtual bool PredictTriggerStrategy(candidate_info& entry, const std::string& key) const = 0;

  unsigned GetExactCandNum() const { return exactCandNum_; }
  void SetExactCandNum(unsigned n) { exactCandNum_ = n; }
  unsigned GetSegPredictCandNum() const { return segPredictCandNum_; }
  void SetSegPredictCandNum(unsigned n) { segPredictCandNum_ = n; }
  unsigned GetExactPredictCandNum() const { return exactPredictCandNum_; }
  void SetExactPredictCandNum(unsigned n) { exactPredictCandNum_ = n; }
  bool IsPredict() const { return predict_; }
  void SetIsPredict(bool predict) { predict_ = predict; }

 private:
  unsigned exactCandNum_ = 0;
  unsigned segPredictCandNum_ = 0;
  unsigned exactPredictCandNum_ = 0;
  bool predict_ = false;
};

// Lets every entry through; only the counts limit the results.
class TovariLearnFilter : public BasicLearnFilter {
 public:
  ~TovariLearnFilter() override;

  bool SegConnectStrategy(const std::string& reading, const std::string& value,
                          const std::string& prevValue, unsigned char kind,
                          const std::string& extra, candidate_info& prev,
                          candidate_info& next) const override;
  bool PredictFilterStrategy(candidate_info& entry) const override;
  bool PredictTriggerStrategy(candidate_info& entry, const std::string& key) const override;
};

#endif  // IME_DICT_LEARN_FILTER_H_
