/*
 * Rewrites the two region bytes in the Wi-Fi NVRAM record according to the device's country code.
 * The record is read whole, changed in memory and written back whole through a second descriptor,
 * after a check that its size is still the same. run_update_thread() does this on a thread of its
 * own and waits for it; the outcome leaves that thread only as log lines and printed text.
 */
#include "provisioning/wifiregion/wifi_region.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/android_log.h"
#include "platform/nvram.h"
#include "platform/properties.h"

namespace wifiregion {
namespace {

constexpr const char kTag[] = "ZarnexWifiChannel ";
constexpr const char kCountryProperty[] = "ro.product.countrycode";

#define WLOG(...) __android_log_print(ANDROID_LOG_DEBUG, kTag, __VA_ARGS__)

// Reads up to `len` bytes; returns the count read, -1 with errno on error.
ssize_t ReadFull(int fd, unsigned char* buf, size_t len) {
  // Loops because read() may deliver less than asked. End of file ends the loop early, so a count
  // below `len` without -1 means the file was too short.
  size_t done = 0;
  while (done < len) {
    ssize_t n = read(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Writes `len` bytes; returns false with errno set on failure.
bool WriteFull(int fd, const unsigned char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that makes no progress would repeat forever, and it sets no errno, so one is
    // supplied for the caller's report.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Takes the error as an argument, so the first logging call cannot change the number that the
// second one prints.
void ReportReadError(int err) {
  WLOG("nvram error read = %d(%s)\n", err, std::strerror(err));
  std::printf("%snvram error read = %d(%s)\n", kTag, err, std::strerror(err));
}

void ReportWriteError(int err) {
  WLOG("nvram error write = %d(%s)\n", err, std::strerror(err));
  std::printf("%snvram error write = %d(%s)\n", kTag, err, std::strerror(err));
}

}  // namespace

// The result has two letters in every case, which the caller relies on when it copies region[0]
// and region[1]. Matching is exact and in lower case: "mx" gives "US", while "MX", "de" and a null
// pointer give "EU".
const char* RegionForCountryCode(const char* code) {
  static const char* const kUsCodes[] = {"ca", "co", "do", "gt", "mx", "pa", "pr", "us", "uz"};
  if (code == nullptr) return "EU";
  if (std::strcmp(code, "jp") == 0) return "JP";
  for (const char* us : kUsCodes) {
    if (std::strcmp(code, us) == 0) return "US";
  }
  return "EU";
}

Outcome UpdateWifiRegion() {
  char code[PROPERTY_VALUE_MAX];
  std::memset(code, 0, sizeof(code));
  property_get(kCountryProperty, code, "");

  int size = 0, count = 0;
  NvmFileHandle in = NVM_GetFileDesc(kWifiFileId, &size, &count, 1);
  if (in.fd < 0) {
    WLOG("nvram error open = %d\n", in.fd);
    return Outcome::kReadFailed;
  }
  unsigned char buf[kRecordBufferSize];
  std::memset(buf, 0, sizeof(buf));
  // Widened before multiplying, so a large size and count cannot overflow int and slip past the
  // range check.
  int64_t total = static_cast<int64_t>(size) * count;
  // The record must fit the buffer and hold the region bytes.
  if (total > kRecordBufferSize || total < kRegionOffset + 2) {
    ReportReadError(total > kRecordBufferSize ? EFBIG : EINVAL);
    NVM_CloseFileDesc(in);
    return Outcome::kReadFailed;
  }
  ssize_t got = ReadFull(in.fd, buf, static_cast<size_t>(total));
  if (got != total) {
    // A short read leaves errno unset, so ENODATA stands in for it.
    ReportReadError(got < 0 ? errno : ENODATA);
    NVM_CloseFileDesc(in);
    return Outcome::kReadFailed;
  }
  NVM_CloseFileDesc(in);
  WLOG("nvram read wifi data successfully\n");
  std::printf("%snvram read wifi data successfully\n", kTag);

  const char* region = RegionForCountryCode(code);
  // Only these two bytes change; the rest of the record goes back as it was read.
  buf[kRegionOffset] = static_cast<unsigned char>(region[0]);
  buf[kRegionOffset + 1] = static_cast<unsigned char>(region[1]);
  WLOG("set wifi country code as %c%c\n", region[0], region[1]);
  std::printf("%sset wifi country code as %c%c\n", kTag, region[0], region[1]);

  // The last argument is 0 for writing and was 1 for reading. This call overwrites size and count,
  // which is why the check below compares them with the saved total.
  NvmFileHandle out = NVM_GetFileDesc(kWifiFileId, &size, &count, 0);
  if (out.fd < 0) {
    WLOG("nvram error open = %d\n", out.fd);
    return Outcome::kWriteFailed;
  }
  // The record must still be the one that was read.
  if (static_cast<int64_t>(size) * count != total) {
    ReportWriteError(EINVAL);
    NVM_CloseFileDesc(out);
    return Outcome::kWriteFailed;
  }
  if (!WriteFull(out.fd, buf, static_cast<size_t>(total))) {
    ReportWriteError(errno);
    NVM_CloseFileDesc(out);
    return Outcome::kWriteFailed;
  }
  // Some write errors surface only at close, so a failed close counts as a failed write; after
  // reading, the result is ignored.
  if (NVM_CloseFileDesc(out) != 0) {
    ReportWriteError(errno);
    return Outcome::kWriteFailed;
  }
  return Outcome::kSuccess;
}

}  // namespace wifiregion

void* update_thread(void* /*arg*/) {
  using wifiregion::Outcome;
  const char* tag = "ZarnexWifiChannel ";
  switch (wifiregion::UpdateWifiRegion()) {
    case Outcome::kReadFailed:
      __android_log_print(ANDROID_LOG_DEBUG, tag, "nvram read wifi data failed\n");
      std::printf("%snvram read wifi data failed\n", tag);
      break;
    case Outcome::kWriteFailed:
      __android_log_print(ANDROID_LOG_DEBUG, tag, "nvram write wifi data failed\n");
      std::printf("%snvram write wifi data failed\n", tag);
      break;
    case Outcome::kSuccess:
      __android_log_print(ANDROID_LOG_DEBUG, tag, "nvram write wifi data successfully\n");
      std::printf("%snvram write wifi data successfully\n", tag);
      break;
  }
  std::printf("%s%s: Exit\n", tag, "update_thread");
  return nullptr;
}

// Returns 0 or the error number of the call that failed. The handle is valid only if creation
// succeeded, so the join is skipped otherwise.
int run_update_thread(pthread_t* handle) {
  int rc = pthread_create(handle, nullptr, update_thread, nullptr);
  if (rc != 0) return rc;
  return pthread_join(*handle, nullptr);
}
