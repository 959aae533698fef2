// Paths of the process table (/proc/<pid>/...).
//
// A device build uses them as they stand. A host build first looks for the
// entry under the device root ($DEVICE_ROOT/proc/...), where a test can lay
// out a fake process, and otherwise reads the host's own /proc entry; the
// process table is only ever read.
#ifndef PLATFORM_PROC_FS_H_
#define PLATFORM_PROC_FS_H_

#include <string>

namespace platform {

// Maps an absolute /proc path ("/proc/123/stat") to the path to read.
std::string ProcPath(const std::string& proc_path);

}  // namespace platform

#endif  // PLATFORM_PROC_FS_H_
