// Stand-in: the chip drivers are not built yet. The chips keep their
// availability and reference counts but touch no sysfs attribute.
#include "sensor/hw_cntl.h"

#include "sensor/trace.h"

#define TRACE_MODULE "hw_cntl"

struct hw_rec {
  const char* name;
  int32_t hw_id;
  uint32_t model_id;
  uint32_t available : 1;
  uint32_t configured : 1;
  uint32_t : 10;
  uint32_t ref : 8;
  uint32_t enabled : 1;
  uint32_t : 11;
  pthread_mutex_t mutex;
};

namespace {

hw_rec g_kxacc1 = {"kxacc1", kHwIdAcc, 0x61000801, 0, 0, 0, 0, PTHREAD_MUTEX_INITIALIZER};
hw_rec g_kxmag1 = {"kxmag1", kHwIdMag, 0x6D010D00, 0, 0, 0, 0, PTHREAD_MUTEX_INITIALIZER};
hw_rec* g_hw_table[] = {&g_kxacc1, &g_kxmag1, nullptr};

hw_rec* find_hw(int id) {
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    if ((*h)->hw_id == id) return *h;
  }
  return nullptr;
}

}  // namespace

// Stand-in.
void hw_cntl_init(void) {
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    hw_rec* hw = *h;
    hw->available = 0;
    hw->ref = 0;
    hw->enabled = 0;
    pthread_mutex_init(&hw->mutex, nullptr);
    TRACE_I("init hw: %s, type: %d", hw->name, hw->hw_id);
    hw->configured = 1;
    hw->available = 1;
  }
}

hw_rec* hw_get_hw_by_id(int id) {
  hw_rec* hw = find_hw(id);
  if (hw == nullptr || !hw->available) {
    TRACE_W("Invalid hw: %d", id);
    return nullptr;
  }
  return hw;
}

// Stand-in: counts only.
int hw_ref_up(int id) {
  hw_rec* hw = find_hw(id);
  if (hw == nullptr) return -19;
  pthread_mutex_lock(&hw->mutex);
  if (hw->ref == 0) hw->enabled = 1;
  hw->ref = hw->ref + 1;
  TRACE_I("ref count for hw %s: %d", hw->name, hw->ref);
  pthread_mutex_unlock(&hw->mutex);
  return 0;
}

// Stand-in: counts only.
int hw_ref_down(int id) {
  hw_rec* hw = find_hw(id);
  if (hw == nullptr) return -19;
  pthread_mutex_lock(&hw->mutex);
  if (hw->ref == 1) hw->enabled = 0;
  if (hw->ref > 0) hw->ref = hw->ref - 1;
  TRACE_I("ref count for hw %s: %d", hw->name, hw->ref);
  pthread_mutex_unlock(&hw->mutex);
  return 0;
}

// Stand-in.
void hw_cntl_dump(void) {
  TRACE_I("dump of h/w info...");
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    TRACE_I("name: %s", (*h)->name);
    TRACE_I("addr: %p", static_cast<void*>(*h));
    TRACE_I("ref: %d", (*h)->ref);
  }
}
