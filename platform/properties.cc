/*
 * Keeps each property as a file whose name is the key. Both entry points check the key with
 * ValidKey before building a path from it. property_get falls back to the default when the key is
 * bad or unreadable, while property_set writes a temporary file and renames it, so readers see the
 * old value or the new one, not a partial write.
 */
#include "platform/properties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/device_root.h"

namespace {

// Property names become file names: only the characters that property names
// use are allowed, so a name can never leave the properties directory.
bool ValidKey(const char* key) {
  if (key == nullptr || key[0] == '\0' || key[0] == '.') return false;
  size_t n = std::strlen(key);
  // The limit includes the terminator, so 31 characters is the longest key.
  if (n >= PROPERTY_KEY_MAX) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = key[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == '@' || c == ':';
    if (!ok) return false;
    if (c == '.' && i + 1 < n && key[i + 1] == '.') return false;
  }
  return true;
}

std::string PropertyDir() { return platform::DevicePath("/properties"); }

std::string PropertyFile(const char* key) { return PropertyDir() + "/" + key; }

bool ReadValue(const char* key, std::string* out) {
  int fd = open(PropertyFile(key).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[PROPERTY_VALUE_MAX];
  // At most 91 bytes are taken, leaving room for the terminator; a longer file is cut.
  ssize_t n = read(fd, buf, sizeof(buf) - 1);
  close(fd);
  if (n < 0) return false;
  out->assign(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

extern "C" int property_get(const char* key, char* value, const char* default_value) {
  if (value == nullptr) return 0;
  std::string v;
  // An empty file counts as a value, so the default is not used for it.
  if (!ValidKey(key) || !ReadValue(key, &v)) v = default_value ? default_value : "";
  if (v.size() > PROPERTY_VALUE_MAX - 1) v.resize(PROPERTY_VALUE_MAX - 1);
  std::memcpy(value, v.data(), v.size());
  value[v.size()] = '\0';
  return static_cast<int>(v.size());
}

extern "C" int property_set(const char* key, const char* value) {
  if (!ValidKey(key) || value == nullptr) return -1;
  size_t len = std::strlen(value);
  if (len >= PROPERTY_VALUE_MAX) return -1;
  std::string dir = PropertyDir();
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  std::string existing;
  // A first "ro." set passes because the read fails while no file exists.
  if (std::strncmp(key, "ro.", 3) == 0 && ReadValue(key, &existing)) return -1;

  std::string final_path = PropertyFile(key);
  std::string tmp = final_path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  bool ok = write(fd, value, len) == static_cast<ssize_t>(len);
  ok = (fsync(fd) == 0) && ok;
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(tmp.c_str(), final_path.c_str()) != 0) {
    unlink(tmp.c_str());
    return -1;
  }
  return 0;
}
