// Lokus: applies a country code, preset in /fac/LOKUS or chosen on the
// country screen, runs the provisioning script, records the code when the
// script reports success, and reboots.
#ifndef PROVISIONING_LOKUS_LOKUS_H_
#define PROVISIONING_LOKUS_LOKUS_H_

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lokus {

inline constexpr uint32_t kLokusItemId = 57;
inline constexpr uint32_t kMaxFactoryItemId = 57;

struct FactoryItem;
using FactoryItemHandler = int (*)(FactoryItem*);

// A factory item; its zero-filled private area follows it in memory.
struct FactoryItem {
  uint32_t id;
  uint32_t reserved0;
  FactoryItem* self;
  FactoryItemHandler handler;
  uint32_t reserved1;
};

// Logs "[FTM] id = %d is not handled\n".
int factory_item_default_handler(FactoryItem* item);
// Null for an id above 57 or when memory runs out.
FactoryItem* factory_item_new(uint32_t id, size_t private_size);
void* factory_item_private(FactoryItem* item);
void factory_item_free(FactoryItem* item);

// Private area of the Lokus item.
struct LokusPrivate {
  FactoryItem* item;
  pthread_t worker;
  std::atomic<int32_t> exit_flag;  // a worker ends at once when non-zero
  int32_t width;
  int32_t height;
};

int lokus_init();
int lokus_entry(const char* name, LokusPrivate* priv);
void* lokus_auto_thread(void* priv);
void* lokus_manual_thread(void* priv);

// Longest marker: a code of 3 letters and a newline.
inline constexpr int kMarkerMax = 4;
// Checks a marker's bytes (the whole file): 2 or 3 ASCII letters, with or
// without a trailing newline. Fills `code` (NUL-terminated) and `length`.
bool lokus_parse_preset(const char* data, int size, char code[4], int* length);

// How the set sequence ended.
enum class SetOutcome { kOk, kShellFailed, kTimeout, kPropertyFailed };
// Publishes the code, runs the script, polls its verdict and records the
// code on success; ends with the worker's closing steps.
SetOutcome lokus_set_sequence(const char* code, int length);

// Writes the code to /fac/.CC (truncated first); 0 or -1.
int lokus_write_cc_file(const char* code, int length);

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_LOKUS_H_
