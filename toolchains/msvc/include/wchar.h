// Wine's wchar.h with Microsoft's mbstate_t (Wine's is an int, which would
// change the layout of std::fpos and of the conversion facets), the
// conversion functions declared with it, and the functions Microsoft's C++
// library expects besides.
#pragma once
#include <vcruntime.h>

#define mbstate_t uidata_wine_mbstate_t
#define mbrlen uidata_wine_mbrlen
#define mbrtowc uidata_wine_mbrtowc
#define mbsrtowcs uidata_wine_mbsrtowcs
#define wcrtomb uidata_wine_wcrtomb
#define wcsrtombs uidata_wine_wcsrtombs
#include_next <wchar.h>
#undef mbstate_t
#undef mbrlen
#undef mbrtowc
#undef mbsrtowcs
#undef wcrtomb
#undef wcsrtombs

#ifdef __cplusplus
extern "C" {
#endif
typedef _Mbstatet mbstate_t;
_ACRTIMP size_t __cdecl mbrlen(const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcrtomb(char*, wchar_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
_ACRTIMP int __cdecl mbsinit(const mbstate_t*);
_ACRTIMP long double __cdecl wcstold(const wchar_t*, wchar_t**);
#ifdef __cplusplus
}
#endif

// No wide orientation in Microsoft's runtime: a stream keeps the mode it has.
static inline int __cdecl fwide(FILE* file, int mode) {
    (void)file;
    return mode;
}

static inline int __cdecl vfwscanf(FILE* file, const wchar_t* format, va_list args) {
    return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static inline int __cdecl vwscanf(const wchar_t* format, va_list args) {
    return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stdin, format, NULL, args);
}
static inline int __cdecl vswscanf(const wchar_t* buffer, const wchar_t* format, va_list args) {
    return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format, NULL, args);
}
