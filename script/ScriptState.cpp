/*
 * Hands out Lua states through one global source, read by one function and swapped by the other
 * without a lock.
 */
#include <lua.hpp>

#include "script/ScriptState.h"

namespace script {

namespace {

StateSource g_source;

}  // namespace

lua_State* NewScriptState(lua_Alloc allocate, void* allocatorData) {
    // A null from the maker is returned as it is, with no fallback to lua_newstate.
    return g_source.make != nullptr ? g_source.make(g_source.context, allocate, allocatorData)
                                    : lua_newstate(allocate, allocatorData);
}

StateSource ReplaceStateSource(StateSource source) {
    const StateSource previous = g_source;
    g_source = source;
    return previous;
}

}  // namespace script
