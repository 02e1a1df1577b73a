#include <cstdio>
#include <exception>
#include <memory>

#include <lua.hpp>

#include "platform/Platform.h"
#include "script/LuaText.h"
#include "script/ScriptBridge.h"
#include "script/ScriptBudget.h"
#include "script/ScriptLibraries.h"

namespace {

constexpr char kNoMemory[] = "not enough memory";

// What the protected part of a call works on. Plain data only: a Lua error
// unwinds through RunProtected with longjmp.
struct ScriptCall {
    const char* path;
    const char* functionName;
    const Json::Value* args;
    Json::Value* result;
    bool librariesOpened;     // the standard libraries are open
    char exceptionText[256];  // what() of a C++ exception caught inside
};

int CountArguments(const Json::Value& args) {
    int count = 0;
    for (const Json::Value& element : args) count += element.empty() ? 0 : 1;
    return count;
}

// Pushes the call's arguments and returns how many it pushed.
int PushArguments(lua_State* L, const ScriptCall& call) {
    const Json::Value& args = *call.args;
    if (args.isObject() && !args.empty()) return PushJsonToScript(L, args);
    if (!args.isArray() || args.empty()) return 0;
    const int count = CountArguments(args);
    if (!lua_checkstack(L, count))
        luaL_error(L, "too many arguments for '%s' (%d; a Lua stack holds at most %d)",
                   call.functionName, count, LUAI_MAXCSTACK);
    int pushed = 0;
    for (const Json::Value& element : args)
        if (!element.empty()) pushed += PushJsonToScript(L, element);
    return pushed;
}

// The function's result, at the top of the stack, into the call's result.
void ReadResult(lua_State* L, Json::Value& result) {
    const int top = lua_gettop(L);
    if (lua_isstring(L, top)) {
        result = Json::Value(lua_tostring(L, top));  /* a number becomes its text */
    } else if (lua_istable(L, top)) {
        ScriptValueToJson(L, result, top);
    }
}

void RunCall(lua_State* L, ScriptCall& call) {
    script::OpenScriptLibraries(L);
    call.librariesOpened = true;
    if (luaL_loadfile(L, call.path) != 0) lua_error(L);  /* the load error is on top */
    lua_call(L, 0, 0);  /* the top-level code; whatever it returns is dropped */
    lua_getfield(L, LUA_GLOBALSINDEX, call.functionName);  /* the function */
    const int argumentCount = PushArguments(L, call);
    lua_call(L, argumentCount, 1);
    ReadResult(L, *call.result);
}

void CopyText(char (&buffer)[256], const char* text) {
    std::snprintf(buffer, sizeof buffer, "%s", text);
}

// Runs under lua_cpcall: every Lua error, memory errors included, ends here
// instead of in Lua's panic handler. C++ exceptions are turned into Lua errors
// once the handler has finished with the exception object.
int RunProtected(lua_State* L) {
    ScriptCall& call = *static_cast<ScriptCall*>(lua_touserdata(L, 1));
    lua_pop(L, 1);  /* the light userdata: the stack is empty now */
    bool thrown = false;
    try {
        RunCall(L, call);
    } catch (const std::exception& exception) {
        CopyText(call.exceptionText, exception.what());
        thrown = true;
    } catch (...) {
        CopyText(call.exceptionText, "unknown C++ exception");
        thrown = true;
    }
    if (thrown) return luaL_error(L, "%s", call.exceptionText);
    return 0;
}

// The error object at the top of the stack as text, in the manner of Lua's
// standalone interpreter; reads it without allocating inside Lua.
std::string DescribeError(lua_State* L) {
    switch (lua_type(L, -1)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            return std::string(text, length);
        }
        case LUA_TNUMBER: return script::LuaNumberText(lua_tonumber(L, -1)).text;
        default:
            return std::string("(error object is a ") + lua_typename(L, lua_type(L, -1)) + " value)";
    }
}

