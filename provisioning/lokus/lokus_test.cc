// Lokus end to end: the real program in a fresh device tree, its screens
// read back from the recorded framebuffer pans.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_devices.h"
#include "provisioning/lokus/lokus_sandbox.h"
#include "provisioning/lokus/test_screen.h"

namespace {

using lokus_test::HasText;
using lokus_test::kDarkGreen;
using lokus_test::kGreen;
using lokus_test::kRed;
using lokus_test::kYellow;
using lokus_test::Picture;
using testing_support::RunResult;

// Compared with the whole reboot log, so it demands one sync followed by one reboot and nothing
// else; a log left from an earlier run would break the match.
constexpr const char kReboot[] = "sync\nreboot 0x01234567\n";

struct ButtonSpot {
  int x, y;
};

// Computes the expected centres independently of the program's own button table: index 24 gives
// 110 * 3 + 65 = 395 and y = 65, index 36 gives (505, 325).
ButtonSpot Button(int index) {
  if (index < 32) return {110 * (index / 8) + 65, 65 * (index % 8 + 1)};
  return {505, 65 * (index - 32 + 1)};
}

// The outline colour of a country button (its top edge), 0 when none.
uint16_t OutlineOf(const Picture& pic, int index) {
  // Samples the middle of the top edge and four points near the corners, 44 across and 25 up or
  // down. All five must agree, so a stray pixel or a partly drawn box does not pass as an outline.
  ButtonSpot b = Button(index);
  uint16_t c = pic.At(b.x, b.y - 25);
  for (int dx : {-44, 44}) {
    if (pic.At(b.x + dx, b.y - 25) != c || pic.At(b.x + dx, b.y + 25) != c) return 0;
  }
  return c;
}

// Accepts red and dark green outlines, so the screen is recognised both before and after a country
// is selected. Callers that care about the selection check the single outlines as well.
bool IsCountryScreen(const Picture& pic) {
  if (!HasText(pic, 20, 20, "Please press button to set the Country Code!", kGreen)) return false;
  for (int i = 0; i < 37; ++i) {
    uint16_t c = OutlineOf(pic, i);
    if (c != kRed && c != kDarkGreen) return false;
  }
  return true;
}

// Gives each test a device tree with a screen and two input devices. The touch panel is the second
// one, so the program has to pick it among several devices, and Touch() writes to event1
// accordingly.
class LokusProgram : public lokus_test::InDeviceTree {
 protected:
  void SetUp() override {
    InDeviceTree::SetUp();
    MakeScreen();
    ASSERT_TRUE(platform::InputCreateHostDevice(0, "gpio-keys"));
    ASSERT_TRUE(platform::InputCreateHostDevice(1, "nqt-tpd touch panel"));
  }

  // The provisioning script: notes the code and verdict it finds, then
  // gives its own verdict ("" gives none).
  void WriteScript(const std::string& verdict) {
    // The log line is written before the script sets a verdict, so it shows what the program had
    // published by the time the script started, for example "us -1".
    std::string s =
        "#!/bin/sh\n"
        "p=\"$DEVICE_ROOT/properties\"\n"
        "echo \"$(cat \"$p/ro.product.countrycode\") $(cat \"$p/persist.localization.result\")\" "
        ">> \"$DEVICE_ROOT/fac/script.log\"\n";
    if (!verdict.empty()) s += std::string("'") + DEVPROP_BIN + "' set persist.localization.result " + verdict + "\n";
    box_.WriteFile("/fac/copy_files.sh", s, 0755);
  }

  // The limit has to outlast the slowest flow run this way, in which the program polls fifty times
  // for a verdict that never comes.
  RunResult RunToEnd() { return box_.Run(LOKUS_BIN, {}, std::chrono::seconds(60)); }

  bool AnyFrame(const std::function<bool(const Picture&)>& pred) const {
    for (const Picture& p : Frames()) {
      if (pred(p)) return true;
    }
    return false;
  }

  // Waits for a recorded screen that satisfies `pred`.
  bool WaitForScreen(const std::function<bool(const Picture&)>& pred) const {
    // Each call starts again at the first recorded pan, so an earlier screen can satisfy it too.
    // Within one call the index persists between polls, so each pan is judged once and a screen
    // that was shown only briefly is still found.
    size_t seen = 0;
    return testing_support::DeviceSandbox::WaitFor(
        [&] {
          auto pans = Pans();
          for (; seen < pans.size(); ++seen) {
            if (pred(Frame(pans[seen]))) return true;
          }
          return false;
        },
        std::chrono::seconds(15));
  }

