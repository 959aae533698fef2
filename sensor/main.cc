// Stand-in entry of tilmon until its program flow is built.
#include "platform/device_root.h"

int main(int /*argc*/, char** /*argv*/) {
  platform::RequireDeviceRoot("tilmon");
  return 0;
}
