// A process-wide instance created on first use and freed by
// SingletonFinalizer::Finalize.
#ifndef IME_BASE_SINGLETON_H_
#define IME_BASE_SINGLETON_H_

#include "ime/base/singleton_finalizer.h"

template <typename T>
class Singleton {
 public:
  // The instance, created (and its finalizer registered) when absent.
  static T* get() {
    if (instance_ == nullptr) {
      Initialize();
    }
    return instance_;
  }

  // Registers Finalize and creates the instance.
  static void Initialize() {
    SingletonFinalizer::AddFinalizer(&Singleton<T>::Finalize);
    instance_ = new T;
  }

  // Destroys the instance (when present); a later get() creates a new one.
  static void Finalize() {
    delete instance_;
    instance_ = nullptr;
  }

  // The instance without creating it.
  static T* Peek() { return instance_; }

 private:
  inline static T* instance_ = nullptr;
};

#endif  // IME_BASE_SINGLETON_H_
