// NVRAM record files. The host form keeps record file N as two files in
// $DEVICE_ROOT/data/nvram/: "record_N" holds the bytes and "record_N.desc" its
// size and count as two lines, "size=<bytes per record>" and "count=<records>".
// The records are read and written with plain read()/write() on the
// descriptor of the handle, size x count bytes from the start.
#ifndef PLATFORM_NVRAM_H_
#define PLATFORM_NVRAM_H_

#ifdef __cplusplus
#include <string>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Handle of an open record file; fd is negative when opening failed.
typedef struct NvmFileHandle {
  int fd;
  int file_id;
  int read_flag;
} NvmFileHandle;

// Opens record file `file_id` for reading (read_flag 1) or writing (0) and
// reports its record size and count. On failure the handle's fd is -1 and
// both counts are 0.
NvmFileHandle NVM_GetFileDesc(int file_id, int* record_size, int* record_count, int read_flag);

// Closes the handle (a written file is flushed to storage first). Returns 0,
// or -1 for a handle that is not open or a failed flush or close.
int NVM_CloseFileDesc(NvmFileHandle handle);

#ifdef __cplusplus
}

namespace platform {

// Host paths of record file `file_id`: its bytes and its size/count file.
std::string NvramRecordPath(int file_id);
std::string NvramDescPath(int file_id);

// Creates (or replaces) record file `file_id` with `record_count` records of
// `record_size` bytes: `bytes`, cut or padded with zeros to the full length.
// Returns false with a reason in *error.
bool CreateNvramRecord(int file_id, int record_size, int record_count, const std::string& bytes,
                       std::string* error);

// Reads the size/count file of `file_id`. Returns false when it is missing
// or malformed (both values must be positive).
bool ReadNvramDesc(int file_id, int* record_size, int* record_count);

}  // namespace platform
#endif

#endif  // PLATFORM_NVRAM_H_
