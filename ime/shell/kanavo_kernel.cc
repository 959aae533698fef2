/*
 * Brings the engine's shared instances up and down in groups; they live as singletons that other
 * code reaches through GetInstance. A required dictionary without an instance ends InitializeDict
 * with -1, and whatever was created before it stays until FinalizeDict. The results for the
 * annotation dictionary, matrix, onegram and manual dictionary are not looked at. Custom and
 * sub-dictionaries come up separately, through the two reload functions.
 */
#include "ime/shell/kanavo_kernel.h"

#include <cstring>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/onegram.h"
#include "ime/dict/correct_dict.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/english_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/manual_dict.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"
#include "ime/kernel/candidate_format.h"

namespace kanavoshell {

// Borrowed, not owned: FinalizeKernel frees the object through Converter::FreeInstance and then
// clears this pointer.
Converter* converter = nullptr;

// The output is cleared even when the block is refused. A count of 0 succeeds with an empty list.
bool SplitSubDictRows(const char* block, int count, int width, std::vector<std::string>* paths) {
  paths->clear();
  if (block == nullptr || count < 0 || width < 0) return false;
  for (int i = 0; i < count; ++i) {
    // Both factors are widened before multiplying, because 70000 rows of 40000 bytes would
    // overflow an int.
    const char* row = block + static_cast<size_t>(i) * static_cast<size_t>(width);
    // The search stops at the row's width: with width 4, "ab" and its NUL give "ab", while a full
    // "abcd" gives "abcd" without running into the next row.
    const void* nul = std::memchr(row, '\0', static_cast<size_t>(width));
    const size_t length = nul == nullptr ? static_cast<size_t>(width)
                                         : static_cast<size_t>(static_cast<const char*>(nul) - row);
    // A row that starts with NUL is kept as an empty path, so the list has count entries.
    paths->emplace_back(row, length);
  }
  return true;
}

}  // namespace kanavoshell

int InitializeAssist() { return kanavoassist::KanavoAssistInitialize(); }

int FinalizeAssist() {
  kanavoassist::KanavoAssistFinalize();
  return 0;
}

int InitializeDict(const char* sysDictDir, const char* userDir) {
  // Must come before the strings below, which may not be built from null.
  if (sysDictDir == nullptr || userDir == nullptr) return -1;
  const std::string sys(sysDictDir);
  const std::string user(userDir);

  CandidateFormat::LoadAnnotationDict(sysDictDir);
  if (SystemDictionary::GetInstance(sysDictDir) == nullptr) return -1;
  if (StrategyDictionary::GetInstance(sysDictDir) == nullptr) return -1;
  if (PredictDictionary::GetInstance(sysDictDir) == nullptr) return -1;
  if (CorrectorDictionary::GetInstance(sysDictDir) == nullptr) return -1;

  // The property is read at this point, so the shell properties have to be set before the
  // dictionaries are started.
  if (g_kanavo_shell_properties.enhancedMode != 0) {
    KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
  }

  if (ConnectorInterface* connector = ConnectorFactory::GetConnector()) {
    connector->Load((sys + "/matrix.bin").c_str());
  }
  if (OneGramInterface* onegram = OneGramFactory::GetOneGramClass()) {
    onegram->Load((sys + "/onegram.bin").c_str());
  }

  if (EnglishDict::GetInstance(sys) == nullptr) return -1;
  if (LearnDict::GetInstance(user) == nullptr) return -1;
  if (LearnDict::GetEnglishLearnDictInstance(user) == nullptr) return -1;

  ManualDict::GetInstance(sys);
  return 0;
}

// Also frees the custom and sub-dictionary instances, which InitializeDict does not create.
int FinalizeDict() {
  CandidateFormat::FreeAnnotationDict();
  ManualDict::FreeInstance();
  LearnDict::FreeInstance();
  EnglishDict::FreeInstance();
  SystemDictionary::FreeInstance();
  StrategyDictionary::FreeInstance();
  PredictDictionary::FreeInstance();
  CorrectorDictionary::FreeInstance();
  CustomDictionary::FreeInstance();
  SubDictionarys::FreeInstance();
  return 0;
}

int InitializeKernel() {
  kanavoshell::converter = Converter::GetInstance();
  return kanavoshell::converter == nullptr ? -1 : 0;
}

int FinalizeKernel() {
  Converter::FreeInstance();
  kanavoshell::converter = nullptr;
  return 0;
}

// An existing instance is loaded in place, so its address does not change. The outcome of the
// loads is not reported.
int CustomDictReload(const char* userDir) {
  if (CustomDictionary* japanese = CustomDictionary::GetInstance()) {
    japanese->Load(userDir);
  } else {
    CustomDictionary::GetInstance(userDir);
  }
  if (CustomDictionary* english = CustomDictionary::GetEnglishCustomDictInstance()) {
    english->Load(userDir);
  } else {
    CustomDictionary::GetEnglishCustomDictInstance(userDir);
  }
  return 0;
}

// A refused block leaves the current set as it was, while a count of 0 hands over an empty list.
int SubDictReload(const char* subDictPaths, int subDictCount, int subDictRowWidth) {
  std::vector<std::string> paths;
  if (!kanavoshell::SplitSubDictRows(subDictPaths, subDictCount, subDictRowWidth, &paths)) {
    return -1;
  }
  if (SubDictionarys* set = SubDictionarys::GetInstance()) {
    set->Load(paths);
  } else {
    SubDictionarys::GetInstance(paths);
  }
  return 0;
}
