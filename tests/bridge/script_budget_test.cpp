// A configuration mistake fails its script call, never the host process:
// endless loops, endless allocation, tables that expand without end, and the
// library functions that would end the process or change its locale.

#include <chrono>
#include <clocale>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "script/ScriptBridge.h"
#include "tests/support/CaseFiles.h"
#include "tests/support/ScriptCall.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::CallOutcome;
using testsupport::CallScript;
using testsupport::CaseFiles;
using testsupport::ExpectFailureMentioning;
using testsupport::ExpectResult;
using testsupport::ScopedEnvironment;

// Budgets small enough for the cases to end quickly; the defaults are far larger.
constexpr char kTestTimeLimitMs[] = "300";
constexpr char kTestMemoryLimitMB[] = "32";

// Far above the test budgets, even in a sanitizer build on a busy machine;
// only a call that is not stopped at all gets near it.
constexpr std::chrono::seconds kGenerousBound{30};

struct FailureCase {
    const char* what;
    const char* script;
    const char* error;  // what the error text contains
};

const FailureCase kFailureCases[] = {
    // Time.
    {"endless loop in the function", "function F() while true do end end", "time limit of 300 ms"},
    {"endless loop in the top-level code", "while true do end\nfunction F() end", "time limit of 300 ms"},
    {"endless loop that catches the time error",
     "function F() while true do pcall(function() while true do end end) end end", "time limit"},
    {"endless loop in a coroutine", "function F() coroutine.wrap(function() while true do end end)() end",
     "time limit"},
    {"removing the time limit", "function F() debug.sethook() while true do end end",
     "debug.sethook is not available"},
    // Finalizers run with Lua's hooks off, so a looping one would never be stopped.
    {"a finalizer on a proxy",
     "function F() local p = newproxy(true) getmetatable(p).__gc = function() while true do end end end",
     "newproxy is not available"},
    {"a finalizer on the file handles",
     "function F() getmetatable(io.stdout).__gc = function() while true do end end end", "attempt to index"},
    {"a finalizer through the debug library",
     "function F() debug.getmetatable(io.stdout).__gc = function() while true do end end end",
     "debug.getmetatable is not available"},
    // Memory.
    {"endless allocation",
     "function F() local s, t = string.rep('x', 2^20), {} for i = 1, math.huge do t[i] = s .. i end end",
     "not enough memory (a script call may use at most 32 MB"},
    {"one huge string", "function F() return string.rep('x', 2^30) end", "not enough memory"},
    // A result of 41 small tables that expands to 2^41 JSON values.
    {"a table shared many times", "function F() local t = {1} for i = 1, 40 do t = {t, t} end return t end",
     "more than 2000000 JSON values"},
    // 10 MB in Lua, 3 GB of strings or names in the result.
    {"a long string held many times",
     "function F() local s, t = string.rep('x', 10 * 2^20), {} for i = 1, 300 do t[i] = s end return t end",
     "more than 256 MB of strings and names"},
    {"a long name held many times",
     "function F() local k, t = string.rep('k', 10 * 2^20), {} for i = 1, 300 do t[i] = {[k] = 1} end return t end",
     "more than 256 MB of strings and names"},
    // Standard input, a console perhaps, would hold the call with no time limit.
    {"io.read", "function F() return io.read() end", "standard input file is closed"},
    {"io.lines", "function F() for line in io.lines() do end end", "closed file"},
    {"io.stdin:read", "function F() return io.stdin:read('*l') end", "closed file"},
    // The process.
    {"os.exit in the function", "function F() os.exit(5) end", "os.exit is not available"},
    {"os.exit in the top-level code", "os.exit(3)\nfunction F() end", "os.exit is not available"},
};

TEST(ScriptBudgetTest, MistakesFailTheirCallAndTheNextCallRuns) {
    const ScopedEnvironment memory(script::kMemoryLimitVariable, kTestMemoryLimitMB);
    const CaseFiles files;
    const std::string fine = files.Script("function F() return 'fine' end", "fine.lua");
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        // The cases of other limits get a time limit far above what they
        // need, so that a busy machine cannot make theirs a time-limit failure.
        const bool timed = std::string(c.error).find("time limit") != std::string::npos;
        const ScopedEnvironment time(script::kTimeLimitVariable, timed ? kTestTimeLimitMs : "20000");
        const auto start = std::chrono::steady_clock::now();
        const CallOutcome outcome = CallScript(files.Script(c.script, "case.lua"), "F");
        EXPECT_LT(std::chrono::steady_clock::now() - start, kGenerousBound);
        ExpectFailureMentioning(outcome, c.error);

        ExpectResult(CallScript(fine, "F"), Json::Value("fine"));
    }
}