  // Takes raw panel coordinates; on a turned device they differ from the screen point that is hit.
  void Touch(int x, int y) {
    ASSERT_TRUE(platform::InputSendEvents("/dev/input/event1", platform::InputTouchEvents(x, y)));
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each match, so overlapping occurrences would count
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  void ExpectRebooted(const RunResult& r) {
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(box_.ReadFile("/reboot.log"), kReboot);
    EXPECT_NE(r.out.find("[MAIN] Rebooting...\n"), std::string::npos);
    // The last screen is the console with the reboot line.
    auto pans = Pans();
    // Must stop here when nothing was recorded, because back() on an empty list is undefined.
    ASSERT_FALSE(pans.empty());
    EXPECT_TRUE(HasText(Frame(pans.back()), 0, 2 * 24 + 23, "[MAIN] Rebooting...", kYellow));
  }
};

TEST_F(LokusProgram, PresetCodeIsAppliedWithoutTheCountryScreen) {
  // The last marker ends in a newline, as a file written by a shell command would; the applied
  // code must come out without it.
  struct Case {
    std::string marker, code;
  } cases[] = {{"us", "us"}, {"uae", "uae"}, {"us\n", "us"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("marker \"" + c.marker + "\"");
    // The cases share one device tree, so what the previous run left must go. The country code
    // property is read-only once set, and a leftover value would stop the next code from being
    // published; old pans would satisfy or spoil the frame checks.
    box_.Remove("/reboot.log");
    box_.Remove("/fac/script.log");
    box_.Remove("/properties/ro.product.countrycode");
    box_.Remove("/dev/graphics/fb0.pans");
    // The old record is longer than the new codes, so the exact comparison below also shows that
    // no old bytes remain after "us".
    box_.WriteFile("/fac/.CC", "xyz1");
    box_.WriteFile("/fac/LOKUS", c.marker);
    WriteScript("0");
    RunResult r = RunToEnd();
    ExpectRebooted(r);
    // The marker is used up by a preset run, so the next start does not apply it again.
    EXPECT_FALSE(box_.Exists("/fac/LOKUS"));
    EXPECT_EQ(box_.GetProperty("ro.product.countrycode"), c.code);
    EXPECT_EQ(box_.ReadFile("/fac/script.log"), c.code + " -1\n");  // verdict reset before the script
    EXPECT_EQ(box_.ReadFile("/fac/.CC"), c.code);
    EXPECT_NE(r.err.find("detect cc = " + c.code + " already set!"), std::string::npos);
    EXPECT_NE(r.err.find("result OK -- CC=" + c.code), std::string::npos);
    EXPECT_FALSE(AnyFrame(IsCountryScreen));
    EXPECT_TRUE(AnyFrame([&](const Picture& p) {
      return HasText(p, 20, 20, "Detected country code was already set. [" + c.code + "] ", kGreen) &&
             HasText(p, 20, 40, "Please wait,set Country Code for you automatically...", kGreen) &&
             HasText(p, 20, 60, "\xBC\xEC\xB2\xE2\xB5\xBD", kGreen);
    }));
    EXPECT_TRUE(AnyFrame([](const Picture& p) {
      return HasText(p, 20, 620, "Please wait for Set CountryCode...", kGreen) && HasText(p, 20, 640, "OK!!", kGreen);
    }));
  }
}

TEST_F(LokusProgram, MarkerWithoutACodeLeadsToTheCountryScreen) {
  // Covers an empty marker, a single letter with and without a newline, a leading digit,
  // punctuation including a path, and four letters. None of them may be taken as a country code.
  const char* markers[] = {"", "u", "u\n", "1a", "../", "-", "gbrx"};
  for (const char* m : markers) {
    SCOPED_TRACE(std::string("marker \"") + m + "\"");
    // WaitForScreen() reads from the first pan, so the country screen of the previous marker would
    // otherwise satisfy it at once.
    box_.Remove("/dev/graphics/fb0.pans");
    box_.WriteFile("/fac/LOKUS", m);
    WriteScript("0");
    testing_support::RunningProgram prog = box_.Start(LOKUS_BIN, {});
    EXPECT_TRUE(WaitForScreen(IsCountryScreen));
    // On this path the program waits for a touch that never comes, so the test has to end it.
    RunResult r = prog.Kill();
    // Unlike a valid code, a rejected marker stays in place unchanged, and neither the script nor
    // the property is touched.
    EXPECT_EQ(box_.ReadFile("/fac/LOKUS"), m);
    EXPECT_FALSE(box_.Exists("/fac/script.log"));
    EXPECT_EQ(box_.GetProperty("ro.product.countrycode"), "");
    EXPECT_NE(r.err.find("cc has not been set, goes to manually set routine!"), std::string::npos);
  }
}

TEST_F(LokusProgram, CountryScreenShowsEveryButtonWithItsLabel) {
  testing_support::RunningProgram prog = box_.Start(LOKUS_BIN, {});
  ASSERT_TRUE(WaitForScreen(IsCountryScreen));
  prog.Kill();
  Picture screen;
  // Keeps the last matching frame. Frames are read only after the program has been killed, so no
  // new pan arrives during the search.
  for (const Picture& p : Frames()) {
    if (IsCountryScreen(p)) screen = p;
  }
  // Spells out labels and codes in button order instead of reading kCountries, so a wrong or
  // swapped entry in the program's table shows up as a mismatch.
  const char* labels[37][2] = {
      {"\xC3\xC0\xB9\xFA", "us"}, {"\xBC\xD3\xC4\xC3\xB4\xF3", "ca"}, {"\xC4\xAB\xCE\xF7\xB8\xE7", "mx"},
      {"\xD6\xC7\xC0\xFB", "cl"}, {"\xB8\xE7\xC2\xD7\xB1\xC8\xD1\xC7", "co"}, {"\xC3\xD8\xC2\xB3", "pe"},
      {"\xB1\xA3\xBC\xD3\xC0\xFB\xD1\xC7", "bg"}, {"\xB2\xA8\xC0\xBC", "pl"}, {"\xB6\xED\xC2\xDE\xCB\xB9", "ru"},
      {"\xCE\xDA\xBF\xCB\xC0\xBC", "ua"}, {"\xB1\xC8\xC0\xFB\xCA\xB1", "be"}, {"\xC8\xF0\xCA\xBF", "ch"},
      {"\xB5\xC2\xB9\xFA", "de"}, {"\xCE\xF7\xB0\xE0\xD1\xC0", "es"}, {"\xB7\xA8\xB9\xFA", "fr"},
      {"\xD2\xE2\xB4\xF3\xC0\xFB", "it"}, {"\xBA\xC9\xC0\xBC", "nl"}, {"\xC6\xCF\xCC\xD1\xD1\xC0", "pt"},
      {"\xC8\xF0\xB5\xE4", "se"}, {"\xCD\xC1\xB6\xFA\xC6\xE4", "tr"}, {"\xD3\xA2\xB9\xFA", "uk"},
      {"\xBD\xDD\xBF\xCB", "cz"}, {"\xD2\xD4\xC9\xAB\xC1\xD0", "il"}, {"\xC9\xB3\xCC\xD8", "sa"},
      {"\xB0\xA2\xC1\xAA\xC7\xF5", "uae"}, {"\xCF\xE3\xB8\xDB", "hk"}, {"\xCC\xA8\xCD\xE5", "tw"},
      {"\xC8\xD5\xB1\xBE", "jp"}, {"\xBA\xAB\xB9\xFA", "kr"}, {"\xD0\xC2\xBC\xD3\xC6\xC2", "sg"},
      {"\xD3\xA1\xB6\xC8", "in"}, {"\xD3\xA1\xC4\xE1", "id"}, {"\xC2\xED\xC0\xB4\xCE\xF7\xD1\xC7", "my"},
      {"\xB7\xC6\xC2\xC9\xB1\xF6", "ph"}, {"\xCC\xA9\xB9\xFA", "th"}, {"\xD4\xBD\xC4\xCF", "vn"},
      {"\xC4\xCF\xB7\xC7", "za"},
  };
  for (int i = 0; i < 37; ++i) {
    ButtonSpot b = Button(i);
    std::string label = labels[i][0], code = labels[i][1];
    int chars = static_cast<int>(label.size()) / 2;
    // The text start moves left with the label's length. Button 4 has four characters and is
    // centred on x = 65, so its label starts at 20; the code "uae" of button 24 starts at 395 - 30
    // = 365.
    int lx = chars == 2 ? b.x - 25 : chars == 3 ? b.x - 35 : b.x - 45;
    int cx = code.size() < 3 ? b.x - 20 : b.x - 30;
    EXPECT_EQ(OutlineOf(screen, i), kRed) << i;
    EXPECT_TRUE(HasText(screen, lx, b.y, label, kRed)) << i;
    EXPECT_TRUE(HasText(screen, cx, b.y + 23, code, kRed)) << code;
  }
}

TEST_F(LokusProgram, TouchedCountryIsAppliedOnOk) {
  WriteScript("0");
  testing_support::RunningProgram prog = box_.Start(LOKUS_BIN, {});
  ASSERT_TRUE(WaitForScreen(IsCountryScreen));
  // Lands on (405, 60), off the centre of button 24 but inside its hit area.
  Touch(395 + 10, 65 - 5);  // "uae"
  ASSERT_TRUE(WaitForScreen([](const Picture& p) {
    // The point (65, 680) lies on the top edge of OK, 20 above its centre; red there means OK is
    // shown but not yet pressed.
    return OutlineOf(p, 24) == kDarkGreen && OutlineOf(p, 0) == kRed && p.At(65, 680) == kRed &&
           HasText(p, 20, 600, "OK-confirm your choose, CANCEL-cancel to rechoose", kGreen) &&
           HasText(p, 50, 710, "OK", kRed) && HasText(p, 275, 710, "CANCEL", kRed);
  }));
  // Selecting a country must not start the script; only OK does.
  EXPECT_FALSE(box_.Exists("/fac/script.log"));
  Touch(65, 700);
  RunResult r = prog.Wait(std::chrono::seconds(30));
  ExpectRebooted(r);
  EXPECT_EQ(box_.ReadFile("/fac/script.log"), "uae -1\n");
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "uae");
  // The pressed state of OK has to reach the screen in some frame before the console takes over.
  EXPECT_TRUE(AnyFrame([](const Picture& p) { return p.At(65, 680) == kDarkGreen && HasText(p, 50, 710, "OK", kDarkGreen); }));
}

TEST_F(LokusProgram, CancelDropsTheSelectionAndOkThenWaitsForANewOne) {
  WriteScript("0");
  testing_support::RunningProgram prog = box_.Start(LOKUS_BIN, {});
  ASSERT_TRUE(WaitForScreen(IsCountryScreen));
  Touch(65, 700);    // OK with nothing selected: ignored
  Touch(65, 65);     // "us"
  Touch(325, 700);   // CANCEL
  Touch(65, 700);    // OK again: nothing selected
  ASSERT_TRUE(WaitForScreen([](const Picture& p) { return IsCountryScreen(p) && OutlineOf(p, 0) == kRed && p.At(65, 680) == kRed; }));
  // An absent file proves little right after the touch, so the program gets time to act wrongly on
  // the second OK before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(box_.Exists("/fac/script.log"));
  // (175, 325) is the centre of button 12, column 1 and row 4, whose code is "de".
  Touch(175, 325);   // "de"
  Touch(65, 700);
  RunResult r = prog.Wait(std::chrono::seconds(30));
  ExpectRebooted(r);
  EXPECT_EQ(box_.ReadFile("/fac/script.log"), "de -1\n");
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "de");
  // Three touches land on OK and one on CANCEL, yet each message appears once, so the two OK
  // touches without a selection leave no such line.
  EXPECT_EQ(Count(r.err, "hit button:1"), 1);
  EXPECT_EQ(Count(r.err, "hit button:0"), 1);
  // Proves that "us" really was selected before CANCEL; without this the test would also pass if
  // that touch had been lost.
  EXPECT_TRUE(AnyFrame([](const Picture& p) { return OutlineOf(p, 0) == kDarkGreen; }));
}

TEST_F(LokusProgram, TurnedDeviceMapsTheTouchPanel) {
  // Set before the program starts, because the model name decides whether touch points are turned.
  // Panel (x, y) then maps to screen (600 - y, x), so (700, 535) becomes (65, 700).
  box_.SetProperty("ro.product.device", "VX880");
  WriteScript("0");
  testing_support::RunningProgram prog = box_.Start(LOKUS_BIN, {});
  ASSERT_TRUE(WaitForScreen(IsCountryScreen));
  Touch(65, 535);   // (65, 65): "us"
  Touch(700, 535);  // (65, 700): OK
  RunResult r = prog.Wait(std::chrono::seconds(30));
  ExpectRebooted(r);
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "us");
  EXPECT_NE(r.err.find("[device name]: VX880"), std::string::npos);
}

