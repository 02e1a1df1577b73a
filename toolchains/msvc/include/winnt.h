// Wine's winnt.h for clang in Microsoft mode on x86. Wine defines the 64-bit
// and pointer Interlocked functions inline there, as Visual C++ has no such
// intrinsics on x86; clang has them as builtins, which Wine's definitions
// would redefine. Wine's versions get names of their own here and the
// Interlocked macros lead to clang's builtins.
#pragma once
#if defined(__clang__) && defined(__i386__)
#  define _InterlockedAnd64 uidata_wine_InterlockedAnd64
#  define _InterlockedCompareExchangePointer uidata_wine_InterlockedCompareExchangePointer
#  define _InterlockedDecrement64 uidata_wine_InterlockedDecrement64
#  define _InterlockedExchangeAdd64 uidata_wine_InterlockedExchangeAdd64
#  define _InterlockedExchangePointer uidata_wine_InterlockedExchangePointer
#  define _InterlockedIncrement64 uidata_wine_InterlockedIncrement64
#  define _InterlockedOr64 uidata_wine_InterlockedOr64
#  define _InterlockedXor64 uidata_wine_InterlockedXor64
#  include_next <winnt.h>
#  undef _InterlockedAnd64
#  undef _InterlockedCompareExchangePointer
#  undef _InterlockedDecrement64
#  undef _InterlockedExchangeAdd64
#  undef _InterlockedExchangePointer
#  undef _InterlockedIncrement64
#  undef _InterlockedOr64
#  undef _InterlockedXor64
#else
#  include_next <winnt.h>
#endif
