// Stand-in entry of Lokus until its program flow is built.
#include "platform/device_root.h"

int main(int /*argc*/, char** /*argv*/) {
  platform::RequireDeviceRoot("Lokus");
  return 0;
}
