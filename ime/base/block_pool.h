// Block allocator behind the word and edge pools: records are handed out
// from blocks of a fixed size and all released at once by Reset, which also
// returns blocks to the heap by the pool's trimming settings.
#ifndef IME_BASE_BLOCK_POOL_H_
#define IME_BASE_BLOCK_POOL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

struct BlockPoolSettings {
  uint32_t blockSize;        // records per block
  size_t keepAtMost;         // blocks kept after a reset
  size_t trimOnlyAbove;      // idle trimming needs more blocks than this
  uint32_t idleResets;       // idle resets before a trim; 0 = no idle trim
  uint32_t forcedTrimResets; // resets before a forced trim; 0 = none
};

template <typename T>
class BlockPool {
 public:
  explicit BlockPool(const BlockPoolSettings& settings)
      : settings_(settings) {}
  virtual ~BlockPool() {
    for (T* block : blocks_) {
      delete[] block;
    }
  }

  // The last recycled record, else the next record of the current block.
  T* Allocate() {
    if (!recycled_.empty()) {
      T* record = recycled_.back();
      recycled_.pop_back();
      return record;
    }
    if (next_ == limit_) NextBlock();
    return next_++;
  }

  void Recycle(T* record) { recycled_.push_back(record); }

  virtual void Reset() {
    if (settings_.forcedTrimResets != 0) {
      ++resets_;
    }
    if (settings_.idleResets != 0 && blocks_.size() > settings_.trimOnlyAbove) {
      if (current_ + 1 < blocks_.size()) {
        ++idle_resets_;
        if (idle_resets_ > settings_.idleResets) {
          FreeFront(1);
          idle_resets_ = 0;
          resets_ = 0;
        }
      } else {
        idle_resets_ = 0;
      }
    }
    if (settings_.forcedTrimResets != 0 &&
        resets_ > settings_.forcedTrimResets && !blocks_.empty()) {
      FreeFront(1);
      idle_resets_ = 0;
      resets_ = 0;
    }
    if (blocks_.size() > settings_.keepAtMost) {
      FreeFront(blocks_.size() - settings_.keepAtMost);
    }
    ResetWithoutDelete();
  }

  virtual void ResetWithoutDelete() {
    next_ = nullptr;
    limit_ = nullptr;
    current_ = 0;
    recycled_.clear();
  }

  size_t block_count() const { return blocks_.size(); }
  // The first record of block i (for inspection).
  const T* block(size_t i) const { return blocks_[i]; }

 private:
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // Moves to the next block when the current one is full (to the first
  // after a reset), allocating it when it does not exist yet.
  void NextBlock() {
    if (next_ != nullptr) ++current_;
    if (current_ >= blocks_.size()) {
      blocks_.push_back(new T[settings_.blockSize]);
      current_ = static_cast<uint32_t>(blocks_.size() - 1);
    }
    next_ = blocks_[current_];
    limit_ = next_ + settings_.blockSize;
  }

  void FreeFront(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      delete[] blocks_[i];
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(n));
  }

  BlockPoolSettings settings_;
  std::vector<T*> blocks_;
  std::vector<T*> recycled_;
  // The next free record of the current block and the block's end; both
  // null until the first allocation after a reset.
  T* next_ = nullptr;
  T* limit_ = nullptr;
  uint32_t current_ = 0;
  uint32_t idle_resets_ = 0;
  uint32_t resets_ = 0;
};

#endif  // IME_BASE_BLOCK_POOL_H_
