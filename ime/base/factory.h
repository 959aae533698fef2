// Factories of the conversion core's replaceable components. Each getter
// returns the override when one was set, and otherwise a default instance
// created on first use whose finalizer is registered with
// SingletonFinalizer. Setters only store the override. The allocator
// factories live here; each other factory is declared beside the interface
// it builds (DictionaryFactory in ime/dict/dictionary_interface.h,
// ConnectorFactory, OneGramFactory and SegmenterFactory in ime/converter).
#ifndef IME_BASE_FACTORY_H_
#define IME_BASE_FACTORY_H_

#include "ime/base/export.h"
#include "ime/base/singleton_finalizer.h"

// The getter/setter pattern shared by the factories: Default is created with
// new and destroyed by FinalizeDefault, which also clears the pointer.
template <typename Interface, typename Default>
class ComponentFactory {
 public:
  static Interface* Get() {
    if (override_ != nullptr) {
      return override_;
    }
    if (default_ == nullptr) {
      SingletonFinalizer::AddFinalizer(&ComponentFactory::FinalizeDefault);
      default_ = new Default();
    }
    return default_;
  }

  static void Set(Interface* instance) { override_ = instance; }

  static void FinalizeDefault() {
    delete default_;
    default_ = nullptr;
  }

  // The override (null when none).
  static Interface* Override() { return override_; }

  // The default instance without creating it (null when absent).
  static Default* PeekDefault() { return default_; }

 private:
  inline static Interface* override_ = nullptr;
  inline static Default* default_ = nullptr;
};

class WordAllocatorInterface;
class EdgeAllocatorInterface;

// Overrides of the allocator factories.
KESTU_EXPORT extern WordAllocatorInterface* g_word_allocator;
KESTU_EXPORT extern EdgeAllocatorInterface* g_edge_allocator;

// Default: Singleton<WordAllocator>.
class WordAllocatorFactory {
 public:
  static WordAllocatorInterface* GetWordAllocator();
  static void SetWordAllocator(WordAllocatorInterface* allocator);
};

// Default: Singleton<EdgeAllocator>.
class EdgeAllocatorFactory {
 public:
  static EdgeAllocatorInterface* GetEdgeAllocator();
  static void SetEdgeAllocator(EdgeAllocatorInterface* allocator);
};

#endif  // IME_BASE_FACTORY_H_