// The time limit has no way round it: library calls that each take long, one
// pattern match that would take hours, a main thread that catches the error
// of every protected call after a coroutine the limit stopped. Each call ends
// within a few times its limit.
TEST(ScriptBudgetTest, TheTimeLimitHoldsWhereverTheTimeGoes) {
    const ScopedEnvironment time(script::kTimeLimitVariable, kTestTimeLimitMs);
    const struct {
        const char* what;
        const char* script;
    } kCases[] = {
        {"a slow library call at every instruction",
         "local s = string.rep('a', 2000)\nfunction F() while true do s:find('.-b') end end"},
        {"a lazy pattern that never matches a long text",
         "local s = string.rep('x', 1200000)\nfunction F() return s:find('(.-)=(.-);') end"},
        {"a backtracking pattern", "local s = string.rep('a', 40)\nfunction F() return s:match(string.rep('a*', 40) .. 'b') end"},
        {"a long pattern match in a coroutine",
         "local s = string.rep('x', 1200000)\n"
         "function F() return coroutine.wrap(function() return s:find('(.-)=(.-);') end)() end"},
        {"pcall for ever after a coroutine the limit stopped",
         "function F()\n"
         "  coroutine.resume(coroutine.create(function() while true do end end))\n"
         "  while true do pcall(function() for i = 1, 1e7 do end end) end\n"
         "end"},
        {"pcall for ever in a coroutine after a coroutine it resumed was stopped",
         "function F()\n"
         "  coroutine.wrap(function()\n"
         "    coroutine.resume(coroutine.create(function() while true do end end))\n"
         "    while true do pcall(function() for i = 1, 1e7 do end end) end\n"
         "  end)()\n"
         "end"},
    };
    const auto bound = std::chrono::milliseconds(10 * std::stoi(kTestTimeLimitMs));
    const CaseFiles files;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const CallOutcome outcome = CallScript(files.Script(c.script, "case.lua"), "F");
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
        ExpectFailureMentioning(outcome, "time limit of 300 ms");
    }
}

// Every withdrawn function, called, fails the call and says why.
TEST(ScriptBudgetTest, WithdrawnFunctionsFailWhenCalled) {
    const struct {
        const char* call;
        const char* error;
    } kCases[] = {
        {"os.exit(1)", "os.exit is not available in a configuration script: it would end the host process"},
        {"debug.sethook()", "debug.sethook is not available in a configuration script: it would remove the time limit"},
        {"debug.getmetatable(io.stdout)", "debug.getmetatable is not available"},
        {"debug.setmetatable(io.stdout, {})", "debug.setmetatable is not available"},
        {"debug.getregistry()", "debug.getregistry is not available"},
        {"debug.getfenv(io.stdout)", "debug.getfenv is not available"},
        {"debug.setfenv(io.stdout, {})", "debug.setfenv is not available"},
        {"newproxy(true)", "newproxy is not available in a configuration script: it would reach finalizers"},
    };
    const CaseFiles files;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        ExpectFailureMentioning(CallScript(files.Script(std::string("function F() ") + c.call + " end", "case.lua"), "F"),
                                c.error);
    }
}

// os.date on two threads at once: each call reads its own date.
TEST(ScriptBudgetTest, ScriptsOnTwoThreadsReadTheirOwnDates) {
    const CaseFiles files;
    const std::string path = files.Script(
        "local function Dates(format, time, year)\n"
        "  for i = 1, 100000 do\n"
        "    local date = os.date(format, time)\n"
        "    if date.year ~= year then return 'year ' .. date.year .. ' instead of ' .. year end\n"
        "  end\n"
        "  return 'same'\n"
        "end\n"
        "function Utc() return Dates('!*t', 0, 1970) end\n"
        "function Local() return Dates('*t', 1000000000, 2001) end",
        "dates.lua");
    CallOutcome utc, local;
    std::thread other([&] { local = CallScript(path, "Local"); });
    utc = CallScript(path, "Utc");
    other.join();
    ExpectResult(utc, Json::Value("same"));
    ExpectResult(local, Json::Value("same"));
}

