/*
 * Starts the mini UI, turns input events into key states, a key queue and a touch ring, and shows
 * printed text on a console. One detached thread polls the devices: input_read_event copies touch
 * panel events into the ring, then input_handle_event updates the key data under g_key_mutex. The
 * ring needs no lock, as pushing and advancing each store only their own index. Console text and
 * cursor change under the update mutex of the graphics code.
 */
#include "provisioning/lokus/fbui.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_root.h"
#include "provisioning/lokus/bitmap_font.h"
#include "provisioning/lokus/fbgfx.h"
#include "provisioning/lokus/lokus_log.h"

namespace lokus {

namespace {

constexpr const char kTouchPanelPrefix[] = "nqt-tpd";

struct InputDevice {
  int fd;
  short events;
};

// No lock guards this table, so it must not change while input_thread is polling it; fbui_init
// scans before it starts the thread.
InputDevice g_devices[kMaxInputDevices];
int g_device_count = 0;
int g_touch_index = -1;
int g_next_device = 0;

// Relative motion sums (input thread only).
int g_rel_x = 0, g_rel_y = 0;

std::mutex g_key_mutex;
std::condition_variable g_key_cond;
signed char g_key_states[kKeyCodes];
int g_key_queue[kKeyQueueSize];
int g_key_count = 0;

TouchEvent g_ring[kTouchRingSize];
std::atomic<int> g_ring_write{0};
std::atomic<int> g_ring_read{0};

constexpr int kConsoleMaxRows = 128;
constexpr int kConsoleRowChars = 64;
// Columns are capped at 63, which leaves room for the terminator in each row.
char g_console[kConsoleMaxRows][kConsoleRowChars];
int g_console_rows = 0, g_console_cols = 0;
int g_cursor_x = 0, g_cursor_y = 0, g_top_row = 0;

int NextRingIndex(int i) { return (i + 1) & (kTouchRingSize - 1); }

}  // namespace

void fbui_init() {
  fbgfx_init();
  input_scan();
  // If graphics failed to start, both are 0, the console gets no rows and console_print writes to
  // the standard output only.
  int width = fbgfx_width(), height = fbgfx_height();
  console_setup(width, height);
  LOKUS_LOG("[ZIVI] CUST_LCD_AVAIL_HEIGHT=%d, CUST_LCD_AVAIL_WIDTH=%d\n", height, width);
  LOKUS_LOG("[ZIVI] CUST_KEY_CONFIRM=%d, CUST_KEY_BACK=%d\n", kKeyConfirm, kKeyBack);
  LOKUS_LOG("[ZIVI] TEXT_ROWS=%d, TEXT_COLS=%d\n", g_console_rows, g_console_cols);
  std::thread(input_thread).detach();
}

int input_scan() {
  std::string dir_path = platform::DevicePath("/dev/input");
  DIR* dir = opendir(dir_path.c_str());
  if (dir == nullptr) return g_device_count;
  std::vector<std::string> names;
  while (dirent* de = readdir(dir)) {
    if (std::strncmp(de->d_name, "event", 5) == 0) names.push_back(de->d_name);
  }
  closedir(dir);
  // Directory order is the file system's; keep eventN order instead.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Shorter names first puts event2 before event10, which plain text order would reverse.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const std::string& name : names) {
    if (g_device_count >= kMaxInputDevices) break;
    int fd = platform::InputOpen("/dev/input/" + name);
    if (fd < 0) continue;
    char dev_name[1024] = "";
    platform::InputGetName(fd, dev_name, sizeof(dev_name));
    if (std::strncmp(dev_name, kTouchPanelPrefix, sizeof(kTouchPanelPrefix) - 1) == 0) {
      // The index counts opened devices, not eventN numbers; if several names match, the last one
      // wins.
      g_touch_index = g_device_count;
    }
    g_devices[g_device_count++] = {fd, POLLIN};
  }
  return g_device_count;
}

void input_close_all() {
  for (int i = 0; i < g_device_count; ++i) platform::InputClose(g_devices[i].fd);
  g_device_count = 0;
  g_touch_index = -1;
  g_next_device = 0;
}

int input_device_count() { return g_device_count; }
int input_touch_panel_index() { return g_touch_index; }

