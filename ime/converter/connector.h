// Connection costs between the right context id of a word and the left
// context id of the next, read from matrix.bin.
#ifndef IME_CONVERTER_CONNECTOR_H_
#define IME_CONVERTER_CONNECTOR_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/converter/connector_format.h"

class ConnectorInterface {
 public:
  virtual void Load(const char* path) = 0;
  virtual uint16_t GetConnectionCost(unsigned short l, unsigned short r) const = 0;
  virtual void PrefetchData() const = 0;
  virtual ~ConnectorInterface() {}
};

// matrix.bin mapped whole: a default cost per left id, a bitmap of the
// pairs with a cost of their own, and those costs addressed through a
// packed minimal perfect hash, with a direct-mapped cache in front.
class CompressedConnector : public ConnectorInterface {
 public:
  static constexpr int kCacheSize = 1024;

  CompressedConnector();
  ~CompressedConnector() override;

  // Does nothing when loaded. A missing file leaves the connector unloaded;
  // a wrong magic or a damaged file too, with a message.
  void Load(const char* path) override;
  // 65535 when unloaded or for an id not below the id count.
  uint16_t GetConnectionCost(unsigned short l, unsigned short r) const override;
  void PrefetchData() const override;

  void InitializeCache();
  bool loaded() const { return loaded_; }

 private:
  CompressedConnector(const CompressedConnector&) = delete;
  CompressedConnector& operator=(const CompressedConnector&) = delete;

  // Reads the tables from the mapping; false when they do not fit the file.
  bool ReadTables();
  void Unload();

  std::unique_ptr<MMFile> file_;
  uint32_t magic_ = 0;
  uint32_t build_time_ = 0;
  bool loaded_ = false;
  uint32_t num_ids_ = 0;         // N
  uint32_t bitmap_size_ = 0;     // B
  uint32_t hash_size_ = 0;       // M
  uint32_t explicit_count_ = 0;  // U
  const unsigned char* default_costs_ = nullptr;
  const unsigned char* bitmap_ = nullptr;
  void* hash_ = nullptr;
  const unsigned char* explicit_costs_ = nullptr;
  std::vector<uint32_t> aligned_hash_;  // the hash, when misaligned in the file
  mutable uint32_t cache_keys_[kCacheSize];
  mutable uint16_t cache_costs_[kCacheSize];
};

// The factory's default: forwards to an owned CompressedConnector.
class ConnectorHolder : public ConnectorInterface {
 public:
  ConnectorHolder();
  ~ConnectorHolder() override;
  void Load(const char* path) override;
  uint16_t GetConnectionCost(unsigned short l, unsigned short r) const override;
  void PrefetchData() const override;

 private:
  ConnectorHolder(const ConnectorHolder&) = delete;
  ConnectorHolder& operator=(const ConnectorHolder&) = delete;

  CompressedConnector* impl_;
};

// Default: ConnectorHolder (component_factories.cc).
class ConnectorFactory {
 public:
  static ConnectorInterface* GetConnector();
  static void SetConnector(ConnectorInterface* connector);
};

#endif  // IME_CONVERTER_CONNECTOR_H_
