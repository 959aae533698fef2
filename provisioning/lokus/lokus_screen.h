// The country screen: 37 country buttons, OK and CANCEL, and the touch
// selection of the manual path.
#ifndef PROVISIONING_LOKUS_LOKUS_SCREEN_H_
#define PROVISIONING_LOKUS_LOKUS_SCREEN_H_

#include <cstdint>

#include "provisioning/lokus/fbui.h"

namespace lokus {

struct LokusPrivate;

struct CountryButton {
  int32_t x, y;          // centre
  const char* text;      // label (GB2312)
  int32_t text_length;   // characters of the label
  int32_t selected;      // selected (countries) or pressed (OK, CANCEL)
};

struct Country {
  const char* code;
  int length;
  const char* label;  // GB2312
  int chars;
};

inline constexpr int kCountryCount = 37;
extern const Country kCountries[kCountryCount];

CountryButton* lokus_country_buttons();  // kCountryCount entries
CountryButton* lokus_ok_button();
CountryButton* lokus_cancel_button();
int lokus_selected_country();  // -1 = none

// Places the buttons and clears every selected and pressed flag.
void lokus_layout_buttons();
void lokus_clear_screen(const LokusPrivate* priv);
void lokus_draw_countries();
void lokus_draw_ok_cancel();

// Touch decoding: the position so far and the points of the touch.
struct TouchState {
  int x = 0, y = 0;
  int points = 0;
};

// Takes one touch-panel event; on a synchronisation returns true with the
// touch point (turned for the device model that needs it).
bool lokus_touch_decode(TouchState* state, const TouchEvent& ev, bool turn, int* px, int* py);

enum class TouchResult { kNone, kSelected, kCancelled, kConfirmed };

// What a touch at (px, py) does to the selection; kConfirmed means OK was
// pressed with lokus_selected_country() chosen.
TouchResult lokus_touch_select(int px, int py);

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_LOKUS_SCREEN_H_
