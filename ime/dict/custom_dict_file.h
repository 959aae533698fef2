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

// What reading the file of a custom dictionary found.
enum CustomDictReadResult {
  kCustomDictRead = 0,        // every term
  kCustomDictDamaged = 1,     // terms dropped, or the file cut inside a term
  kCustomDictMissing = 2,     // no file
  kCustomDictForeign = 3,     // not a custom-dictionary file (wrong magic)
  kCustomDictUnreadable = 4,  // any other failure (errno set)
};
// Reads the file of dir (never through a symbolic link) into four parallel
// lists, which keep the terms read whenever the file was read.
CustomDictReadResult ReadCustomDictFile(const std::string& dir, bool japanese,
                                        std::vector<std::string>& readings,
                                        std::vector<std::string>& words,
                                        std::vector<std::string>& partsOfSpeech,
                                        std::vector<unsigned long long>& timeStamps);

// Copies the file of dir to "<file>.damaged" (replacing an older copy);
// true when done or when there is no file.
bool SetAsideCustomDictFile(const std::string& dir, bool japanese);

// Reads the file of dir into four parallel lists; 0, or -1 when it cannot
// be opened or is not a custom-dictionary file.
int CustomDictExportUTF8(std::string& dir, std::vector<std::string>& readings,
                         std::vector<std::string>& words,
                         std::vector<std::string>& partsOfSpeech,
                         std::vector<unsigned long long>& timeStamps, bool japanese);

// Writes the file of dir through "custom.tmp.dat" (created anew, never
// through a link), which replaces the old file only once it is whole and on
// disk; -1 (old file kept) on any failure or when the lists differ in
// length. Terms with a text over 512 bytes are left out.
int CustomDictImportUTF8(const std::string& dir, const std::vector<std::string>& readings,
                         const std::vector<std::string>& words,
                         const std::vector<std::string>& partsOfSpeech,
                         const std::vector<unsigned long long>& timeStamps, bool japanese);

#endif  // IME_DICT_CUSTOM_DICT_FILE_H_
