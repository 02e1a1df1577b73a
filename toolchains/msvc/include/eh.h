// Wine's eh.h, whose functions are the C runtime's C functions (Wine
// declares them with C++ linkage, under names the runtime does not export),
// with the getters of the handlers that Microsoft's C++ library expects
// besides.
#pragma once
#include <corecrt.h>

extern "C" {
#include_next <eh.h>

_ACRTIMP terminate_handler __cdecl _get_terminate(void);
_ACRTIMP unexpected_handler __cdecl _get_unexpected(void);
}
