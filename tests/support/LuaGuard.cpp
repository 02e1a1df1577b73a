#include "tests/support/LuaGuard.h"

#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

namespace testsupport {

namespace {

// Lua calls this for an error outside protected mode and would exit() once it
// returns, so it never returns: it names the error and aborts, which fails the
// running test (each test runs in a process of its own).
int FailOnPanic(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(not a string)";
    std::fprintf(stderr, "Lua panic: an error was raised outside protected mode: %s\n", text);
    std::fflush(nullptr);
    std::abort();
}

}  // namespace

void GuardAgainstPanic(lua_State* L) { lua_atpanic(L, &FailOnPanic); }

namespace {

lua_State* Guarded(lua_State* L) {
    if (L != nullptr) GuardAgainstPanic(L);
    return L;
}

}  // namespace

GuardedState::GuardedState() : HeapState(static_cast<size_t>(-1)) { Guarded(get()); }

lua_State* NewGuardedScriptState(void*, lua_Alloc allocate, void* allocatorData) {
    return Guarded(lua_newstate(allocate, allocatorData));
}

}  // namespace testsupport
