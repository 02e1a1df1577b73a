#include "script/ScriptBudget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include "platform/Platform.h"
#include "script/ScriptState.h"

namespace script {
namespace {

// Instructions between two looks at the clock: a few hundred microseconds of
// Lua, so that the clock costs nothing measurable and an endless loop is
// stopped within a millisecond of its deadline.
constexpr int kInstructionsPerCheck = 10000;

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
      m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeLimitMs)),
      m_heap(limits.memoryLimitBytes) {}

lua_State* ScriptBudget::NewState() {
    lua_State* L = NewScriptState(&ScriptBudget::Allocate, this);
    if (L == nullptr) return nullptr;
    if (lua_getallocf(L, nullptr) != &ScriptBudget::Allocate) Wrap(L);
    // A hook the state came with keeps its interval, so that its own counting holds.
    m_hook = lua_gethook(L);
    const int interval = m_hook != nullptr ? lua_gethookcount(L) : kInstructionsPerCheck;
    lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, interval > 0 ? interval : kInstructionsPerCheck);
    return L;
}

void ScriptBudget::Wrap(lua_State* L) {
    m_allocate = lua_getallocf(L, &m_allocatorData);
    // What the state already holds: its own structures, made by the allocator it came with.
    const std::size_t used = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
                             static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    m_room = used < m_limits.memoryLimitBytes ? m_limits.memoryLimitBytes - used : 0;
    lua_setallocf(L, &ScriptBudget::AllocateWrapped, this);
}

void* ScriptBudget::Allocate(void* budget, void* block, std::size_t oldSize, std::size_t newSize) {
    return static_cast<ScriptBudget*>(budget)->m_heap.Resize(block, oldSize, newSize);
}

// Lua relies on a shrinking or a freeing never failing: only growth is refused.
void* ScriptBudget::AllocateWrapped(void* budget, void* block, std::size_t oldSize, std::size_t newSize) {
    ScriptBudget& self = *static_cast<ScriptBudget*>(budget);
    if (!self.Admit(oldSize, newSize)) return nullptr;
    void* result = self.m_allocate(self.m_allocatorData, block, oldSize, newSize);
    if (result != nullptr || newSize == 0) self.m_room = self.m_room + oldSize - newSize;
    return result;
}

void ScriptBudget::CheckTime(lua_State* L, lua_Debug* event) {
    void* data = nullptr;
    lua_getallocf(L, &data);
    ScriptBudget& self = *static_cast<ScriptBudget*>(data);
    if (self.m_hook != nullptr) self.m_hook(L, event);
    if (!self.m_timeSpent) {
        if (std::chrono::steady_clock::now() < self.m_deadline) return;
        self.m_timeSpent = true;
        // From now on at every instruction, in this thread; coroutines keep the
        // interval they were made with, which still stops them.
        lua_sethook(L, &ScriptBudget::CheckTime, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "the script ran longer than its time limit of %d ms (%s)", static_cast<int>(self.m_limits.timeLimitMs),
               kTimeLimitVariable);
}

}  // namespace script
