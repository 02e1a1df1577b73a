#include "bench/AllocationCounter.h"

#if !defined(_WIN32)

#include <cstdlib>
#include <new>

namespace {

void* CountedAllocate(std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

}  // namespace

// The array and nothrow forms of the standard library call these two.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#endif
