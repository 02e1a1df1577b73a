// How the stack buffer checks of the Windows builds end a process whose stack
// buffer overran: at once, when the function returns, with a status that
// says why and that no handler of the process had a say in.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Visual C++'s check fails fast (__fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE)),
// past every exception handler: STATUS_STACK_BUFFER_OVERRUN. MinGW's libssp
// writes "*** stack smashing detected ***" to the console (CONOUT$, not
// standard error), then executes an invalid instruction, which nothing in the
// process handles: STATUS_ILLEGAL_INSTRUCTION.
#if defined(_MSC_VER)
constexpr unsigned long kOverrunStatus = 0xC0000409;
#else
constexpr unsigned long kOverrunStatus = 0xC000001D;
#endif

// Fills the 16 bytes of a buffer in its own frame, and `length - 16` more,
// then writes the buffer out so that the filling stays. Not inlined: the
// check runs when this frame returns.
#if defined(_MSC_VER)
__declspec(noinline)
#else
__attribute__((noinline))
#endif
void FillStackBuffer(std::size_t length) {
    char buffer[16];
    std::memset(buffer, 'x', length);
    std::fwrite(buffer, 1, sizeof buffer, stdout);
}

// Through a volatile, so that the compiler cannot see the overrun coming.
volatile std::size_t g_overrunLength = 64;

TEST(StackCheckDeathTest, AnOverrunEndsTheProcessWithTheStatusOfTheCheck) {
    FillStackBuffer(16);
    EXPECT_EXIT(FillStackBuffer(g_overrunLength), testing::ExitedWithCode(static_cast<int>(kOverrunStatus)), "");
}

}  // namespace
