/*
 * Looks up the override pointer on every getter call, so a setter takes effect at the next call
 * and setting null brings the Singleton default back.
 */
#include "ime/base/factory.h"

#include "ime/base/singleton.h"
#include "ime/base/word_allocator.h"

WordAllocatorInterface* g_word_allocator = nullptr;
EdgeAllocatorInterface* g_edge_allocator = nullptr;

WordAllocatorInterface* WordAllocatorFactory::GetWordAllocator() {
  if (g_word_allocator != nullptr) {
    return g_word_allocator;
  }
  return Singleton<WordAllocator>::get();
}

// The replaced allocator is not deleted, so ownership stays with the caller.
void WordAllocatorFactory::SetWordAllocator(WordAllocatorInterface* allocator) {
  g_word_allocator = allocator;
}

EdgeAllocatorInterface* EdgeAllocatorFactory::GetEdgeAllocator() {
  if (g_edge_allocator != nullptr) {
    return g_edge_allocator;
  }
  return Singleton<EdgeAllocator>::get();
}

void EdgeAllocatorFactory::SetEdgeAllocator(EdgeAllocatorInterface* allocator) {
  g_edge_allocator = allocator;
}