// The limit bounds what a call holds at once, not what it makes in all: ten
// rounds of small tables and long strings, each about a third of the limit,
// freed and collected in between.
TEST(ScriptBudgetTest, MemoryFreedDuringACallIsUsedAgain) {
    const ScopedEnvironment memory(script::kMemoryLimitVariable, kTestMemoryLimitMB);
    const CaseFiles files;
    const std::string path = files.Script(
        "function F()\n"
        "  for round = 1, 10 do\n"
        "    local small, long = {}, {}\n"
        "    for i = 1, 50000 do small[i] = {i} end\n"
        "    for i = 1, 40 do long[i] = string.rep('x', 100000) .. i end\n"
        "    assert(small[50000][1] == 50000 and #long[40] == 100002)\n"
        "    small, long = nil, nil\n"
        "    collectgarbage()\n"
        "  end\n"
        "  return 'done'\n"
        "end",
        "rounds.lua");
    ExpectResult(CallScript(path, "F"), Json::Value("done"));
}

// What a host sets in the environment, and what it gets.
TEST(ScriptBudgetTest, HostsSetTheLimitsThroughTheEnvironment) {
    constexpr std::size_t kMB = 1024 * 1024;
    struct {
        const char* value;
        unsigned timeLimitMs;
        std::size_t memoryLimitBytes;
    } const kCases[] = {
        {nullptr, script::kDefaultTimeLimitMs, script::kDefaultMemoryLimitMB * kMB},
        {"12", 12, 12 * kMB},
        {"0", script::kDefaultTimeLimitMs, script::kDefaultMemoryLimitMB * kMB},
        {"-5", script::kDefaultTimeLimitMs, script::kDefaultMemoryLimitMB * kMB},
        {"1.5", script::kDefaultTimeLimitMs, script::kDefaultMemoryLimitMB * kMB},
        {"lots", script::kDefaultTimeLimitMs, script::kDefaultMemoryLimitMB * kMB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(not set)");
        std::unique_ptr<ScopedEnvironment> time, memory;
        if (c.value != nullptr) {
            time = std::make_unique<ScopedEnvironment>(script::kTimeLimitVariable, c.value);
            memory = std::make_unique<ScopedEnvironment>(script::kMemoryLimitVariable, c.value);
        }
        const script::ScriptLimits limits = script::CurrentScriptLimits();
        EXPECT_EQ(limits.timeLimitMs, c.timeLimitMs);
        EXPECT_EQ(limits.memoryLimitBytes, c.memoryLimitBytes);
    }
}

// A script may ask for the locale, and have the one in force; a change would
// alter the host's number formatting for good, so it is refused with nil.
TEST(ScriptBudgetTest, ScriptsLeaveTheProcessLocaleAsTheyFoundIt) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const CaseFiles files;
    const std::string path = files.Script(
        "function F()\n"
        "  return tostring(os.setlocale('C.UTF-8')) .. '|' .. tostring(os.setlocale('', 'numeric')) .. '|' ..\n"
        "         tostring(os.setlocale()) .. '|' .. tostring(os.setlocale(os.setlocale()))\n"
        "end\n"
        "function BadCategory() return os.setlocale('C', 'colours') end",
        "locale.lua");
    ExpectResult(CallScript(path, "F"), Json::Value("nil|nil|" + before + "|" + before));
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_FALSE(CallScript(path, "BadCategory").ok);  // the category is checked as before
}

// The C library reads a path or a name up to its first zero byte, so either
// would name another file or function than the one given.
TEST(ScriptBudgetTest, RefusesPathsAndNamesWithAZeroByte) {
    const CaseFiles files;
    const std::string path = files.Script("function F() return 'F of a' end", "a.lua");
    struct {
        const char* what;
        std::string path;
        std::string function;
    } const kCases[] = {
        {"path", path + std::string("\0.txt", 5), "F"},
        {"function name", path, std::string("F\0G", 3)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ExpectFailureMentioning(CallScript(c.path, c.function), "zero byte");
    }
}

// Our Lua's pattern matcher has a recursion bound; without one this pattern
// overflows a 1 MiB stack.
TEST(ScriptBudgetTest, PatternsTooComplexForTheMatcherFailTheCall) {
    const CaseFiles files;
    const std::string path = files.Script(
        "local subject = string.rep('a', 15000)\n"
        "function Long() return subject:match(string.rep('a?', 15000)) end\n"
        "function Short() return #subject:match(string.rep('a?', 150)) end",
        "pattern.lua");
    ExpectFailureMentioning(CallScript(path, "Long"), "pattern too complex");
    ExpectResult(CallScript(path, "Short"), Json::Value("150"));
}

}  // namespace
