// Test engine for the candidate producers and rewriters: the sample lexicon
// plus a test's own lines, compiled by dictc into a temporary directory and
// installed as the process-wide dictionaries, connector and one-gram table.
#ifndef IME_KERNEL_CANDIDATE_TEST_ENGINE_H_
#define IME_KERNEL_CANDIDATE_TEST_ENGINE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/sample_dict_test_util.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/english_dict.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "ime/kernel/converter_result.h"
#include "ime/kernel/preprocesser.h"
#include "tools/dictc/dictc.h"

namespace candidate_test {

// Lines added to the sample sources; withEnglish false leaves the English
// dictionary out.
struct ExtraLines {
  std::string dict;
  std::string strategy;
  std::string english;
  bool withEnglish = true;
};

class TestEngine {
 public:
  // Compiles and installs; call once per suite.
  static void Start(const ExtraLines& extra) {
    lexicon_ = new sample_dict_test::SampleLexicon("candidate_engine", &extra.dict);
    const std::string& dir = lexicon_->dir();
    sample_dict_test::CompileSampleFile(dir, "strategy", "strategy.txt", "strategy.bin",
                                        &extra.strategy);
    if (extra.withEnglish) {
      sample_dict_test::CompileSampleFile(dir, "english", "english.txt", "english.dat",
                                          &extra.english);
    }

    const KanavoShellProperties saved = g_kanavo_shell_properties;
    g_kanavo_shell_properties.enhancedMode = 0;
    testing::internal::CaptureStderr();
    SystemDictionary::GetInstance(dir.c_str());
    StrategyDictionary::GetInstance(dir.c_str());
    if (extra.withEnglish) EnglishDict::GetInstance(dir);
    composite_ = new CompositeDictionary();
    testing::internal::GetCapturedStderr();
    g_kanavo_shell_properties = saved;
    lexicon_->Install(composite_);
  }

  static void Stop() {
    ClearCache();
    sample_dict_test::SampleLexicon::Uninstall();
    SystemDictionary::FreeInstance();
    StrategyDictionary::FreeInstance();
    EnglishDict::FreeInstance();
    delete composite_;
    delete lexicon_;
    composite_ = nullptr;
    lexicon_ = nullptr;
  }

 private:
  inline static sample_dict_test::SampleLexicon* lexicon_ = nullptr;
  inline static CompositeDictionary* composite_ = nullptr;
};

using sample_dict_test::PropertiesScope;

// A request's input as the conversion and segment queries fill it from
// typed romaji.
inline InputParams RomajiInput(const std::string& romaji, uint32_t mode) {
  std::string kana;
  std::vector<uint32_t> counts;
  EXPECT_EQ(0, kanavoassist::ConvRomajiToHiragana(romaji, kana, counts));
  std::vector<short> shorts(counts.begin(), counts.end());
  InputParams input;
  input.mode = mode;
  if (mode == 0) {
    Preprocesser::PreprocessImmediate(&input, romaji, romaji, kana, shorts.data(), shorts.size());
  } else {
    Preprocesser::PreprocessNormal(&input, romaji, romaji, kana, shorts.data(), shorts.size());
  }
  return input;
}

// A request's input from kana typed directly (kana input mode).
inline InputParams KanaInput(const std::string& kana, uint32_t mode) {
  std::string romaji;
  EXPECT_EQ(0, kanavoassist::ConvHiraganaToUniRomaji(kana, romaji));
  InputParams input;
  input.mode = mode;
  Preprocesser::PreprocessNormal(&input, kana, romaji, kana, nullptr, 0);
  return input;
}

inline std::vector<std::string> Words(const std::vector<CandidateWord>& list) {
  std::vector<std::string> out;
  for (const CandidateWord& c : list) out.push_back(c.word);
  return out;
}

inline const CandidateWord* Find(const std::vector<CandidateWord>& list,
                                 const std::string& word) {
  for (const CandidateWord& c : list) {
    if (c.word == word) return &c;
  }
  return nullptr;
}

inline int IndexOf(const std::vector<CandidateWord>& list, const std::string& word) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].word == word) return static_cast<int>(i);
  }
  return -1;
}

// A candidate with only what list tests look at.
inline CandidateWord Cand(const std::string& word, unsigned property = 1, unsigned cost = 0,
                          unsigned termProperty = 0, const std::string& reading = "") {
  CandidateWord c(reading, word, property, termProperty, "", "", 0, 0);
  c.cost = cost;
  return c;
}

}  // namespace candidate_test

#endif  // IME_KERNEL_CANDIDATE_TEST_ENGINE_H_
