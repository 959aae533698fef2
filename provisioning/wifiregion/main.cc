// Stand-in entry of wifiregion until its program flow is built.
#include "platform/device_root.h"

int main(int /*argc*/, char** /*argv*/) {
  platform::RequireDeviceRoot("wifiregion");
  return 0;
}
