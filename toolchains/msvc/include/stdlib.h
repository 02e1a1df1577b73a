// Wine's stdlib.h, with what Microsoft's C++ library expects of it besides.
#pragma once
// atexit is not the runtime DLL's: each module has its own (the static part of
// the runtime, toolchains/msvc/runtime), so that a module's handlers run when
// it is unloaded. Wine declares it imported.
#define atexit uidata_wine_atexit
// Wine's own x86 helpers for div and ldiv declare them with another return
// type (for compilers that return small structures otherwise than Visual C++;
// clang in Microsoft mode returns them as the runtime does).
#define div uidata_wine_div
#define ldiv uidata_wine_ldiv
#include_next <stdlib.h>
#undef atexit
#undef div
#undef ldiv
#include <errno.h>

#ifdef __cplusplus
extern "C" {
#endif
int __cdecl atexit(void(__cdecl* function)(void));
_ACRTIMP div_t __cdecl div(int, int);
_ACRTIMP ldiv_t __cdecl ldiv(long, long);
// The code page of the C locale of the calling thread.
_ACRTIMP unsigned int __cdecl ___lc_codepage_func(void);
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int flags, unsigned int mask);
_ACRTIMP __declspec(noreturn) void __cdecl quick_exit(int status);
_ACRTIMP int __cdecl at_quick_exit(void(__cdecl* function)(void));
#ifdef __cplusplus
}
#endif
