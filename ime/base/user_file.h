// Shared pieces of the user files: the magic that opens custom.dat,
// engcustom.dat and the learn logs (also the seed of the line scrambler),
// the readers' line buffers, the hash and a 0600 file opener.
#ifndef IME_BASE_USER_FILE_H_
#define IME_BASE_USER_FILE_H_

#include <cstdint>
#include <cstdio>

// First four bytes (little-endian) of every user file, and the scrambler's
// seed. Changing it makes existing user files and correct.dat unreadable.
constexpr uint32_t kUserFileMagic = 0x1f6b3a97u;

// Line buffers of the scrambled-line readers; a line holds at most the
// buffer size minus 2 bytes of text (line feed and NUL).
constexpr unsigned int kCorrectDictLineBufferSize = 1024;
constexpr unsigned int kLearnLogLineBufferSize = 1536;

// Results of Util::UserReadLine.
enum UserReadLineStatus : unsigned int {
  kUserLineRead = 1,     // whole line, line feed included
  kUserLineEnd = 2,      // end of file before the line
  kUserLinePartial = 3,  // end of file inside the line
  kUserLineNoRoom = 4,   // buffer too small; buffer emptied
};

// 32-bit MurmurHash2 (m = 0x5bd1e995, r = 24), blocks read little-endian.
unsigned int MurmurHash2(const void* key, int len, unsigned int seed);

// fopen() for user files: a file that it creates gets mode 0600. Returns
// nullptr on failure (errno set).
FILE* OpenUserFile(const char* path, const char* mode);

#endif  // IME_BASE_USER_FILE_H_
