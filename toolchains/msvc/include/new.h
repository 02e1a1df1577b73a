// The new handler of Microsoft's runtime, and the allocation functions.
#pragma once
#include <vcruntime_new.h>

#ifdef __cplusplus
extern "C++" {
typedef int(__cdecl* _PNH)(size_t);
_ACRTIMP _PNH __cdecl _set_new_handler(_PNH handler);
_ACRTIMP int __cdecl _set_new_mode(int mode);
}
#endif
