// The replaceable allocation functions but the three scalar ones (each in a
// file of its own, NewScalar.cpp says why), over the runtime DLL's heap: the
// array and nothrow forms go to operator new(size_t) and operator
// delete(void*), replaced or not; the aligned ones take _aligned_malloc.
// Allocation failure calls the new handler while one is set, then throws
// std::bad_alloc.
#include <malloc.h>
#include <new.h>
#include <new>
#include <stdlib.h>

namespace std {
const nothrow_t nothrow{};
}

extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

namespace {

void* AllocateAlignedOrNull(size_t size, std::align_val_t alignment) noexcept {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = _aligned_malloc(size, static_cast<size_t>(alignment))) return block;
        if (_callnewh(size) == 0) return nullptr;
    }
}

[[noreturn]] void ThrowBadAlloc() {
    throw std::bad_alloc();
}

}  // namespace

void* __cdecl operator new[](size_t size) {
    return ::operator new(size);
}
void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void __cdecl operator delete[](void* block) noexcept {
    ::operator delete(block);
}
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}
void __cdecl operator delete[](void* block, size_t) noexcept {
    ::operator delete(block);
}

void* __cdecl operator new(size_t size, std::align_val_t alignment) {
    if (void* block = AllocateAlignedOrNull(size, alignment)) return block;
    ThrowBadAlloc();
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}
void* __cdecl operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}
void __cdecl operator delete(void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
