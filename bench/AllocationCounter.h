#ifndef UIDATA_BENCH_ALLOCATIONCOUNTER_H
#define UIDATA_BENCH_ALLOCATIONCOUNTER_H

// Counts the heap allocations made through operator new in this process (the
// bench binary replaces the global allocation functions). Lua's allocator and
// jsoncpp's string copies use malloc directly and are not counted.

#include <cstddef>

namespace bench {

std::size_t AllocationCount();

}  // namespace bench

#endif
