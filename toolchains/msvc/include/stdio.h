// Wine's stdio.h, with what Microsoft's C++ library expects of it besides:
// the va_list forms of scanf, over the runtime's common scanf entry point as
// the other forms are, and the access to a stream's buffer that
// std::basic_filebuf reads and writes through.
#pragma once
#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP errno_t __cdecl _get_stream_buffer_pointers(FILE* stream, char*** base, char*** next, int** count);
#ifdef __cplusplus
}
#endif

static inline int __cdecl vfscanf(FILE* file, const char* format, va_list args) {
    return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static inline int __cdecl vscanf(const char* format, va_list args) {
    return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stdin, format, NULL, args);
}
static inline int __cdecl vsscanf(const char* buffer, const char* format, va_list args) {
    return __stdio_common_vsscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format, NULL, args);
}
