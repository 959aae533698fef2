#include "platform/shell_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/device_root.h"

namespace platform {

int RunShellCommand(const std::string& device_path) {
#ifdef KESTU_DEVICE_BUILD
  return std::system(device_path.c_str());
#else
  std::string path = DevicePath(device_path);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // "$0" runs the path as one command word, as the shell would run it.
    execl("/bin/sh", "sh", "-c", "\"$0\"", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
#endif
}

}  // namespace platform
