/*
 * Looks up a word in the process-wide translation dictionary and returns its readings and texts to
 * C callers as arrays of wide-character buffers. Initialization sets the shared dictionary pointer
 * and finalization clears it; a lookup outside that span finds no entry. Each lookup allocates a
 * record whose result field tells how it went, and the caller hands the record back to
 * FreeDescription.
 */
#include "ime/shell/description.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/dict/translation_dictionary.h"

namespace {

// Counted in characters and including the closing zero, so a text can have at most 255.
constexpr uint32_t kBufferWidth = 256;

TranslationDictionary* g_description_dict = nullptr;

// Accepts half-width and full-width letters, digits and spaces. Punctuation isn't included, so
// "e-mail" is not a Latin word.
bool IsLatinChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF10 && c <= 0xFF19) || c == 0x0020 || c == 0x3000;
}

bool IsLatinWord(const wchar_t* word) {
  for (const wchar_t* p = word; *p != 0; ++p) {
    if (!IsLatinChar(*p)) return false;
  }
  return true;
}

// Wide forms of list, without those too long for a buffer and repeats.
std::vector<std::wstring> WideList(const std::vector<std::string>& list) {
  std::vector<std::wstring> out;
  for (const std::string& s : list) {
    std::wstring w = CodeConverter::UTF8ToWide(s);
    // An overlong text is left out rather than cut.
    if (w.size() >= kBufferWidth) continue;
    if (std::find(out.begin(), out.end(), w) != out.end()) continue;
    out.push_back(std::move(w));
  }
  return out;
}

wchar_t** NewBuffers(const std::vector<std::wstring>& list) {
  if (list.empty()) return nullptr;
  wchar_t** array = new wchar_t*[list.size()];
  for (size_t i = 0; i < list.size(); ++i) {
    // The parentheses zero the buffer, which also terminates the copied text.
    array[i] = new wchar_t[kBufferWidth]();
    std::copy(list[i].begin(), list[i].end(), array[i]);
  }
  return array;
}

// The count must be the one the array was allocated with.
void FreeBuffers(wchar_t** array, int32_t count) {
  if (array == nullptr) return;
  for (int32_t i = 0; i < count; ++i) delete[] array[i];
  delete[] array;
}

}  // namespace

extern "C" {

int InitializeTranslationDict(const char* path) {
  if (path == nullptr) return -3;
  g_description_dict = TranslationDictionary::GetInstance();
  if (g_description_dict == nullptr) return -3;
  g_description_dict->Load(path);
  return 0;
}

int FinalizeTranslationDict(void) {
  TranslationDictionary::FreeInstance();
  // Clearing the pointer makes later lookups find nothing instead of using the freed dictionary.
  g_description_dict = nullptr;
  return 0;
}

// The result is 0 for a filled record, -1 when nothing was found, -2 for an empty word and -3 for
// a null one.
DescriptionInfo* GetDescription(const wchar_t* word, const wchar_t* reading, const wchar_t*) {
  DescriptionInfo* info = new DescriptionInfo();
  if (word == nullptr) {
    info->result = -3;
    return info;
  }
  const std::string key = CodeConverter::WideToUTF8(word);
  if (key.empty()) {
    info->result = -2;
    return info;
  }
  const bool latin = IsLatinWord(word);

  std::vector<DictionaryItem> items;
  if (g_description_dict != nullptr) g_description_dict->LookupExact(key, items);

  // A Latin word is taken whatever its reading. For other words, an item that doesn't list the
  // wanted reading is emptied, which makes the loop below pass over it.
  if (!latin && reading != nullptr) {
    const std::string want = CodeConverter::WideToUTF8(reading);
    for (DictionaryItem& item : items) {
      const bool listed =
          std::any_of(item.readings.begin(), item.readings.end(), [&](const std::string& r) {
            return strcasecmp(r.c_str(), want.c_str()) == 0;
          });
      if (!listed) {
        item.readings.clear();
        item.texts.clear();
      }
    }
  }

  // The last item with any reading or text fills the record.
  info->result = -1;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const std::vector<std::wstring> readings = WideList(it->readings);
    const std::vector<std::wstring> texts = WideList(it->texts);
    // An item can also end up empty here because its entries were all too long.
    if (readings.empty() && texts.empty()) continue;
    info->readings = NewBuffers(readings);
    info->readingCount = static_cast<int32_t>(readings.size());
    info->texts = NewBuffers(texts);
    info->textCount = static_cast<int32_t>(texts.size());
    info->bufferWidth = kBufferWidth;
    info->result = 0;
    break;
  }
  return info;
}

int FreeDescription(DescriptionInfo* info) {
  if (info == nullptr) return 0;
  // Relies on the counts stored at allocation, so the caller must not change them.
  FreeBuffers(info->texts, info->textCount);
  FreeBuffers(info->readings, info->readingCount);
  delete info;
  return 0;
}

}  // extern "C"
