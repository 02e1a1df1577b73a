// A configuration mistake fails its script call, never the host process:
// endless loops wherever their time goes, endless allocation, tables that
// expand without end, reads of the host's standard input, and the library
// functions that would end the process or change its locale.

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <fcntl.h>
#  include <stdlib.h>
#  include <unistd.h>
#endif

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>
#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "tests/support/CaseFiles.h"
#include "tests/support/LuaGuard.h"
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

// The limit the runaway scripts below run under: small, so that they end
// soon, and far above the few milliseconds by which a look at the clock may
// come late (more in a sanitizer build, and on a loaded machine, where a
// process waits for a core, more again).
constexpr int kRunawayLimitMs = 1000;

// The time of one runaway script call: the limit, then at most half of it
// and 100 ms more. What comes after the deadline is the work until the next
// look at the clock, the error's way out and closing the state (freeing tens
// of MB, slower under AddressSanitizer); the bound leaves room for all of
// them on every build, the sanitizer builds and Wine included.
constexpr std::chrono::milliseconds kRunawayBound{kRunawayLimitMs * 3 / 2 + 100};

// The mark on the line of a runaway script where the script is when the limit
// stops it: the line its time goes to.
constexpr char kStopMark[] = "-- stopped here";

struct RunawayScript {
    const char* name;
    const char* script;  // defines F; one line carries kStopMark
};

