#include "bench/LuaPeer.h"

#include <stdexcept>
#include <string>

#include <lua.hpp>

namespace bench {

LuaPeerState::LuaPeerState() : m_state(luaL_newstate()) {
    if (m_state == nullptr) throw std::runtime_error("cannot create a Lua state");
    luaL_openlibs(m_state);
#if defined(UIDATA_BENCH_CJSON_DIR)
    const std::string load = std::string("package.cpath = [[") + UIDATA_BENCH_CJSON_DIR +
                             "/?.so]]\nlocal cjson = require('cjson')\n"
                             "local copy = assert(package.loadlib([[" UIDATA_BENCH_CJSON_COPY
                             "]], 'luaopen_cjson'))()\n"
                             "return cjson.encode, cjson.decode, copy.encode, copy.decode";
    if (luaL_dostring(m_state, load.c_str()) != 0)  /* the four functions at 1 to 4, or the error */
        throw std::runtime_error(std::string("cannot load cjson: ") + lua_tostring(m_state, -1));
#endif
    lua_gc(m_state, LUA_GCSTOP, 0);
}

LuaPeerState::~LuaPeerState() { lua_close(m_state); }

void LuaPeerState::CollectGarbage() const {
    // A full collection sets a new threshold, which would restart the collector.
    lua_gc(m_state, LUA_GCCOLLECT, 0);
    lua_gc(m_state, LUA_GCSTOP, 0);
}

}  // namespace bench
