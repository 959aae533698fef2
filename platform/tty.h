// The virtual console's display mode (text or graphics).
//
// Host form: the console node is a regular file; setting a mode rewrites it
// to one line, "text" or "graphics".
#ifndef PLATFORM_TTY_H_
#define PLATFORM_TTY_H_

#include <string>

namespace platform {

enum : int {
  kTtyModeText = 0,
  kTtyModeGraphics = 1,
};

// Opens a console node read-write and synchronous; -1 with errno.
int TtyOpen(const std::string& device_path);
// Sets the display mode of an open console; 0, or -1 with errno.
int TtySetMode(int fd, int mode);
void TtyClose(int fd);

}  // namespace platform

#endif  // PLATFORM_TTY_H_
