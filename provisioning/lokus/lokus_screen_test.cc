/*
 * Checks the country table, the button geometry, the decoding of raw touch events and the
 * selection rules. The button records and the current selection live behind accessor functions and
 * outlast a single test, so lokus_layout_buttons() is the reset that has to run before positions
 * or flags are read. Selection tests pass finished screen points straight to lokus_touch_select(),
 * while the decoding tests feed single events into a local TouchState.
 */
#include "provisioning/lokus/lokus_screen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lokus {
namespace {

TEST(CountryTable, HoldsThirtySevenCountriesWithTheirLabels) {
  int three = 0;
  for (const Country& c : kCountries) {
    EXPECT_EQ(static_cast<int>(std::strlen(c.code)), c.length) << c.code;
    // GB2312 stores each of these characters in two bytes, so a label of 3 characters has a strlen
    // of 6.
    EXPECT_EQ(static_cast<int>(std::strlen(c.label)), 2 * c.chars) << c.code;
    three += c.length == 3;
  }
  EXPECT_EQ(three, 1);
  EXPECT_STREQ(kCountries[24].code, "uae");
  EXPECT_STREQ(kCountries[0].code, "us");
  EXPECT_STREQ(kCountries[36].code, "za");
}

TEST(Layout, PlacesFourColumnsOfEightThenAFifthColumn) {
  lokus_layout_buttons();
  // Countries 0 to 31 sit at x = 65 + 110 * (i / 8), y = 65 * (i % 8 + 1); index 12 gives column
  // 1, row 4, so (175, 325). From 32 on, x stays 505 and the rows restart: 36 gives y = 65 * 5 =
  // 325.
  struct {
    int index, x, y;
  } cases[] = {{0, 65, 65},   {7, 65, 520},   {8, 175, 65},   {15, 175, 520}, {31, 395, 520},
               {32, 505, 65}, {36, 505, 325}, {24, 395, 65},  {12, 175, 325}};
  for (const auto& c : cases) {
    const CountryButton& b = lokus_country_buttons()[c.index];
    EXPECT_EQ(b.x, c.x) << c.index;
    EXPECT_EQ(b.y, c.y) << c.index;
    EXPECT_EQ(b.selected, 0);
  }
  EXPECT_EQ(lokus_ok_button()->x, 65);
  EXPECT_EQ(lokus_ok_button()->y, 700);
  EXPECT_EQ(lokus_cancel_button()->x, 325);
  EXPECT_EQ(lokus_selected_country(), -1);
}

bool Decode(TouchState* s, uint16_t type, uint16_t code, int32_t value, bool turn, int* px, int* py) {
  return lokus_touch_decode(s, {type, code, value}, turn, px, py);
}

TEST(TouchDecode, SynchronisationCompletesATouch) {
  // The turned cases follow px = 600 - raw_y and py = raw_x: raw (700, 535) becomes (65, 700).
  // Both pairs of axis codes must lead to the same kind of result.
  struct Case {
    const char* name;
    uint16_t xcode, ycode;
    bool turn;
    int raw_x, raw_y, px, py;
  } cases[] = {
      {"single touch axes", 0x00, 0x01, false, 120, 340, 120, 340},
      {"multi-touch axes", 0x35, 0x36, false, 65, 700, 65, 700},
      {"turned device", 0x35, 0x36, true, 65, 535, 65, 65},
      {"turned device, OK", 0x35, 0x36, true, 700, 535, 65, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchState s;
    int px = -1, py = -1;
    EXPECT_FALSE(Decode(&s, 1, 0x14A, 1, c.turn, &px, &py));   // touch key: ignored
    EXPECT_FALSE(Decode(&s, 3, 0x30, 5, c.turn, &px, &py));    // contact size: ignored
    EXPECT_FALSE(Decode(&s, 3, 0x18, 9, c.turn, &px, &py));    // pressure: ignored
    EXPECT_FALSE(Decode(&s, 3, c.xcode, c.raw_x, c.turn, &px, &py));
    EXPECT_FALSE(Decode(&s, 3, c.ycode, c.raw_y, c.turn, &px, &py));
    EXPECT_FALSE(Decode(&s, 1, 30, 1, c.turn, &px, &py));      // other event types: ignored
    // Code 2 only closes one contact and raises the point count; the event with code 0 below ends
    // the whole report, delivers the point and sets the count back to 0 for the next touch.
    EXPECT_FALSE(Decode(&s, 0, 2, 0, c.turn, &px, &py));       // end of a point
    EXPECT_EQ(s.points, 1);
    ASSERT_TRUE(Decode(&s, 0, 0, 0, c.turn, &px, &py));
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
    EXPECT_EQ(s.points, 0);
  }
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override { lokus_layout_buttons(); }
  // Counts raised flags over all buttons, which shows a stale flag that lokus_selected_country()
  // alone would not reveal.
  int SelectedFlags() const {
    int n = 0;
    for (int i = 0; i < kCountryCount; ++i) n += lokus_country_buttons()[i].selected != 0;
    return n;
  }
};

TEST_F(Selection, HitAreaOfACountry) {
  struct {
    int dx, dy;
    bool hit;
  } cases[] = {{0, 0, true},  {39, 0, true},  {40, 0, false}, {-39, 0, true}, {-40, 0, false},
               {0, 19, true}, {0, 20, false}, {0, -19, true}, {0, -20, false}, {39, 19, true}};
  for (const auto& c : cases) {
    // A hit leaves button 9 selected, and touching it again would return kNone, so each case
    // starts from a cleared layout.
    lokus_layout_buttons();
    // Button 9 is column 1, row 1, centred on (175, 130). The limits are exclusive: 39 across and
    // 19 down still hit, 40 and 20 miss.
    TouchResult r = lokus_touch_select(175 + c.dx, 130 + c.dy);  // button 9
    EXPECT_EQ(r == TouchResult::kSelected, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(lokus_selected_country(), c.hit ? 9 : -1) << c.dx << "," << c.dy;
  }
}

TEST_F(Selection, TouchingAnotherCountryMovesTheSelection) {
  EXPECT_EQ(lokus_touch_select(65, 65), TouchResult::kSelected);
  EXPECT_EQ(lokus_selected_country(), 0);
  EXPECT_EQ(lokus_touch_select(505, 325), TouchResult::kSelected);
  EXPECT_EQ(lokus_selected_country(), 36);
  EXPECT_EQ(SelectedFlags(), 1);
  EXPECT_EQ(lokus_country_buttons()[36].selected, 1);
  // The selected country again: nothing changes.
  EXPECT_EQ(lokus_touch_select(505, 325), TouchResult::kNone);
  EXPECT_EQ(lokus_selected_country(), 36);
  // Between buttons: nothing changes.
  EXPECT_EQ(lokus_touch_select(120, 97), TouchResult::kNone);
  // x = 120 is 55 away from the columns at 65 and 175, beyond the 39 that still hit.
  EXPECT_EQ(lokus_selected_country(), 36);
}

TEST_F(Selection, OkAndCancelNeedASelection) {
  EXPECT_EQ(lokus_touch_select(65, 700), TouchResult::kNone);
  EXPECT_EQ(lokus_touch_select(325, 700), TouchResult::kNone);
  EXPECT_EQ(lokus_ok_button()->selected, 0);

  EXPECT_EQ(lokus_touch_select(65, 65), TouchResult::kSelected);
  EXPECT_EQ(lokus_touch_select(325 + 39, 700 - 19), TouchResult::kCancelled);
  EXPECT_EQ(lokus_selected_country(), -1);
  EXPECT_EQ(SelectedFlags(), 0);
  EXPECT_EQ(lokus_touch_select(65, 700), TouchResult::kNone);  // nothing selected again
}

TEST_F(Selection, ControlHitAreaIsTheSameForBothButtons) {
  // With a country selected, a kNone below can only come from the hit area and not from the
  // missing selection.
  ASSERT_EQ(lokus_touch_select(395, 65), TouchResult::kSelected);
  // CANCEL is drawn 60 wide, but is hit only within 39 pixels across.
  EXPECT_EQ(lokus_touch_select(325 + 50, 700), TouchResult::kNone);
  EXPECT_EQ(lokus_touch_select(65 + 40, 700), TouchResult::kNone);
  EXPECT_EQ(lokus_touch_select(65, 700 + 20), TouchResult::kNone);
  EXPECT_EQ(lokus_selected_country(), 24);
}

TEST_F(Selection, OkConfirmsOnce) {
  ASSERT_EQ(lokus_touch_select(395, 65), TouchResult::kSelected);
  EXPECT_EQ(lokus_touch_select(65 - 39, 700 + 19), TouchResult::kConfirmed);
  EXPECT_EQ(lokus_ok_button()->selected, 1);
  EXPECT_EQ(lokus_selected_country(), 24);
  // The selection is still 24 here, so this kNone comes from OK having been pressed already.
  EXPECT_EQ(lokus_touch_select(65, 700), TouchResult::kNone);
}

}  // namespace
}  // namespace lokus
