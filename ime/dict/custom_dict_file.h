// The custom-dictionary file ("custom.dat", "engcustom.dat"): the user-file
// magic, then per term a reading line, a word line, a part-of-speech line
// and the 8-byte little-endian time stamp. Not scrambled.
#ifndef IME_DICT_CUSTOM_DICT_FILE_H_
#define IME_DICT_CUSTOM_DICT_FILE_H_

#include <cstdio>
#include <string>
#include <vector>

// Longest text of a term in the file, in bytes.
constexpr size_t kCustomDictMaxTextBytes = 512;

const std::string& CustomDictFileName(bool japanese);

// Reads one line in chunks of at most 511 bytes; false when the file ends
// before a line feed. Trailing line feeds, carriage returns and tabs are
// stripped, and trailing blanks unless keepBlanks.
bool ReadCustomDictLine(FILE* file, bool keepBlanks, std::string& text);

// Reads the file of dir into four parallel lists; 0, or -1 when it cannot
// be opened or is not a custom-dictionary file.
int CustomDictExportUTF8(std::string& dir, std::vector<std::string>& readings,
                         std::vector<std::string>& words,
                         std::vector<std::string>& partsOfSpeech,
                         std::vector<unsigned long long>& timeStamps, bool japanese);

// Writes the file of dir through "custom.tmp.dat", which replaces the old
// file only once it is whole and on disk; -1 (old file kept) on any failure
// or when the lists differ in length. Terms with a text over 512 bytes are
// left out.
int CustomDictImportUTF8(const std::string& dir, const std::vector<std::string>& readings,
                         const std::vector<std::string>& words,
                         const std::vector<std::string>& partsOfSpeech,
                         const std::vector<unsigned long long>& timeStamps, bool japanese);

#endif  // IME_DICT_CUSTOM_DICT_FILE_H_
