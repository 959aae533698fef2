/*
 * Gives callers open, ioctl and close on the sensor node, either as plain system calls or, on a
 * host, as messages over Unix stream sockets. A host open records path and serial under the mutex
 * and returns the socket itself as the descriptor. A request looks the node up there, finds or
 * makes the calling thread's own connection, sends header and argument, then reads one reply. The
 * serial ties thread-local entries to the shared table, while the broken and outstanding marks
 * decide whether the next request reuses, resumes or replaces the stream.
 */
#include "platform/msensor.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

#ifdef KESTU_DEVICE_BUILD

int MsensorOpen(const std::string& path, int flags) { return ::open(path.c_str(), flags); }

int MsensorIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

int MsensorClose(int fd) { return ::close(fd); }

#else  // host build: the simulator behind a Unix socket

namespace {

struct Node {
  std::string path;
  unsigned long serial;  // tells a reused descriptor number apart
};

// Guards both g_nodes and g_next_serial.
std::mutex g_nodes_mutex;
std::map<int, Node> g_nodes;
// Starts at 1 so that a default Connection, with serial 0, does not match a node and takes the
// connect path in MsensorIoctl.
unsigned long g_next_serial = 1;

struct Connection {
  int sock = -1;
  unsigned long serial = 0;
  // The position in the stream is unknown after a failed transfer, so the next request must
  // reconnect first.
  bool broken = false;
  unsigned long outstanding = 0;  // request sent, reply not read (interrupted)
};

// Connections of the calling thread, by node descriptor. The opening
// thread's connection is the node descriptor itself.
struct ThreadConnections {
  std::map<int, Connection> by_fd;
  ~ThreadConnections() {
    for (auto& kv : by_fd) {
      // A socket equal to its key is the node descriptor, which MsensorClose closes.
      if (kv.second.sock >= 0 && kv.second.sock != kv.first) ::close(kv.second.sock);
    }
  }
};

thread_local ThreadConnections t_connections;

int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equality is refused too, because the terminator needs the last byte of sun_path.
  if (path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  for (;;) {
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return s;
    if (errno == EINTR) continue;
    int e = errno;
    ::close(s);
    errno = e;
    return -1;
  }
}

bool SendAll(int s, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    ssize_t n = ::send(s, p, len, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly len bytes. When `interruptible` and a signal arrives before
// the first byte, fails with EINTR; once a message has begun it is read whole.
bool RecvAll(int s, void* data, size_t len, bool interruptible) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < len) {
    ssize_t n = ::recv(s, p + got, len - got, 0);
    if (n == 0) {
      // The peer closed before the full length arrived; recv sets no errno for that.
      errno = EIO;
      return false;
    }
    if (n < 0) {
      if (errno == EINTR && (!interruptible || got > 0)) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

// Replaces a connection with a fresh one, keeping the node descriptor's
// number for the opening thread.
bool Reconnect(int fd, Connection& c, const std::string& path) {
  // Connecting comes first, so a failure leaves the old socket and its broken mark in place for
  // another try.
  int s = Connect(path);
  if (s < 0) return false;
  if (c.sock == fd) {
    // dup3 swaps the new socket in under the old number in one step, so the number callers hold
    // stays valid and no other open can take it in between.
    if (::dup3(s, fd, O_CLOEXEC) < 0) {
      int e = errno;
      ::close(s);
      errno = e;
      return false;
    }
    ::close(s);
  } else {
    if (c.sock >= 0) ::close(c.sock);
    c.sock = s;
  }
  c.broken = false;
  c.outstanding = 0;
  return true;
}

}  // namespace

int MsensorOpen(const std::string& path, int /*flags*/) {
  int s = Connect(path);
  if (s < 0) return -1;
  std::lock_guard<std::mutex> lock(g_nodes_mutex);
  unsigned long serial = g_next_serial++;
  g_nodes[s] = Node{path, serial};
  Connection c;
  c.sock = s;
  c.serial = serial;
  t_connections.by_fd[s] = c;
  return s;
}

int MsensorIoctl(int fd, unsigned long request, void* arg) {
  Node node;
  {
    std::lock_guard<std::mutex> lock(g_nodes_mutex);
    auto it = g_nodes.find(fd);
    if (it == g_nodes.end()) {
      errno = EBADF;
      return -1;
    }
    // Copied so that the lock is not held during socket traffic, which can block.
    node = it->second;
  }
  Connection& c = t_connections.by_fd[fd];
  if (c.serial != node.serial) {
    // First request of this thread on this node.
    if (c.sock >= 0 && c.sock != fd) ::close(c.sock);
    c = Connection{};
    c.serial = node.serial;
    c.sock = Connect(node.path);
    if (c.sock < 0) {
      int e = errno;
      t_connections.by_fd.erase(fd);
      errno = e;
      return -1;
    }
  }

  const unsigned dir = MsensorRequestDir(request);
  const size_t size = MsensorRequestSize(request);
  // For KXM_IOCTL_SET_SENSOR_DATA, 0x40308321, the direction is 1 and the size 0x30, so 48 bytes
  // follow the header; for a read request this is 0.
  const size_t out_size = (dir & kMsensorDirWrite) ? size : 0;
  if (size > 0 && arg == nullptr) {
    errno = EFAULT;
    return -1;
  }

  bool resume = false;
  if (c.outstanding != 0) {
    // An interrupted read-only request of the same kind waits on for its reply.
    if (c.outstanding == request && out_size == 0) {
      resume = true;
    } else {
      // The late reply would be taken for the answer to this request; dropping the stream drops it
      // too.
      c.broken = true;
    }
  }
  if (c.broken && !Reconnect(fd, c, node.path)) return -1;

  if (!resume) {
    std::vector<char> msg(sizeof(MsensorWireRequest) + out_size);
    MsensorWireRequest head{static_cast<uint32_t>(request), static_cast<uint32_t>(out_size)};
    std::memcpy(msg.data(), &head, sizeof(head));
    if (out_size > 0) std::memcpy(msg.data() + sizeof(head), arg, out_size);
    if (!SendAll(c.sock, msg.data(), msg.size())) {
      int e = errno;
      c.broken = true;
      errno = e;
      return -1;
    }
  }
  // Cleared before the wait and set again only if a signal interrupts it before the first reply
  // byte.
  c.outstanding = 0;

  MsensorWireReply reply{};
  if (!RecvAll(c.sock, &reply, sizeof(reply), true)) {
    int e = errno;
    if (e == EINTR) {
      c.outstanding = request;
    } else {
      c.broken = true;
    }
    errno = e;
    return -1;
  }
  std::vector<char> in(reply.size);
  // Not interruptible: the header is already consumed, so a later resume could not find the start
  // of the reply.
  if (reply.size > 0 && !RecvAll(c.sock, in.data(), in.size(), false)) {
    int e = errno;
    c.broken = true;
    errno = e;
    return -1;
  }
  if (reply.error != 0) {
    errno = reply.error;
    return -1;
  }
  if ((dir & kMsensorDirRead) && size > 0) {
    // A short reply leaves the rest of the argument zero, and a long one is cut: 4 bytes for a
    // 2-byte request store 2.
    std::memset(arg, 0, size);
    std::memcpy(arg, in.data(), in.size() < size ? in.size() : size);
  }
  return 0;
}

int MsensorClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_nodes_mutex);
    // The entry goes before the descriptor is closed; in the other order a concurrent open could
    // get the same number and lose its new entry here.
    g_nodes.erase(fd);
  }
  t_connections.by_fd.erase(fd);
  return ::close(fd);
}

#endif  // KESTU_DEVICE_BUILD

}  // namespace platform
