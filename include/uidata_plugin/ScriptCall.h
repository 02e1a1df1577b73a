#ifndef UIDATA_PLUGIN_SCRIPTCALL_H
#define UIDATA_PLUGIN_SCRIPTCALL_H

// Calling a global function of a Lua 5.1 script file with JSON arguments, as
// the configuration loaders do: each call runs in a fresh Lua state of its
// own, within a time and a memory limit, and closes it again.

#include <cstddef>
#include <string>

#include <json/value.h>

#include "norvane_base/NorvaneBaseApi.h"

NORVANE_BASE_LAYOUT_BEGIN

namespace script {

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
// JSON string, a table merged in as a JSON array or object (an array when the
// first key the table yields is a number, an object when it is a string); any
// other result leaves `result` unchanged. Values the script's top-level code
// returns are ignored.
// Returns false on any failure (file missing or unreadable, syntax or runtime
// error, function missing, path too long, a path or name with a zero byte,
// arguments or result refused, time or memory limit reached, no memory);
// `result` is then replaced by a JSON string with the reason.
//
// The script cannot end the host process or change its locale: os.exit fails
// the call, os.setlocale only answers queries (a change of the process's locale
// is refused as a request that cannot be honoured, nil), and the functions that
// would remove the time limit or reach finalizers, which may run after the
// function has returned (debug.sethook, getmetatable, setmetatable,
// getregistry, getfenv, setfenv, and newproxy), fail the call too, as does
// debug.debug, which reads standard input. The metatable of file handles is
// locked, and standard input is closed for the script: io.read() fails at
// once, and so do dofile and loadfile without a file name and every function
// that opens a file by name (dofile, loadfile, io.open, io.lines, io.input,
// io.output, and require for a file along package.path or package.cpath)
// given the host's console or standard input (/dev/tty, /dev/stdin, CON,
// CONIN$, ...). Otherwise the script is trusted as
// the host's own code: native code it loads (package.loadlib, C modules) and
// programs it starts (io.popen, os.execute) run with the host's rights, beyond
// every limit.
bool CallScriptFunction(const std::string& scriptPath, const std::string& functionName,
                        const Json::Value& args, Json::Value& result, bool completePath);

// The directory of the process's executable, without a trailing separator
// (but for the root, which keeps its own).
// Found once and kept; empty (and asked again next time) when the system
// cannot tell it or the name would have been truncated.
std::string GetHostDirectory();

NORVANE_BASE_LAYOUT_END

#endif
