// Files mapped whole into memory; the dictionaries and the connection matrix
// read their tables in place through an MMFile.
#ifndef IME_BASE_MMFILE_H_
#define IME_BASE_MMFILE_H_

#include <sys/stat.h>

#include <cstddef>

// Thrown when a file's status cannot be read or its mapping fails.
class MMFileException {};

// Maps path shared and writable; returns the address or null.
// A missing file is created (0600) and extended to length bytes. An existing
// file is truncated and extended to length when mode is -1; otherwise it is
// opened as it is, and a length of 0 means its current size.
void* memmap(const char* path, size_t length, int mode);

// Maps an existing file read-only (O_RDONLY, PROT_READ), never creating or
// changing it; *length receives its size. Null when it cannot be opened or
// mapped, and for an empty file (with *length 0).
void* memmap_readonly(const char* path, size_t* length);

void memunmap(void* address, size_t length);

class MMFile {
 public:
  // Maps the whole file read-only. name is the mapping name of the
  // dictionary and does not change the mapping. Throws MMFileException when
  // the file's status cannot be read or it cannot be mapped; an empty file
  // gives an empty range (begin() == end()).
  MMFile(const char* path, const char* name);
  ~MMFile();

  const char* begin() const { return begin_; }
  const char* end() const { return end_; }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }

  // Reads every byte once (faulting each page in) and returns their sum as
  // signed bytes.
  int Prefetch() const;

 private:
  MMFile(const MMFile&) = delete;
  MMFile& operator=(const MMFile&) = delete;

  const char* begin_;
  const char* end_;
  struct stat* status_;
};

#endif  // IME_BASE_MMFILE_H_
