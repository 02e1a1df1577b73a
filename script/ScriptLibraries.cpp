#include "script/ScriptLibraries.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "platform/Platform.h"

namespace script {
namespace {

struct Withdrawn {
    const char* library;  // null: the base library
    const char* name;
    const char* reason;
};

// Finalizers (__gc of userdata) run whenever the collector comes to them,
// the state's closing included, after the call's function has returned. Our
// Lua keeps them under the time limit, but a call should end with its
// function: a script must not be able to attach one.
constexpr char kFinalizers[] = "it would reach finalizers, which run after the call's function has returned";

// The standard input that debug.debug reads is the C library's, not io's
// handle, which CloseStandardInput closes for scripts.
constexpr Withdrawn kWithdrawn[] = {
    {"os", "exit", "it would end the host process"},
    {"debug", "sethook", "it would remove the time limit"},
    {"debug", "debug", "it would read the host's standard input, which no time limit reaches"},
    {"debug", "getmetatable", kFinalizers},
    {"debug", "setmetatable", kFinalizers},
    {"debug", "getregistry", kFinalizers},
    {"debug", "getfenv", kFinalizers},
    {"debug", "setfenv", kFinalizers},
    {nullptr, "newproxy", kFinalizers},
};

// Pushes and returns the name by which a message calls a library's function:
// "io.open", or "dofile" for a function of the base library (null).
const char* PushFunctionName(lua_State* L, const char* library, const char* name) {
    return library != nullptr ? lua_pushfstring(L, "%s.%s", library, name) : lua_pushfstring(L, "%s", name);
}

// Stands in for every withdrawn function, one closure for all: making one
// for each would cost every script call their allocations. The entry is found
// by the name the function was called by.
int FailWithdrawn(lua_State* L) {
    lua_Debug call;
    const bool named = lua_getstack(L, 0, &call) != 0 && lua_getinfo(L, "n", &call) != 0 && call.name != nullptr;
    for (const Withdrawn& entry : kWithdrawn) {
        if (!named || std::strcmp(call.name, entry.name) != 0) continue;
        return luaL_error(L, "%s is not available in a configuration script: %s",
                          PushFunctionName(L, entry.library, entry.name), entry.reason);
    }
    return luaL_error(L, "this function is not available in a configuration script: it would end the host "
                         "process, remove the time limit, read the host's standard input or reach finalizers");
}

// os.setlocale without a locale asks, as before. A change would alter the
// locale of the whole host process, its number formatting among others, so it
// is refused the way setlocale refuses a locale it cannot set: with nil. The
// locale already in force is granted. Upvalue: the library's os.setlocale.
int QueryLocale(lua_State* L) {
    const bool change = !lua_isnoneornil(L, 1);
    lua_settop(L, 2);                       /* the locale and the category */
    lua_pushvalue(L, lua_upvalueindex(1));  /* the library's function */
    lua_pushnil(L);                         /* no locale: a query */
    lua_pushvalue(L, 2);                    /* the category, checked as before */
    lua_call(L, 2, 1);                      /* the current locale's name */
    if (!change) return 1;
    const char* current = lua_tostring(L, -1);
    const char* wanted = lua_tostring(L, 1);
    if (current == nullptr || wanted == nullptr || std::strcmp(current, wanted) != 0) lua_pushnil(L);
    return 1;
}

// Pushes the table of `library` (the globals for the base library), or nil.
void PushLibrary(lua_State* L, const char* library) {
    if (library == nullptr)
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    else
        lua_getfield(L, LUA_GLOBALSINDEX, library);
}

bool SameLibrary(const char* one, const char* other) {
    return one == other || (one != nullptr && other != nullptr && std::strcmp(one, other) == 0);
}

// Calls `apply(entry)` for each of `entries` that names a library that is
// there, with that library's table on top of the stack. Each library is
// fetched once: the entries come grouped by library.
template <typename Entry, std::size_t count, typename Apply>
void ForEachInItsLibrary(lua_State* L, const Entry (&entries)[count], Apply apply) {
    const Entry* previous = nullptr;
    for (const Entry& entry : entries) {
        if (previous == nullptr || !SameLibrary(previous->library, entry.library)) {
            if (previous != nullptr) lua_pop(L, 1);  /* the previous library */
            PushLibrary(L, entry.library);           /* the library */
        }
        previous = &entry;
        if (lua_istable(L, -1)) apply(entry);
    }
    if (previous != nullptr) lua_pop(L, 1);  /* the last library */
}

// Puts the stand-in in place of every withdrawn function.
void WithdrawAll(lua_State* L) {
    lua_pushcfunction(L, &FailWithdrawn);  /* the stand-in */
    ForEachInItsLibrary(L, kWithdrawn, [L](const Withdrawn& entry) {
        lua_pushvalue(L, -2);             /* the stand-in */
        lua_setfield(L, -2, entry.name);  /* library[name] = stand-in */
    });
    lua_pop(L, 1);  /* the stand-in */
}

void ReplaceSetLocale(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "os");  /* os */
    lua_getfield(L, -1, "setlocale");         /* the library's os.setlocale */
    lua_pushcclosure(L, &QueryLocale, 1);
    lua_setfield(L, -2, "setlocale");         /* os.setlocale = QueryLocale */
    lua_pop(L, 1);                            /* os */
}

// getmetatable(io.stdout) would give the metatable of every file handle,
// whose __gc a script could replace with a Lua function.
void LockFileHandles(lua_State* L) {
    luaL_getmetatable(L, LUA_FILEHANDLE);  /* the metatable of file handles */
    lua_pushliteral(L, "locked");
    lua_setfield(L, -2, "__metatable");    /* what getmetatable gives instead */
    lua_pop(L, 1);
}

// io.read() would wait on the host's standard input, a console perhaps, where
// no time limit reaches it: the handle of standard input (io.stdin, also the
// default input) is closed for scripts, without closing the process's stream,
// so that io.read(), io.lines() and io.stdin:read() fail at once (the other
// ways in are refused by GuardFileOpeners and GuardRequire, or withdrawn).
// A file handle of Lua 5.1's io library is a FILE* in a userdata.
void CloseStandardInput(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "io");  /* io */
    lua_getfield(L, -1, "stdin");             /* its handle of standard input */
    if (lua_type(L, -1) == LUA_TUSERDATA) *static_cast<FILE**>(lua_touserdata(L, -1)) = nullptr;
    lua_pop(L, 2);
}

