// Copies the country code property into the Wi-Fi NVRAM record as one of
// three Wi-Fi regions.
#ifndef PROVISIONING_WIFIREGION_WIFI_REGION_H_
#define PROVISIONING_WIFIREGION_WIFI_REGION_H_

#include <pthread.h>

namespace wifiregion {

// NVRAM record file of the Wi-Fi settings and the offset of its region.
inline constexpr int kWifiFileId = 29;
inline constexpr int kRegionOffset = 10;
// Largest record (size x count) that the updater handles.
inline constexpr int kRecordBufferSize = 1024;

// Region for a country code: "JP", "US" or "EU" (exact, case-sensitive).
const char* RegionForCountryCode(const char* code);

enum class Outcome { kReadFailed, kWriteFailed, kSuccess };

// Reads the record, sets its region from ro.product.countrycode and writes
// it back, reporting each step to the log and the standard output. The
// record is written only after a full read.
Outcome UpdateWifiRegion();

}  // namespace wifiregion

// Worker thread: UpdateWifiRegion and its final report.
void* update_thread(void* arg);

// Creates update_thread in *handle and joins it; returns the pthread error
// code of a failed create or join, else 0.
int run_update_thread(pthread_t* handle);

#endif  // PROVISIONING_WIFIREGION_WIFI_REGION_H_
