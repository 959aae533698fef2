/*
 * Takes a country code from the marker file or from the touch screen and applies it through
 * properties and a shell script. lokus_init builds the item and its private area, and lokus_entry
 * picks the route and draws its first screen. The route then runs on a worker thread that the
 * caller joins at once, so the entry returns only when the worker has ended. Both workers finish
 * in lokus_set_sequence, which publishes the code, runs the script, polls a result property and,
 * on success, writes the record file.
 */
#include "provisioning/lokus/lokus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/device_root.h"
#include "platform/properties.h"
#include "platform/shell_command.h"
#include "provisioning/lokus/fbgfx.h"
#include "provisioning/lokus/lokus_log.h"
#include "provisioning/lokus/lokus_screen.h"

namespace lokus {

namespace {

constexpr const char kMarkerFile[] = "/fac/LOKUS";
constexpr const char kRecordFile[] = "/fac/.CC";
constexpr const char kScript[] = "/fac/copy_files.sh";
constexpr const char kCodeProperty[] = "ro.product.countrycode";
constexpr const char kResultProperty[] = "persist.localization.result";
constexpr const char kRecordErrorProperty[] = "persist.tolvanne.cccode";
constexpr int kPolls = 50;

// Filled by lokus_entry before the automatic worker is created, so the worker reads them without a
// lock.
char g_preset[4];
int g_preset_length = 0;

// The worker's opening steps: device name and the greeting lines.
void WorkerStart(char* device) {
  property_get("ro.product.device", device, "");
  LOKUS_LOG("[Lokus] ==== [device name]: %s ====\n", device);
  LOKUS_LOG("[Lokus] enter update thread\n");
}

// The workers ask this between rounds of their loops. Once lokus_set_sequence has begun, the flag
// is not looked at again.
bool ExitRequested(LokusPrivate* priv) {
  if (priv->exit_flag.load() == 0) return false;
  LOKUS_LOG("[Lokus] exit thread\n");
  return true;
}

// Joining here keeps priv in use by one worker at a time and makes the start look like a plain
// call. The result tells whether the thread was created, not how the sequence ended.
int RunWorker(LokusPrivate* priv, void* (*worker)(void*)) {
  if (pthread_create(&priv->worker, nullptr, worker, priv) != 0) {
    LOKUS_LOG("[Lokus] [Lokus] create thread failed!\n");
    return -1;
  }
  pthread_join(priv->worker, nullptr);
  return 0;
}

// Needs g_preset to be filled already. The escaped bytes are the Chinese line in GB2312, two bytes
// for each character.
void ShowPresetScreen(LokusPrivate* priv) {
  lokus_clear_screen(priv);
  lokus_layout_buttons();
  fbui_set_color(0, 255, 0, 255);
  char line[128];
  std::snprintf(line, sizeof(line), "Detected country code was already set. [%s] ", g_preset);
  fbui_text(20, 20, line);
  fbui_text(20, 40, "Please wait,set Country Code for you automatically...");
  // 检测到您已设置过国家代码!请稍等,正在自动为您设置国家代码
  std::snprintf(line, sizeof(line),
                "\xBC\xEC\xB2\xE2\xB5\xBD\xC4\xFA\xD2\xD1\xC9\xE8\xD6\xC3\xB9\xFD\xB9\xFA\xBC\xD2\xB4\xFA"
                "\xC2\xEB!\xC7\xEB\xC9\xD4\xB5\xC8,\xD5\xFD\xD4\xDA\xD7\xD4\xB6\xAF\xCE\xAA\xC4\xFA\xC9\xE8"
                "\xD6\xC3\xB9\xFA\xBC\xD2\xB4\xFA\xC2\xEB [%s]...",
                g_preset);
  fbui_text(20, 60, line);
  fbui_flip();
}

}  // namespace

int factory_item_default_handler(FactoryItem* item) {
  LOKUS_LOG("[FTM] id = %d is not handled\n", item ? static_cast<int>(item->id) : -1);
  return 0;
}

FactoryItem* factory_item_new(uint32_t id, size_t private_size) {
  if (id > kMaxFactoryItemId) return nullptr;
  // One block holds the item and its private area, so a single free releases both. calloc provides
  // the zero fill.
  void* mem = std::calloc(1, sizeof(FactoryItem) + private_size);
  if (mem == nullptr) return nullptr;
  FactoryItem* item = static_cast<FactoryItem*>(mem);
  item->id = id;
  item->self = item;
  item->handler = factory_item_default_handler;
  return item;
}

void* factory_item_private(FactoryItem* item) { return item + 1; }

// Runs no destructor for an object built in the private area; its owner must end it first if it
// needs one.
void factory_item_free(FactoryItem* item) { std::free(item); }

int lokus_init() {
  LOKUS_LOG("[Lokus] %s\n", "lokus_init");
  FactoryItem* item = factory_item_new(kLokusItemId, sizeof(LokusPrivate));
  if (item == nullptr) return -1;
  // The object is constructed in place because the private area is raw memory and LokusPrivate
  // holds an atomic.
  LokusPrivate* priv = new (factory_item_private(item)) LokusPrivate();
  priv->item = item;
  priv->exit_flag.store(0);
  // The size must be stored before lokus_entry runs, since lokus_clear_screen fills the area given
  // by these two fields.
  priv->width = fbui_width();
  priv->height = fbui_height();
  // The item lives until the device reboots.
  return lokus_entry("Lokus", priv);
}

// Drops at most one trailing newline and then wants 2 or 3 letters. "us\n" has size 3 and gives n
// = 2; "u\n" gives n = 1 and is refused; "gbrx" passes the size check but stays at n = 4 and is
// refused. On failure code and length are left untouched.
bool lokus_parse_preset(const char* data, int size, char code[4], int* length) {
  if (data == nullptr || size < 2 || size > kMarkerMax) return false;
  int n = size;
  if (data[n - 1] == '\n') --n;
  if (n < 2 || n > 3) return false;
  for (int i = 0; i < n; ++i) {
    char c = data[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  std::memcpy(code, data, static_cast<size_t>(n));
  code[n] = '\0';
  *length = n;
  return true;
}

int lokus_entry(const char* /*name*/, LokusPrivate* priv) {
  std::string marker = platform::DevicePath(kMarkerFile);
  int fd = open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LOKUS_LOG("[Lokus] [Lokus] open /fac/LOKUS failed!");
  } else {
    // One byte more than a marker may hold, to tell a longer one.
    char buf[kMarkerMax + 1];
    ssize_t n = read(fd, buf, sizeof(buf));
    close(fd);
    // A read error gives -1 and takes the same path as a marker that is too short: on to manual
    // selection.
    if (n >= 2) {
      char code[4];
      int length = 0;
      if (lokus_parse_preset(buf, static_cast<int>(n), code, &length)) {
        std::memcpy(g_preset, code, sizeof(g_preset));
        g_preset_length = length;
        // The marker is removed before the code is applied, so a preset is used once, even if the
        // script then fails.
        if (unlink(marker.c_str()) != 0) LOKUS_LOG("[Lokus] [Lokus] remove /fac/LOKUS failed!");
        LOKUS_LOG("[Lokus] [Lokus] detect cc = %s already set!\n", g_preset);
        ShowPresetScreen(priv);
        RunWorker(priv, lokus_auto_thread);
        return 0;
      }
      // Only letters may reach the property that the script reads.
      LOKUS_LOG("[Lokus] [Lokus] read /fac/LOKUS get no valid country code!");
    } else {
      LOKUS_LOG("[Lokus] [Lokus] read /fac/LOKUS get length = %d!", static_cast<int>(n));
    }
  }

  LOKUS_LOG("[Lokus] [Lokus] cc has not been set, goes to manually set routine!\n");
  lokus_clear_screen(priv);
  lokus_layout_buttons();
  lokus_draw_countries();
  RunWorker(priv, lokus_manual_thread);
  return 0;
}

void* lokus_auto_thread(void* arg) {
  LokusPrivate* priv = static_cast<LokusPrivate*>(arg);
  char device[PROPERTY_VALUE_MAX];
  WorkerStart(device);
  for (;;) {
    if (ExitRequested(priv)) return nullptr;
    if (g_preset_length != 0) {
      lokus_set_sequence(g_preset, g_preset_length);
      return nullptr;
    }
    usleep(1000);
  }
}

void* lokus_manual_thread(void* arg) {
  LokusPrivate* priv = static_cast<LokusPrivate*>(arg);
  char device[PROPERTY_VALUE_MAX];
  WorkerStart(device);
  bool turn = std::strcmp(device, "VX880") == 0;
  // Kept outside the loop because one touch arrives as several events, which may be spread over
  // several rounds.
  TouchState touch;
  for (;;) {
    if (ExitRequested(priv)) return nullptr;
    TouchEvent ev;
    while (touch_ring_front(&ev)) {
      // The event was copied to ev, so its slot can be released first. Otherwise the continue
      // below would meet the same event again.
      touch_ring_advance();
      int px = 0, py = 0;
      if (!lokus_touch_decode(&touch, ev, turn, &px, &py)) continue;
      if (lokus_touch_select(px, py) == TouchResult::kConfirmed) {
        // kConfirmed is returned only while a country is selected, so the index is not -1 here.
        const Country& c = kCountries[lokus_selected_country()];
        lokus_set_sequence(c.code, c.length);
        return nullptr;
      }
    }
    usleep(1000);
  }
}

SetOutcome lokus_set_sequence(const char* code, int length) {
  LOKUS_LOG("[Lokus] [Lokus] shell script begin\n");
  bool published = true;
  if (property_set(kCodeProperty, code) != 0) {
    LOKUS_LOG("[Lokus] [Lokus] set %s to %s failed!\n", kCodeProperty, code);
    published = false;
  }
  // Resetting the result to "-1" keeps an earlier run's "0" from being taken for this one's, so it
  // must come before the script starts.
  if (property_set(kResultProperty, "-1") != 0) {
    LOKUS_LOG("[Lokus] [Lokus] set %s to -1 failed!\n", kResultProperty);
    published = false;
  }
  fbui_set_color(0, 255, 0, 255);
  fbui_text(20, 620, "Please wait for Set CountryCode...");
  fbui_flip();

  // Stays in force when the polling loop ends without a verdict.
  SetOutcome outcome = SetOutcome::kTimeout;
  if (!published) {
    // A stale verdict must not count: the script is not run.
    fbui_text(20, 640, "SET PROPERTY FAILED!!");
    outcome = SetOutcome::kPropertyFailed;
  } else {
    LOKUS_LOG("[Lokus] [Lokus] shell script begin\n");
    platform::RunShellCommand(kScript);
    LOKUS_LOG("[Lokus] [Lokus] shell script end\n");
    // The first check comes without a wait, and each undecided one is followed by half a second:
    // 50 polls take about 25 seconds. A value other than "0" or "1", including the initial "-1",
    // means keep waiting.
    for (int poll = 1; poll <= kPolls; ++poll) {
      char result[PROPERTY_VALUE_MAX];
      property_get(kResultProperty, result, "");
      LOKUS_LOG("[Lokus] [Lokus] persist.localization.result %s\n", result);
      if (std::strcmp(result, "0") == 0) {
        fbui_text(20, 640, "OK!!");
        LOKUS_LOG("[Lokus] [Lokus] result OK -- CC=%s\n", code);
        lokus_write_cc_file(code, length);
        outcome = SetOutcome::kOk;
        break;
      }
      if (std::strcmp(result, "1") == 0) {
        LOKUS_LOG("[Lokus] [Lokus] result shell Failed\n");
        fbui_text(20, 640, "SHELL FAILED!!");
        outcome = SetOutcome::kShellFailed;
        break;
      }
      fbui_text(20, 660, "      ");
      usleep(500 * 1000);
      fbui_text(20, 660, "......");
      fbui_flip();
      if (poll == kPolls) {
        LOKUS_LOG("[Lokus] [Lokus] result timeout\n");
        fbui_text(20, 680, "TIMEOUT FAILED!!");
      }
    }
  }
  sleep(1);
  // The verdict texts are drawn without a flip of their own, so this one has to present them.
  fbui_flip();
  LOKUS_LOG("[Lokus] exit thread\n");
  return outcome;
}

int lokus_write_cc_file(const char* code, int length) {
  if (code == nullptr) return -1;
  // O_TRUNC matters when codes differ in length: "us" written over "uae" would otherwise leave
  // "use". O_SYNC makes write wait for the storage.
  int fd = open(platform::DevicePath(kRecordFile).c_str(), O_RDWR | O_CREAT | O_SYNC | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    property_set(kRecordErrorProperty, "crerr");
    return -1;
  }
  ssize_t n = write(fd, code, static_cast<size_t>(length));
  // The comparison is signed, so it catches a failed write, -1, as well as a short one.
  if (n < length) {
    property_set(kRecordErrorProperty, "wrerr");
    close(fd);
    return -1;
  }
  close(fd);
  return 0;
}

}  // namespace lokus