// A verdict of "1" means failure: the old record "ca" has to survive although the script ran with
// "us", and the device reboots all the same.
TEST_F(LokusProgram, ShellFailureLeavesTheRecordAlone) {
  box_.WriteFile("/fac/LOKUS", "us");
  box_.WriteFile("/fac/.CC", "ca");
  WriteScript("1");
  RunResult r = RunToEnd();
  ExpectRebooted(r);
  EXPECT_EQ(box_.ReadFile("/fac/.CC"), "ca");
  EXPECT_EQ(box_.ReadFile("/fac/script.log"), "us -1\n");
  EXPECT_NE(r.err.find("result shell Failed"), std::string::npos);
  EXPECT_TRUE(AnyFrame([](const Picture& p) { return HasText(p, 20, 640, "SHELL FAILED!!", kGreen); }));
}

TEST_F(LokusProgram, ScriptWithoutAVerdictTimesOutAfterFiftyPolls) {
  box_.WriteFile("/fac/LOKUS", "us");
  WriteScript("");
  RunResult r = RunToEnd();
  ExpectRebooted(r);
  EXPECT_FALSE(box_.Exists("/fac/.CC"));
  // The verdict stays at the -1 set before the script, and each poll logs it once, so the count
  // gives the exact number of polls before the timeout.
  EXPECT_EQ(Count(r.err, "persist.localization.result -1"), 50);
  EXPECT_NE(r.err.find("result timeout"), std::string::npos);
  EXPECT_TRUE(AnyFrame([](const Picture& p) {
    return HasText(p, 20, 660, "......", kGreen) && HasText(p, 20, 680, "TIMEOUT FAILED!!", kGreen);
  }));
}