// Lua 5.1's io library gives the handles of stdin and stdout their closing
// function in two steps; a memory error between them leaves a handle with the
// function for ordinary files, and closing the state would then close the
// process's own stream. When the libraries did not open completely no script
// has run, so the standard streams' handles are the only files: finalising no
// file at all is right. Runs under lua_cpcall: looking up the name may allocate.
int KeepStandardStreamsOpen(lua_State* L) {
    luaL_getmetatable(L, LUA_FILEHANDLE);  /* the metatable of file handles, or nil */
    if (!lua_istable(L, -1)) return 0;
    lua_getfield(L, -1, "__gc");  /* the finalizer, or nil */
    const bool finalized = !lua_isnil(L, -1);
    lua_pop(L, 1);  /* the finalizer */
    if (finalized) {
        lua_pushnil(L);
        lua_setfield(L, -2, "__gc");  /* metatable.__gc = nil */
    }
    return 0;
}

struct LuaStateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// Forms the full script path in `path`; on failure returns false with the
// reason in `path`.
bool FullScriptPath(const std::string& scriptPath, bool completePath, std::string& path) {
    if (completePath) {
        path = scriptPath;
    } else {
        const std::string directory = GetHostDirectory();
        if (directory.empty()) {
            path = "cannot find the directory of the host executable";
            return false;
        }
        path = directory + platform::kPathSeparator + platform::NativeRelativePath(scriptPath);
    }
    // A path that the system's path buffer would cut could name another
    // file: refuse it instead. (Neither part holds a zero byte.)
    if (path.size() >= platform::kMaxPath) {
        path = "script path too long (" + std::to_string(path.size()) + " bytes, at most " +
               std::to_string(platform::kMaxPath - 1) + ")";
        return false;
    }
    return true;
}

// A zero byte would cut the text where the C library reads it, naming
// another file or function than the one given.
bool HasZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

// Why a call ended with `status`, from the error on top of the stack.
std::string FailureText(lua_State* L, int status, const script::ScriptBudget& budget) {
    std::string text = DescribeError(L);
    if (status == LUA_ERRMEM && budget.MemoryRefused())
        text += " (a script call may use at most " + std::to_string(budget.Limits().memoryLimitBytes >> 20) +
                " MB; " + script::kMemoryLimitVariable + " sets it)";
    return text;
}

bool Fail(Json::Value& result, const std::string& text) {
    result = Json::Value(text);
    return false;
}

bool RunScriptCall(const std::string& scriptPath, const std::string& functionName, const Json::Value& args,
                   Json::Value& result, bool completePath) {
    if (HasZeroByte(scriptPath)) return Fail(result, "script path contains a zero byte");
    if (HasZeroByte(functionName)) return Fail(result, "function name contains a zero byte");
    std::string path;
    if (!FullScriptPath(scriptPath, completePath, path)) return Fail(result, path);
    // Declared before the state, which it must outlive.
    script::ScriptBudget budget(script::CurrentScriptLimits());
    std::unique_ptr<lua_State, LuaStateCloser> state(budget.NewState());
    if (!state) return Fail(result, "cannot create a Lua state: not enough memory");
    ScriptCall call{path.c_str(), functionName.c_str(), &args, &result, false, {}};
    const int status = lua_cpcall(state.get(), &RunProtected, &call);
    if (status == 0) return true;
    result = Json::Value();  // what the call built so far goes before the error text is made
    Fail(result, FailureText(state.get(), status, budget));
    if (!call.librariesOpened) lua_cpcall(state.get(), &KeepStandardStreamsOpen, nullptr);
    return false;
}

std::string FindHostDirectory() {
    const std::string executable = platform::ExecutablePath();
    return executable.empty() ? executable : platform::DirectoryOf(executable);
}

}  // namespace

bool CallScriptFunction(const std::string& scriptPath, const std::string& functionName,
                        const Json::Value& args, Json::Value& result, bool completePath) {
    try {
        return RunScriptCall(scriptPath, functionName, args, result, completePath);
    } catch (const std::exception&) {
        // Out of memory (std::bad_alloc, or jsoncpp's own error for a failed
        // malloc), most likely for a huge partial result: drop that first.
        result = Json::Value();
        try {
            result = Json::Value(kNoMemory);
        } catch (const std::exception&) {
            // Not even that: the result stays null.
        }
        return false;
    }
}

std::string GetHostDirectory() {
    // Found once (the first construction is thread-safe); a failure is not kept.
    static const std::string found = FindHostDirectory();
    return found.empty() ? FindHostDirectory() : found;
}
