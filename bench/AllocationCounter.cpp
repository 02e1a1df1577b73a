#include "bench/AllocationCounter.h"

#if !defined(_WIN32)

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_allocations{0};

void* CountedAllocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

}  // namespace

namespace bench {

std::size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace bench

// The array and nothrow forms of the standard library call these two.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#else

namespace bench {

std::size_t AllocationCount() { return 0; }

}  // namespace bench

#endif
