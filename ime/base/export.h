// Marks the functions and data that libkestuime exports.
#ifndef IME_BASE_EXPORT_H_
#define IME_BASE_EXPORT_H_

#define KESTU_EXPORT __attribute__((visibility("default")))

#endif  // IME_BASE_EXPORT_H_
