/*
 * Runs the nvramrec program in a temporary device tree and checks its exit codes, its output and
 * the files it leaves. Records are written by one run and read by the next, so the calls within a
 * test depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;
using testing_support::RunResult;

TEST(NvramRec, CreateThenShowAndGet) {
  DeviceSandbox box;
  RunResult r = box.Run(NVRAMREC_BIN, {"create", "29", "8", "2", "00112233445566778899aAbB"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box.ReadFile("/data/nvram/record_29.desc"), "size=8\ncount=2\n");
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // 12 bytes given are padded to 8 * 2 = 16.
  EXPECT_EQ(box.ReadFile("/data/nvram/record_29"),
            std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\0\0\0\0", 16));

  r = box.Run(NVRAMREC_BIN, {"show", "29"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "size=8 count=2\n000000  00 11 22 33 44 55 66 77 88 99 aa bb 00 00 00 00\n");

  // Replaces the record with one of another shape. Ten zero bytes come first, so offset 10 holds
  // 4a 50, which is "JP".
  box.Run(NVRAMREC_BIN, {"create", "29", "16", "1", "000000000000000000004a50"});
  r = box.Run(NVRAMREC_BIN, {"get", "29", "10", "2"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "JP\n");
}

TEST(NvramRec, RefusesBadArgumentsAndMissingRecords) {
  DeviceSandbox box;
  // Code 2 stands for arguments that cannot be parsed, 1 for an operation that fails. A size of 0
  // parses as a number and is refused only when the record is created.
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"create", "29", "8"}, 2},
      {{"create", "x", "8", "1"}, 2},
      {{"create", "29", "8", "1", "abc"}, 2},
      {{"create", "29", "8", "1", "zz"}, 2},
      {{"create", "29", "0", "1"}, 1},
      {{"show", "29"}, 1},
      {{"get", "29", "0", "1"}, 1},
      {{"frob", "29"}, 2},
  };
  for (const Case& c : cases) {
    RunResult r = box.Run(NVRAMREC_BIN, c.args);
    EXPECT_EQ(r.exit_code, c.code) << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_FALSE(box.Exists("/data/nvram/record_29"));
  ASSERT_EQ(box.Run(NVRAMREC_BIN, {"create", "29", "4", "1"}).exit_code, 0);
  // Offset 3 plus length 2 is 5, one byte past the record of 4.
  EXPECT_EQ(box.Run(NVRAMREC_BIN, {"get", "29", "3", "2"}).exit_code, 1);
}

}  // namespace
