/*
 * Drives RunDictc in-process with argument vectors and checks its status, its two output streams
 * and the file it leaves behind. The tests pin three statuses: 0 for success or help, 1 when the
 * input or output fails, 2 for bad usage. Each test works in its own temporary directory, and
 * every name handed out by Path is remembered so that TearDown can empty the directory.
 */
#include "tools/dictc/dictc.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tools/dictc/onegram_writer.h"

namespace dictc {
namespace {

class DictcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dictc_test.XXXXXX";
    // mkdtemp fills in the X's in place, so the template must be a writable array and dir_ is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // rmdir takes only an empty directory, so files go first; unlinking a name that was never
    // created fails harmlessly.
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    std::string p = Path(name);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test runs the compiler.
    std::ofstream(p) << text;
    return p;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunDictc(args, out_, err_);
  }

  std::string dir_;
  std::vector<std::string> files_;
  std::ostringstream out_, err_;
};

TEST_F(DictcTest, HelpDescribesEveryFormat) {
  EXPECT_EQ(Run({"--help"}), 0);
  // A copy, because the Run calls in the loop clear out_.
  const std::string all = out_.str();
  for (const Command& c : Commands()) {
    EXPECT_NE(all.find(c.help), std::string::npos) << c.name;
    EXPECT_EQ(Run({c.name, "--help"}), 0);
    EXPECT_EQ(out_.str(), c.help);
    EXPECT_EQ(Run({"help", c.name}), 0);
    EXPECT_EQ(out_.str(), c.help);
  }
}

TEST_F(DictcTest, BadUsageIsStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "usage: dictc"},
      {{"nosuch", "a", "b"}, "unknown format 'nosuch'"},
      {{"help", "nosuch"}, "unknown format 'nosuch'"},
      {{"matrix"}, "dictc matrix IN OUT"},
      {{"onegram", "in"}, "dictc onegram IN OUT"},
      {{"onegram", "in", "out", "more"}, "dictc onegram IN OUT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.error;
    EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
  }
}

TEST_F(DictcTest, CompilesATextFile) {
  std::string in = WriteText("onegram.txt", "0 7\n2 9\n");
  std::string out = Path("onegram.bin");
  ASSERT_EQ(Run({"onegram", in, out}), 0) << err_.str();
  // Index 1 has no line in the input and comes out as 0.
  EXPECT_EQ(ReadAll(out), BuildOneGramImage({7, 0, 9}));
}

TEST_F(DictcTest, ReportsFailuresWithTheInputName) {
  std::string missing = dir_ + "/missing.txt";
  EXPECT_EQ(Run({"matrix", missing, Path("m.bin")}), 1);
  EXPECT_NE(err_.str().find("cannot open " + missing), std::string::npos) << err_.str();

  std::string bad = WriteText("bad.txt", "ids 2\n0 5 1\n");
  EXPECT_EQ(Run({"matrix", bad, Path("m2.bin")}), 1);
  EXPECT_NE(err_.str().find(bad + ": line 2:"), std::string::npos) << err_.str();

  std::string good = WriteText("good.txt", "ids 2\n");
  // The input parses, so the failure can come only from the output path.
  EXPECT_EQ(Run({"matrix", good, dir_ + "/no/such/dir/m.bin"}), 1);
  EXPECT_NE(err_.str().find("cannot create"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace dictc
