#ifndef UIDATA_SCRIPT_SCRIPTBUDGET_H
#define UIDATA_SCRIPT_SCRIPTBUDGET_H

// Internal to the script bridge: the time and memory limits of one script
// call, enforced on its Lua state.
//
// Memory: the budget gives the state its memory from a heap of the call's own
// (script/ScriptHeap.h), or wraps the allocator of a state that a test made,
// so that a growth beyond the limit is refused and Lua raises its memory
// error. Time: a count hook compares the clock with the deadline every few
// thousand instructions; once the deadline has passed it fires at every
// instruction, so that a script that catches the error with pcall is stopped
// at its next instruction outside the protected call.

#include <chrono>
#include <cstddef>

#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "script/ScriptHeap.h"

namespace script {

class ScriptBudget {
public:
    // The clock starts here.
    explicit ScriptBudget(const ScriptLimits& limits);
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    // The state for the call (NewScriptState), under the budget; null when none
    // can be made. The budget must outlive the state, since closing it still
    // allocates.
    lua_State* NewState();

    // Whether the memory limit has refused an allocation.
    bool MemoryRefused() const { return m_memoryRefused || m_heap.Refused(); }

    const ScriptLimits& Limits() const { return m_limits; }

private:
    // The allocator of the states the budget makes itself (its heap), and the
    // one that wraps the allocator of a state made elsewhere.
    static void* Allocate(void* budget, void* block, std::size_t oldSize, std::size_t newSize);
    static void* AllocateWrapped(void* budget, void* block, std::size_t oldSize, std::size_t newSize);
    // Whether the state made elsewhere may grow from `oldSize` to `newSize` bytes.
    bool Admit(std::size_t oldSize, std::size_t newSize) {
        if (newSize <= oldSize || newSize - oldSize <= m_room) return true;
        m_memoryRefused = true;
        return false;
    }
    void Wrap(lua_State* L);
    static void CheckTime(lua_State* L, lua_Debug* event);

    ScriptLimits m_limits;
    std::chrono::steady_clock::time_point m_deadline;
    ScriptHeap m_heap;  // the memory of a state the budget makes
    lua_Alloc m_allocate = nullptr;  // the allocator of a state made elsewhere
    void* m_allocatorData = nullptr;
    lua_Hook m_hook = nullptr;  // the hook of a state made elsewhere, which runs first
    std::size_t m_room = 0;     // bytes a state made elsewhere may still grow by
    bool m_memoryRefused = false;
    bool m_timeSpent = false;
};

}  // namespace script

#endif
