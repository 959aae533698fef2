// Little-endian byte images of the engine's binary files.
#ifndef TOOLS_DICTC_BYTE_WRITER_H_
#define TOOLS_DICTC_BYTE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace dictc {

class ByteWriter {
 public:
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Bytes(const void* data, size_t size);

  const std::string& data() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// Writes bytes to path, replacing the file. On failure sets *error.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace dictc

#endif  // TOOLS_DICTC_BYTE_WRITER_H_
