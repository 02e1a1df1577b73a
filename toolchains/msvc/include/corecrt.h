// Wine's corecrt.h with a 64-bit time_t, as Visual C++ has had on x86 too
// since 2005 (Wine's headers keep the 32-bit one of old msvcrt.dll there).
// The runtime's inline wrappers (time, localtime, stat ...) then take the
// 64-bit functions.
#pragma once
#if !defined(_WIN64) && !defined(_USE_32BIT_TIME_T) && !defined(_TIME_T_DEFINED)
#  define _TIME_T_DEFINED
typedef __int64 time_t;
#  include_next <corecrt.h>
#  undef _USE_32BIT_TIME_T
#else
#  include_next <corecrt.h>
#endif
