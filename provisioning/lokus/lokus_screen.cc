/*
 * Holds the country table and the buttons drawn from it, and turns touch events into a choice.
 * lokus_layout_buttons must run before drawing or hit testing, as it gives the buttons their
 * places and labels and clears the selection. lokus_touch_decode gathers events into a screen
 * point, and lokus_touch_select applies that point to the buttons and redraws them. Table, buttons
 * and g_selected share one index, so the selected number also finds the code to apply.
 */
#include "provisioning/lokus/lokus_screen.h"

#include "provisioning/lokus/fbgfx.h"
#include "provisioning/lokus/lokus.h"
#include "provisioning/lokus/lokus_log.h"

#include <unistd.h>

namespace lokus {

// The second field is the code's length in bytes, which is also what gets written to the record
// file. The last field counts the label's characters, not its bytes: a GB2312 character takes two,
// so 4 stands beside 8 bytes. The order of the rows decides each button's place on the screen.
const Country kCountries[kCountryCount] = {
    {"us", 2, "\xC3\xC0\xB9\xFA", 2},                  // 美国
    {"ca", 2, "\xBC\xD3\xC4\xC3\xB4\xF3", 3},          // 加拿大
    {"mx", 2, "\xC4\xAB\xCE\xF7\xB8\xE7", 3},          // 墨西哥
    {"cl", 2, "\xD6\xC7\xC0\xFB", 2},                  // 智利
    {"co", 2, "\xB8\xE7\xC2\xD7\xB1\xC8\xD1\xC7", 4},  // 哥伦比亚
    {"pe", 2, "\xC3\xD8\xC2\xB3", 2},                  // 秘鲁
    {"bg", 2, "\xB1\xA3\xBC\xD3\xC0\xFB\xD1\xC7", 4},  // 保加利亚
    {"pl", 2, "\xB2\xA8\xC0\xBC", 2},                  // 波兰
    {"ru", 2, "\xB6\xED\xC2\xDE\xCB\xB9", 3},          // 俄罗斯
    {"ua", 2, "\xCE\xDA\xBF\xCB\xC0\xBC", 3},          // 乌克兰
    {"be", 2, "\xB1\xC8\xC0\xFB\xCA\xB1", 3},          // 比利时
    {"ch", 2, "\xC8\xF0\xCA\xBF", 2},                  // 瑞士
    {"de", 2, "\xB5\xC2\xB9\xFA", 2},                  // 德国
    {"es", 2, "\xCE\xF7\xB0\xE0\xD1\xC0", 3},          // 西班牙
    {"fr", 2, "\xB7\xA8\xB9\xFA", 2},                  // 法国
    {"it", 2, "\xD2\xE2\xB4\xF3\xC0\xFB", 3},          // 意大利
    {"nl", 2, "\xBA\xC9\xC0\xBC", 2},                  // 荷兰
    {"pt", 2, "\xC6\xCF\xCC\xD1\xD1\xC0", 3},          // 葡萄牙
    {"se", 2, "\xC8\xF0\xB5\xE4", 2},                  // 瑞典
    {"tr", 2, "\xCD\xC1\xB6\xFA\xC6\xE4", 3},          // 土耳其
    {"uk", 2, "\xD3\xA2\xB9\xFA", 2},                  // 英国
    {"cz", 2, "\xBD\xDD\xBF\xCB", 2},                  // 捷克
    {"il", 2, "\xD2\xD4\xC9\xAB\xC1\xD0", 3},          // 以色列
    {"sa", 2, "\xC9\xB3\xCC\xD8", 2},                  // 沙特
    {"uae", 3, "\xB0\xA2\xC1\xAA\xC7\xF5", 3},         // 阿联酋
    {"hk", 2, "\xCF\xE3\xB8\xDB", 2},                  // 香港
    {"tw", 2, "\xCC\xA8\xCD\xE5", 2},                  // 台湾
    {"jp", 2, "\xC8\xD5\xB1\xBE", 2},                  // 日本
    {"kr", 2, "\xBA\xAB\xB9\xFA", 2},                  // 韩国
    {"sg", 2, "\xD0\xC2\xBC\xD3\xC6\xC2", 3},          // 新加坡
    {"in", 2, "\xD3\xA1\xB6\xC8", 2},                  // 印度
    {"id", 2, "\xD3\xA1\xC4\xE1", 2},                  // 印尼
    {"my", 2, "\xC2\xED\xC0\xB4\xCE\xF7\xD1\xC7", 4},  // 马来西亚
    {"ph", 2, "\xB7\xC6\xC2\xC9\xB1\xF6", 3},          // 菲律宾
    {"th", 2, "\xCC\xA9\xB9\xFA", 2},                  // 泰国
    {"vn", 2, "\xD4\xBD\xC4\xCF", 2},                  // 越南
    {"za", 2, "\xC4\xCF\xB7\xC7", 2},                  // 南非
};

namespace {

CountryButton g_buttons[kCountryCount];
CountryButton g_ok = {65, 700, "OK", 2, 0};
CountryButton g_cancel = {325, 700, "CANCEL", 6, 0};
// Either -1 or the index of the selected country. Between calls, the selected flag in g_buttons
// agrees with it.
int g_selected = -1;

void SetButtonColor(const CountryButton& b) {
  if (b.selected) {
    fbui_set_color(0, 128, 0, 255);
  } else {
    fbui_set_color(255, 0, 0, 255);
  }
}

// 39 * 39 = 1521 passes and 40 * 40 = 1600 does not, so a hit lies within 39 pixels sideways and
// 19 up or down. That is smaller than the drawn frame of 45 by 25, and neighbours, 110 and 65
// pixels apart, cannot both match.
bool HitsCountry(const CountryButton& b, int px, int py) {
  long dx = px - b.x, dy = py - b.y;
  return dx * dx <= 1599 && dy * dy < 400;
}

// The same reach serves both controls, so the outer parts of the wider CANCEL frame do not
// respond.
bool HitsControl(const CountryButton& b, int px, int py) {
  long dx = px - b.x, dy = py - b.y;
  return dx * dx <= 1599 && dy * dy <= 399;
}

}  // namespace

CountryButton* lokus_country_buttons() { return g_buttons; }
CountryButton* lokus_ok_button() { return &g_ok; }
CountryButton* lokus_cancel_button() { return &g_cancel; }
int lokus_selected_country() { return g_selected; }

// Fills four columns of eight, top to bottom, and a fifth of five: 4 * 8 + 5 = 37 buttons. Index
// 10 is i = 1, j = 2 and lands at x = 175, y = 195.
void lokus_layout_buttons() {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 8; ++j) {
      CountryButton& b = g_buttons[i * 8 + j];
      b.x = 110 * i + 65;
      b.y = 65 * (j + 1);
    }
  }
  for (int k = 0; k < 5; ++k) {
    // The fifth column continues the spacing: 110 * 4 + 65 = 505.
    g_buttons[32 + k].x = 505;
    g_buttons[32 + k].y = 65 * (k + 1);
  }
  for (int i = 0; i < kCountryCount; ++i) {
    g_buttons[i].text = kCountries[i].label;
    g_buttons[i].text_length = kCountries[i].chars;
    g_buttons[i].selected = 0;
  }
  g_ok.selected = 0;
  g_cancel.selected = 0;
  g_selected = -1;
}

