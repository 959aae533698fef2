// Reconversion behind Converter::Reconvert: written text back into its
// dictionary words, with their readings and part-of-speech ids.
#ifndef IME_CONVERTER_RECONVERT_H_
#define IME_CONVERTER_RECONVERT_H_

#include <vector>

#include "ime/base/word.h"

// Appends the words of the best split of text to words (values whose graph
// links are cleared) and, per segment, the index of its last word, then -1.
// Returns the number of paths found, 1 or 0; with 0 (or a null argument)
// nothing is appended.
int InnerReconvert(const char* text, std::vector<Word>* words, std::vector<int>* segmentEnds);

#endif  // IME_CONVERTER_RECONVERT_H_
