#ifndef UIDATA_SCRIPT_SCRIPTLIBRARIES_H
#define UIDATA_SCRIPT_SCRIPTLIBRARIES_H

// Internal to the script bridge: the standard libraries as a script call
// offers them. A configuration script runs inside the host process, so the
// few functions that would end or alter that process, or escape the call's
// time limit, are replaced (see CallScriptFunction in ScriptBridge.h).

struct lua_State;

namespace script {

// Opens Lua's standard libraries in `L`, then replaces those functions. May
// raise a Lua error (memory): call it in protected mode.
void OpenScriptLibraries(lua_State* L);

}  // namespace script

#endif
