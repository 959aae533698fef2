// Running a program of the device, as system() runs a command that is a
// path: through the shell, waiting for it to end.
//
// The host form runs the program at the path under $DEVICE_ROOT; the path
// reaches the shell as an argument, never as shell text.
#ifndef PLATFORM_SHELL_COMMAND_H_
#define PLATFORM_SHELL_COMMAND_H_

#include <string>

namespace platform {

// Returns the wait status as system() does, or -1 when no shell could run.
int RunShellCommand(const std::string& device_path);

}  // namespace platform

#endif  // PLATFORM_SHELL_COMMAND_H_