int input_read_event(platform::InputEventRecord* ev, bool dont_wait) {
  for (;;) {
    pollfd fds[kMaxInputDevices];
    int n = g_device_count;
    for (int i = 0; i < n; ++i) fds[i] = {g_devices[i].fd, g_devices[i].events, 0};
    int r = poll(fds, static_cast<nfds_t>(n), dont_wait ? 0 : -1);
    if (r > 0) {
      for (int k = 0; k < n; ++k) {
        // The search starts after the device served last, so a busy one cannot starve the rest:
        // with 4 devices, after 2 come 3, 0, 1 and then 2.
        int i = (g_next_device + k) % n;
        if (!(fds[i].revents & POLLIN)) continue;
        if (read(fds[i].fd, ev, sizeof(*ev)) != static_cast<ssize_t>(sizeof(*ev))) continue;
        g_next_device = (i + 1) % n;
        if (i == g_touch_index) touch_ring_push({ev->type, ev->code, ev->value});
        return 0;
      }
    } else if (r < 0 && errno != EINTR && !dont_wait) {
      usleep(10000);  // keep a failing poll from spinning
    }
    if (dont_wait) return -1;
  }
}

void input_handle_event(const platform::InputEventRecord& in) {
  int type = in.type, code = in.code, value = in.value;
  bool synthetic = false;
  if (type == 2) {
    int* sum = code == 1 ? &g_rel_y : code == 0 ? &g_rel_x : nullptr;
    if (sum != nullptr) {
      *sum += value;
      int key = 0;
      // Motion adds up until it passes 3 in either direction: +2 and +2 make 4, which gives one
      // key press and sets the sum back to 0.
      if (*sum > 3) key = code == 1 ? 108 : 106;
      if (*sum < -3) key = code == 1 ? 103 : 105;
      if (key != 0) {
        *sum = 0;
        type = 1;
        code = key;
        value = 1;
        synthetic = true;
      }
    }
  } else if (type != 0) {
    // Type 0 events leave the sums alone, so motion can build up across them; other types start it
    // afresh.
    g_rel_x = g_rel_y = 0;
  }
  if (type != 1 || code < 0 || code >= kKeyCodes) return;
  std::lock_guard<std::mutex> lock(g_key_mutex);
  // A key made from motion gets no release event, so recording it here would leave it marked as
  // down.
  if (!synthetic) g_key_states[code] = static_cast<signed char>(value);
  // Releases, with value 0, change only the state. Once 256 codes are queued new presses are
  // dropped, though their state is still recorded.
  if (value > 0 && g_key_count <= kKeyQueueSize - 1) {
    g_key_queue[g_key_count++] = code;
    g_key_cond.notify_all();
  }
}

void input_thread() {
  for (;;) {
    platform::InputEventRecord ev;
    if (input_read_event(&ev, false) == 0) input_handle_event(ev);
  }
}

int key_state(int code) {
  if (code < 0 || code >= kKeyCodes) return 0;
  std::lock_guard<std::mutex> lock(g_key_mutex);
  return g_key_states[code];
}

int key_queue_count() {
  std::lock_guard<std::mutex> lock(g_key_mutex);
  return g_key_count;
}

int key_queue_at(int i) {
  std::lock_guard<std::mutex> lock(g_key_mutex);
  return i >= 0 && i < g_key_count ? g_key_queue[i] : -1;
}

void key_reset() {
  std::lock_guard<std::mutex> lock(g_key_mutex);
  std::memset(g_key_states, 0, sizeof(g_key_states));
  g_key_count = 0;
  g_rel_x = g_rel_y = 0;
}

bool touch_ring_push(const TouchEvent& ev) {
  int w = g_ring_write.load(std::memory_order_relaxed);
  int r = g_ring_read.load(std::memory_order_acquire);
  LOKUS_LOG("[Lokus] add event %d %d (%d, %d, %d)\n", w, r, ev.type, ev.code, ev.value);
  int next = NextRingIndex(w);
  // One slot stays unused to tell a full ring from an empty one, so it holds at most 2,047 events.
  if (next == r) {
    LOKUS_LOG("[Lokus] touch ring full, event dropped\n");
    return false;
  }
  g_ring[w] = ev;
  // The release store publishes the slot filled just before it; it pairs with the acquire load in
  // touch_ring_front, so the consumer sees the whole event.
  g_ring_write.store(next, std::memory_order_release);
  return true;
}

