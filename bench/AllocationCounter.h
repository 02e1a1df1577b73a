#ifndef UIDATA_BENCH_ALLOCATIONCOUNTER_H
#define UIDATA_BENCH_ALLOCATIONCOUNTER_H

// Counts the heap allocations made through operator new in this process (the
// bench binary replaces the global allocation functions). Lua's allocator and
// jsoncpp's string copies use malloc directly and are not counted.
//
// Only where the replacement reaches every module of the process: on Linux,
// where the dynamic linker binds every library's operator new to the
// program's. On Windows each DLL keeps its own (norvane_base's, the C++
// runtime's, where MinGW's std::string allocates), so a count there would
// miss them: the Windows builds count nothing and report no counts.

#include <atomic>
#include <cstddef>

namespace bench {

#if defined(_WIN32)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
#endif

inline std::atomic<std::size_t> g_allocations{0};

// Inline, so that every benchmark reads the count with code of its own; 0
// where nothing is counted.
inline std::size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace bench

#endif
