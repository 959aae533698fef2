// The description shown beside each candidate: its annotation from the
// annotation dictionary, or a label naming the word's script.
#ifndef IME_KERNEL_CANDIDATE_FORMAT_H_
#define IME_KERNEL_CANDIDATE_FORMAT_H_

#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/util.h"

class TranslationDictionary;

class CandidateFormat {
 public:
  // Takes the annotation instance and loads dir + "/annotation.bin" into
  // it (a missing file leaves it empty). 0 when there is no instance,
  // else 1.
  static int LoadAnnotationDict(const char* dir);
  // Frees the annotation instance; later formatting finds none.
  static void FreeAnnotationDict();

  static bool IsHiragana(Util::DescriptionScript script);
  static bool IsKatakana(Util::DescriptionScript script);
  static bool IsNumber(Util::DescriptionScript script);

  // Starts with a digit, and no later character is of another width's
  // digits or of class OTHER_WIDE_CHARSET.
  static bool IsNumberPrefixCand(const std::string& word);
  // The script class to label the word with; OTHER when it gets none.
  static Util::DescriptionScript GuessDescription(const std::string& word);
  // out := the label of the script under the current enhancedMode.
  static void FillDescription(std::string& out, Util::DescriptionScript script);
  // out := the texts of the word's first annotation item, or empty when
  // that item lists readings and none is `reading`. Without an annotation
  // dictionary out stays as it is.
  static void GetAnnotation(const std::string& word, const std::string& reading,
                            std::string& out);

  // out := the annotation, else the guessed label.
  static void SetDescription(const std::string& word, const std::string& reading,
                             std::string& out);
  // The first count words (at most all); readings and outs must be as long
  // (std::out_of_range otherwise). Nothing for a null pointer.
  static void SetDescription(const std::vector<std::string>* words,
                             const std::vector<std::string>* readings,
                             std::vector<std::string>* outs, unsigned count);
  // One candidate: annotation or label (enhancedMode off, an existing
  // description kept), or the short label, "[校]" for key-corrected and
  // nothing for kaomoji (enhancedMode on).
  static void SetDescription(CandidateWord* candidate);
  // The first count candidates (at most all).
  static void SetDescription(std::vector<CandidateWord>* list, unsigned count);

  static TranslationDictionary* annotation_dict;
};

#endif  // IME_KERNEL_CANDIDATE_FORMAT_H_
