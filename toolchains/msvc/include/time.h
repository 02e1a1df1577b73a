// Wine's time.h, with timespec and timespec_get (C11), which Microsoft's C++
// library expects of it, and localtime_s and gmtime_s, over the runtime's
// 64-bit time functions.
#pragma once
#include_next <time.h>

#ifndef _CRT_TIMESPEC_DEFINED
#  define _CRT_TIMESPEC_DEFINED
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif
#ifndef TIME_UTC
#  define TIME_UTC 1
#endif

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl _timespec64_get(struct timespec* ts, int base);
_ACRTIMP errno_t __cdecl _gmtime64_s(struct tm* result, const __time64_t* time);
#ifdef __cplusplus
}
#endif
static inline int __cdecl timespec_get(struct timespec* ts, int base) { return _timespec64_get(ts, base); }

// The C11 forms of Microsoft's runtime, over the 64-bit functions.
static inline errno_t __cdecl localtime_s(struct tm* result, const time_t* time) { return _localtime64_s(result, time); }
static inline errno_t __cdecl gmtime_s(struct tm* result, const time_t* time) { return _gmtime64_s(result, time); }
