// The magnetometer driver's device node (/dev/msensor) and its requests.
//
// A device build opens the node and issues real ioctl requests. A host build
// talks to the driver simulator (tools/msensor_sim) instead: the node is a
// Unix stream socket at the mapped device path, each calling thread gets its
// own connection, and every request travels as one message (header, then the
// bytes the request writes) and gets one reply (header, then the bytes the
// request reads). A request keeps its number, direction and argument size.
#ifndef PLATFORM_MSENSOR_H_
#define PLATFORM_MSENSOR_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

// Requests of the magnetometer driver (magic 0x83).
inline constexpr unsigned long KXM_IOCTL_GET_DELAY = 0x8004831d;       // int32 read
inline constexpr unsigned long KXM_IOCTL_GET_MFLAG = 0x8002831e;       // int16 read
inline constexpr unsigned long KXM_IOCTL_GET_OFLAG = 0x8002831f;       // int16 read
inline constexpr unsigned long KXM_IOCTL_GET_EVENT_FLAG = 0x80048320;  // int32 read, blocks
inline constexpr unsigned long KXM_IOCTL_SET_SENSOR_DATA = 0x40308321; // 48-byte write

// Bits of the event flags.
inline constexpr uint32_t KXM_EVENT_OFLAG = 1u << 0;
inline constexpr uint32_t KXM_EVENT_MFLAG = 1u << 1;
inline constexpr uint32_t KXM_EVENT_ODELAY = 1u << 8;
inline constexpr uint32_t KXM_EVENT_MDELAY = 1u << 9;

// One output record written with KXM_IOCTL_SET_SENSOR_DATA.
struct kxm_sensor_data {
  int32_t type;
  int32_t x;
  int32_t y;
  int32_t z;
  int32_t status;
  uint8_t reserved[28];
};
static_assert(sizeof(kxm_sensor_data) == 48, "driver record is 48 bytes");

namespace platform {

// Direction bits and argument size carried in a request number.
inline constexpr unsigned kMsensorDirWrite = 1;  // caller -> driver
inline constexpr unsigned kMsensorDirRead = 2;   // driver -> caller
inline unsigned MsensorRequestDir(unsigned long request) {
  return static_cast<unsigned>((request >> 30) & 3u);
}
inline size_t MsensorRequestSize(unsigned long request) {
  return static_cast<size_t>((request >> 16) & 0x3fffu);
}

// Wire messages between the host layer and the simulator.
struct MsensorWireRequest {
  uint32_t request;
  uint32_t size;  // bytes that follow (the written argument)
};
struct MsensorWireReply {
  int32_t error;  // 0, or the errno the request fails with
  uint32_t size;  // bytes that follow (the read argument)
};

// Opens the node at `path` (already mapped through DevicePath). Returns a
// descriptor, or -1 with errno set.
int MsensorOpen(const std::string& path, int flags);

// Issues `request` on a descriptor from MsensorOpen, from any thread. Returns
// 0, or -1 with errno set (EINTR when a signal interrupts a waiting request).
int MsensorIoctl(int fd, unsigned long request, void* arg);

// Closes the descriptor (and, on a host build, every thread's connection
// made for it from then on is refused).
int MsensorClose(int fd);

}  // namespace platform

#endif  // PLATFORM_MSENSOR_H_
