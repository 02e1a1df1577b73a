#ifndef UIDATA_SCRIPT_SCRIPTBUDGET_H
#define UIDATA_SCRIPT_SCRIPTBUDGET_H

// Internal to the script bridge: the time and memory limits of one script
// call, enforced on its Lua state.
//
// Memory: the state takes its memory from a heap of the call's own
// (script/ScriptHeap.h), which refuses a growth beyond the limit, and Lua
// raises its memory error. Time: a count hook compares the clock with the
// deadline. It runs every so many instructions, a number it keeps such that
// the clock is read about every millisecond (or every hundredth of the limit,
// when that is shorter). Our Lua counts the work of library functions, of the
// loader and of instructions that grow with their input (long strings copied,
// compared, searched; sorts, matches, table moves) as instructions, and runs
// the hook inside such a call as it goes (cmake/third_party/LuaPatches.cmake),
// so the clock is read as often whatever the mix of fast and slow work. Once
// the deadline has passed the hook raises an error, naming the script line it
// stopped at, at every instruction of every coroutine of the call, error
// handlers and finalizers included (our Lua runs them with the hooks on), so
// that a script that catches the error with pcall is stopped at its next
// instruction outside the protected call.

#include <chrono>
#include <cstddef>

#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "script/ScriptHeap.h"

namespace script {

class ScriptBudget {
public:
    // The clock starts here. The budget is the one its thread's states run
    // under until it goes (budgets nest, as calls may).
    explicit ScriptBudget(const ScriptLimits& limits);
    ~ScriptBudget();
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    // The state for the call (NewScriptState), under the budget; null when none
    // can be made. The budget must outlive the state, since closing it still
    // allocates.
    lua_State* NewState();

    // Whether the memory limit has refused an allocation.
    bool MemoryRefused() const { return m_heap.Refused(); }

    const ScriptLimits& Limits() const { return m_limits; }

private:
    using Clock = std::chrono::steady_clock;

    static void CheckTime(lua_State* L, lua_Debug* event);
    // Sets the hook's interval for `L` from the time since the last look.
    void Pace(lua_State* L, Clock::time_point now);
    // Every coroutine stops at its next instruction: the main thread and `L`
    // now, the others when their hook runs next.
    void StopEveryThread(lua_State* L);

    ScriptLimits m_limits;
    ScriptBudget* m_enclosing;  // the budget of the call this one runs inside, if any
    Clock::time_point m_lastLook;   // at the clock; the first is when the budget was made
    Clock::time_point m_deadline;
    Clock::duration m_lookInterval; // the aim between two looks
    ScriptHeap m_heap;
    lua_State* m_main = nullptr;
    lua_Hook m_hook = nullptr;  // the hook of a state a test made, which runs first and keeps its interval
    bool m_timeSpent = false;
};

}  // namespace script

#endif
