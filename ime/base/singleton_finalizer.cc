/*
 * Keeps function pointers in a fixed array used as a stack: AddFinalizer pushes, Finalize pops and
 * calls.
 */
#include "ime/base/singleton_finalizer.h"

#include <cstdlib>

SingletonFinalizer::FinalizerFunc
    SingletonFinalizer::finalizers_[SingletonFinalizer::kMaxFinalizersSize];
int SingletonFinalizer::num_finalizers_ = 0;

void SingletonFinalizer::AddFinalizer(FinalizerFunc func) {
  if (num_finalizers_ >= kMaxFinalizersSize) {
    exit(-1);
  }
  finalizers_[num_finalizers_++] = func;
}

void SingletonFinalizer::Finalize() {
  // A finalizer may register another one; those run in this loop too.
  while (num_finalizers_ > 0) {
    // The count drops before the call, so a function registered by func takes this slot and runs
    // next.
    FinalizerFunc func = finalizers_[--num_finalizers_];
    func();
  }
  num_finalizers_ = 0;
}

int SingletonFinalizer::Count() { return num_finalizers_; }
