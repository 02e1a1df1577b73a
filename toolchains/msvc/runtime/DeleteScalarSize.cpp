// operator delete(void*, size_t), in an object of its own (NewScalar.cpp
// says why): the size is not needed, so it goes to operator delete(void*),
// replaced or not.
#include <new>

void __cdecl operator delete(void* block, size_t) noexcept {
    ::operator delete(block);
}
