// The thread-safe initialisation of function-local statics, as the compiler
// calls it (Visual C++'s /Zc:threadSafeInit). Each static has a guard: 0 not
// yet initialised, -1 being initialised by some thread, else the epoch at
// which its initialisation finished. A thread skips the calls for a guard
// that is not newer than its own epoch (_Init_thread_epoch), the epoch it
// saw last; otherwise it asks _Init_thread_header, which either makes it the
// initialising thread (guard -1 on return) or waits for the one that is.
#include <windows.h>

#include <limits.h>

namespace {

constexpr int kUninitialized = 0;
constexpr int kBeingInitialized = -1;

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_finished = CONDITION_VARIABLE_INIT;

}  // namespace

extern "C" {

int _Init_thread_epoch_global = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;

void __cdecl _Init_thread_header(int* guard) {
    AcquireSRWLockExclusive(&g_lock);
    if (*guard == kUninitialized) {
        *guard = kBeingInitialized;
    } else {
        while (*guard == kBeingInitialized) SleepConditionVariableSRW(&g_finished, &g_lock, INFINITE, 0);
        _Init_thread_epoch = _Init_thread_epoch_global;
    }
    ReleaseSRWLockExclusive(&g_lock);
}

void __cdecl _Init_thread_footer(int* guard) {
    AcquireSRWLockExclusive(&g_lock);
    *guard = ++_Init_thread_epoch_global;
    _Init_thread_epoch = _Init_thread_epoch_global;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_finished);
}

// The initialiser threw: the next thread to come tries again.
void __cdecl _Init_thread_abort(int* guard) {
    AcquireSRWLockExclusive(&g_lock);
    *guard = kUninitialized;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_finished);
}

}  // extern "C"
