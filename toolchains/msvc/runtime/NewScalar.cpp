// operator new(size_t), in an object of its own as in Visual C++'s runtime,
// so that a program may replace it (and each of the other replaceable
// functions) alone: the library's forms that remain, in New.cpp, call it.
// Over the runtime DLL's heap, as every Visual C++ module: memory taken in
// one module can be freed in another, since all of them share ucrtbase's
// malloc. Allocation failure calls the new handler while one is set, then
// throws std::bad_alloc.
#include <malloc.h>
#include <new.h>
#include <new>
#include <stdlib.h>

extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

void* __cdecl operator new(size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = malloc(size)) return block;
        if (_callnewh(size) == 0) throw std::bad_alloc();
    }
}
