/*
 * Tests path mapping, the property store, the devprop program and unprivileged sandbox runs. The
 * first groups call the library directly under a scoped device root and check both return values
 * and the files left behind. The later ones start devprop as a separate process and judge it by
 * output and exit code, so state passes between runs only through the sandbox's files.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device_root.h"
#include "platform/properties.h"
#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;
using testing_support::ScopedDeviceRoot;

TEST(DeviceRoot, PathsGoUnderTheRoot) {
  DeviceSandbox box;
  // The trailing slash must not show up as a double slash in the mapped path.
  ScopedDeviceRoot env(box.root() + "/");
  EXPECT_EQ(platform::DevicePath("/dev/msensor"), box.root() + "/dev/msensor");
  EXPECT_TRUE(platform::DeviceRootReady("test"));
}

TEST(DeviceRoot, UnsetRootIsRefusedAndResolvesNowhere) {
  ScopedDeviceRoot env(nullptr);
  EXPECT_FALSE(platform::DeviceRootReady("test"));
  // rfind gives 0 only if the result starts with the bare device path, which would mean the host's
  // own /data/misc.
  EXPECT_NE(platform::DevicePath("/data/misc").rfind("/data/misc"), 0u);
  setenv("DEVICE_ROOT", "/nonexistent/dir/for/test", 1);
  EXPECT_FALSE(platform::DeviceRootReady("test"));
}

TEST(Properties, SetGetAndDefault) {
  DeviceSandbox box;
  ScopedDeviceRoot env(box.root());
  char value[PROPERTY_VALUE_MAX];
  // The return value is the length of what was copied, here the 4 characters of the default.
  EXPECT_EQ(property_get("persist.x.y", value, "dflt"), 4);
  EXPECT_STREQ(value, "dflt");
  ASSERT_EQ(property_set("persist.x.y", "-1"), 0);
  EXPECT_EQ(property_get("persist.x.y", value, "dflt"), 2);
  EXPECT_STREQ(value, "-1");
  ASSERT_EQ(property_set("persist.x.y", "1"), 0);
  property_get("persist.x.y", value, "");
  EXPECT_STREQ(value, "1");
  // The file holds the bare value, with no newline after it.
  EXPECT_EQ(box.ReadFile("/properties/persist.x.y"), "1");
}

TEST(Properties, ReadOnlyPropertySetOnce) {
  DeviceSandbox box;
  ScopedDeviceRoot env(box.root());
  ASSERT_EQ(property_set("ro.product.countrycode", "JP"), 0);
  // The value itself is valid; only the existing "ro." entry makes this fail.
  EXPECT_EQ(property_set("ro.product.countrycode", "US"), -1);
  char value[PROPERTY_VALUE_MAX];
  property_get("ro.product.countrycode", value, "");
  EXPECT_STREQ(value, "JP");
}

TEST(Properties, BadKeysAndValuesAreRejected) {
  DeviceSandbox box;
  ScopedDeviceRoot env(box.root());
  // PROPERTY_VALUE_MAX counts the terminator, so a string of that many characters is one too long.
  std::string long_value(PROPERTY_VALUE_MAX, 'v');
  struct Case { const char* key; const char* value; } cases[] = {
      {"", "a"}, {"../escape", "a"}, {"a/b", "a"}, {"a..b", "a"}, {".hidden", "a"},
      {"this.key.is.far.too.long.to.be.a.name", "a"}, {"ok.key", long_value.c_str()},
      {nullptr, "a"}, {"ok.key", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(property_set(c.key, c.value), -1) << (c.key ? c.key : "(null)");
  }
  // "../escape" taken from the properties directory would land here, directly under the root.
  EXPECT_FALSE(box.Exists("/escape"));
}

TEST(Devprop, SetsAndGetsFromTheCommandLine) {
  DeviceSandbox box;
  auto r = box.Run(DEVPROP_BIN, {"set", "persist.localization.result", "1"});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = box.Run(DEVPROP_BIN, {"get", "persist.localization.result"});
  EXPECT_EQ(r.out, "1\n");
  r = box.Run(DEVPROP_BIN, {"list"});
  EXPECT_EQ(r.out, "[persist.localization.result]: [1]\n");
  r = box.Run(DEVPROP_BIN, {"bogus"});
  EXPECT_EQ(r.exit_code, 2);
}

// An unprivileged run needs no way through the directories above the
// program or the tree: both lie here under a directory closed to others.
TEST(Sandbox, UnprivilegedRunHoldsWhereverTheProgramAndTheTreeLie) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char closed[] = "/tmp/kestu-closed-XXXXXX";
  ASSERT_NE(mkdtemp(closed), nullptr);
  ASSERT_EQ(chmod(closed, 0700), 0);
  const std::string program = std::string(closed) + "/bin/devprop";
  std::filesystem::create_directories(std::string(closed) + "/bin");
  std::filesystem::copy_file(DEVPROP_BIN, program);
  {
    const char* old = std::getenv("TMPDIR");
    // Copied, since the setenv below may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", closed, 1);
    DeviceSandbox box;
    // Restored once the sandbox exists; an unset variable is removed again rather than left empty.
    if (old != nullptr) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    // Confirms that the tree really lies under the closed directory; otherwise the runs below
    // would prove nothing.
    ASSERT_EQ(box.root().rfind(closed, 0), 0u);
    box.SetProperty("ro.product.countrycode", "jp");
    auto r = box.RunUnprivileged(program, {"get", "ro.product.countrycode"});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "jp\n");
    // As root the run is another user's: the tree's directories are root's.
    r = box.RunUnprivileged(program, {"set", "persist.localization.result", "1"});
    // Run as root, the child is another user and cannot write the tree, so devprop exits with 1;
    // otherwise it owns the tree and succeeds.
    EXPECT_EQ(r.exit_code, geteuid() == 0 ? 1 : 0) << r.err;
  }
  // Comes after the inner scope, so box is destroyed before its parent directory is removed.
  std::filesystem::remove_all(closed);
}

}  // namespace
