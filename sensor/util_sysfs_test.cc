/*
 * Checks the bytes that land in an attribute inside a sandboxed device root, and the error code
 * for a missing one.
 */
#include "sensor/util_sysfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/device_sandbox.h"

namespace {

TEST(SysfsWriteInt, WritesTheNumberAndALineFeedUnderTheDeviceRoot) {
  testing_support::DeviceSandbox box;
  const char* old = std::getenv("DEVICE_ROOT");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("DEVICE_ROOT", box.root().c_str(), 1);

  const std::string attr = "/sys/devices/platform/msensor/driver/cpsopmode";
  // The attribute has to exist first, as the writer opens it without O_CREAT.
  box.WriteFile(attr, "");
  EXPECT_EQ(sysfs_write_int(attr.c_str(), 3), 0);
  EXPECT_EQ(box.ReadFile(attr), "3\n");
  // Each call writes from the start of the attribute.
  EXPECT_EQ(sysfs_write_int(attr.c_str(), -12), 0);
  EXPECT_EQ(box.ReadFile(attr), "-12\n");
  EXPECT_EQ(sysfs_write_int("/sys/devices/platform/none/driver/x", 1), -5);

  if (old) setenv("DEVICE_ROOT", saved.c_str(), 1); else unsetenv("DEVICE_ROOT");
}

}  // namespace
