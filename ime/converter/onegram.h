// The one-gram table: an extra cost per part-of-speech id, read from
// onegram.bin (one 32-bit little-endian value per id from id 0).
#ifndef IME_CONVERTER_ONEGRAM_H_
#define IME_CONVERTER_ONEGRAM_H_

#include <cstdint>
#include <vector>

class OneGramInterface {
 public:
  virtual void Load(const char* path) = 0;
  virtual uint32_t GetOneGramValue(unsigned short id) const = 0;
  virtual ~OneGramInterface() {}
};

class RealOneGram : public OneGramInterface {
 public:
  // Appends every complete value of the file; a missing file leaves the
  // table as it was.
  void Load(const char* path) override;
  // 0 for ids beyond the table.
  uint32_t GetOneGramValue(unsigned short id) const override;

 private:
  std::vector<uint32_t> values_;
};

// The factory's default: forwards to an owned RealOneGram.
class OneGramHolder : public OneGramInterface {
 public:
  OneGramHolder();
  ~OneGramHolder() override;
  void Load(const char* path) override;
  uint32_t GetOneGramValue(unsigned short id) const override;

 private:
  OneGramHolder(const OneGramHolder&) = delete;
  OneGramHolder& operator=(const OneGramHolder&) = delete;

  RealOneGram* impl_;
};

// Default: OneGramHolder (component_factories.cc).
class OneGramFactory {
 public:
  static OneGramInterface* GetOneGramClass();
  static void SetOneGram(OneGramInterface* onegram);
};

#endif  // IME_CONVERTER_ONEGRAM_H_
