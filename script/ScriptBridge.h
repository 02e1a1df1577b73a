#ifndef UIDATA_SCRIPT_SCRIPTBRIDGE_H
#define UIDATA_SCRIPT_SCRIPTBRIDGE_H

// The Lua 5.1 script bridge: converting between Lua values and Json::Value,
// which CallScriptFunction (uidata_plugin/ScriptCall.h, declared there for
// the kit's users) does for a script's arguments and result.
//
// Conversion rules, in brief. Lua to JSON: nil -> null, boolean -> bool,
// number -> real, string -> string (cut at its first zero byte), table -> an
// array or an object, decided by the first entry whose key is a number
// (array: every later value is appended) or a string (object: a number key
// becomes a member named by its Lua text); light and full userdata,
// functions and threads leave the target untouched. JSON to Lua: null -> nil,
// numbers -> number, string -> string, bool -> boolean, a non-empty array ->
// a table with keys 1..n, all in the table's array part, so that lua_next
// gives them back in order, an empty array -> nothing at all, an object -> a
// table of fields.
//
// Values nest at most kMaxNestingDepth containers deep; deeper values, which
// includes every table that contains itself, are refused, and a Lua value
// converts to at most kMaxJsonValues JSON values holding at most
// kMaxJsonTextBytes bytes of strings and member names (a table that holds the
// same table or string many times expands once per use). Both conversions
// signal a refusal or a memory error by raising a Lua error (and jsoncpp may
// throw std::bad_alloc), so call them in protected mode (lua_cpcall), with no
// object that has a destructor alive across the call: Lua unwinds with longjmp.

#include <cstddef>
#include <string>

#include <json/value.h>

#include "uidata_plugin/ScriptCall.h"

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

// The most bytes of strings and member names one ScriptValueToJson copies:
// 256 MB, the default memory limit of a script call, so that the result holds
// about as much text as the script could. Without it a 10 MB string held 300
// times, 10 MB in Lua, would be 3 GB of jsoncpp strings.
constexpr std::size_t kMaxJsonTextBytes = std::size_t{256} << 20;

// What one ScriptValueToJson may build: JSON values, and bytes of strings
// and member names.
struct ConversionBounds {
    std::size_t values;
    std::size_t textBytes;
};

constexpr ConversionBounds kConversionBounds = {kMaxJsonValues, kMaxJsonTextBytes};

}  // namespace script

// Converts the Lua value at stack position `index` (absolute, or relative to
// the top; not a pseudo-index) into `target`. A table is merged into the
// target's current content: a null target becomes an array or an object, an
// array target is appended to, an object target gets members set, a scalar
// target drops the entries. Leaves the Lua stack as it found it. A value that
// expands beyond `bounds` is refused with an error naming the bound passed.
void ScriptValueToJson(lua_State* L, Json::Value& target, int index,
                       const script::ConversionBounds& bounds = script::kConversionBounds);

// Pushes `value` onto the Lua stack and returns the number of values pushed:
// 0 for an empty array, else 1. The caller provides the one stack slot.
int PushJsonToScript(lua_State* L, const Json::Value& value);

#endif
