#ifndef UIDATA_SCRIPT_SCRIPTBRIDGE_H
#define UIDATA_SCRIPT_SCRIPTBRIDGE_H

// The Lua 5.1 script bridge: calling a global function of a script file with
// JSON arguments, and converting between Lua values and Json::Value.
//
// Conversion rules, in brief. Lua to JSON: nil -> null, boolean -> bool,
// number -> real, string -> string (cut at its first zero byte), table -> an
// array or an object, decided by the first entry whose key is a number
// (array: every later value is appended) or a string (object: a number key
// becomes a member named by its Lua text); light and full userdata,
// functions and threads leave the target untouched. JSON to Lua: null -> nil,
// numbers -> number, string -> string, bool -> boolean, a non-empty array ->
// a table with keys 1..n, an empty array -> nothing at all, an object -> a
// table of fields.
//
// Values nest at most kMaxNestingDepth containers deep; deeper values, which
// includes every table that contains itself, are refused, and a Lua value
// converts to at most kMaxJsonValues JSON values (a table that holds the same
// table many times expands once per use). Both conversions
// signal a refusal or a memory error by raising a Lua error (and jsoncpp may
// throw std::bad_alloc), so call them in protected mode (lua_cpcall), with no
// object that has a destructor alive across the call: Lua unwinds with longjmp.

#include <cstddef>
#include <string>

#include <json/value.h>

struct lua_State;

namespace script {

// The deepest nesting either conversion accepts: 1000 containers, the common
// limit of Lua JSON encoders.
constexpr int kMaxNestingDepth = 1000;

// The most JSON values (containers, members and elements, the value itself)
// one ScriptValueToJson builds: far above any configuration, whose lists hold
// hundreds of names, and at most about 350 MB of jsoncpp values in a 64-bit
// process (measured on tables of numbers, of members and of shared tables),
// about half that in a 32-bit one.
constexpr std::size_t kMaxJsonValues = 2'000'000;

// The budget of one CallScriptFunction call. A script that runs longer, or
// whose Lua state would need more memory, fails its call: a configuration
// mistake (an endless loop, a table that grows without end) must not hang or
// exhaust the host process. A host may change both through the environment
// before the call: a whole number from 1 up in the variable replaces the
// default; anything else leaves the default in force.
struct ScriptLimits {
    unsigned timeLimitMs;          // from the start of the call, closing the state included
    std::size_t memoryLimitBytes;  // what the Lua state may hold at any one time
};

constexpr unsigned kDefaultTimeLimitMs = 5000;          // the example configuration takes well under 1 ms
constexpr std::size_t kDefaultMemoryLimitMB = 256;      // well below what a 32-bit process can spare
constexpr char kTimeLimitVariable[] = "UIDATA_SCRIPT_TIME_LIMIT_MS";
constexpr char kMemoryLimitVariable[] = "UIDATA_SCRIPT_MEMORY_LIMIT_MB";

// The limits the next call runs with.
ScriptLimits CurrentScriptLimits();

}  // namespace script

// Converts the Lua value at stack position `index` (absolute, or relative to
// the top; not a pseudo-index) into `target`. A table is merged into the
// target's current content: a null target becomes an array or an object, an
// array target is appended to, an object target gets members set, a scalar
// target drops the entries. Leaves the Lua stack as it found it.
void ScriptValueToJson(lua_State* L, Json::Value& target, int index);

// Pushes `value` onto the Lua stack and returns the number of values pushed:
// 0 for an empty array, else 1. The caller provides the one stack slot.
int PushJsonToScript(lua_State* L, const Json::Value& value);

// Runs the global function `functionName` of the Lua script `scriptPath` in a
// fresh Lua state with the standard libraries, and closes the state again.
//
// `scriptPath` is joined to the host directory with one separator unless
// `completePath` is true, in which case it is the whole path. Arguments: each
// non-empty element of a non-empty array is one argument; a non-empty object
// is one table argument; any other value gives no arguments.
//
// Returns true when the script ran and the function returned without error.
// `result` then holds the function's first result: a string or number as a
// JSON string, a table merged in by ScriptValueToJson; any other result leaves
// `result` unchanged. Values the script's top-level code returns are ignored.
// Returns false on any failure (file missing or unreadable, syntax or runtime
// error, function missing, path too long, a path or name with a zero byte,
// arguments or result refused, time or memory limit reached, no memory);
// `result` is then replaced by a JSON string with the reason.
//
// The script cannot end or alter the host process: os.exit fails the call,
// os.setlocale only answers queries (a change of the process's locale is
// refused as a request that cannot be honoured, nil), and the functions that
// would remove the time limit or reach finalizers, which run beyond its reach
// (debug.sethook, getmetatable, setmetatable, getregistry, getfenv, setfenv,
// and newproxy), fail the call too. The metatable of file handles is locked.
bool CallScriptFunction(const std::string& scriptPath, const std::string& functionName,
                        const Json::Value& args, Json::Value& result, bool completePath);

// The directory of the process's executable, without a trailing separator
// (but for the root, which keeps its own).
// Found once and kept; empty (and asked again next time) when the system
// cannot tell it or the name would have been truncated.
std::string GetHostDirectory();

#endif
