// A scope that compiles dictionary sources with dictc into a temporary
// directory, loads them as the engine's process-wide dictionaries and cost
// tables, and undoes all of it (pools, graph, instances, properties) when
// it ends.
#ifndef IME_CONVERTER_SAMPLE_DICT_TEST_UTIL_H_
#define IME_CONVERTER_SAMPLE_DICT_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"
#include "tools/dictc/dictc.h"

namespace sample_dict_test {

inline std::string SampleSource(const std::string& file) {
  return std::string(KESTU_SOURCE_DIR) + "/data/sample/" + file;
}

class ScopedDictionaries {
 public:
  ScopedDictionaries() {
    EXPECT_EQ(kanavoassist::KanavoAssistInitialize(), 0);
    char tmpl[] = "/tmp/converter_dicts.XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    dir_ = made == nullptr ? std::string() : std::string(made);
    saved_ = g_kanavo_shell_properties;
    g_kanavo_shell_properties.keyCorrection = 0;
    g_kanavo_shell_properties.enhancedMode = 0;
    g_kanavo_shell_properties.inputMode = 0;
  }
  ~ScopedDictionaries() {
    ReleaseConverterGraph();
    if (SystemDictionary* d = SystemDictionary::GetInstance()) d->ClearCache();
    if (SystemDictionary* d = SystemDictionary::GetKernelInstance()) d->ClearCache();
    Word::ResetMemory();
    SubDictionarys::FreeInstance();
    PredictDictionary::FreeInstance();
    SystemDictionary::FreeInstance();
    DictionaryFactory::SetDictionary(nullptr);
    ConnectorFactory::SetConnector(nullptr);
    OneGramFactory::SetOneGram(nullptr);
    g_kanavo_shell_properties = saved_;
    std::filesystem::remove_all(dir_);
  }
  ScopedDictionaries(const ScopedDictionaries&) = delete;
  ScopedDictionaries& operator=(const ScopedDictionaries&) = delete;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Compiles source (a path) with the dictc command into dir/out.
  void Compile(const std::string& command, const std::string& source, const std::string& out) {
    std::ostringstream o, e;
    EXPECT_EQ(dictc::RunDictc({command, source, Path(out)}, o, e), 0) << e.str();
  }
  // Writes text into dir/name and compiles it into dir/out.
  void CompileText(const std::string& command, const std::string& text, const std::string& out) {
    const std::string source = Path(out + ".txt");
    std::ofstream(source) << text;
    Compile(command, source, out);
  }
  // The whole sample lexicon: dictionaries, matrix and one-gram table.
  void CompileSample() {
    Compile("dict", SampleSource("dict.txt"), "dict.bin");
    Compile("kernel", SampleSource("kernel_dict.txt"), "kernel_dict.bin");
    Compile("predict", SampleSource("predict.txt"), "predict.bin");
    Compile("matrix", SampleSource("matrix.txt"), "matrix.bin");
    Compile("onegram", SampleSource("onegram.txt"), "onegram.bin");
  }

  // Loads whatever of dict.bin, kernel_dict.bin, predict.bin, matrix.bin
  // and onegram.bin the directory holds, and the given sub-dictionaries;
  // the composite dictionary becomes the converter's.
  void Load(const std::vector<std::string>& subDictionaries = {}) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SystemDictionary::GetInstance(dir_.c_str());
    PredictDictionary::GetInstance(dir_.c_str());
    if (!subDictionaries.empty()) SubDictionarys::GetInstance(subDictionaries);
    connector_.Load(Path("matrix.bin").c_str());
    onegram_.Load(Path("onegram.bin").c_str());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    DictionaryFactory::SetDictionary(&composite_);
    ConnectorFactory::SetConnector(&connector_);
    OneGramFactory::SetOneGram(&onegram_);
  }

 private:
  std::string dir_;
  KanavoShellProperties saved_;
  CompositeDictionary composite_;
  CompressedConnector connector_;
  RealOneGram onegram_;
};

}  // namespace sample_dict_test

#endif  // IME_CONVERTER_SAMPLE_DICT_TEST_UTIL_H_
