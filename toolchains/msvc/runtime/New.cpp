// The replaceable allocation functions over the runtime DLL's heap, as each
// Visual C++ module links them: memory taken in one module can be freed in
// another, since all of them share ucrtbase's malloc. Allocation failure
// calls the new handler while one is set, then throws std::bad_alloc.
#include <malloc.h>
#include <new.h>
#include <new>
#include <stdlib.h>

namespace std {
const nothrow_t nothrow{};
}

extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

namespace {

void* AllocateOrNull(size_t size) noexcept {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = malloc(size)) return block;
        if (_callnewh(size) == 0) return nullptr;
    }
}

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

void* __cdecl operator new(size_t size) {
    if (void* block = AllocateOrNull(size)) return block;
    ThrowBadAlloc();
}
void* __cdecl operator new[](size_t size) {
    return ::operator new(size);
}
void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void __cdecl operator delete(void* block) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, size_t) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, size_t) noexcept {
    free(block);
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
