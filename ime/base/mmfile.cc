/*
 * Maps files into memory along two paths: a writable one that can create or resize the file first,
 * and a read-only one that leaves it untouched. MMFile builds on the read-only path, holding the
 * mapping from construction to destruction and turning a failure into an exception. The plain
 * functions report failure with null instead, and their callers must keep the length to hand it to
 * memunmap.
 */
#include "ime/base/mmfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Makes the file length bytes long by writing one zero byte at its end.
bool ExtendTo(int fd, size_t length) {
  if (length == 0) {
    return true;
  }
  // Writing past the old end leaves a gap that reads as zeros; for a length of 4096 the byte goes
  // to offset 4095.
  if (lseek(fd, static_cast<off_t>(length - 1), SEEK_SET) < 0) {
    return false;
  }
  const char zero = 0;
  return write(fd, &zero, 1) == 1;
}

}  // namespace

void* memmap(const char* path, size_t length, int mode) {
  if (path == nullptr) {
    return nullptr;
  }
  int fd;
  struct stat st;
  if (stat(path, &st) != 0) {
    // A missing file of unknown length cannot be made.
    if (length == 0) {
      return nullptr;
    }
    fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      return nullptr;
    }
    if (!ExtendTo(fd, length)) {
      close(fd);
      return nullptr;
    }
  } else if (mode == -1) {
    fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      return nullptr;
    }
    if (!ExtendTo(fd, length)) {
      close(fd);
      return nullptr;
    }
  } else {
    fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      return nullptr;
    }
    if (length == 0) {
      length = static_cast<size_t>(st.st_size);
    }
  }
  // Still 0 for an empty existing file, or for mode -1 without a length; mmap does not accept a
  // zero length.
  if (length == 0) {
    close(fd);
    return nullptr;
  }
  void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  return address == MAP_FAILED ? nullptr : address;
}

void* memmap_readonly(const char* path, size_t* length) {
  *length = 0;
  if (path == nullptr) {
    return nullptr;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat st;
  // fstat asks about the file already opened, so the size belongs to it even if path has come to
  // name another.
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (address == MAP_FAILED) {
    return nullptr;
  }
  *length = size;
  return address;
}

void memunmap(void* address, size_t length) {
  if (address != nullptr && length != 0) {
    munmap(address, length);
  }
}

MMFile::MMFile(const char* path, const char* /*name*/)
    : begin_(nullptr), end_(nullptr), status_(new struct stat) {
  // The destructor does not run when a constructor throws, so status_ is freed by hand before each
  // throw.
  if (path == nullptr || stat(path, status_) != 0) {
    delete status_;
    throw MMFileException();
  }
  // Both pointers stay null, so size() is 0 and the destructor unmaps nothing.
  if (status_->st_size == 0) {
    return;
  }
  size_t length = 0;
  void* address = memmap_readonly(path, &length);
  if (address == nullptr) {
    delete status_;
    throw MMFileException();
  }
  // The size the mapping was made with, should the file have changed since.
  status_->st_size = static_cast<off_t>(length);
  begin_ = static_cast<const char*>(address);
  end_ = begin_ + length;
}

MMFile::~MMFile() {
  if (begin_ != nullptr) {
    memunmap(const_cast<char*>(begin_), size());
  }
  begin_ = nullptr;
  end_ = nullptr;
  delete status_;
}

int MMFile::Prefetch() const {
  // volatile keeps the reads from being optimised away when the caller ignores the sum.
  volatile int sum = 0;
  for (const char* p = begin_; p < end_; ++p) {
    sum = sum + static_cast<signed char>(*p);
  }
  return sum;
}