// Runaway scripts that spend their time wherever it can go: error handlers,
// slow library calls after fast code, one library call that would take
// minutes, the loader, the matcher, coroutines. "Fast()" runs plain
// instructions first, so that the clock is read as seldom as plain
// instructions allow when the slow work starts.
const RunawayScript kRunawayScripts[] = {
    {"xpcall_handler_that_retries_for_ever",
     "local function work() while true do end end\n"
     "function F() xpcall(work, function() repeat local ok = pcall(work) until ok end) end -- stopped here"},
    {"xpcall_handler_that_loops",
     "function F() xpcall(function() while true do end end, function() while true do end end) end -- stopped here"},
    {"xpcall_handler_whose_pcall_loops",
     "function F()\n"
     "  xpcall(function() while true do end end, function(e) pcall(function() while true do end end) return e end)\n"
     "  while true do end -- stopped here\n"
     "end"},
    {"upper_case_of_a_long_string_after_fast_code",
     "local s = string.rep('a', 2^23)\n"
     "function F() Fast() while true do local u = s:upper() end end -- stopped here"},
    {"repetitions_of_the_empty_string", "function F() while true do string.rep('', 2^31 - 1) end end -- stopped here"},
    {"loading_a_chunk_after_fast_code",
     "local chunk = string.rep('a = 1\\n', 100000)\n"
     "function F() Fast() while true do loadstring(chunk) end end -- stopped here"},
    {"compiling_a_long_chain_of_or",
     "local chunk = 'return a' .. string.rep(' or a', 200000)\n"
     "function F() return loadstring(chunk) end -- stopped here"},
    {"plain_find_of_a_long_needle",
     "local s, needle = string.rep('a', 2^22), string.rep('a', 2^17) .. 'b'\n"
     "function F() return s:find(needle, 1, true) end -- stopped here"},
    {"find_of_a_long_needle_without_special_characters",
     "local s, needle = string.rep('a', 2^22), string.rep('a', 2^17) .. 'b'\n"
     "function F() return s:find(needle) end -- stopped here"},
    {"sorting_long_strings_without_a_comparator",
     "local prefix, t = string.rep('x', 1000), {}\n"
     "for i = 1, 20000 do t[i] = prefix .. (i % 1000) end\n"
     "function F() Fast() while true do table.sort(t) end end -- stopped here"},
    {"concatenating_long_strings_after_fast_code",
     "local s = string.rep('a', 2^24)\n"
     "function F() Fast() while true do local c = s .. s end end -- stopped here"},
    {"comparing_long_strings_after_fast_code",
     "local s = 'a' for i = 1, 26 do s = s .. s end\n"
     "function F() local s = s Fast() while true do if s < s then end end end -- stopped here"},
    {"quoting_a_long_string_after_fast_code",
     "local s = string.rep('a', 2^24)\n"
     "function F() Fast() while true do local q = string.format('%q', s) end end -- stopped here"},
    {"joining_a_long_list_after_fast_code",
     "local t = {} for i = 1, 1000000 do t[i] = 'x' end\n"
     "function F() Fast() while true do local c = table.concat(t) end end -- stopped here"},
    {"converting_a_long_numeral_after_fast_code",
     "local s = string.rep('1', 2^25)\n"
     "function F() Fast() while true do local n = tonumber(s) end end -- stopped here"},
    {"arithmetic_on_a_long_numeral_after_fast_code",
     "local s = string.rep('1', 2^25)\n"
     "function F() Fast() while true do local n = s + 0 end end -- stopped here"},
    {"collecting_a_large_heap_after_fast_code",
     "keep = {} for i = 1, 500000 do keep[i] = {} end\n"
     "function F() Fast() while true do collectgarbage() end end -- stopped here"},
    {"inserting_at_the_front_of_a_long_list_after_fast_code",
     "local t = {} for i = 1, 1000000 do t[i] = i end\n"
     "function F() Fast() while true do table.insert(t, 1, 0) table.remove(t, 1) end end -- stopped here"},
    {"next_of_a_table_emptied_from_the_front_after_fast_code",
     "local t = {} for i = 1, 2^22 do t[i] = i end\n"
     "for i = 1, 2^22 - 1 do t[i] = nil end\n"
     "function F() Fast() while true do local k = next(t) end end -- stopped here"},
    {"slow_pattern_match_at_every_instruction",
     "local s = string.rep('a', 2000)\nfunction F() while true do s:find('.-b') end end -- stopped here"},
    {"lazy_pattern_that_never_matches_a_long_text",
     "local s = string.rep('x', 1200000)\nfunction F() return s:find('(.-)=(.-);') end -- stopped here"},
    {"backtracking_pattern",
     "local s = string.rep('a', 40)\nfunction F() return s:match(string.rep('a*', 40) .. 'b') end -- stopped here"},
    {"long_pattern_match_in_a_coroutine",
     "local s = string.rep('x', 1200000)\n"
     "function F() return coroutine.wrap(function() return s:find('(.-)=(.-);') end)() end -- stopped here"},
    {"pcall_for_ever_after_a_coroutine_the_limit_stopped",
     "function F()\n"
     "  coroutine.resume(coroutine.create(function() while true do end end))\n"
     "  while true do pcall(function() for i = 1, 1e7 do end end) end -- stopped here\n"
     "end"},
    {"pcall_for_ever_in_a_coroutine_after_a_coroutine_it_resumed_was_stopped",
     "function F()\n"
     "  coroutine.wrap(function()\n"
     "    coroutine.resume(coroutine.create(function() while true do end end))\n"
     "    while true do pcall(function() for i = 1, 1e7 do end end) end -- stopped here\n"
     "  end)()\n"
     "end"},
};

// Plain instructions for the runaway scripts: enough for the clock to be read
// as seldom as they allow.
constexpr char kFastCode[] = "function Fast() for i = 1, 3e6 do end end\n";

// "case.lua:<line>:", the line of `script` that carries kStopMark.
std::string StopPlace(const std::string& script) {
    const std::size_t mark = script.find(kStopMark);
    const auto lines = std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(mark), '\n');
    return "case.lua:" + std::to_string(lines + 1) + ":";
}

// Names the case in gtest's messages.
void PrintTo(const RunawayScript& runaway, std::ostream* out) { *out << runaway.name; }

class ScriptBudgetRunaway : public testing::TestWithParam<RunawayScript> {};

