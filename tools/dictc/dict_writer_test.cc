/*
 * Exercises the text parser, the image builder and the command line of the dictionary compiler
 * from the outside. Parser tests feed literal text through Parse and compare either the resulting
 * entries or a fragment of the error message. Builder tests pass entries to BuildDictImage, parsed
 * from text or filled in by hand, and inspect the bytes with the offsets it reports. Tests that
 * build images directly call Kana first, because the writer needs the kana schemes; the
 * command-line test leaves that to RunDictc and works on real files in a temporary directory.
 */
#include "tools/dictc/dict_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ime/base/kana_assist.h"
#include "ime/dict/marisa_trie.h"
#include "tools/dictc/dictc.h"

namespace dictc {
namespace {

using testing::HasSubstr;

void Kana() {
  // The static makes the schemes load once per process, however many tests call this. ASSERT_TRUE
  // returns from the enclosing function, so it needs this void helper, and a failure ends Kana but
  // not the test that called it.
  static const bool ok = kanavoassist::KanavoAssistInitialize() == 0;
  ASSERT_TRUE(ok);
}

bool Parse(const std::string& text, DictSource* source, std::string* error) {
  std::istringstream in(text);
  return ParseDictText(in, source, error);
}

TEST(DictWriterTest, ParsesTheTextForm) {
  DictSource s;
  std::string error;
  // The three entries cover the three ways to give a surface and its parts: split with '|' to
  // match two ids, unsplit with '-' for no parts, and '=' for a surface equal to the reading.
  ASSERT_TRUE(Parse("@interval 8\n"
                    "# comment\n"
                    "たべ|ます 食べ|ます 3300 248,192 p class=2 explicit\n"
                    "かお (^^) 7 -\n"
                    "ねこ = 3000 550\n",
                    &s, &error))
      << error;
  EXPECT_EQ(s.interval, 8u);
  ASSERT_EQ(s.entries.size(), 3u);
  const DictEntry& e = s.entries[0];
  EXPECT_EQ(e.reading, "たべます");
  EXPECT_EQ(e.surface, "食べます");
  EXPECT_EQ(e.cost, 3300);
  ASSERT_EQ(e.parts.size(), 2u);
  EXPECT_EQ(e.parts[0].id, 248);
  // Lengths are UTF-8 bytes, not characters: たべ and 食べ are two characters of three bytes each,
  // hence 6. The last part's lengths go unchecked, as they are not stored.
  EXPECT_EQ(e.parts[0].reading_length, 6);
  EXPECT_EQ(e.parts[0].surface_length, 6);
  EXPECT_EQ(e.parts[1].id, 192);
  EXPECT_TRUE(e.predictive);
  EXPECT_EQ(e.record_class, 2);
  EXPECT_TRUE(e.explicit_parts);
  EXPECT_TRUE(s.entries[1].parts.empty());
  EXPECT_EQ(s.entries[2].surface, "ねこ");
}

TEST(DictWriterTest, RejectsBadText) {
  // The expected error is a fragment, so wording around it may change freely. The limits shown: a
  // cost must fit 16 bits (70000 does not), the number of ids must equal the pieces of both
  // reading and surface, '@interval' must come before the first entry, and an interval of 0 is
  // refused, which leaves 0 free to mean "absent" in DictSource.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"ねこ 猫 3000\n", "line 1: expected"},
      {"ねこ 猫 70000 550\n", "cost '70000'"},
      {"ねこ 猫 x 550\n", "cost 'x'"},
      {"ねこ 猫 1 550,119\n", "2 part ids for 1 reading"},
      {"ね|こ 猫 1 550,119\n", "2 part ids for 2 reading and 1 surface"},
      {"ね|こ ね|こ 1 -\n", "cannot be split"},
      {"ねこ 猫 1 abc\n", "part id 'abc'"},
      {"ねこ 猫 1 550 q\n", "unknown option 'q'"},
      {"ねこ 猫 1 550 class=4\n", "unknown option 'class=4'"},
      {"ねこ 猫 1 550\n@interval 4\n", "line 2: expected '@interval N'"},
      {"@interval 0\n", "'@interval N'"},
      {"| 猫 1 550\n", "empty reading"},
  };
  for (const Case& c : cases) {
    DictSource s;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &s, &error)) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

TEST(DictWriterTest, RefusesEntriesItCannotEncode) {
  Kana();
  // These entries are built by hand to reach the builder's own checks without passing through the
  // parser. The first part here is 64 bytes, one more than a part length may be; the trailing "b"
  // gives the second part its own byte.
  DictEntry long_part;
  long_part.reading = std::string(64, 'a') + "b";
  long_part.surface = long_part.reading;
  long_part.parts = {{550, 64, 64}, {119, 1, 1}};
  DictEntry big_id;
  big_id.reading = "a";
  big_id.surface = "b";
  big_id.parts = {{5000, 0, 0}};
  // Requests the explicit list, the form whose ids are limited to 4095, so 5000 cannot be written.
  big_id.explicit_parts = true;
  DictEntry bad_class;
  bad_class.reading = "a";
  bad_class.surface = "a";
  bad_class.record_class = 4;
  DictEntry past_end;
  past_end.reading = "ab";
  past_end.surface = "ab";
  // The first part claims 3 bytes of a 2-byte reading.
  past_end.parts = {{550, 3, 1}, {119, 0, 0}};
  DictEntry empty;
  struct Case {
    DictEntry entry;
    const char* error;
  } cases[] = {
      {long_part, "longer than 63 bytes"},
      {big_id, "ids up to 4095"},
      {bad_class, "record class above 3"},
      {past_end, "run past"},
      {empty, "empty reading"},
  };
  for (const Case& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildDictImage({c.entry}, DictOptions(), &image, &error)) << c.error;
    EXPECT_THAT(error, HasSubstr(c.error));
  }
}

