// operator delete(void*), in an object of its own (NewScalar.cpp says why).
#include <new>
#include <stdlib.h>

void __cdecl operator delete(void* block) noexcept {
    free(block);
}
