// Test fixture: a fresh device tree that this process uses as its
// DEVICE_ROOT, with helpers for the screen and the input devices.
#ifndef PROVISIONING_LOKUS_LOKUS_SANDBOX_H_
#define PROVISIONING_LOKUS_LOKUS_SANDBOX_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/testing/device_sandbox.h"
#include "provisioning/lokus/test_screen.h"

namespace lokus_test {

class InDeviceTree : public ::testing::Test {
 protected:
  // The screen: framebuffer node and console node.
  void MakeScreen(uint32_t xres = 600, uint32_t yres = 800, uint32_t pages = 2) {
    ASSERT_TRUE(platform::FbCreateHostDevice("/dev/graphics/fb0", xres, yres, pages));
    box_.WriteFile("/dev/tty0", "text\n");
  }

  std::vector<platform::FbPan> Pans() const { return platform::FbReadPans("/dev/graphics/fb0"); }

  Picture Frame(const platform::FbPan& pan) const {
    Picture pic;
    pic.width = static_cast<int>(pan.width);
    pic.height = static_cast<int>(pan.height);
    EXPECT_TRUE(platform::FbLoadPanFrame("/dev/graphics/fb0", pan, &pic.pixels));
    return pic;
  }

  std::vector<Picture> Frames() const {
    std::vector<Picture> out;
    for (const platform::FbPan& p : Pans()) out.push_back(Frame(p));
    return out;
  }

  testing_support::DeviceSandbox box_;
  testing_support::ScopedDeviceRoot root_{box_};
};

}  // namespace lokus_test

#endif  // PROVISIONING_LOKUS_LOKUS_SANDBOX_H_
