#ifndef UIDATA_SCRIPT_SCRIPTSTATE_H
#define UIDATA_SCRIPT_SCRIPTSTATE_H

// Internal to the script bridge: where CallScriptFunction gets the Lua state
// of each call from. Not part of the module's interface.
//
// By default a call makes its state itself, with the allocator of its budget.
// Tests and fuzzers replace the maker to give the state a panic handler or an
// instruction limit of their own (the budget keeps the hook it finds and runs
// it first), or an allocator that refuses chosen allocations. Whatever the
// maker, the call's heap is beneath: the state takes `allocate` with
// `allocatorData`, or an allocator that passes every request it does not
// refuse on to them. The maker is process-wide and not synchronised: replace
// it only while no call runs.

#include <lua.hpp>

namespace script {

// Makes the state for one call (nothing opened in it yet), or returns null
// when none can be made. `allocate` and `allocatorData` are the call's own
// allocator, which the state must use (see above).
using StateMaker = lua_State* (*)(void* context, lua_Alloc allocate, void* allocatorData);

struct StateSource {
    StateMaker make = nullptr;  // null: lua_newstate with the call's allocator
    void* context = nullptr;    // passed to `make`
};

// The state for one call, from the current source; without one, made with
// lua_newstate(allocate, allocatorData).
lua_State* NewScriptState(lua_Alloc allocate, void* allocatorData);

// Makes later calls take their states from `source`; returns the source it
// replaced, so that the caller can restore it.
StateSource ReplaceStateSource(StateSource source);

}  // namespace script

#endif
