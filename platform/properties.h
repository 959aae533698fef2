// System properties. The host form keeps one file per property in
// $DEVICE_ROOT/properties/, named by the property and holding its value.
// As on the device, a "ro." property can be set once only.
#ifndef PLATFORM_PROPERTIES_H_
#define PLATFORM_PROPERTIES_H_

#ifdef __cplusplus
extern "C" {
#endif

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

// Copies the value of `key` (or `default_value` when it has none) into
// `value`, which holds PROPERTY_VALUE_MAX bytes; returns its length.
int property_get(const char* key, char* value, const char* default_value);

// Sets `key` to `value`; returns 0, or -1 for a bad key or value, a "ro."
// property that is already set, or a failed write.
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_PROPERTIES_H_
