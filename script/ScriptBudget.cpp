#include "script/ScriptBudget.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include "platform/Platform.h"
#include "script/ScriptState.h"

namespace script {
namespace {

// Instructions (or the work that counts as one) between two looks at the
// clock: at first, and at most. Between the two the interval doubles while
// the looks come quicker than aimed at and shrinks at once when they come
// later; at most the clock costs nothing measurable, and the slowest work
// counted as one instruction (about 100 ns) still reaches the clock every
// millisecond.
constexpr int kFirstInterval = 100;
constexpr int kLongestInterval = 10000;
constexpr auto kLongestLookInterval = std::chrono::milliseconds(1);

// The budget of the script call running on this thread; the hook finds it
// here, since a test may give the state an allocator of its own.
thread_local ScriptBudget* t_running = nullptr;

// The whole number from 1 to `maximum` in the environment variable `name`,
// or `fallback`.
unsigned long long LimitFromEnvironment(const char* name, unsigned long long maximum,
                                        unsigned long long fallback) {
    const std::string text = platform::EnvironmentValue(name);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || value == 0) return fallback;
    return value < maximum ? value : maximum;
}

// Pushes where the script was when the hook ran, "chunk:line: " as Lua's own
// messages begin: the innermost Lua function's line, so that a library
// function that was running (the hook also runs inside long ones) is named by
// the line that called it. Empty when no Lua function runs (the script's
// file is being loaded).
void PushWhereStopped(lua_State* L) {
    lua_Debug frame;
    for (int level = 0; lua_getstack(L, level, &frame) != 0; ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", frame.short_src, frame.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

}  // namespace

ScriptLimits CurrentScriptLimits() {
    constexpr std::size_t kMegabyte = 1024 * 1024;
    const unsigned long long megabytes = LimitFromEnvironment(
        kMemoryLimitVariable, std::numeric_limits<std::size_t>::max() / kMegabyte, kDefaultMemoryLimitMB);
    const unsigned long long milliseconds = LimitFromEnvironment(kTimeLimitVariable, INT_MAX, kDefaultTimeLimitMs);
    return {static_cast<unsigned>(milliseconds), static_cast<std::size_t>(megabytes) * kMegabyte};
}

ScriptBudget::ScriptBudget(const ScriptLimits& limits)
    : m_limits(limits),
      m_enclosing(t_running),
      m_lastLook(Clock::now()),
      m_deadline(m_lastLook + std::chrono::milliseconds(limits.timeLimitMs)),
      m_lookInterval(std::min<Clock::duration>(
          kLongestLookInterval,
          std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(limits.timeLimitMs)) / 100)),
      m_heap(limits.memoryLimitBytes) {
    t_running = this;
}

ScriptBudget::~ScriptBudget() { t_running = m_enclosing; }

lua_State* ScriptBudget::NewState() {
    lua_State* L = NewScriptState(&ScriptHeap::Allocate, &m_heap);
    if (L == nullptr) return nullptr;
    m_main = L;
    // A hook the state came with keeps its interval, so that its own counting holds.
    m_hook = lua_gethook(L);
    const int interval = m_hook != nullptr ? lua_gethookcount(L) : kFirstInterval;
    lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, interval > 0 ? interval : kFirstInterval);
    return L;
}

void ScriptBudget::CheckTime(lua_State* L, lua_Debug* event) {
    ScriptBudget& self = *t_running;
    if (self.m_hook != nullptr) self.m_hook(L, event);
    if (!self.m_timeSpent) {
        const Clock::time_point now = Clock::now();
        if (now < self.m_deadline) {
            self.Pace(L, now);
            return;
        }
        self.m_timeSpent = true;
        self.StopEveryThread(L);
    } else if (lua_gethookcount(L) != 1) {
        lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, 1);  // a coroutine that was not running
    }
    PushWhereStopped(L);
    lua_pushfstring(L, "the script ran longer than its time limit of %d ms (%s)",
                    static_cast<int>(self.m_limits.timeLimitMs), kTimeLimitVariable);
    lua_concat(L, 2);
    lua_error(L);
}

void ScriptBudget::Pace(lua_State* L, Clock::time_point now) {
    const Clock::duration since = now - m_lastLook;
    m_lastLook = now;
    if (m_hook != nullptr) return;
    const int interval = lua_gethookcount(L);
    int next = interval;
    if (since > m_lookInterval) {
        next = static_cast<int>(interval * m_lookInterval.count() / since.count());
        if (next < 1) next = 1;
    } else if (since * 2 < m_lookInterval && interval < kLongestInterval) {
        next = std::min(2 * interval, kLongestInterval);
    }
    if (next != interval) lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, next);
}

// A coroutine's hook is its own. The main thread is set at once, `L` too;
// each coroutine that resumed `L` takes the interval of 1 as `L`'s failure
// returns to it (our Lua's coroutine.resume passes a shorter interval on to
// the resumer). Any other coroutine can only be resumed by an instruction,
// which fails first, or from inside a library function: it then runs until
// its own hook fires, one interval at most, and stops.
void ScriptBudget::StopEveryThread(lua_State* L) {
    lua_sethook(m_main, &ScriptBudget::CheckTime, LUA_MASKCOUNT, 1);
    if (L != m_main) lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, 1);
}

}  // namespace script
