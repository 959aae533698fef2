// Every absolute device and file path of the programs goes through here.
//
// A device build uses the paths as they stand. A host build puts them under
// the directory named by the DEVICE_ROOT environment variable, so that a host
// run works inside a simulated device tree and never touches the host's own
// /dev, /sys, /data, /system or /fac.
#ifndef PLATFORM_DEVICE_ROOT_H_
#define PLATFORM_DEVICE_ROOT_H_

#include <string>

namespace platform {

// Name of the environment variable that holds the simulated device tree.
inline constexpr const char kDeviceRootVariable[] = "DEVICE_ROOT";

// Returns true when paths can be resolved: always on a device build, and on a
// host build only when DEVICE_ROOT names a directory. Otherwise writes a
// message naming `program` to the standard error stream and returns false.
bool DeviceRootReady(const char* program);

// Call first thing in main(): exits with status 2 when DeviceRootReady fails.
void RequireDeviceRoot(const char* program);

// Maps an absolute device path ("/dev/msensor") to the path to open. On a host
// build without DEVICE_ROOT the result lies under a directory that does not
// exist, so nothing on the host is ever reached.
std::string DevicePath(const std::string& absolute_path);

// The directory of the simulated tree ("" on a device build).
std::string DeviceRoot();

}  // namespace platform

#endif  // PLATFORM_DEVICE_ROOT_H_
