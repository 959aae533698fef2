/*
 * Hands out words and backward edges from one block pool per allocator and passes resets straight
 * to it. A word is re-initialized whenever it is handed out, because recycled or reset memory
 * still holds its last user's fields; an edge is not.
 */
#include "ime/base/word_allocator.h"

const BlockPoolSettings WordAllocator::kSettings = {128, 70, 32, 64, 128};
// The last setting of 0 leaves out trimming by total resets, so edge blocks shrink only through
// idle resets or the cap of 540.
const BlockPoolSettings EdgeAllocator::kSettings = {1024, 540, 64, 128, 0};

WordAllocator::WordAllocator() : pool_(kSettings) {}

Word* WordAllocator::NewWord() {
  Word* word = pool_.Allocate();
  word->Initialize();
  return word;
}

void WordAllocator::Recycle(Word* word) {
  if (word != nullptr) {
    pool_.Recycle(word);
  }
}

void WordAllocator::Reset() { pool_.Reset(); }

void WordAllocator::ResetWithoutDelete() { pool_.ResetWithoutDelete(); }

EdgeAllocator::EdgeAllocator() : pool_(kSettings) {}

BackwardEdge* EdgeAllocator::NewEdge() { return pool_.Allocate(); }

void EdgeAllocator::Reset() { pool_.Reset(); }

void EdgeAllocator::ResetWithoutDelete() { pool_.ResetWithoutDelete(); }
