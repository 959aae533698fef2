// Lokus: sets the device's country code, then reboots.
#include <unistd.h>

#include "platform/device_root.h"
#include "platform/reboot.h"
#include "provisioning/lokus/fbui.h"
#include "provisioning/lokus/lokus.h"

int main(int /*argc*/, char** /*argv*/) {
  platform::RequireDeviceRoot("Lokus");
  lokus::fbui_init();
  sleep(1);
  lokus::lokus_init();
  sleep(1);
  lokus::console_print("[MAIN] Rebooting...\n");
  platform::DeviceSync();
  platform::DeviceReboot(platform::kRebootRestart);
}
