// Registry of the functions that free the engine's process-wide default
// instances; the shell runs it once at shutdown.
#ifndef IME_BASE_SINGLETON_FINALIZER_H_
#define IME_BASE_SINGLETON_FINALIZER_H_

class SingletonFinalizer {
 public:
  typedef void (*FinalizerFunc)();

  static const int kMaxFinalizersSize = 256;

  // Appends func; the process exits with status -1 when the registry is full.
  static void AddFinalizer(FinalizerFunc func);

  // Calls the registered functions from the last to the first, then empties
  // the registry.
  static void Finalize();

  // Number of registered functions.
  static int Count();

 private:
  static FinalizerFunc finalizers_[kMaxFinalizersSize];
  static int num_finalizers_;
};

#endif  // IME_BASE_SINGLETON_FINALIZER_H_
