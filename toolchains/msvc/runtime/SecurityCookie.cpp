// The stack buffer checks of code compiled with /GS (the default of Visual
// C++; GoogleTest's build asks for it): each guarded frame stores the cookie
// XORed with its frame pointer and checks it before it returns. The cookie
// differs from run to run, set before any guarded code runs.
#include "Startup.h"

#include <windows.h>

#include <intrin.h>
#include <stdint.h>

extern "C" uintptr_t __security_cookie = 0xBB40E64E;

extern "C" void __fastcall __security_check_cookie(uintptr_t cookie) {
    // The frame's buffer overran: nothing in the process can be trusted, so
    // no handler runs (2: FAST_FAIL_STACK_COOKIE_CHECK_FAILURE).
    if (cookie != __security_cookie) __fastfail(2);
}

namespace uidata_runtime {

void InitializeSecurityCookie() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uintptr_t cookie = static_cast<uintptr_t>(counter.LowPart ^ counter.HighPart) ^ now.dwLowDateTime ^
                       now.dwHighDateTime ^ GetCurrentProcessId() ^ GetCurrentThreadId() ^
                       reinterpret_cast<uintptr_t>(&cookie);
    // The fixed default or zero would make the check guessable.
    if (cookie == 0xBB40E64E || cookie == 0) cookie = 0xBB40E64F;
    __security_cookie = cookie;
}

}  // namespace uidata_runtime
