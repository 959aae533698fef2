/*
 * Exercises the input side and the text console of fbui: touch events in a ring, key events in a
 * state table and a queue, device scanning and reading, and the mapping of a screen size to rows
 * and columns. The code under test keeps its state in the process rather than in an object, so the
 * fixtures reset it around the tests. The device tests send records to host devices and follow
 * them through input_read_event into the touch ring.
 */
#include "provisioning/lokus/fbui.h"

#include <gtest/gtest.h>

#include "platform/input_devices.h"
#include "provisioning/lokus/lokus_sandbox.h"

namespace lokus {
namespace {

platform::InputEventRecord Ev(uint16_t type, uint16_t code, int32_t value) {
  platform::InputEventRecord r{};
  r.type = type;
  r.code = code;
  r.value = value;
  return r;
}

class TouchRing : public ::testing::Test {
 protected:
  void SetUp() override { touch_ring_reset(); }
  void TearDown() override { touch_ring_reset(); }
};

TEST_F(TouchRing, DeliversEventsInOrderAcrossTheWrap) {
  TouchEvent ev;
  EXPECT_FALSE(touch_ring_front(&ev));
  // More events than the ring holds, taken as they come: the indexes wrap.
  for (int i = 0; i < 3 * kTouchRingSize; ++i) {
    ASSERT_TRUE(touch_ring_push({3, 0x35, i}));
    ASSERT_TRUE(touch_ring_front(&ev));
    EXPECT_EQ(ev.value, i);
    touch_ring_advance();
    ASSERT_FALSE(touch_ring_front(&ev));
  }
}

// The ring is full at kTouchRingSize - 1 events: the values 0 to kTouchRingSize - 2 go in and the
// next push returns false.
TEST_F(TouchRing, AFullRingDropsNewEventsInsteadOfLosingOldOnes) {
  for (int i = 0; i < kTouchRingSize - 1; ++i) ASSERT_TRUE(touch_ring_push({3, 0, i}));
  EXPECT_FALSE(touch_ring_push({3, 0, -1}));
  TouchEvent ev;
  ASSERT_TRUE(touch_ring_front(&ev));
  EXPECT_EQ(ev.value, 0);
  touch_ring_advance();
  // Taking one event makes room for another. 9999 must come out last, right after the older
  // values, which shows that the refused -1 left no trace.
  EXPECT_TRUE(touch_ring_push({3, 0, 9999}));
  for (int i = 1; i < kTouchRingSize - 1; ++i) {
    ASSERT_TRUE(touch_ring_front(&ev));
    ASSERT_EQ(ev.value, i);
    touch_ring_advance();
  }
  ASSERT_TRUE(touch_ring_front(&ev));
  EXPECT_EQ(ev.value, 9999);
  touch_ring_advance();
  EXPECT_FALSE(touch_ring_front(&ev));
  touch_ring_advance();  // on an empty ring: no effect
  EXPECT_FALSE(touch_ring_front(&ev));
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { key_reset(); }
  void TearDown() override { key_reset(); }
  // Reads the queue by index, oldest press first, so a test can compare content and order in one
  // step.
  std::vector<int> Queue() {
    std::vector<int> q;
    for (int i = 0; i < key_queue_count(); ++i) q.push_back(key_queue_at(i));
    return q;
  }
};

// Steps on an axis add up, and a sum of 4 in either direction queues one arrow key. The sum then
// restarts at 0 with no remainder: after 5 to the right, -2 and -2 give -4 and key 105, while a
// kept 1 would leave -3 and no key. The type 4 event drops a pending 3, so one more step queues
// nothing; the type 0 event keeps it, and 3 + 1 reaches 4.
TEST_F(Keys, RelativeMotionBecomesArrowKeys) {
  struct Case {
    const char* name;
    std::vector<platform::InputEventRecord> events;
    std::vector<int> keys;
  } cases[] = {
      {"four steps down", {Ev(2, 1, 1), Ev(2, 1, 1), Ev(2, 1, 1), Ev(2, 1, 1)}, {108}},
      {"three steps down", {Ev(2, 1, 1), Ev(2, 1, 1), Ev(2, 1, 1)}, {}},
      {"up", {Ev(2, 1, -4)}, {103}},
      {"right then left", {Ev(2, 0, 5), Ev(2, 0, -2), Ev(2, 0, -2)}, {106, 105}},
      {"the sum restarts after a key", {Ev(2, 1, 4), Ev(2, 1, 3)}, {108}},
      {"a key event clears the sums", {Ev(2, 1, 3), Ev(4, 4, 0), Ev(2, 1, 1)}, {}},
      {"a synchronisation keeps them", {Ev(2, 1, 3), Ev(0, 0, 0), Ev(2, 1, 1)}, {108}},
      {"other relative axes do nothing", {Ev(2, 8, 10)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key_reset();
    for (const auto& ev : c.events) input_handle_event(ev);
    EXPECT_EQ(Queue(), c.keys);
    // Synthetic presses leave the key states alone.
    for (int k : {103, 105, 106, 108}) EXPECT_EQ(key_state(k), 0);
  }
}

// A release changes the state but is not queued, so 116 appears once. Had the type 3 record
// counted as a key event, the state of 115 would end at 1 instead of 2.
TEST_F(Keys, KeyEventsSetStatesAndQueuePresses) {
  input_handle_event(Ev(1, 116, 1));
  input_handle_event(Ev(1, 116, 0));
  input_handle_event(Ev(1, 115, 2));    // repeat: a press too
  input_handle_event(Ev(1, 768, 1));    // past the table
  input_handle_event(Ev(3, 115, 1));    // not a key event
  EXPECT_EQ(key_state(116), 0);
  EXPECT_EQ(key_state(115), 2);
  EXPECT_EQ(Queue(), (std::vector<int>{116, 115}));

  key_reset();
  for (int i = 0; i < 300; ++i) input_handle_event(Ev(1, 30, 1));
  EXPECT_EQ(key_queue_count(), kKeyQueueSize);
}

class InputDevices : public lokus_test::InDeviceTree {
 protected:
  // The fixture's device tree is destroyed after TearDown, so the devices are closed while it
  // still exists.
  void TearDown() override {
    input_close_all();
    touch_ring_reset();
    InDeviceTree::TearDown();
  }
};

TEST_F(InputDevices, ScanOpensSixteenDevicesAndFindsTheTouchPanel) {
  for (int i = 0; i < 17; ++i) {
    // The panel's name may have more text after "nqt-tpd", but the shorter "nqt-tp" on device 2
    // must not match.
    ASSERT_TRUE(platform::InputCreateHostDevice(i, i == 5 ? "nqt-tpd touch" : i == 2 ? "nqt-tp" : "keys"));
  }
  box_.WriteFile("/dev/input/mice", "");  // not an event device
  EXPECT_EQ(input_scan(), 16);
  EXPECT_EQ(input_device_count(), 16);
  EXPECT_EQ(input_touch_panel_index(), 5);
  // event16 was not opened: nobody reads it.
  EXPECT_FALSE(platform::InputSendEvents("/dev/input/event16", {Ev(1, 30, 1)}));
  EXPECT_TRUE(platform::InputSendEvents("/dev/input/event15", {Ev(1, 30, 1)}));
}

TEST_F(InputDevices, ReadsRoundRobinAndPassesTouchEventsToTheRing) {
  ASSERT_TRUE(platform::InputCreateHostDevice(0, "gpio-keys"));
  ASSERT_TRUE(platform::InputCreateHostDevice(1, "nqt-tpd"));
  ASSERT_EQ(input_scan(), 2);
  platform::InputEventRecord ev;
  EXPECT_EQ(input_read_event(&ev, true), -1);

  ASSERT_TRUE(platform::InputSendEvents("/dev/input/event0", {Ev(1, 10, 1), Ev(1, 11, 1)}));
  ASSERT_TRUE(platform::InputSendEvents("/dev/input/event1", {Ev(3, 0x35, 7), Ev(3, 0x36, 8)}));
  std::vector<int> codes;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(input_read_event(&ev, true), 0);
    codes.push_back(ev.code);
  }
  // The reads alternate between the devices although both of event0's records were sent first.
  // Draining one device before the next would give 10, 11, 0x35, 0x36.
  EXPECT_EQ(codes, (std::vector<int>{10, 0x35, 11, 0x36}));
  EXPECT_EQ(input_read_event(&ev, true), -1);

  TouchEvent t;
  std::vector<int> ring;
  while (touch_ring_front(&t)) {
    ring.push_back(t.value);
    touch_ring_advance();
  }
  // Only the panel's values reach the ring; the key records from event0, with value 1, stay out.
  EXPECT_EQ(ring, (std::vector<int>{7, 8}));
}

// Cells are 24 pixels square. Columns are rounded down and capped at 63: 1500 / 24 gives 62, and
// 1536 / 24 = 64 gives 63. A height that is no multiple of 24 loses one more row: 610 / 24 rounds
// down to 25 and gives 24. Rows are capped at 128.
TEST(Console, GeometryFollowsTheScreen) {
  struct Case {
    int width, height, rows, cols;
  } cases[] = {
      {600, 600, 25, 25}, {600, 610, 24, 25}, {600, 800, 32, 25}, {1536, 480, 20, 63},
      {1512, 480, 20, 63}, {1500, 480, 20, 62}, {600, 24 * 200, 128, 25}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int rows = -1, cols = -1;
    console_geometry(c.width, c.height, &rows, &cols);
    EXPECT_EQ(rows, c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(cols, c.cols) << c.width << "x" << c.height;
  }
}

TEST(Console, PrintPlacesTextFromTheCursorAndWraps) {
  console_setup(240, 240);  // 10 rows of 10 columns; nothing is drawn
  console_print("ab\ncd");
  EXPECT_STREQ(console_row_text(0), "ab");
  EXPECT_STREQ(console_row_text(1), "cd");
  console_setup(240, 240);
  console_print("0123456789XY");  // a full row moves on to the next
  EXPECT_STREQ(console_row_text(0), "0123456789");
  EXPECT_STREQ(console_row_text(1), "XY");
  // With no rows or columns, printing must be harmless and row 0 must still read as an empty
  // string.
  console_setup(0, 0);
  console_print("nothing\n");
  EXPECT_STREQ(console_row_text(0), "");
}

}  // namespace
}  // namespace lokus