// The time limit has no way round it: each runaway script ends within the
// bound, stopped where its time goes, and says so with the script's line.
TEST_P(ScriptBudgetRunaway, StopsWithinTheLimitWhereItsTimeGoes) {
    const ScopedEnvironment time(script::kTimeLimitVariable, std::to_string(kRunawayLimitMs));
    const CaseFiles files;
    const std::string script = std::string(kFastCode) + GetParam().script;
    const auto start = std::chrono::steady_clock::now();
    const CallOutcome outcome = CallScript(files.Script(script, "case.lua"), "F");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kRunawayBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ExpectFailureMentioning(outcome, StopPlace(script) + " the script ran longer than its time limit of " +
                                         std::to_string(kRunawayLimitMs) + " ms");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptBudgetRunaway, testing::ValuesIn(kRunawayScripts),
                         [](const testing::TestParamInfo<RunawayScript>& info) { return info.param.name; });

// Honest work of every kind the limit counts, each result checked, runs to
// its end under a limit of twice what it has just taken and 200 ms (room for
// a busy machine): the counts cost no correctness, and error handlers and
// their protected calls work as before.
TEST(ScriptBudgetTest, HonestWorkNearTheLimitSucceeds) {
    const CaseFiles files;
    const std::string path = files.Script(
        "function F()\n"
        "  local s = string.rep('ab', 2^19)\n"
        "  assert(s:upper() == string.rep('AB', 2^19) and s:upper():lower() == s)\n"
        "  assert(string.rep('', 2^20) == '' and #(s .. s) == 2^21 and s:sub(3) == s:sub(1, -3))\n"
        "  assert(s:find(string.rep('ab', 1000) .. 'a', 1, true) == 1 and not s:find('abb', 1, true))\n"
        "  assert(s:find(string.rep('ba', 1000)) == 2 and select(2, s:gsub('a', 'c')) == 2^19)\n"
        "  assert(#string.format('%q', s) == 2^20 + 2 and s < s .. 'a' and not (s < s))\n"
        "  local t = {}\n"
        "  for i = 1, 20000 do t[i] = string.rep('x', 100) .. (20000 - i) end\n"
        "  table.sort(t)\n"
        "  for i = 2, #t do assert(t[i - 1] < t[i]) end\n"
        "  table.insert(t, 1, 'first')\n"
        "  assert(t[1] == 'first' and table.remove(t, 1) == 'first' and #t == 20000 and table.maxn(t) == 20000)\n"
        "  assert(#table.concat(t, ',') == #table.concat(t) + 19999)\n"
        "  local sparse = {}\n"
        "  for i = 1, 100000 do sparse[i] = i end\n"
        "  for i = 1, 99999 do sparse[i] = nil end\n"
        "  assert(next(sparse) == 100000)\n"
        "  a = 7\n"
        "  assert(loadstring('return a' .. string.rep(' or a', 10000))() == 7)\n"
        "  assert(loadstring(string.rep('b = (b or 0) + 1\\n', 20000) .. 'return b')() == 20000)\n"
        "  assert(tonumber(string.rep('0', 10000) .. '42') == 42 and (string.rep('0', 10000) .. '1') + 1 == 2)\n"
        "  collectgarbage()\n"
        "  local ok, handled = xpcall(function() error('first') end, function(message)\n"
        "    local retried = pcall(function() for i = 1, 100000 do end end)\n"
        "    return tostring(retried) .. ' ' .. message:match('first')\n"
        "  end)\n"
        "  assert(not ok and handled == 'true first')\n"
        "  return 'done'\n"
        "end",
        "honest.lua");
    const auto start = std::chrono::steady_clock::now();
    ExpectResult(CallScript(path, "F"), Json::Value("done"));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const ScopedEnvironment time(script::kTimeLimitVariable, std::to_string(2 * took.count() + 200));
    ExpectResult(CallScript(path, "F"), Json::Value("done"));
}

// A userdata with a metatable of its own, as a native module may give a
// script: through it a finalizer (__gc) can be Lua code.
int NewProxy(lua_State* L) {
    lua_newuserdata(L, 0);
    lua_newtable(L);
    lua_setmetatable(L, -2);
    return 1;
}

