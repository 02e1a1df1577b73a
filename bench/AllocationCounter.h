#ifndef UIDATA_BENCH_ALLOCATIONCOUNTER_H
#define UIDATA_BENCH_ALLOCATIONCOUNTER_H

// Counts the heap allocations made through operator new in this process (the
// bench binary replaces the global allocation functions). Lua's allocator and
// jsoncpp's string copies use malloc directly and are not counted.

#include <atomic>
#include <cstddef>

namespace bench {

inline std::atomic<std::size_t> g_allocations{0};

// Inline, so that every benchmark reads the count with code of its own.
inline std::size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace bench

#endif
