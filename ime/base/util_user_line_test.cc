/*
 * Tests the line scrambler by writing lines to temporary files and reading them back, or by
 * comparing the raw bytes. Writer and reader share no state but the file and a line counter that
 * each side passes in; the counter picks the key, so both must start from the same number. The
 * tests follow that counter closely: it moves on only after a complete line is written or read.
 * The rest covers buffer limits, truncated files, refused text and write errors.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

// An anonymous temporary file, closed at the end of the scope.
class TempFile {
 public:
  TempFile() : f_(std::tmpfile()) {}
  ~TempFile() {
    // tmpfile returns null on failure, and fclose must not be given a null stream.
    if (f_ != nullptr) std::fclose(f_);
  }
  FILE* get() const { return f_; }

  // Returns the whole file and leaves the position at the start, so it can be called again or
  // followed by a read from the first line.
  std::string Bytes() const {
    // A stream that was just written has to be flushed or repositioned before it is read.
    std::fflush(f_);
    std::rewind(f_);
    std::string out;
    // c is an int so that a byte 0xFF stays distinct from EOF; scrambled data can contain any byte
    // value.
    for (int c; (c = std::fgetc(f_)) != EOF;) out += static_cast<char>(c);
    std::rewind(f_);
    return out;
  }
  // Replaces the contents with bytes and rewinds.
  void Set(const std::string& bytes) {
    // Starting over with a new file means that shorter contents leave no old bytes behind them.
    std::fclose(f_);
    f_ = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f_);
    std::rewind(f_);
  }

 private:
  FILE* f_;
};

// Works out the key of a line separately from the writer. The counter is laid out lowest byte
// first by shifts, so the result does not depend on the byte order of the machine.
unsigned char Key(unsigned int counter) {
  const unsigned char le[4] = {static_cast<unsigned char>(counter),
                               static_cast<unsigned char>(counter >> 8),
                               static_cast<unsigned char>(counter >> 16),
                               static_cast<unsigned char>(counter >> 24)};
  return static_cast<unsigned char>(Util::hash_32(le, 4) & 0xFF);
}

// Writes the lines as lines 0, 1, 2, ... of a fresh file.
void WriteLines(TempFile& file, const std::vector<std::string>& lines) {
  unsigned int counter = 0;
  for (const std::string& line : lines) {
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_EQ(0, Util::UserWriteLine(line.c_str(), counter, file.get()));
  }
  ASSERT_EQ(lines.size(), counter);
  std::fflush(file.get());
  std::rewind(file.get());
}

// Gives 254 bytes. NUL is left out because it would end the C string, and the line feed because
// the writer refuses it.
std::string AllBytesButNulAndLineFeed() {
  std::string s;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n') s += static_cast<char>(b);
  }
  return s;
}

TEST(UserLineScrambler, HashIsKeyedMurmurOfTheCounter) {
  // Four zero bytes look the same in either byte order, so the integer can be hashed directly.
  const unsigned int zero = 0;
  EXPECT_EQ(MurmurHash2(&zero, 4, kUserFileMagic), Util::hash_32(&zero, 4));
  EXPECT_EQ(MurmurHash2("abc", 3, kUserFileMagic), Util::hash_32("abc", 3));
}

TEST(UserLineScrambler, RoundTripFromLineZero) {
  const std::vector<std::string> lines = {
      "", "abc", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 1 2", AllBytesButNulAndLineFeed(),
      std::string(1534, 'x'), "last"};
  TempFile file;
  WriteLines(file, lines);
  unsigned int counter = 0;
  // The 1534-character line needs 1536 bytes here, counting its line feed and the closing NUL.
  std::vector<char> buf(kLearnLogLineBufferSize);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(kUserLineRead, Util::UserReadLine(buf.data(), buf.size(), counter, file.get())) << i;
    // Comparing inside EXPECT_TRUE keeps the long binary lines out of a failure message; the index
    // is enough to find the line.
    EXPECT_TRUE(lines[i] + "\n" == std::string(buf.data())) << i;
    EXPECT_EQ(i + 1, counter);
  }
  // A read at the end of the file empties the buffer and does not count as a line.
  EXPECT_EQ(kUserLineEnd, Util::UserReadLine(buf.data(), buf.size(), counter, file.get()));
  EXPECT_STREQ("", buf.data());
  EXPECT_EQ(lines.size(), counter);
}

TEST(UserLineScrambler, FileFormat) {
  TempFile file;
  unsigned int counter = 5;
  ASSERT_EQ(0, Util::UserWriteLine("", counter, file.get()));
  ASSERT_EQ(0, Util::UserWriteLine("A\x01", counter, file.get()));
  EXPECT_EQ(7u, counter);
  const unsigned char k5 = Key(5), k6 = Key(6);
  const std::string want = {static_cast<char>(0xA0 ^ k5), static_cast<char>(0x14 ^ k6),
                            static_cast<char>(0x10 ^ k6), static_cast<char>(0xA0 ^ k6)};
  EXPECT_EQ(want, file.Bytes());
}

TEST(UserLineScrambler, KeyChangesWithTheLineNumber) {
  // Keys are one byte wide, so two line numbers can share a key. The comparison below means
  // something only if these two differ.
  ASSERT_NE(Key(0), Key(1));  // holds for the built-in seed
  TempFile a, b;
  unsigned int zero = 0, one = 1;
  ASSERT_EQ(0, Util::UserWriteLine("same text", zero, a.get()));
  ASSERT_EQ(0, Util::UserWriteLine("same text", one, b.get()));
  EXPECT_NE(a.Bytes(), b.Bytes());
  EXPECT_EQ(std::string::npos, a.Bytes().find("same"));
}

TEST(UserLineScrambler, WrongStartingCounterDoesNotReadBack) {
  TempFile file;
  WriteLines(file, {"first line", "second line"});
  unsigned int counter = 1;
  char buf[64];
  const unsigned int status = Util::UserReadLine(buf, sizeof(buf), counter, file.get());
  // With the wrong key the line feed may not be recognised, so the status is left open; only a
  // successful read of the true text is ruled out.
  EXPECT_FALSE(status == kUserLineRead && std::string(buf) == "first line\n");
}

TEST(UserLineScrambler, EndInsideLastLine) {
  TempFile file;
  WriteLines(file, {"one", "two"});
  std::string bytes = file.Bytes();
  bytes.pop_back();  // drop the scrambled line feed
  file.Set(bytes);
  unsigned int counter = 0;
  char buf[64];
  ASSERT_EQ(kUserLineRead, Util::UserReadLine(buf, sizeof(buf), counter, file.get()));
  EXPECT_STREQ("one\n", buf);
  // The text before the cut is still delivered, without a line feed, and the counter stays at 1
  // because the line was not complete.
  EXPECT_EQ(kUserLinePartial, Util::UserReadLine(buf, sizeof(buf), counter, file.get()));
  EXPECT_STREQ("two", buf);
  EXPECT_EQ(1u, counter);
}

TEST(UserLineScrambler, EmptyFileEnds) {
  TempFile file;
  unsigned int counter = 0;
  // The old contents show that the reader really empties the buffer.
  char buf[8] = "junk";
  EXPECT_EQ(kUserLineEnd, Util::UserReadLine(buf, sizeof(buf), counter, file.get()));
  EXPECT_STREQ("", buf);
  EXPECT_EQ(0u, counter);
}

// A line fits when size is at least its length plus two: "xy" fills 4 bytes with its line feed and
// NUL, while "xyz" would need 5.
TEST(UserLineScrambler, NoRoom) {
  struct Case {
    std::string line;
    unsigned int size;
    unsigned int status;
    std::string buf;
  } cases[] = {
      {"", 2, kUserLineRead, "\n"},
      {"x", 2, kUserLineNoRoom, ""},
      {"xy", 4, kUserLineRead, "xy\n"},
      {"xyz", 4, kUserLineNoRoom, ""},
      {"x", 1, kUserLineNoRoom, ""},
  };
  for (const Case& c : cases) {
    TempFile file;
    WriteLines(file, {c.line});
    unsigned int counter = 0;
    // Larger than any size in the table, so the reader is limited by the size it is told and not
    // by the real array.
    char buf[16] = "junk";
    EXPECT_EQ(c.status, Util::UserReadLine(buf, c.size, counter, file.get())) << c.line << "/" << c.size;
    EXPECT_EQ(c.buf, std::string(buf)) << c.line << "/" << c.size;
    EXPECT_EQ(c.status == kUserLineRead ? 1u : 0u, counter);
  }

  // With size 0 there is no room even for a NUL, so the buffer must stay as it was.
  char untouched[4] = "abc";
  unsigned int counter = 0;
  TempFile file;
  EXPECT_EQ(kUserLineNoRoom, Util::UserReadLine(untouched, 0, counter, file.get()));
  EXPECT_STREQ("abc", untouched);
}

// A line too long for the buffer leaves the rest unread and the counter
// unchanged, so the next read returns the tail of the same line.
TEST(UserLineScrambler, NoRoomLeavesTheRestOfTheLine) {
  TempFile file;
  WriteLines(file, {"abcdef", "next"});
  unsigned int counter = 0;
  char buf[64];
  EXPECT_EQ(kUserLineNoRoom, Util::UserReadLine(buf, 4, counter, file.get()));
  EXPECT_STREQ("", buf);
  EXPECT_EQ(0u, counter);
  EXPECT_EQ(kUserLineRead, Util::UserReadLine(buf, sizeof(buf), counter, file.get()));
  EXPECT_STREQ("def\n", buf);
  EXPECT_EQ(kUserLineRead, Util::UserReadLine(buf, sizeof(buf), counter, file.get()));
  EXPECT_STREQ("next\n", buf);
}

// Nothing is written that the reader with the given buffer cannot read back.
TEST(UserLineScrambler, WriterRefusesUnreadableLines) {
  // The limit is the reader's buffer less two: 1534 characters for the default and 1022 for
  // kCorrectDictLineBufferSize. Each limit is tried at its last accepted and first refused length.
  struct Case {
    std::string text;
    unsigned int reader_buffer;  // 0: the default
    int result;
  } cases[] = {
      {std::string(1534, 'a'), 0, 0},
      {std::string(1535, 'a'), 0, -1},
      {std::string(1022, 'a'), kCorrectDictLineBufferSize, 0},
      {std::string(1023, 'a'), kCorrectDictLineBufferSize, -1},
      {"", 2, 0},
      {"a", 2, -1},
      {"", 1, -1},
      {"two\nlines", 0, -1},
      {"\n", 0, -1},
  };
  for (const Case& c : cases) {
    TempFile file;
    unsigned int counter = 3;
    // Leaving the argument out exercises the default declared for the function.
    const int r = c.reader_buffer == 0
                      ? Util::UserWriteLine(c.text.c_str(), counter, file.get())
                      : Util::UserWriteLine(c.text.c_str(), counter, file.get(), c.reader_buffer);
    EXPECT_EQ(c.result, r) << c.text.size() << "/" << c.reader_buffer;
    if (r != 0) {
      EXPECT_EQ(3u, counter);
      // The checks come before the first byte is written, so a refused line leaves the file empty.
      EXPECT_EQ("", file.Bytes());
      continue;
    }
    EXPECT_EQ(4u, counter);
    std::rewind(file.get());
    const unsigned int size = c.reader_buffer == 0 ? kLearnLogLineBufferSize : c.reader_buffer;
    std::vector<char> buf(size);
    // Back to the number the line was written under, since the reader needs the same key.
    counter = 3;
    EXPECT_EQ(kUserLineRead, Util::UserReadLine(buf.data(), size, counter, file.get()));
    EXPECT_TRUE(c.text + "\n" == std::string(buf.data())) << c.text.size();
  }
}

TEST(UserLineScrambler, WriteErrorKeepsTheCounter) {
  TempFile scratch;
  const std::string path = ::testing::TempDir() + "/user_line_ro.txt";
  FILE* make = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, make);
  std::fclose(make);
  FILE* ro = std::fopen(path.c_str(), "r");  // writes to it fail
  ASSERT_NE(nullptr, ro);
  unsigned int counter = 2;
  EXPECT_EQ(-1, Util::UserWriteLine("text", counter, ro));
  // Empty text writes nothing but the line feed, so this reaches the error check of that last
  // write.
  EXPECT_EQ(-1, Util::UserWriteLine("", counter, ro));
  EXPECT_EQ(2u, counter);
  std::fclose(ro);
  std::remove(path.c_str());

  // The stream is valid here, so the null text alone causes the refusal.
  EXPECT_EQ(-1, Util::UserWriteLine(nullptr, counter, scratch.get()));
  EXPECT_EQ(-1, Util::UserWriteLine("x", counter, nullptr));
  EXPECT_EQ(2u, counter);
}

}  // namespace