lua_State* NewStateWithProxies(void* context, lua_Alloc allocate, void* allocatorData) {
    lua_State* L = testsupport::NewGuardedScriptState(context, allocate, allocatorData);
    if (L != nullptr) lua_register(L, "proxy", &NewProxy);
    return L;
}

// Finalizers are Lua code under the limit like any other: one that loops is
// stopped, in a collection during the call and when the state closes after
// it; one that ends does its work.
TEST(ScriptBudgetTest, FinalizersRunUnderTheLimit) {
    const ScopedEnvironment time(script::kTimeLimitVariable, std::to_string(kRunawayLimitMs));
    const testsupport::ScopedStateSource proxies({&NewStateWithProxies, nullptr});
    const CaseFiles files;
    const std::string path = files.Script(
        "local function Finalized(finalizer) local p = proxy() getmetatable(p).__gc = finalizer return p end\n"
        "function Collected()\n"
        "  Finalized(function() while true do end end) -- stopped here\n"
        "  collectgarbage()\n"
        "end\n"
        "function AtClose() kept = Finalized(function() while true do end end) return 'returned' end\n"
        "function Ending() Finalized(function() finalized = 'yes' end) collectgarbage() return finalized end",
        "case.lua");
    struct {
        const char* function;
        bool ok;
        const char* result;  // the result, or what the failure says
    } const kCases[] = {
        {"Collected", false, "case.lua:3: the script ran longer than its time limit"},
        {"AtClose", true, "returned"},
        {"Ending", true, "yes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.function);
        const auto start = std::chrono::steady_clock::now();
        const CallOutcome outcome = CallScript(path, c.function);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kRunawayBound);
        if (c.ok)
            ExpectResult(outcome, Json::Value(c.result));
        else
            ExpectFailureMentioning(outcome, c.result);
    }
}

// The test process's standard input, while it lives: a pipe that holds
// `text` and then ends, as a host's standard input may be another program's
// output. Whatever reads standard input reads the text.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const std::string& text) {
        int ends[2];
#if defined(_WIN32)
        EXPECT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
        EXPECT_EQ(_write(ends[1], text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        _close(ends[1]);
        m_saved = _dup(0);
        _dup2(ends[0], 0);
        _close(ends[0]);
#else
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(ends[1]);
        m_saved = dup(0);
        dup2(ends[0], 0);
        close(ends[0]);
#endif
    }
    ~StandardInputFrom() {
#if defined(_WIN32)
        _dup2(m_saved, 0);
        _close(m_saved);
#else
        dup2(m_saved, 0);
        close(m_saved);
#endif
        std::clearerr(stdin);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int m_saved = -1;
};

constexpr char kFromStandardInput[] = "return 'read from the standard input'";

// Every way to the host's standard input or console fails the call at once
// and says why; without that, each of these reads the text that standard
// input holds (or opens the console). A misspelt variable is a nil name.
TEST(ScriptBudgetTest, NoPathLeadsToTheHostsStandardInput) {
    const StandardInputFrom input(kFromStandardInput);
    const char* const kNoName = "without a file name is not available in a configuration script: it would read the "
                                "host's standard input";
    const char* const kConsole = "is not available in a configuration script: it is the host's console or standard "
                                 "input";
    const char* const kDebugPrompt = "debug.debug is not available in a configuration script: it would read the "
                                     "host's standard input";
    struct {
        const char* call;
        const char* error;
    } const kCases[] = {
        {"return dofile()", kNoName},
        {"return dofile(settingsPth)", kNoName},
        {"return loadfile()()", kNoName},
        {"return loadfile(nil)()", kNoName},
        {"debug.debug() return 'returned'", kDebugPrompt},
#if defined(_WIN32)
        {"package.path = 'CON' return require 'x'", kConsole},
        {"package.path = [[C:\\missing\\?.lua;con.?]] return require 'x'", kConsole},
        {"package.path = '' package.cpath = 'conin$' return require 'x'", kConsole},
        {"return io.open('CON') and 'opened'", kConsole},
        {"return io.open('conin$', 'rb') and 'opened'", kConsole},
        {"return dofile('C:\\\\data\\\\con.lua')", kConsole},
        {"return io.lines('aux.txt') and 'opened'", kConsole},
        {"io.input('CON ') return 'opened'", kConsole},
#else
        {"package.path = '/dev/stdin' return require 'x'", kConsole},
        {"package.path = '/missing/?.lua;/proc/self/fd/0' return require 'x.y'", kConsole},
        {"package.path = '' package.cpath = '/dev/stdin' return require 'x'", kConsole},
        {"return io.open('/dev/stdin'):read('*a')", kConsole},
        {"return dofile('/dev/stdin')", kConsole},
        {"return loadfile('/proc/self/fd/0')()", kConsole},
        {"for line in io.lines('/dev/fd/0') do return line end", kConsole},
        {"io.input('/dev/stdin') return io.read('*a')", kConsole},
        {"io.output('/dev/stdin') return 'opened'", kConsole},
#endif
    };
    const CaseFiles files;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        const auto start = std::chrono::steady_clock::now();
        const CallOutcome outcome = CallScript(files.Script(std::string("function F() ") + c.call + " end", "case.lua"), "F");
        EXPECT_LT(std::chrono::steady_clock::now() - start, kGenerousBound);
        ExpectFailureMentioning(outcome, c.error);
    }
}

