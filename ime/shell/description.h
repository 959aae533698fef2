// Descriptions of a word from the translation dictionary, as arrays of
// wide strings, for callers outside the candidate pipeline.
#ifndef IME_SHELL_DESCRIPTION_H_
#define IME_SHELL_DESCRIPTION_H_

#include <stdint.h>
#include <wchar.h>

#include "ime/base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Allocated by GetDescription, freed by FreeDescription.
typedef struct DescriptionInfo {
  int32_t result;         // 0 found, -1 nothing found, -2 empty word, -3 no word
  wchar_t** readings;     // readingCount buffers of bufferWidth characters
  int32_t readingCount;
  wchar_t** texts;        // textCount buffers of bufferWidth characters
  int32_t textCount;
  uint32_t bufferWidth;   // 256 when filled
} DescriptionInfo;

// Loads the translation dictionary at path; -3 for a null path, else 0.
KESTU_EXPORT int InitializeTranslationDict(const char* path);
// Frees the translation dictionary; 0.
KESTU_EXPORT int FinalizeTranslationDict(void);
// Never null; the third argument is not used.
KESTU_EXPORT DescriptionInfo* GetDescription(const wchar_t* word, const wchar_t* reading,
                                             const wchar_t* unused);
// Accepts null; 0.
KESTU_EXPORT int FreeDescription(DescriptionInfo* info);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // IME_SHELL_DESCRIPTION_H_
