// The compiler intrinsics Microsoft's C++ library uses (Visual C++ declares
// them in intrin0.h); clang has them all in its intrin.h.
#pragma once
#include <intrin.h>
