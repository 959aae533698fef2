/*
 * Copies the fields of a pooled word to the end of whichever output lists the caller has given,
 * building the sub-dictionary record on the way.
 */
#include "ime/converter/word_lists.h"

#include "ime/dict/dictionary_utility.h"

SubDictWord SubDictWordOf(const Word& w) {
  SubDictWord sub;
  // An id of -1 marks a word of no sub-dictionary; its record stays as constructed.
  if (w.subDictId != -1) {
    sub.surface = w.surface;
    sub.subDictId = w.subDictId;
    sub.value = 0;
  }
  return sub;
}

void WordLists::Append(const Word& w) const {
  // Every list takes its entry from the same word, so lists of equal length stay parallel.
  if (romajiReadings != nullptr) romajiReadings->push_back(DictionaryUtility::HiraToRoma(w.reading));
  if (surfaces != nullptr) surfaces->push_back(w.surface);
  if (termProperties != nullptr) termProperties->push_back(w.termProperty);
  if (costs != nullptr) costs->push_back(w.cost);
  if (descriptions != nullptr) descriptions->push_back(w.description);
  if (subDictWords != nullptr) subDictWords->push_back(SubDictWordOf(w));
  if (recordClasses != nullptr) recordClasses->push_back(w.recordClass);
  if (rids != nullptr) rids->push_back(w.rid);
  if (lids != nullptr) lids->push_back(w.lid);
}
