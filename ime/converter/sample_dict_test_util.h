// Test set-up on the sample lexicon. ScopedDictionaries: a scope that compiles dictionary sources with dictc into a temporary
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

inline std::string MakeTempDir(const std::string& name) {
  std::string tmpl = "/tmp/" + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  EXPECT_NE(made, nullptr) << tmpl;
  return made == nullptr ? std::string() : std::string(made);
}

// Compiles source (a path) with the dictc command into out (a path).
inline void CompileSource(const std::string& command, const std::string& source,
                          const std::string& out) {
  std::ostringstream o, e;
  EXPECT_EQ(dictc::RunDictc({command, source, out}, o, e), 0) << command << ": " << e.str();
}

// Compiles the sample file into dir/out; with extra, the file plus those
// lines, copied into dir first.
inline void CompileSampleFile(const std::string& dir, const std::string& command,
                              const std::string& sample, const std::string& out,
                              const std::string* extra = nullptr) {
  std::string source = SampleSource(sample);
  if (extra != nullptr) {
    const std::string copy = dir + "/" + sample;
    std::ifstream in(source);
    std::ofstream(copy) << in.rdbuf() << "\n" << *extra << "\n";
    source = copy;
  }
  CompileSource(command, source, dir + "/" + out);
}

// The sample's dictionaries, matrix and one-gram table compiled into dir;
// extraDict, when given, is added to the system dictionary's lines.
inline void CompileSampleLexicon(const std::string& dir, const std::string* extraDict = nullptr) {
  CompileSampleFile(dir, "dict", "dict.txt", "dict.bin", extraDict);
  CompileSampleFile(dir, "kernel", "kernel_dict.txt", "kernel_dict.bin");
  CompileSampleFile(dir, "matrix", "matrix.txt", "matrix.bin");
  CompileSampleFile(dir, "onegram", "onegram.txt", "onegram.bin");
}

// Key correction, enhanced mode and kana input off for one scope, the
// properties restored afterwards.
class PropertiesScope {
 public:
  PropertiesScope() : saved_(g_kanavo_shell_properties) {
    g_kanavo_shell_properties.keyCorrection = 0;
    g_kanavo_shell_properties.enhancedMode = 0;
    g_kanavo_shell_properties.inputMode = 0;
  }
  ~PropertiesScope() { g_kanavo_shell_properties = saved_; }
  PropertiesScope(const PropertiesScope&) = delete;
  PropertiesScope& operator=(const PropertiesScope&) = delete;

 private:
  KanavoShellProperties saved_;
};

// The sample lexicon compiled into a temporary directory, with its
// connector and one-gram table loaded; made once per suite.
class SampleLexicon {
 public:
  explicit SampleLexicon(const std::string& name, const std::string* extraDict = nullptr) {
    EXPECT_EQ(kanavoassist::KanavoAssistInitialize(), 0);
    dir_ = MakeTempDir(name);
    CompileSampleLexicon(dir_, extraDict);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    connector_.Load(Path("matrix.bin").c_str());
    onegram_.Load(Path("onegram.bin").c_str());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  ~SampleLexicon() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  SampleLexicon(const SampleLexicon&) = delete;
  SampleLexicon& operator=(const SampleLexicon&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  CompressedConnector* connector() { return &connector_; }

  // Loads the directory's system dictionaries afresh, quietly.
  void LoadSystemDictionary() const {
    SystemDictionary::FreeInstance();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SystemDictionary::GetInstance(dir_.c_str());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  // Makes the connector, the one-gram table and composite the converter's.
  void Install(CompositeDictionary* composite) {
    ConnectorFactory::SetConnector(&connector_);
    OneGramFactory::SetOneGram(&onegram_);
    DictionaryFactory::SetDictionary(composite);
  }
  static void Uninstall() {
    ConnectorFactory::SetConnector(nullptr);
    OneGramFactory::SetOneGram(nullptr);
    DictionaryFactory::SetDictionary(nullptr);
  }

 private:
  std::string dir_;
  CompressedConnector connector_;
  RealOneGram onegram_;
};

class ScopedDictionaries {
 public:
  ScopedDictionaries() {
    EXPECT_EQ(kanavoassist::KanavoAssistInitialize(), 0);
    dir_ = MakeTempDir("converter_dicts");
    properties_ = std::make_unique<PropertiesScope>();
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
    properties_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  ScopedDictionaries(const ScopedDictionaries&) = delete;
  ScopedDictionaries& operator=(const ScopedDictionaries&) = delete;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Compiles source (a path) with the dictc command into dir/out.
  void Compile(const std::string& command, const std::string& source, const std::string& out) {
    CompileSource(command, source, Path(out));
  }
  // Writes text into dir/name and compiles it into dir/out.
  void CompileText(const std::string& command, const std::string& text, const std::string& out) {
    const std::string source = Path(out + ".txt");
    std::ofstream(source) << text;
    Compile(command, source, out);
  }
  // The whole sample lexicon: dictionaries, matrix and one-gram table.
  void CompileSample() {
    CompileSampleLexicon(dir_);
    CompileSampleFile(dir_, "predict", "predict.txt", "predict.bin");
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
  std::unique_ptr<PropertiesScope> properties_;
  CompositeDictionary composite_;
  CompressedConnector connector_;
  RealOneGram onegram_;
};

}  // namespace sample_dict_test

#endif  // IME_CONVERTER_SAMPLE_DICT_TEST_UTIL_H_
