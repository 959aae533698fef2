// Start-up of the daemon: the single-instance check, the storage directory,
// the pid file and the version dump.
#ifndef SENSOR_INIT_H_
#define SENSOR_INIT_H_

#include <stdint.h>
#include <sys/types.h>

inline constexpr const char kStorageDir[] = "/data/misc/sensor";
inline constexpr const char kPidFilePath[] = "/data/misc/sensor/.id";
inline constexpr const char kEarlyLogPath[] = "/data/misc/sensor.log";
inline constexpr const char kTraceLogPath[] = "/data/misc/sensor/tilmon.log";
inline constexpr const char kFaultReportPath[] = "/data/misc/sensor/tilmon.err";

// Only the daemon reads and writes its storage.
inline constexpr mode_t kStorageDirMode = 0700;
inline constexpr mode_t kStorageFileMode = 0600;

inline constexpr uint32_t kDaemonVersion = 0x03000133;
inline constexpr const char kDaemonBuild[] = "2013-01-14,03:01:18";

// Ends the process (status 0) when the pid file names a live process of the
// same executable other than this one.
void singletonize(void);
void storage_init(void);
void misc_init(void);
void dump_ver(void);

#endif  // SENSOR_INIT_H_
