// Mini UI start-up, input devices, the input thread with its key states and
// key queue, the touch ring that feeds the manual worker, and the on-screen
// text console.
#ifndef PROVISIONING_LOKUS_FBUI_H_
#define PROVISIONING_LOKUS_FBUI_H_

#include <cstdint>

#include "platform/input_devices.h"

namespace lokus {

inline constexpr int kMaxInputDevices = 16;
inline constexpr int kTouchRingSize = 2048;
inline constexpr int kKeyCodes = 768;
inline constexpr int kKeyQueueSize = 256;
inline constexpr int kKeyConfirm = 115;
inline constexpr int kKeyBack = 116;

// One event of the touch ring.
struct TouchEvent {
  uint16_t type;
  uint16_t code;
  int32_t value;
};

// Graphics, input devices, console geometry, then the input thread.
void fbui_init();

// Opens up to 16 /dev/input/event* devices; the one whose name starts
// "nqt-tpd" is the touch panel. Returns the number opened.
int input_scan();
// Closes the devices that input_scan opened.
void input_close_all();
int input_device_count();
int input_touch_panel_index();  // -1 when there is none
// Reads one event, round robin over the devices (touch panel events also go
// to the touch ring); 0, or -1 when `dont_wait` and nothing is there.
int input_read_event(platform::InputEventRecord* ev, bool dont_wait);
// What the input thread does with one event: relative motion to arrow keys,
// key states and the key queue.
void input_handle_event(const platform::InputEventRecord& ev);
// Runs forever: reads and handles events.
void input_thread();

// Key states and queue (nothing in the program reads them).
int key_state(int code);
int key_queue_count();
int key_queue_at(int i);
void key_reset();

// The touch ring: single producer (input thread), single consumer (manual
// worker). When it is full a new event is dropped.
bool touch_ring_push(const TouchEvent& ev);
// The oldest unread event; false when the ring is empty.
bool touch_ring_front(TouchEvent* ev);
void touch_ring_advance();
void touch_ring_reset();

// Console rows and columns for a screen of the given size.
void console_geometry(int width, int height, int* rows, int* cols);
void console_setup(int width, int height);
int console_rows();
int console_cols();
// Prints to the standard output and shows the text on the console.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_redraw();
void console_draw_row(int row, const char* text);
// The text of console row `row` (for tests).
const char* console_row_text(int row);

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_FBUI_H_