void lokus_clear_screen(const LokusPrivate* priv) {
  fbui_set_color(0, 0, 0, 255);
  fbui_fill(0, 0, priv->width, priv->height);
  usleep(50 * 1000);
  fbui_flip();
}

void lokus_draw_countries() {
  fbui_set_color(0, 255, 0, 255);
  fbui_text(20, 20, "Please press button to set the Country Code!");
  for (int i = 0; i < kCountryCount; ++i) {
    const CountryButton& b = g_buttons[i];
    // The colour set here holds for the frame, the label and the code, so it must be set anew for
    // each button.
    SetButtonColor(b);
    fbui_line(b.x - 45, b.y - 25, b.x + 45, b.y - 25, 2);
    fbui_line(b.x - 45, b.y - 25, b.x - 45, b.y + 25, 2);
    fbui_line(b.x - 45, b.y + 25, b.x + 45, b.y + 25, 2);
    fbui_line(b.x + 45, b.y - 25, b.x + 45, b.y + 25, 2);
    // A longer label starts further left to stay roughly centred: 25, 35 or 45 pixels from the
    // middle for 2, 3 or 4 characters.
    int label_x = b.text_length == 2 ? b.x - 25 : b.text_length == 3 ? b.x - 35 : b.x - 45;
    fbui_text(label_x, b.y, b.text);
    if (kCountries[i].length < 3) {
      fbui_text(b.x - 30 + 10, b.y + 23, kCountries[i].code);
    } else {
      fbui_text(b.x - 30, b.y + 23, kCountries[i].code);
    }
  }
  fbui_flip();
}

