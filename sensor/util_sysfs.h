// Writing numbers to sysfs attributes.
#ifndef SENSOR_UTIL_SYSFS_H_
#define SENSOR_UTIL_SYSFS_H_

// Writes "%d\n" to the attribute at the device path: 0, or -5 on failure.
int sysfs_write_int(const char* path, int value);

#endif  // SENSOR_UTIL_SYSFS_H_
