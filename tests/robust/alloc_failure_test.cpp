// Memory exhaustion at every point of a script call, and the panic guard that
// the tests rely on to catch Lua errors raised outside protected mode.
//
// The sweep refuses the first allocation of a call, then the second, and so
// on until the call runs without a refusal. Each refusal falls somewhere else:
// state creation, the standard libraries, loading the file, running it, the
// arguments (PushJsonToScript), the call, the result (ScriptValueToJson).
// Every one must end in false with Lua's memory message, with every block
// that Lua took given back and the process's standard streams still open,
// and never in Lua's panic or an exit.

#include <cstdlib>
#include <iostream>
#include <string>

#if defined(_WIN32)
#  include <io.h>  // dup, close
#else
#  include <unistd.h>
#endif

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>
#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "script/ScriptState.h"
#include "tests/support/LuaGuard.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ScopedStateSource;

// The allocator of the states under test, over the call's own (its heap):
// refuses exactly the growth with index `refuse` (counted from 0; -1 refuses
// none), as a heap at its limit would, and keeps count of the bytes it has
// handed out and not got back. A shrinking is never refused: Lua relies on
// that, and the heap never refuses one.
struct RefusingAllocator {
    long refuse = -1;
    long requests = 0;
    long long held = 0;
    bool refused = false;
    lua_Alloc next = nullptr;  // the call's allocator
    void* nextData = nullptr;
};

void* Allocate(void* context, void* block, size_t oldSize, size_t newSize) {
    RefusingAllocator& allocator = *static_cast<RefusingAllocator*>(context);
    // Lua 5.1 passes an old size of 0 with a null block.
    if (newSize == 0) {
        allocator.held -= static_cast<long long>(oldSize);
        return allocator.next(allocator.nextData, block, oldSize, 0);
    }
    if (newSize > oldSize && allocator.requests++ == allocator.refuse) {
        allocator.refused = true;
        return nullptr;
    }
    void* moved = allocator.next(allocator.nextData, block, oldSize, newSize);
    if (moved != nullptr) allocator.held += static_cast<long long>(newSize) - static_cast<long long>(oldSize);
    return moved;
}

// Whether the process's stdin, stdout and stderr are still open.
bool StandardStreamsOpen() {
    for (const int stream : {0, 1, 2}) {
        const int copy = dup(stream);
        if (copy < 0) return false;
        close(copy);
    }
    return true;
}

lua_State* NewRefusingState(void* context, lua_Alloc allocate, void* allocatorData) {
    auto* allocator = static_cast<RefusingAllocator*>(context);
    allocator->next = allocate;
    allocator->nextData = allocatorData;
    lua_State* L = lua_newstate(&Allocate, allocator);
    if (L != nullptr) testsupport::GuardAgainstPanic(L);
    return L;
}

// Takes arguments of every kind and builds a nested result from them, so
// that both conversions allocate inside Lua.
const char* const kScript = R"lua(
local base = {1, 2.5, "three", {four = true}}
function Build(config, count, label)
  local result = {label = label, name = config.name, nested = config.nested, list = {}}
  for i = 1, count do result.list[i] = base[i % #base + 1] end
  result.text = string.rep(label, 3)
  return result
end
)lua";

Json::Value SweepArguments() {
    Json::Value config(Json::objectValue);
    config["name"] = "sweep";
    config["nested"]["values"].append(1);
    config["nested"]["values"].append("two");
    config["nested"]["values"].append(false);
    config["nested"]["deeper"]["flag"] = true;
    Json::Value args(Json::arrayValue);
    args.append(config);
    args.append(12);
    args.append("abc");
    return args;
}

TEST(AllocationFailureTest, EveryRefusedAllocationEndsInFalseWithAMessage) {
    testsupport::TempDirectory directory;
    const std::string script = testsupport::JoinPath(directory.Path(), "sweep.lua");
    testsupport::WriteFile(script, kScript);
    const Json::Value args = SweepArguments();

    Json::Value expected;
    RefusingAllocator unhindered;
    {
        ScopedStateSource source({&NewRefusingState, &unhindered});
        ASSERT_TRUE(CallScriptFunction(script, "Build", args, expected, true)) << expected;
    }
    ASSERT_TRUE(expected.isObject());
    ASSERT_EQ(expected["list"].size(), 12u);
    ASSERT_EQ(unhindered.held, 0);

    // Refusals while the call works make it fail; those that fall after its
    // work, in the finalizers that closing the state runs (which Lua retries),
    // leave its outcome alone. So the failures come first, then only successes.
    long failures = 0;
    long survived = 0;
    for (long n = 0; n <= unhindered.requests; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
        RefusingAllocator allocator;
        allocator.refuse = n;
        Json::Value result;
        bool ok = false;
        {
            ScopedStateSource source({&NewRefusingState, &allocator});
            ok = CallScriptFunction(script, "Build", args, result, true);
        }
        EXPECT_EQ(allocator.held, 0) << "bytes not given back";
        EXPECT_TRUE(StandardStreamsOpen()) << "closing the state closed a stream of the process";
        if (ok) {
            EXPECT_EQ(result, expected);
            survived += allocator.refused ? 1 : 0;
        } else {
            EXPECT_EQ(survived, 0) << "a refusal failed the call after a later-falling one did not";
            ++failures;
            ASSERT_TRUE(result.isString()) << result;
            EXPECT_NE(result.asString().find("not enough memory"), std::string::npos) << result;
        }
        if (!allocator.refused || HasFailure()) break;  // past the last allocation, or one wrong says enough
    }
    EXPECT_EQ(failures + survived, unhindered.requests);
    EXPECT_GT(failures, 100);
    std::cout << "allocation failures tried: " << failures + survived << " (" << failures
              << " failed the call, " << survived << " fell into closing the state)\n";
    RecordProperty("allocation_failures_tried", static_cast<int>(failures + survived));
}

int RaiseError(lua_State* L) {
    lua_pushstring(L, "raised outside protected mode");  /* the error object */
    return lua_error(L);
}

TEST(PanicGuardDeathTest, AnErrorOutsideProtectedModeStopsTheTestWithItsText) {
    EXPECT_DEATH(
        {
            const testsupport::GuardedState state;
            RaiseError(state.get());
        },
        "Lua panic: an error was raised outside protected mode: raised outside protected mode");
}

TEST(PanicGuardTest, ScriptCallsInTestProgramsMakeGuardedStates) {
    const script::StateSource current = script::ReplaceStateSource({});
    script::ReplaceStateSource(current);
    EXPECT_EQ(current.make, &testsupport::NewGuardedScriptState);
}

}  // namespace
