// The hiragana that a consonant letter typed so far may begin.
#ifndef IME_BASE_ROMAJI_PREDICT_SCHEME_H_
#define IME_BASE_ROMAJI_PREDICT_SCHEME_H_

#include <map>
#include <string>

namespace kanavoscheme {

class RomajiPredictScheme {
 public:
  typedef std::multimap<std::string, std::string> PredictMap;

  RomajiPredictScheme();
  virtual ~RomajiPredictScheme();

  // Sets [begin, end) to the entries whose key equals prefix, in table
  // order; an empty range when there is none.
  void MatchPredict(const std::string& prefix, PredictMap::const_iterator& begin,
                    PredictMap::const_iterator& end) const;

 private:
  PredictMap map_;
};

}  // namespace kanavoscheme

#endif  // IME_BASE_ROMAJI_PREDICT_SCHEME_H_
