// Input event devices: opening them, their names and their event records.
//
// Host form: each device node /dev/input/eventN is a named pipe (FIFO) that
// a test or a person writes 16-byte event records into; the name that the
// device reports is the first line of /sys/class/input/eventN/device/name.
// A host node is opened so that it never reports end of file when its
// writers close.
#ifndef PLATFORM_INPUT_DEVICES_H_
#define PLATFORM_INPUT_DEVICES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The event record as the 32-bit device delivers it: 16 bytes.
struct InputEventRecord {
  uint32_t tv_sec;
  uint32_t tv_usec;
  uint16_t type;
  uint16_t code;
  int32_t value;
};
static_assert(sizeof(InputEventRecord) == 16, "event records are 16 bytes");

// Opens an event device for reading; -1 with errno.
int InputOpen(const std::string& device_path);
// Copies the device's name (NUL-terminated, cut to `size`) into `name`;
// returns its length, or -1 with errno (the name request).
int InputGetName(int fd, char* name, size_t size);
void InputClose(int fd);

// Host form only. Creates /dev/input/event<index> with the given name.
bool InputCreateHostDevice(int index, const std::string& name);
// Writes event records to a device node without waiting; false when no
// program has the device open or the write fails.
bool InputSendEvents(const std::string& device_path, const std::vector<InputEventRecord>& events);
// The events of one touch at (x, y): multi-touch position, point end and
// synchronisation.
std::vector<InputEventRecord> InputTouchEvents(int x, int y);

}  // namespace platform

#endif  // PLATFORM_INPUT_DEVICES_H_
