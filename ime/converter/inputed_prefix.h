// Next-word prediction behind Converter::SystemCandInputedPrefix: the words
// predicted after a committed word (from its part-of-speech context) and
// the continuations of dictionary words that begin with it.
#ifndef IME_CONVERTER_INPUTED_PREFIX_H_
#define IME_CONVERTER_INPUTED_PREFIX_H_

#include <map>
#include <string>
#include <vector>

// The prediction contexts (context id -> cost offset) of a committed word:
// contextId itself when not 0, else the right ids ending the two best
// conversions of reading/text within 2500 of the best; empty otherwise.
std::map<unsigned short, unsigned short> MakePredictionContexts(const std::string& reading,
                                                                const std::string& text,
                                                                unsigned short contextId);

// Required: readings, surfaces, termProperties, costs and descriptions (a
// null one ends the call before anything changes). readings, surfaces,
// termProperties and descriptions are emptied first; costs, rids and lids
// are appended to. rids and lids may be null.
void InnerSystemCandInputedPrefix(const std::string& reading, const std::string& text,
                                  unsigned short contextId, std::vector<std::string>* readings,
                                  std::vector<std::string>* surfaces,
                                  std::vector<unsigned>* termProperties,
                                  std::vector<unsigned>* costs,
                                  std::vector<std::string>* descriptions,
                                  std::vector<unsigned short>* rids,
                                  std::vector<unsigned short>* lids);

#endif  // IME_CONVERTER_INPUTED_PREFIX_H_
