/*
 * Runs the table of sensor chips: start-up, lookup by id, and reference counts that switch a chip
 * on with its first user and off with its last. Chip-specific work goes through the function
 * pointers in each hw_rec, and a null init, enable or restore counts as success. hw_cntl_init has
 * to come first, as it sets up the mutexes that hw_ref_up and hw_ref_down take. The rest turns
 * attribute text into samples and maps them to the device's axes, for the chip drivers to call.
 */
#include "sensor/hw_cntl.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sensor/trace.h"

#define TRACE_MODULE "hw_cntl"

namespace {

// The null entry ends each loop over the table, so it has to stay last.
hw_rec* g_hw_table[] = {&g_kxacc1.hw, &g_kxmag1, nullptr};

// Finds a chip whether or not it is available; hw_get_hw_by_id adds that check.
hw_rec* find_hw(int id) {
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    if ((*h)->hw_id == id) return *h;
  }
  return nullptr;
}

}  // namespace

// Indexes 1 here and 7 below both select code 0x000, which leaves samples unchanged.
int32_t g_place_a = 1;
int32_t g_place_m = 7;

const uint16_t kPlaceCodesA[kPlacementCount] = {0x045, 0x000, 0x140, 0x105,
                                                0x440, 0x405, 0x545, 0x500};
const uint16_t kPlaceCodesM[kPlacementCount] = {0x405, 0x500, 0x440, 0x545,
                                                0x140, 0x045, 0x105, 0x000};

void hw_cntl_init(void) {
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    hw_rec* hw = *h;
    hw->available = 0;
    hw->ref = 0;
    hw->enabled = 0;
    pthread_mutex_init(&hw->mutex, nullptr);
    TRACE_I("init hw: %s, type: %d", hw->name, hw->hw_id);
    int r = hw->init != nullptr ? hw->init() : 0;
    if (r != 0) {
      TRACE_E("error init hw: %s %d", hw->name, r);
      // One failed chip stays unavailable and the loop goes on to the next.
      continue;
    }
    hw->available = 1;
    if (hw->enable != nullptr) {
      // Switches the chip off to match its reference count of 0. A failure here is logged and the
      // chip remains available.
      r = hw->enable(0);
      if (r != 0) TRACE_E("error disable hw: %s %d", hw->name, r);
    }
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

int hw_ref_up(int id) {
  hw_rec* hw = find_hw(id);
  if (hw == nullptr) return -19;
  int result = 0;
  pthread_mutex_lock(&hw->mutex);
  if (hw->ref == 0) {
    int r = hw->enable != nullptr ? hw->enable(1) : 0;
    if (r != 0) {
      TRACE_E("error enable hw: %s", hw->name);
      result = r;
    } else {
      hw->enabled = 1;
      r = hw->restore != nullptr ? hw->restore() : 0;
      if (r != 0) {
        TRACE_E("error restoring hw cfg of %s", hw->name);
        result = r;
        // The caller drops its bit on an error and will not release the
        // chip later, so it takes no reference and goes off again.
        if (hw->enable != nullptr && hw->enable(0) == 0) hw->enabled = 0;
      }
    }
  }
  // Counted on success only, so after an error from a count of 0 the next call tries to switch the
  // chip on again.
  if (result == 0) hw->ref = hw->ref + 1;
  TRACE_I("ref count for hw %s: %d", hw->name, hw->ref);
  pthread_mutex_unlock(&hw->mutex);
  return result;
}

int hw_ref_down(int id) {
  hw_rec* hw = find_hw(id);
  if (hw == nullptr) return -19;
  int result = 0;
  pthread_mutex_lock(&hw->mutex);
  if (hw->ref == 1) {
    int r = hw->enable != nullptr ? hw->enable(0) : 0;
    if (r != 0) {
      TRACE_E("error disable hw: %s", hw->name);
      result = r;
    } else {
      hw->enabled = 0;
    }
  }
  // The count drops even when switching off failed; enabled then stays 1, and the next hw_ref_up
  // calls enable(1) again. A release at 0 changes nothing and returns 0.
  if (hw->ref > 0) hw->ref = hw->ref - 1;
  TRACE_I("ref count for hw %s: %d", hw->name, hw->ref);
  pthread_mutex_unlock(&hw->mutex);
  return result;
}

void hw_cntl_dump(void) {
  TRACE_I("dump of h/w info...");
  for (hw_rec** h = g_hw_table; *h != nullptr; ++h) {
    TRACE_I("name: %s", (*h)->name);
    TRACE_I("addr: %p", static_cast<void*>(*h));
    TRACE_I("ref: %d", (*h)->ref);
  }
}

// Bits 0-1, 2-3 and 4-5 pick the source of the new x, y and z, and a nonzero pair in bits 6-7, 8-9
// and 10-11 negates that result. Code 0x045 takes x from y, y from x and negates the new x, giving
// {-y, x, z}. Selector 3 acts like 0 and keeps the axis.
void axis_remap(int32_t v[3], uint16_t code) {
  const int32_t x = v[0], y = v[1], z = v[2];
  const int32_t from_x[4] = {x, y, z, x};
  const int32_t from_y[4] = {y, x, z, y};
  const int32_t from_z[4] = {z, x, y, z};
  int32_t nx = from_x[code & 3];
  int32_t ny = from_y[(code >> 2) & 3];
  int32_t nz = from_z[(code >> 4) & 3];
  // Negation in 64 bits: INT32_MIN stays as it is instead of overflowing.
  auto neg = [](int32_t a) {
    int64_t n = -static_cast<int64_t>(a);
    return n > INT32_MAX ? a : static_cast<int32_t>(n);
  };
  if ((code >> 6) & 3) nx = neg(nx);
  if ((code >> 8) & 3) ny = neg(ny);
  if ((code >> 10) & 3) nz = neg(nz);
  v[0] = nx;
  v[1] = ny;
  v[2] = nz;
}

void hw_apply_placement(int32_t v[3], int32_t index, const uint16_t codes[kPlacementCount]) {
  if (index < 0 || index >= kPlacementCount) return;
  axis_remap(v, codes[index]);
}

int hw_parse_xyz(const char* text, int32_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  int x = 0, y = 0, z = 0;
  // Eleven characters are just enough for "-2147483648". Text after the third number is ignored.
  if (std::sscanf(text, "%11d %11d %11d", &x, &y, &z) != 3) return -22;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return 0;
}

int hw_read_xyz(int fd, int32_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  char buf[64];
  // Reading at offset 0 lets one open descriptor serve repeated reads; the byte held back is for
  // the terminator.
  ssize_t n = pread(fd, buf, sizeof(buf) - 1, 0);
  if (n <= 0) return -5;
  buf[n] = '\0';
  return hw_parse_xyz(buf, out);
}
