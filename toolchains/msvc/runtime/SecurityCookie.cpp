// The stack buffer checks of code compiled with /GS (the default of Visual
// C++): each guarded frame stores the cookie XORed with its frame pointer
// and checks it before it returns. The cookie differs from run to run and
// from module to module; the loader gives it its value when the load
// configuration (LoadConfig.cpp) names it, else the entry point does, before
// any guarded code runs.
#include "Startup.h"

#include <windows.h>

#include <intrin.h>
#include <stdint.h>

namespace {

// The value the image carries, which tells that nobody has set the cookie yet.
constexpr uintptr_t kUnsetCookie = 0xBB40E64E;

}  // namespace

extern "C" uintptr_t __security_cookie = kUnsetCookie;

extern "C" void __fastcall __security_check_cookie(uintptr_t cookie) {
    // The frame's buffer overran: nothing in the process can be trusted, so
    // no handler runs (2: FAST_FAIL_STACK_COOKIE_CHECK_FAILURE).
    if (cookie != __security_cookie) __fastfail(2);
}

namespace uidata_runtime {

UIDATA_RUNTIME_UNCHECKED_STACK void InitializeSecurityCookie() {
    if (__security_cookie != kUnsetCookie && __security_cookie != 0) return;  // the loader's
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uintptr_t cookie = static_cast<uintptr_t>(counter.LowPart ^ counter.HighPart) ^ now.dwLowDateTime ^
                       now.dwHighDateTime ^ GetCurrentProcessId() ^ GetCurrentThreadId() ^
                       reinterpret_cast<uintptr_t>(&cookie);
    // The fixed default or zero would make the check guessable.
    if (cookie == kUnsetCookie || cookie == 0) cookie = kUnsetCookie + 1;
    __security_cookie = cookie;
}

}  // namespace uidata_runtime
