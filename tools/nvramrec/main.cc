// nvramrec: creates and shows the NVRAM record files of a device tree.
//   nvramrec create ID SIZE COUNT [HEX]   record of COUNT x SIZE bytes, HEX first, zeros after
//   nvramrec show ID                      size, count and a hex dump
//   nvramrec get ID OFFSET LENGTH         the bytes at OFFSET as they stand
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/device_root.h"
#include "platform/nvram.h"

namespace {

// The usage text: on the standard output when asked for (status 0), else on
// the standard error stream (status 2).
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: nvramrec create ID SIZE COUNT [HEX]\n"
               "       nvramrec show ID\n"
               "       nvramrec get ID OFFSET LENGTH\n");
  return asked ? 0 : 2;
}

bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseHex(const std::string& hex, std::string* out) {
  if (hex.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Reads the whole record of `id`; false with a message when it cannot.
bool ReadRecord(int id, std::string* bytes, int* size, int* count) {
  NvmFileHandle h = NVM_GetFileDesc(id, size, count, 1);
  if (h.fd < 0) {
    std::fprintf(stderr, "nvramrec: no record file %d\n", id);
    return false;
  }
  size_t total = static_cast<size_t>(*size) * static_cast<size_t>(*count);
  bytes->assign(total, '\0');
  size_t done = 0;
  while (done < total) {
    ssize_t n = read(h.fd, &(*bytes)[done], total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  NVM_CloseFileDesc(h);
  if (done != total) {
    std::fprintf(stderr, "nvramrec: record file %d holds %zu of %zu bytes\n", id, done, total);
    bytes->resize(done);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(true);
  }
  platform::RequireDeviceRoot("nvramrec");
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  int id = 0;
  if (!ParseInt(argv[2], &id)) return Usage();

  if (cmd == "create" && (argc == 5 || argc == 6)) {
    int size = 0, count = 0;
    std::string bytes;
    if (!ParseInt(argv[3], &size) || !ParseInt(argv[4], &count)) return Usage();
    if (argc == 6 && !ParseHex(argv[5], &bytes)) {
      std::fprintf(stderr, "nvramrec: HEX must be pairs of hex digits\n");
      return 2;
    }
    std::string error;
    if (!platform::CreateNvramRecord(id, size, count, bytes, &error)) {
      std::fprintf(stderr, "nvramrec: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "show" && argc == 3) {
    int size = 0, count = 0;
    std::string bytes;
    if (!ReadRecord(id, &bytes, &size, &count)) return 1;
    std::printf("size=%d count=%d\n", size, count);
    for (size_t i = 0; i < bytes.size(); i += 16) {
      std::printf("%06zx ", i);
      for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
        std::printf(" %02x", static_cast<unsigned char>(bytes[j]));
      }
      std::printf("\n");
    }
    return 0;
  }
  if (cmd == "get" && argc == 5) {
    int offset = 0, length = 0;
    if (!ParseInt(argv[3], &offset) || !ParseInt(argv[4], &length)) return Usage();
    int size = 0, count = 0;
    std::string bytes;
    if (!ReadRecord(id, &bytes, &size, &count)) return 1;
    if (static_cast<size_t>(offset) + static_cast<size_t>(length) > bytes.size()) {
      std::fprintf(stderr, "nvramrec: bytes %d..%d lie outside the record\n", offset,
                   offset + length - 1);
      return 1;
    }
    std::fwrite(bytes.data() + offset, 1, static_cast<size_t>(length), stdout);
    std::printf("\n");
    return 0;
  }
  return Usage();
}
