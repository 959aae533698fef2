/*
 * Looks up the abbreviations of the lookup reading in the custom dictionary and puts them at the
 * head of the main list. AbbreviationCand fills three parallel lists from the dictionary's
 * records. Rewriter turns the words alone into candidates, then has the whole input treated as one
 * segment. With no words it returns before it touches the request.
 */
#include "ime/rewriter/abbreviation_rewriter.h"

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/custom_dict.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/converter_result.h"
#include "ime/rewriter/rewriter_property.h"

void AbbreviationRewriter::AbbreviationCand(const std::string& reading,
                                            std::vector<std::string>& words,
                                            std::vector<unsigned>& termProperties,
                                            std::vector<std::string>& descriptions) {
  // Cleared ahead of the dictionary check, so a caller that reuses its vectors gets empty lists,
  // not old entries, when there is no dictionary.
  words.clear();
  termProperties.clear();
  descriptions.clear();
  CustomDictionary* dict = CustomDictionary::GetInstance();
  if (dict == nullptr) return;
  std::vector<Word*> found;
  dict->LookupAbbreviationWord(reading, found, kLimit);
  for (const Word* w : found) {
    if (w == nullptr) continue;
    words.push_back(w->surface);
    termProperties.push_back(w->termProperty);
    descriptions.push_back(w->description);
  }
}

int AbbreviationRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  std::vector<std::string> words;
  std::vector<unsigned> termProperties;
  std::vector<std::string> descriptions;
  AbbreviationCand(input->lookupReading, words, termProperties, descriptions);
  if (words.empty()) return 0;
  for (const std::string& word : words) {
    const CandidateWord c(input->romaji, word, rewriter_property::kAbbreviation, 0, "", "", 0,
                          0);
    // Inserting at 0 on each pass reverses the order: words A, B leave B above A. That is why the
    // converted length below is measured on words.back().
    unique_insert(params->mainList, 0, c, MoveToPosition, TakeNew);
  }
  BunsetsuSeiriWithWholeSentence(params, CodeConverter::GetUTF8StrLength(input->romaji),
                                 CodeConverter::GetUTF8StrLength(input->lookupReading),
                                 CodeConverter::GetUTF8StrLength(words.back()));
  return 1;
}
