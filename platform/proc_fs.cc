/*
 * Resolves a /proc path; on a host lstat is used, so even a dangling faked link counts as present.
 */
#include "platform/proc_fs.h"

#include <sys/stat.h>

#include "platform/device_root.h"

namespace platform {

std::string ProcPath(const std::string& proc_path) {
#ifdef KESTU_DEVICE_BUILD
  return proc_path;
#else
  std::string faked = DevicePath(proc_path);
  struct stat st;
  if (lstat(faked.c_str(), &st) == 0) return faked;
  return proc_path;
#endif
}

}  // namespace platform