#if !defined(_WIN32)
// A terminal other than the one the process has (a pseudo-terminal here):
// a read would wait for whoever types there.
TEST(ScriptBudgetTest, TerminalsCannotBeOpened) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string name = ptsname(terminal);
    const CaseFiles files;
    const std::string path = files.Script("function F() return io.open('" + name + "') and 'opened' end", "case.lua");
    ExpectFailureMentioning(CallScript(path, "F"), "io.open of '" + name + "' is not available");
    close(terminal);
}
#endif

// The guarded functions open ordinary files as before, with their results.
TEST(ScriptBudgetTest, OrdinaryFilesOpenAsBefore) {
    const CaseFiles files;
    // Long brackets: a Windows path's backslashes stay as they are.
    const auto quoted = [](const std::string& path) { return "[[" + path + "]]"; };
    const std::string script =
        "local data, chunk, out = " + quoted(files.Write("data.txt", "one\ntwo\n")) + ", " +
        quoted(files.Write("chunk.lua", "return 1, 2, ...")) + ", " + quoted(files.Write("out.txt", "")) +
        "\n"
        "package.path = " + quoted(files.Directory() + "/missing/?.lua;" + files.Directory() + "/?.lua") + "\n"
        "function F()\n"
        "  local lines = {}\n"
        "  for line in io.lines(data) do lines[#lines + 1] = line end\n"
        "  local f = assert(io.open(data, 'rb'))\n"
        "  local all = f:read('*a') f:close()\n"
        "  io.input(data) local first = io.read('*l') io.input():close()\n"
        "  io.output(out) io.write('written') io.output():close()\n"
        "  local a, b = dofile(chunk)\n"
        "  local x, y, z = loadfile(chunk)('three')\n"
        "  assert(not io.open(data .. '.missing') and not loadfile(data .. '.missing'))\n"
        "  return table.concat(lines, '+') .. '|' .. all .. '|' .. first .. '|' .. a + b .. '|' .. z ..\n"
        "         '|' .. io.open(out):read('*a') .. '|' .. require 'module'\n"
        "end";
    files.Write("module.lua", "return ... .. ' loaded'");
    ExpectResult(CallScript(files.Script(script, "open.lua"), "F"),
                 Json::Value("one+two|one\ntwo\n|one|3|three|written|module loaded"));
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
        {"debug.debug()", "debug.debug is not available in a configuration script: it would read the host's "
                          "standard input"},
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
