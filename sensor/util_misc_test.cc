/*
 * Checks the integer text helpers against real temporary files and the list functions against
 * nodes on the stack. The file tests compare raw bytes, return codes and the effect of the seek
 * flag. The list test grows one list and takes it apart again, so each step depends on the head
 * left by the one before.
 */
#include "sensor/util_misc.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Owns a temporary file, which is closed and deleted when the object goes out of scope.
class TempFile {
 public:
  TempFile() {
    char path[] = "/tmp/tilmon-util-XXXXXX";
    fd_ = mkstemp(path);
    path_ = path;
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Content() const {
    std::string out;
    char buf[64];
    ssize_t n = pread(fd_, buf, sizeof(buf), 0);
    if (n > 0) out.assign(buf, static_cast<size_t>(n));
    return out;
  }
  // Returns void because the fatal ASSERT macros need it. pwrite does not move the file offset, so
  // tests position it themselves.
  void Set(const std::string& text) {
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    ASSERT_EQ(pwrite(fd_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  }

 private:
  int fd_ = -1;
  std::string path_;
};

TEST(TxtFileInt, WriteKeepsTheTerminatingNul) {
  TempFile f;
  ASSERT_EQ(txt_file_write_int(f.fd(), 4321, 1, 1), 0);
  EXPECT_EQ(f.Content(), std::string("4321\n\0", 6));
  ASSERT_EQ(txt_file_write_int(f.fd(), -7, 1, 0), 0);  // rewritten from offset 0
  // Only the first 3 bytes are compared: the file is not truncated, so the tail of the longer
  // "4321" text is still behind them.
  EXPECT_EQ(f.Content().substr(0, 3), std::string("-7\0", 3));
  EXPECT_EQ(txt_file_write_int(-1, 1, 0, 1), -1);
}

TEST(TxtFileInt, ReadTable) {
  struct Case {
    std::string content;
    int result;
    int value;  // -1: left as it was
  } cases[] = {
      {"1234\n", 0, 1234},
      {std::string("99\n\0", 4), 0, 99},
      {"  -15 trailing", 0, -15},
      {"0000000000000042", 0, 0},  // only 15 bytes are read, %11d takes 11 of them
      {"abc", -22, -1},
      {"", -5, -1},
  };
  for (const Case& c : cases) {
    TempFile f;
    f.Set(c.content);
    lseek(f.fd(), 0, SEEK_END);  // the seek flag must bring it back
    // Stays -1 in the failing cases, which shows that the output is untouched on error.
    int value = -1;
    EXPECT_EQ(txt_file_read_int(f.fd(), &value, 1), c.result) << c.content;
    EXPECT_EQ(value, c.value) << c.content;
  }
}

TEST(TxtFileInt, ReadWithoutSeekStartsWhereTheFileIs) {
  TempFile f;
  f.Set("12 34");
  // Offset 3 is the "3" of "34"; a rewind would give 12 instead.
  lseek(f.fd(), 3, SEEK_SET);
  int value = 0;
  EXPECT_EQ(txt_file_read_int(f.fd(), &value, 0), 0);
  EXPECT_EQ(value, 34);
}

// The link sits behind another field, so LIST_ENTRY has to subtract a nonzero offset to get back
// to the item.
struct Item {
  int id;
  list_node link;
};

TEST(List, AddFindRemove) {
  Item a{1, {nullptr}}, b{2, {nullptr}}, c{3, {nullptr}}, stray{4, {nullptr}};
  list_node* head = list_init();
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(list_remove(head, &a.link), nullptr);
  head = list_add_head(&a.link, head);
  head = list_add_head(&b.link, head);
  head = list_add_head(&c.link, head);
  // Newest first.
  EXPECT_EQ(LIST_ENTRY(head, Item, link)->id, 3);
  EXPECT_EQ(LIST_ENTRY(head->next, Item, link)->id, 2);
  EXPECT_EQ(list_find(head, &a.link), &a.link);
  EXPECT_EQ(list_find(head, &stray.link), nullptr);

  head = list_remove(head, &b.link);  // middle
  EXPECT_EQ(list_find(head, &b.link), nullptr);
  EXPECT_EQ(head->next, &a.link);
  // Removing a node that was never added leaves the list and its head unchanged.
  head = list_remove(head, &stray.link);  // not in the list
  EXPECT_EQ(head, &c.link);
  head = list_remove(head, &c.link);  // head
  EXPECT_EQ(head, &a.link);
  head = list_remove(head, &a.link);  // last
  EXPECT_EQ(head, nullptr);
}

}  // namespace