// The property already holds "jp" and cannot be changed. The script must then not run at all, and
// the stale "0" must not be mistaken for its success, which would write "us" into the record.
TEST_F(LokusProgram, CodeThatCannotBePublishedSkipsTheScript) {
  box_.SetProperty("ro.product.countrycode", "jp");  // read-only, already set
  box_.WriteFile("/fac/LOKUS", "us");
  box_.WriteFile("/properties/persist.localization.result", "0");  // stale verdict
  WriteScript("0");
  RunResult r = RunToEnd();
  ExpectRebooted(r);
  EXPECT_FALSE(box_.Exists("/fac/script.log"));
  EXPECT_FALSE(box_.Exists("/fac/.CC"));
  EXPECT_EQ(box_.GetProperty("ro.product.countrycode"), "jp");
  EXPECT_TRUE(AnyFrame([](const Picture& p) { return HasText(p, 20, 640, "SET PROPERTY FAILED!!", kGreen); }));
}

TEST_F(LokusProgram, UnwritableRecordIsReportedAndTheDeviceStillReboots) {
  box_.WriteFile("/fac/LOKUS", "us");
  // A directory at the record's path makes opening it as a file for writing fail, even for a
  // privileged user whom file permissions would not stop.
  box_.MakeDir("/fac/.CC");
  WriteScript("0");
  RunResult r = RunToEnd();
  ExpectRebooted(r);
  // The failed write is reported through this property, which holds an error word here in place of
  // a country code.
  EXPECT_EQ(box_.GetProperty("persist.tolvanne.cccode"), "crerr");
}

// Each case takes away one thing the display needs. Drawing must then stop altogether, with no pan
// recorded, while the code is still applied, recorded and followed by the reboot.
TEST_F(LokusProgram, FlowRunsWithoutGraphics) {
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"no framebuffer", "cannot open fb0"},
      {"one page of memory", "does not hold two"},
      {"no console", "can't open /dev/tty0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_.Remove("/reboot.log");
    box_.Remove("/fac/.CC");
    box_.Remove("/properties/ro.product.countrycode");
    box_.Remove("/dev/graphics/fb0.pans");
    // Rebuilds the screen for each case, since the case before may have removed a device. The
    // removals below have to come after it, or it would put the files back.
    MakeScreen(600, 800, std::string(c.name) == "one page of memory" ? 1 : 2);
    if (std::string(c.name) == "no framebuffer") box_.Remove("/dev/graphics/fb0");
    if (std::string(c.name) == "no console") box_.Remove("/dev/tty0");
    box_.WriteFile("/fac/LOKUS", "us");
    WriteScript("0");
    RunResult r = RunToEnd();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box_.ReadFile("/reboot.log"), kReboot);
    EXPECT_EQ(box_.ReadFile("/fac/.CC"), "us");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(Pans().empty());
  }
}

}  // namespace