void lokus_draw_ok_cancel() {
  fbui_set_color(0, 255, 0, 255);
  fbui_text(20, 600, "OK-confirm your choose, CANCEL-cancel to rechoose");
  for (CountryButton* b : {&g_ok, &g_cancel}) {
    SetButtonColor(*b);
    int w = b == &g_ok ? 40 : 60;
    fbui_line(b->x - w, b->y - 20, b->x + w, b->y - 20, 4);
    fbui_line(b->x - w, b->y - 20, b->x - w, b->y + 20, 4);
    fbui_line(b->x - w, b->y + 20, b->x + w, b->y + 20, 4);
    fbui_line(b->x + w, b->y - 20, b->x + w, b->y + 20, 4);
    if (b == &g_ok) {
      fbui_text(b->x - 50 + 35, b->y + 10, b->text);
    } else {
      fbui_text(b->x - 50, b->y + 10, b->text);
    }
  }
  fbui_flip();
}

// Returns true, with px and py filled, only when a type 0 event closes a report; until then the
// coordinates gather in s. An axis that is not sent again keeps its last value, so s must survive
// between calls.
bool lokus_touch_decode(TouchState* s, const TouchEvent& ev, bool turn, int* px, int* py) {
  // The code goes in the upper half and the type in the lower: type 3 with code 0x35 becomes
  // 0x350003. Single-touch and multi-touch position codes thus share a case.
  uint32_t key = static_cast<uint32_t>(ev.code) << 16 | ev.type;
  switch (key) {
    case 0x0003:
    case 0x350003:
      s->x = ev.value;
      return false;
    case 0x10003:
    case 0x360003:
      s->y = ev.value;
      return false;
    // This separator between touch points also has type 0, so it must be caught here, before the
    // type check below takes it for the end of the report.
    case 0x20000:
      s->points++;
      return false;
    case 0x180003:
    case 0x300003:
    case 0x14A0001:
      return false;
    default:
      break;
  }
  if (ev.type != 0) return false;
  LOKUS_LOG("[Lokus] [touch] synced. point count:%d (%d %d)\n", s->points, s->x, s->y);
  s->points = 0;
  // On a turned panel the axes swap and one is mirrored: raw x = 700, y = 535 becomes (65, 700),
  // the middle of the OK button.
  if (turn) {
    *px = 600 - s->y;
    *py = s->x;
  } else {
    *px = s->x;
    *py = s->y;
  }
  LOKUS_LOG("[Lokus] ==== [convert x,y] - (%d %d) ====\n", *px, *py);
  return true;
}

TouchResult lokus_touch_select(int px, int py) {
  for (int i = 0; i < kCountryCount; ++i) {
    CountryButton& b = g_buttons[i];
    if (!HitsCountry(b, px, py)) continue;
    // A second tap on the selected country changes nothing: the controls lie far below at y = 700,
    // so the tap ends as kNone.
    if (b.selected) break;
    b.selected = 1;
    // The previous country is still marked during this drawing, so both appear selected until the
    // second drawing below.
    lokus_draw_countries();
    LOKUS_LOG("[Lokus] [touch] old_country:%d new_country:%d\n", g_selected, i);
    int previous = g_selected;
    g_selected = i;
    if (previous >= 0) g_buttons[previous].selected = 0;
    lokus_draw_ok_cancel();
    lokus_draw_countries();
    return TouchResult::kSelected;
  }
  LOKUS_LOG("[Lokus] [touch] choose_country:%d \n", g_selected);
  // OK and CANCEL have no effect until a country is selected, which guarantees a valid index on
  // kConfirmed.
  if (g_selected < 0) return TouchResult::kNone;
  int hit = HitsControl(g_ok, px, py) ? 0 : HitsControl(g_cancel, px, py) ? 1 : -1;
  if (hit < 0) return TouchResult::kNone;
  CountryButton& button = hit == 0 ? g_ok : g_cancel;
  if (button.selected) return TouchResult::kNone;
  LOKUS_LOG("[Lokus] [touch] hit button:%d \n", hit);
  if (hit == 1) {
    // The flag is cleared first because g_selected is still needed to find the button.
    g_buttons[g_selected].selected = 0;
    g_selected = -1;
    lokus_draw_countries();
    return TouchResult::kCancelled;
  }
  // Marks OK as used, so a further hit on it gives kNone and one layout confirms at most once.
  g_ok.selected = 1;
  lokus_draw_ok_cancel();
  return TouchResult::kConfirmed;
}

}  // namespace lokus
