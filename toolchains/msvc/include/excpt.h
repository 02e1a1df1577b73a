// Wine's excpt.h with the names of structured exception handling that
// Visual C++ has (GetExceptionCode in an __except filter, ...): clang in
// Microsoft mode has them as builtins too, which Wine names only on request.
#pragma once
#ifndef USE_COMPILER_EXCEPTIONS
#  define USE_COMPILER_EXCEPTIONS
#endif
#include_next <excpt.h>