TEST(DictWriterTest, ImagesFollowTheLayout) {
  Kana();
  DictSource s;
  std::string error;
  ASSERT_TRUE(Parse("か 蚊 1 550\nかい 貝 2 550\nき 木 3 550\n", &s, &error));
  for (DictLayout layout : {DictLayout::kIntervalIndex, DictLayout::kOffsetTable}) {
    DictOptions options;
    options.layout = layout;
    // A fixed time is needed because the default is the current time: two builds on either side of
    // a second would differ. It also makes the byte at offset 4 predictable, 1234 % 256 = 210, the
    // low byte of the time.
    options.build_time = 1234;
    options.interval = 2;
    std::string image, again;
    DictImageLayout where;
    ASSERT_TRUE(BuildDictImage(s.entries, options, &image, &error, &where)) << error;
    ASSERT_TRUE(BuildDictImage(s.entries, options, &again, &error));
    EXPECT_EQ(image, again);  // the same source gives the same bytes
    EXPECT_EQ(image.substr(0, 4), std::string("\x5c\x92\x3f\xbe", 4));
    EXPECT_EQ(static_cast<unsigned char>(image[4]), 1234 % 256);
    // Both trie images start 8-byte aligned.
    EXPECT_EQ(where.surface_trie_offset % 8, 0u);
    EXPECT_EQ(where.reading_trie_offset % 8, 0u);
    // Mapping the region straight from the image shows that the reported offset and size enclose a
    // loadable trie. Its three keys are the distinct readings か, かい and き.
    MarisaTrie trie;
    EXPECT_TRUE(trie.map(image.data() + where.reading_trie_offset, where.reading_trie_size));
    EXPECT_EQ(trie.num_keys(), 3u);
    if (layout == DictLayout::kIntervalIndex) {
      EXPECT_EQ(where.interval, 2u);
    }
  }
}

TEST(DictWriterTest, PicksTheLargestIntervalWhoseDeltasFit) {
  Kana();
  // 64 readings of 150 records of 8 bytes: the 63 readings after a base
  // span more than 65535 bytes, 31 of them do not.
  std::vector<DictEntry> entries;
  // At 8 bytes a record a reading takes 1200 bytes, so interval 64 needs a delta of 63 * 1200 =
  // 75600, above 65535, while interval 32 needs 31 * 1200 = 37200. The readings k1000 to k1063 are
  // distinct, and the same 150 surfaces recur under each.
  for (int i = 0; i < 64; ++i) {
    for (int r = 0; r < 150; ++r) {
      DictEntry e;
      e.reading = "k" + std::to_string(1000 + i);
      e.surface = "s" + std::to_string(r);
      e.parts = {{static_cast<uint16_t>(1 + r), 0, 0}};
      e.explicit_parts = true;  // 3 + 2 + 3 = 8 bytes, plus the surface id
      entries.push_back(e);
    }
  }
  std::string image, error;
  DictImageLayout where;
  ASSERT_TRUE(BuildDictImage(entries, DictOptions(), &image, &error, &where)) << error;
  EXPECT_EQ(where.interval, 32u);
  DictOptions fixed;
  // An interval set by the caller is not lowered to one that fits; the build fails instead.
  fixed.interval = 64;
  EXPECT_FALSE(BuildDictImage(entries, fixed, &image, &error));
  EXPECT_THAT(error, HasSubstr("smaller interval"));
}

TEST(DictWriterTest, CommandLineCompilesEveryDictionaryFormat) {
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/dict_writer_test.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string in = dir + "/in.txt", interval = dir + "/interval.txt", out = dir + "/out.bin";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // RunDictc opens it.
  std::ofstream(in) << "ねこ 猫 3000 550 p\n";
  std::ofstream(interval) << "@interval 4\nねこ 猫 3000 550\n";
  struct Case {
    const char* format;
    const std::string* input;
    int status;
  } cases[] = {
      {"dict", &in, 0},      {"kernel", &in, 0},       {"strategy", &in, 0},
      {"predict", &in, 0},   {"dict", &interval, 0},   {"strategy", &interval, 1},
      {"predict", &interval, 1},
  };
  for (const Case& c : cases) {
    std::ostringstream o, e;
    // Removes the previous case's output; otherwise a failing case could find the magic of an
    // earlier success.
    unlink(out.c_str());
    EXPECT_EQ(RunDictc({c.format, *c.input, out}, o, e), c.status) << c.format << " " << e.str();
    std::ifstream written(out, std::ios::binary);
    char magic[4] = {};
    written.read(magic, 4);
    // Ties the status to the file: the magic must be there on success and absent on failure. When
    // no file exists the read leaves the buffer zeroed, which does not match.
    EXPECT_EQ(c.status == 0, std::string(magic, 4) == std::string("\x5c\x92\x3f\xbe", 4))
        << c.format;
    if (c.status != 0) {
      EXPECT_THAT(e.str(), HasSubstr("'@interval' applies to dict and kernel"));
    }
  }
  // rmdir removes only an empty directory, so the files go first.
  unlink(in.c_str());
  unlink(interval.c_str());
  unlink(out.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace dictc
