#ifndef UIDATA_SCRIPT_SCRIPTBUDGET_H
#define UIDATA_SCRIPT_SCRIPTBUDGET_H

// Internal to the script bridge: the time and memory limits of one script
// call, enforced on its Lua state.
//
// Memory: the state's allocator is wrapped, whatever allocator the state was
// made with, so that a growth beyond the limit is refused and Lua raises its
// memory error. Time: a count hook compares the clock with the deadline every
// few thousand instructions; once the deadline has passed it fires at every
// instruction, so that a script that catches the error with pcall is stopped
// at its next instruction outside the protected call.

#include <chrono>
#include <cstddef>

#include <lua.hpp>

#include "script/ScriptBridge.h"

namespace script {

class ScriptBudget {
public:
    // The clock starts here.
    explicit ScriptBudget(const ScriptLimits& limits);
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    // Puts the state under the budget. Call before anything runs in the state;
    // the budget must outlive the state, since closing it still allocates.
    void Install(lua_State* L);

    // Whether the memory limit has refused an allocation.
    bool MemoryRefused() const { return m_memoryRefused; }

    const ScriptLimits& Limits() const { return m_limits; }

private:
    static void* Allocate(void* budget, void* block, std::size_t oldSize, std::size_t newSize);
    static void CheckTime(lua_State* L, lua_Debug* event);

    ScriptLimits m_limits;
    std::chrono::steady_clock::time_point m_deadline;
    lua_Alloc m_allocate = nullptr;  // the state's own allocator
    void* m_allocatorData = nullptr;
    std::size_t m_used = 0;  // bytes the state holds
    bool m_memoryRefused = false;
    bool m_timeSpent = false;
};

}  // namespace script

#endif
