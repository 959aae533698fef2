// The pieces of the program flow that run inside the test process.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>

#include "provisioning/lokus/lokus.h"
#include "provisioning/lokus/lokus_sandbox.h"

namespace lokus {
namespace {

// One newline at most is forgiven: "us\n\n" loses its last byte, and the newline that remains is
// no letter. The case with an embedded NUL passes its length of 3 explicitly, since a plain
// literal would end at the NUL and test only "u".
TEST(PresetCode, AcceptsTwoOrThreeLettersWithAnOptionalNewlineOnly) {
  struct Case {
    std::string bytes;
    bool ok;
    const char* code;
  } cases[] = {
      {"us", true, "us"},   {"uae", true, "uae"}, {"US", true, "US"},  {"us\n", true, "us"},
      {"u\n", false, ""},   {"u", false, ""},     {"", false, ""},     {"u1", false, ""},
      {"../", false, ""},   {"u s", false, ""},   {"us\r", false, ""}, {std::string("u\0s", 3), false, ""},
      {"\n\n", false, ""},  {"usa\n", true, "usa"}, {"gbrx", false, ""}, {"gbrx\n", false, ""},
      {"us\n\n", false, ""}, {"gbrxy", false, ""}, {"uaeuae", false, ""},
  };
  for (const Case& c : cases) {
    // Starting values that no accepted case expects show that the parser really filled both
    // outputs.
    char code[4] = "zzz";
    int length = -1;
    EXPECT_EQ(lokus_parse_preset(c.bytes.data(), static_cast<int>(c.bytes.size()), code, &length), c.ok)
        << '"' << c.bytes << '"';
    if (c.ok) {
      EXPECT_STREQ(code, c.code);
      EXPECT_EQ(length, static_cast<int>(std::strlen(c.code)));
    }
  }
}

TEST(FactoryItem, ComesZeroedWithItsPrivateAreaBehind) {
  // 57 is the highest valid id, so 58 is the first one refused.
  EXPECT_EQ(factory_item_new(58, 16), nullptr);
  FactoryItem* item = factory_item_new(57, 64);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, 57u);
  EXPECT_EQ(item->self, item);
  EXPECT_EQ(item->handler, &factory_item_default_handler);
  EXPECT_EQ(item->reserved0, 0u);
  EXPECT_EQ(item->reserved1, 0u);
  // The private area must begin directly behind the item and be zero over the whole requested
  // size.
  const unsigned char* priv = static_cast<const unsigned char*>(factory_item_private(item));
  EXPECT_EQ(static_cast<const void*>(priv), static_cast<const void*>(item + 1));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(priv[i], 0);
  factory_item_free(item);
}

class RecordFile : public lokus_test::InDeviceTree {};

TEST_F(RecordFile, WritesTheCodeOverAnyOlderRecord) {
  // A null code is refused before the file is opened, so no empty record is created.
  EXPECT_EQ(lokus_write_cc_file(nullptr, 2), -1);
  EXPECT_FALSE(box_.Exists("/fac/.CC"));
  ASSERT_EQ(lokus_write_cc_file("uae", 3), 0);
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "uae");
  struct stat st;
  ASSERT_EQ(stat(box_.Path("/fac/.CC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lokus_write_cc_file("us", 2), 0);
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "us");  // no tail of the longer code
  // Neither write failed, so the error property must still be unset.
  EXPECT_EQ(box_.GetProperty("persist.tolvanne.cccode"), "");
}

TEST_F(RecordFile, AnUnopenableRecordIsReportedInItsProperty) {
  // A directory in the record's place makes open for writing fail, whatever rights the test runs
  // with.
  box_.MakeDir("/fac/.CC");
  EXPECT_EQ(lokus_write_cc_file("us", 2), -1);
  EXPECT_EQ(box_.GetProperty("persist.tolvanne.cccode"), "crerr");
}

}  // namespace
}  // namespace lokus
