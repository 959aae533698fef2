// The word and edge allocators that Word::NewWord and Word::NewEdge reach
// through their factories.
#ifndef IME_BASE_WORD_ALLOCATOR_H_
#define IME_BASE_WORD_ALLOCATOR_H_

#include "ime/base/block_pool.h"
#include "ime/base/word.h"

class WordAllocatorInterface {
 public:
  virtual Word* NewWord() = 0;
  virtual void Recycle(Word* word) = 0;
  virtual void Reset() = 0;
  virtual void ResetWithoutDelete() = 0;
  virtual ~WordAllocatorInterface() {}
};

class EdgeAllocatorInterface {
 public:
  virtual BackwardEdge* NewEdge() = 0;
  virtual void Reset() = 0;
  virtual void ResetWithoutDelete() = 0;
  virtual ~EdgeAllocatorInterface() {}
};

// Blocks of 128 words; keeps at most 70 blocks, trims one block after more
// than 64 idle resets (above 32 blocks) and after more than 128 resets.
class WordAllocator : public WordAllocatorInterface {
 public:
  static const BlockPoolSettings kSettings;

  WordAllocator();
  // Each word handed out is re-initialized.
  Word* NewWord() override;
  void Recycle(Word* word) override;
  void Reset() override;
  void ResetWithoutDelete() override;

  const BlockPool<Word>& pool() const { return pool_; }

 private:
  BlockPool<Word> pool_;
};

// Blocks of 1024 edges; keeps at most 540 blocks and trims one block after
// more than 128 idle resets (above 64 blocks). Edges are not recycled.
class EdgeAllocator final : public EdgeAllocatorInterface {
 public:
  static const BlockPoolSettings kSettings;

  EdgeAllocator();
  // The edge is handed out as it is; its creator sets every field.
  BackwardEdge* NewEdge() override;
  // NewEdge for a caller that holds this allocator itself (no virtual call).
  BackwardEdge* Take() { return pool_.Allocate(); }
  void Reset() override;
  void ResetWithoutDelete() override;

  const BlockPool<BackwardEdge>& pool() const { return pool_; }

 private:
  BlockPool<BackwardEdge> pool_;
};

#endif  // IME_BASE_WORD_ALLOCATOR_H_
