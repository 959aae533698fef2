// Flushing the file systems and restarting the device.
//
// Host form: nothing is flushed or restarted; each call appends a line to
// $DEVICE_ROOT/reboot.log ("sync", "reboot 0x01234567") and a reboot then
// ends the process with status 0.
#ifndef PLATFORM_REBOOT_H_
#define PLATFORM_REBOOT_H_

namespace platform {

// The restart command of reboot().
inline constexpr int kRebootRestart = 0x01234567;

void DeviceSync();
// Does not return.
[[noreturn]] void DeviceReboot(int command);

}  // namespace platform

#endif  // PLATFORM_REBOOT_H_