// The functions that open a file by name. A read from the host's console or
// standard input would wait where no time limit reaches it, so they refuse
// such a name, and the two that read standard input when given no name
// refuse that too.
struct FileOpener {
    const char* library;  // null: the base library
    const char* name;
    bool noNameIsInput;
};

constexpr FileOpener kFileOpeners[] = {
    {nullptr, "dofile", true}, {nullptr, "loadfile", true}, {"io", "open", false},
    {"io", "lines", false},    {"io", "input", false},      {"io", "output", false},
};

// Fails the call of the function `name` of `library` (null: the base
// library) that would open `path`, the host's console or standard input, or
// standard input itself if `path` is null.
int RefuseStandardInput(lua_State* L, const char* library, const char* name, const char* path) {
    const char* function = PushFunctionName(L, library, name);
    if (path == nullptr)
        return luaL_error(L, "%s without a file name is not available in a configuration script: it would read the "
                             "host's standard input, which no time limit reaches", function);
    return luaL_error(L, "%s of '%s' is not available in a configuration script: it is the host's console or "
                         "standard input, which no time limit reaches", function, path);
}

// Stands in for a function of kFileOpeners; upvalues: the library's function
// and its entry (light userdata).
int OpenNamedFile(lua_State* L) {
    const FileOpener& opener = *static_cast<const FileOpener*>(lua_touserdata(L, lua_upvalueindex(2)));
    const char* path = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
    const bool readsInput = lua_isnoneornil(L, 1) && opener.noNameIsInput;
    if (readsInput || (path != nullptr && platform::NamesConsoleOrStandardInput(path)))
        return RefuseStandardInput(L, opener.library, opener.name, path);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void GuardFileOpeners(lua_State* L) {
    ForEachInItsLibrary(L, kFileOpeners, [L](const FileOpener& opener) {
        lua_getfield(L, -1, opener.name);  /* its function */
        lua_pushlightuserdata(L, const_cast<FileOpener*>(&opener));
        lua_pushcclosure(L, &OpenNamedFile, 2);
        lua_setfield(L, -2, opener.name);  /* library[name] = the stand-in */
    });
}

// The name under which require's search finds its guard in the registry: our
// Lua's loadlib.c asks it about every file along package.path and
// package.cpath before opening one (cmake/third_party/LuaPatches.cmake).
constexpr char kRequireGuard[] = "uidata.requireguard";

// The guard; argument: the name of the file that require would open.
int GuardRequiredFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    if (platform::NamesConsoleOrStandardInput(path)) return RefuseStandardInput(L, nullptr, "require", path);
    return 0;
}

void GuardRequire(lua_State* L) {
    lua_pushcfunction(L, &GuardRequiredFile);
    lua_setfield(L, LUA_REGISTRYINDEX, kRequireGuard);
}

}  // namespace

void OpenScriptLibraries(lua_State* L) {
    luaL_openlibs(L);
    luaL_checkstack(L, 3, "opening the libraries");
    WithdrawAll(L);
    ReplaceSetLocale(L);
    LockFileHandles(L);
    CloseStandardInput(L);
    GuardFileOpeners(L);
    GuardRequire(L);
}

}  // namespace script
