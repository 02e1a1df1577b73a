// jsoncpp running out of memory while a script call converts its result: the
// call fails with a fixed message instead of throwing into the host. This
// program replaces the global operator new, so that it can refuse
// allocations from a chosen one on, the way an exhausted heap does.

#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "script/ScriptBridge.h"
#include "tests/support/TestSupport.h"

namespace {

// Allocations still granted; negative: all of them.
long g_allocationsLeft = -1;

// What the refusal says, at length: a message that does not fit a short
// string needs an allocation of its own to be reported.
struct Refused : std::bad_alloc {
    const char* what() const noexcept override { return "the test's operator new refused this allocation on purpose"; }
};

void* Allocate(std::size_t size) {
    if (g_allocationsLeft == 0) throw Refused();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

TEST(OutOfMemoryTest, ConvertingAHugeResultFailsTheCallWithAFixedMessage) {
    const testsupport::TempDirectory directory;
    const std::string path = testsupport::JoinPath(directory.Path(), "out-of-memory.lua");
    testsupport::WriteFile(path,
                           "function Huge() local t = {} for i = 1, 100000 do t['member' .. i] = {i} end return t end\n"
                           "function Small() return {a = 1} end\n");
    for (const long granted : {0L, 10L, 10000L}) {  // before the script runs, and amid the conversion
        SCOPED_TRACE(granted);
        Json::Value result;
        bool ok = true;
        g_allocationsLeft = granted;
        EXPECT_NO_THROW(ok = CallScriptFunction(path, "Huge", Json::Value(), result, true));
        g_allocationsLeft = -1;
        EXPECT_FALSE(ok);
        // The reason, where it could still be written (on Windows the C++
        // runtime's own strings do not come from this operator new), else the
        // fixed text.
        ASSERT_TRUE(result.isString()) << result;
        if (result != Json::Value("not enough memory")) {
            EXPECT_EQ(result, Json::Value(Refused().what()));
        }

        Json::Value next;
        ASSERT_TRUE(CallScriptFunction(path, "Small", Json::Value(), next, true)) << next;
        EXPECT_EQ(next["a"], Json::Value(1.0));
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
