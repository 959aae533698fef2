// devprop: reads and sets the simulated system properties of a device tree.
//   devprop get NAME [DEFAULT]
//   devprop set NAME VALUE
//   devprop list
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "platform/device_root.h"
#include "platform/properties.h"

namespace {

// The usage text: on the standard output when asked for (status 0), else on
// the standard error stream (status 2).
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: devprop get NAME [DEFAULT]\n"
               "       devprop set NAME VALUE\n"
               "       devprop list\n");
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(true);
  }
  platform::RequireDeviceRoot("devprop");
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "get" && (argc == 3 || argc == 4)) {
    char value[PROPERTY_VALUE_MAX];
    property_get(argv[2], value, argc == 4 ? argv[3] : "");
    std::printf("%s\n", value);
    return 0;
  }
  if (cmd == "set" && argc == 4) {
    if (property_set(argv[2], argv[3]) != 0) {
      std::fprintf(stderr, "devprop: cannot set %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (cmd == "list" && argc == 2) {
    std::string dir = platform::DevicePath("/properties");
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.' && std::strstr(e->d_name, ".tmp.") == nullptr) names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      char value[PROPERTY_VALUE_MAX];
      property_get(n.c_str(), value, "");
      std::printf("[%s]: [%s]\n", n.c_str(), value);
    }
    return 0;
  }
  return Usage();
}
