// The parallel output lists of the converter's candidate entries: index i
// of every list describes the same candidate. Helpers for their opening
// (required lists given, lists emptied) and for listing a pooled word.
#ifndef IME_CONVERTER_WORD_LISTS_H_
#define IME_CONVERTER_WORD_LISTS_H_

#include <string>
#include <vector>

#include "ime/base/converter_params.h"
#include "ime/base/word.h"

// True when no list is null.
template <typename... Lists>
bool AllGiven(const Lists*... lists) {
  return ((lists != nullptr) && ...);
}

// Empties every list that is given.
template <typename... Lists>
void ClearGiven(Lists*... lists) {
  ((lists != nullptr ? lists->clear() : void()), ...);
}

// {surface, sub-dictionary id, 0} for a word of a sub-dictionary, else the
// empty record.
SubDictWord SubDictWordOf(const Word& w);

// The lists a word is listed into, in this order; a null list is skipped.
struct WordLists {
  std::vector<std::string>* romajiReadings = nullptr;  // the reading in romaji
  std::vector<std::string>* surfaces = nullptr;
  std::vector<unsigned>* termProperties = nullptr;
  std::vector<unsigned>* costs = nullptr;
  std::vector<std::string>* descriptions = nullptr;
  std::vector<SubDictWord>* subDictWords = nullptr;
  std::vector<unsigned char>* recordClasses = nullptr;
  std::vector<unsigned short>* rids = nullptr;
  std::vector<unsigned short>* lids = nullptr;

  // Appends the word's fields to every given list.
  void Append(const Word& w) const;
};

#endif  // IME_CONVERTER_WORD_LISTS_H_
