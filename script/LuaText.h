#ifndef UIDATA_SCRIPT_LUATEXT_H
#define UIDATA_SCRIPT_LUATEXT_H

// Lua's own text for a number, made without asking Lua: lua_tolstring would
// allocate inside Lua, which may raise an error where none can be caught.

#include <cstdio>

#include <lua.hpp>

namespace script {

struct LuaNumberText {
    char text[LUAI_MAXNUMBER2STR];

    explicit LuaNumberText(lua_Number number) {
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, number);
    }
};

}  // namespace script

#endif
