// Every log line of Lokus: the device log, tag "FTM", debug priority.
#ifndef PROVISIONING_LOKUS_LOKUS_LOG_H_
#define PROVISIONING_LOKUS_LOKUS_LOG_H_

#include "platform/android_log.h"

#define LOKUS_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, "FTM", __VA_ARGS__)

#endif  // PROVISIONING_LOKUS_LOKUS_LOG_H_
