// The allocation functions and their tags, declared as Visual C++ declares
// them. The replaceable operators new and delete are defined by the runtime
// library of each module (toolchains/msvc/runtime), over malloc and free.
#pragma once
#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

extern "C++" {

namespace std {
struct nothrow_t {
    // Being explicit, the constructor keeps a bare {} argument from converting to the tag and
    // picking a nothrow overload.
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;

// A scoped enum takes no implicit size_t, so operator delete(block, size) and operator
// delete(block, alignment) stay distinct overloads.
enum class align_val_t : size_t {};
}  // namespace std

// Never returns null: a size of 0 is raised to 1, and malloc is retried until it succeeds or
// _callnewh returns 0, which throws std::bad_alloc.
[[nodiscard]] void* __cdecl operator new(size_t size);
// Calls operator new(size_t) and turns whatever it throws into null, so a program's replacement of
// that one serves this form too.
[[nodiscard]] void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
// The size is ignored; the block goes on to operator delete(void*).
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;

// Aligned blocks come from _aligned_malloc and must go back through an aligned delete, which calls
// _aligned_free; plain free would corrupt the heap.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;

#ifndef __PLACEMENT_NEW_INLINE
#  define __PLACEMENT_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept { return where; }
// Runs only when a constructor throws during placement new; the storage stays the caller's, so
// nothing is freed.
inline void __cdecl operator delete(void*, void*) noexcept {}
#endif
#ifndef __PLACEMENT_VEC_NEW_INLINE
#  define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept { return where; }
inline void __cdecl operator delete[](void*, void*) noexcept {}
#endif

}  // extern "C++"

#pragma pack(pop)
