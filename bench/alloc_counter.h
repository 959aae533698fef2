// Counts the heap allocations of the program: every bench program replaces
// the global operator new with a counting one (alloc_counter.cc).
#ifndef BENCH_ALLOC_COUNTER_H_
#define BENCH_ALLOC_COUNTER_H_

#include <cstdint>

namespace bench {

// Allocations since the program started.
uint64_t AllocationCount();

}  // namespace bench

#endif  // BENCH_ALLOC_COUNTER_H_
