/*
 * Turns device paths into paths to open by putting the directory named in the environment before
 * them; a device build passes them unchanged. DevicePath joins onto DeviceRoot, which falls back
 * to an impossible directory, while RequireDeviceRoot ends the program when DeviceRootReady finds
 * no usable one.
 */
#include "platform/device_root.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Resolved under a path that cannot exist, for a host build started without
// a device root: opening anything there fails instead of reaching the host.
constexpr const char kNoRoot[] = "/nonexistent-device-root";

}  // namespace

std::string DeviceRoot() {
#ifdef KESTU_DEVICE_BUILD
  return "";
#else
  const char* root = std::getenv(kDeviceRootVariable);
  if (root == nullptr || root[0] == '\0') return kNoRoot;
  // Trailing slashes are dropped so that joining doubles none: "/tmp/t//" gives "/tmp/t". A lone
  // "/" stays.
  std::string r(root);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
#endif
}

bool DeviceRootReady(const char* program) {
#ifdef KESTU_DEVICE_BUILD
  (void)program;
  return true;
#else
  const char* root = std::getenv(kDeviceRootVariable);
  if (root == nullptr || root[0] == '\0') {
    std::fprintf(stderr,
                 "%s: DEVICE_ROOT is not set; this host build only runs inside a "
                 "simulated device tree (set DEVICE_ROOT to its directory)\n",
                 program);
    return false;
  }
  struct stat st;
  if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "%s: DEVICE_ROOT \"%s\" is not a directory\n", program, root);
    return false;
  }
  return true;
#endif
}

void RequireDeviceRoot(const char* program) {
  if (!DeviceRootReady(program)) std::exit(2);
}

std::string DevicePath(const std::string& absolute_path) {
#ifdef KESTU_DEVICE_BUILD
  return absolute_path;
#else
  std::string root = DeviceRoot();
  // A path without a leading slash still lands under the root: "dev/x" becomes root + "/dev/x".
  if (absolute_path.empty() || absolute_path[0] != '/') return root + "/" + absolute_path;
  return root + absolute_path;
#endif
}

}  // namespace platform
