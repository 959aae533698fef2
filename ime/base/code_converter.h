// Conversions between the engine's text forms: UTF-8 strings, UCS-4 code
// points, UTF-16 buffers and wide strings. Positions and counts are in UTF-8
// characters as the lead-byte length table steps over them. Nothing here
// throws; failures are results (code point 0, 0 units, empty strings).
#ifndef IME_BASE_CODE_CONVERTER_H_
#define IME_BASE_CODE_CONVERTER_H_

#include <cstddef>
#include <string>
#include <vector>

class CodeConverter {
 public:
  // Lengths and checks.
  static int GetUTF8CharLength(const char* p);
  static unsigned int GetUTF8StrLength(const char* p, unsigned int bytes);
  static unsigned int GetUTF8StrLength(const std::string& s);
  static bool IsValidUTF8String(const std::string& s);
  static bool IsValidUTF8String_Simple_Check(const std::string& s);

  // Code points. An undecodable byte gives code point 0 of length 1.
  static unsigned int UTF8ToUCS4(const char* p, const char* end, unsigned int* len);
  static unsigned short UTF8ToUCS2(const char* p, const char* end, unsigned int* len);
  static unsigned int UTF8ToUCS4(const std::string& s);
  // Writes the encoding and a NUL into out (room for 7 bytes); returns the
  // byte count, 0 for c >= 2^31.
  static int UCS4ToUTF8(unsigned int c, char* out);
  static int UCS2ToUTF8(unsigned short c, char* out);
  static std::string UCS4ToUTF8(unsigned int c);
  static void UCS4ToUTF8Append(unsigned int c, std::string* s);
  static void UCS4ListToUTF8Append(const std::vector<unsigned int>& list, std::string* s);
  static void UTF8ToUCS4List(const std::string& s, std::vector<unsigned int>& out);

  // UTF-16.
  static unsigned int UCS4ToUTF16(unsigned int c, unsigned short* out, unsigned int room);
  static unsigned int UTF16ToUCS4(const unsigned short* p, unsigned int& c);
  static unsigned int UTF8StrToUTF16Str(const char* s, unsigned short* out, unsigned int room);
  static int UTF16StrToUTF8Str(const unsigned short* s, char* out);

  // Substrings by character; the first two append to *out.
  static void SubString(const std::string& s, unsigned int start, unsigned int count,
                        std::string* out);
  static void SubString(const std::string& s, unsigned int start, std::string* out);
  static std::string SubString(const std::string& s, unsigned int start, unsigned int count);
  static std::string SubString(const std::string& s, unsigned int start);
  // Strips leading and trailing space, tab, CR and LF bytes.
  static std::string Trim(const std::string& s);

  // Wide strings, converted in the "zh_CN.utf-8" character-type locale
  // (switched for the calling thread only). Invalid input gives "".
  static std::string WideToUTF8(const wchar_t* s);
  static std::string WideToUTF8(const std::wstring& s);
  static std::wstring UTF8ToWide(const char* s);
  static std::wstring UTF8ToWide(const std::string& s);
};

namespace kanavocodec {

// Restartable multibyte conversions in the current character-type locale,
// with a fresh conversion state. A null dst only counts.
size_t wcstombs_r(char* dst, const wchar_t* src, unsigned int n);
size_t mbstowcs_r(wchar_t* dst, const char* src, unsigned int n);

}  // namespace kanavocodec

namespace code_converter_internal {

// What UTF8ToWide / WideToUTF8 do where the locale is missing: the same
// results as that locale, one element per code point. Exposed for tests.
std::wstring DirectUTF8ToWide(const char* s);
std::string DirectWideToUTF8(const wchar_t* s);

}  // namespace code_converter_internal

#endif  // IME_BASE_CODE_CONVERTER_H_
