// tilmon: the sensor-fusion daemon.
#include <cstdlib>
#include <cstring>

#include "platform/device_root.h"
#include "sensor/channel_cntl.h"
#include "sensor/event_handler.h"
#include "sensor/hw_cntl.h"
#include "sensor/init.h"
#include "sensor/sensor_cfg.h"
#include "sensor/trace.h"

// Brings the daemon up in order and then hands the main thread to driver_cmd_loop. Tracing starts
// first so that the arguments can be logged, and -v exits before the pid file is touched.
#define TRACE_MODULE "main"

namespace {

void parse_cmd_line(int argc, char** argv) {
  TRACE_I("argc: %d", argc);
  for (int i = 0; i < argc; ++i) {
    TRACE_I("argv[%d]: %s", i, argv[i]);
    if (std::strcmp(argv[i], "-v") == 0) {
      dump_ver();
      std::exit(0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::RequireDeviceRoot("tilmon");
  early_trace_init();
  early_ev_init();
  parse_cmd_line(argc, argv);
  singletonize();
  misc_init();
  set_cfg_axis();
  hw_cntl_init();
  int r = channel_init();
  // Runs only after channel_init returned 0; the first nonzero result becomes the exit status.
  if (r == 0) r = kxm_driver_io_init();
  if (r != 0) {
    TRACE_W("fail to init channels");
    return r;
  }
  driver_cmd_loop();
}