// Leaves the event in the ring; the consumer must call touch_ring_advance to free the slot and
// reach the next one.
bool touch_ring_front(TouchEvent* ev) {
  int r = g_ring_read.load(std::memory_order_relaxed);
  if (r == g_ring_write.load(std::memory_order_acquire)) return false;
  *ev = g_ring[r];
  return true;
}

void touch_ring_advance() {
  int r = g_ring_read.load(std::memory_order_relaxed);
  if (r == g_ring_write.load(std::memory_order_acquire)) return;
  g_ring_read.store(NextRingIndex(r), std::memory_order_release);
}

void touch_ring_reset() {
  // These are two separate stores, so neither side may be using the ring meanwhile.
  g_ring_write.store(0);
  g_ring_read.store(0);
}

void console_geometry(int width, int height, int* rows, int* cols) {
  // For 600 x 800, 800 / 24 = 33 with 8 left over, which gives 32 rows; 600 / 24 gives 25 columns.
  int r = height / kFontCell;
  if (height % kFontCell != 0) r -= 1;
  *rows = std::max(0, std::min(r, kConsoleMaxRows));
  int c = width / kFontCell;
  *cols = c >= kConsoleRowChars ? kConsoleRowChars - 1 : std::max(0, c);
}

void console_setup(int width, int height) {
  std::lock_guard<std::mutex> lock(fbui_update_mutex());
  console_geometry(width, height, &g_console_rows, &g_console_cols);
  std::memset(g_console, 0, sizeof(g_console));
  g_cursor_x = g_cursor_y = g_top_row = 0;
}

int console_rows() { return g_console_rows; }
int console_cols() { return g_console_cols; }

void console_print(const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  std::fputs(buf, stdout);
  std::fflush(stdout);

  // Held through the redraw and the flip, which therefore use the fbgfx functions: an fbui wrapper
  // would lock the same mutex again.
  std::lock_guard<std::mutex> lock(fbui_update_mutex());
  std::memset(g_console, 0, sizeof(g_console));
  // Also keeps the modulo by g_console_rows below from dividing by zero.
  if (g_console_rows == 0 || g_console_cols == 0) return;
  for (const char* p = buf; *p != '\0'; ++p) {
    // A full row wraps only when the next character comes, so a newline right after it moves down
    // once, not twice.
    if (*p == '\n' || g_cursor_x == g_console_cols) {
      g_console[g_cursor_y][g_cursor_x] = '\0';
      g_cursor_x = 0;
      g_cursor_y = (g_cursor_y + 1) % g_console_rows;
      if (g_cursor_y == g_top_row) g_top_row = (g_top_row + 1) % g_console_rows;
      if (*p == '\n') continue;
    }
    g_console[g_cursor_y][g_cursor_x++] = *p;
  }
  g_console[g_cursor_y][g_cursor_x] = '\0';
  console_redraw();
  fbgfx_flip();
}

void console_redraw() {
  int w = fbgfx_width(), h = fbgfx_height();
  fb_draw_background(nullptr);
  fbgfx_color(0, 0, 0, 160);
  fbgfx_fill(0, 0, w, h);
  fbgfx_color(51, 52, 255, 160);
  fbgfx_fill(0, 0, w, 24);
  fbgfx_color(64, 96, 255, 160);
  fbgfx_fill(0, 0, w, 25);
  fbgfx_fill(0, 35, w, 37);
  fbgfx_color(255, 255, 0, 255);
  // Text starts at screen row 2, below the bands that end at pixel 37; with 32 rows, i runs from 0
  // to 29.
  for (int i = 0; i <= g_console_rows - 3; ++i) {
    console_draw_row(i + 2, g_console[(g_top_row + i) % g_console_rows]);
  }
}

void console_draw_row(int row, const char* text) {
  // Row 2 has its baseline at 2 * 24 + 23 = 71, so its glyph cells cover pixel rows 49 to 72.
  if (text != nullptr && text[0] != '\0') fbgfx_text(0, row * 24 + 23, text);
}

// Takes a row of the buffer, not of the screen: g_top_row is not applied.
const char* console_row_text(int row) {
  if (row < 0 || row >= kConsoleMaxRows) return "";
  return g_console[row];
}

}  // namespace lokus
