// wifiregion: sets the Wi-Fi region of the NVRAM record from the country code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/android_log.h"
#include "platform/device_root.h"
#include "provisioning/wifiregion/wifi_region.h"

int main(int /*argc*/, char** /*argv*/) {
  platform::RequireDeviceRoot("wifiregion");
  pthread_t* handle = static_cast<pthread_t*>(std::malloc(sizeof(pthread_t)));
  if (handle == nullptr) {
    std::printf("ZarnexWifiChannel cannot allocate the thread handle\n");
  } else {
    // Returns only after the thread has been joined, or was never started, so the handle is no
    // longer in use when it is freed below.
    int rc = run_update_thread(handle);
    if (rc != 0) {
      // The pthread functions return the error number and do not set errno, so rc goes to
      // strerror().
      __android_log_print(ANDROID_LOG_DEBUG, "ZarnexWifiChannel ", "cannot run update_thread: %s\n",
                          std::strerror(rc));
      std::printf("ZarnexWifiChannel cannot run update_thread: %s\n", std::strerror(rc));
    }
    std::free(handle);
  }
  std::printf("ZarnexWifiChannel Done\n");
  // Reached with status 0 after failures too; only the log and the printed text tell them apart.
  return 0;
}
