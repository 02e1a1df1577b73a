// Wine's windef.h, which under _MSC_VER defines `inline` as __inline (for
// Visual C++'s old C mode); in C++ that keyword must stay itself (Microsoft's
// library refuses a macro named inline, so <windows.h> could not come first).
#pragma once
#include_next <windef.h>
#if defined(__cplusplus) && defined(inline)
#  undef inline
#endif
