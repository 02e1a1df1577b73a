#ifndef UIDATA_TESTS_BRIDGE_LUAHARNESS_H
#define UIDATA_TESTS_BRIDGE_LUAHARNESS_H

// Runs the two Lua/JSON conversions the way the script call does: in a fresh
// Lua state with the standard libraries, inside lua_cpcall, so that a refused
// value comes back as an error text instead of ending the test process.

#include <string>

#include <json/value.h>

#include "script/ScriptBridge.h"

namespace bridgetest {

struct ToJsonOutcome {
    bool ok = false;
    std::string error;     // the Lua error text when !ok
    int stackChange = 0;   // stack top after the conversion minus before it
};

// Runs the Lua chunk `source`, keeping all its results on the stack (the
// first at position 1), and converts the value at `index` into `target`.
ToJsonOutcome LuaToJson(const std::string& source, int index, Json::Value& target);

// The same for the last result, under other bounds than the script call's.
ToJsonOutcome LuaToJson(const std::string& source, const script::ConversionBounds& bounds, Json::Value& target);

// The one result of `source` converted into a fresh value; fails the current
// test when the conversion is refused.
Json::Value LuaToJson(const std::string& source);

struct PushOutcome {
    bool ok = false;
    std::string error;
    int count = 0;         // what PushJsonToScript returned
    int stackChange = 0;   // values it actually left on the stack
    bool verdict = false;  // what the checker returned
};

// Pushes `value`, then calls the function that the Lua chunk `checker`
// returns with the pushed values as its arguments; its result is the verdict.
PushOutcome PushAndCheck(const Json::Value& value, const std::string& checker);

// Pushes `value` and converts what was pushed back into `back`.
ToJsonOutcome RoundTrip(const Json::Value& value, Json::Value& back);

// Values nested `depth` containers deep: each container's only entry (at
// index 1, or under the name "a") is the next, the innermost holds the
// string "bottom".
enum class Container { Array, Object };

// A Lua chunk (also usable as a function body) returning such a table.
std::string NestedLuaTable(int depth, Container container);

// Builds such a JSON value in `root`, level by level in place: jsoncpp copies
// values recursively, so a deep value copied or returned by copy would test
// jsoncpp, not the bridge.
void BuildNestedJson(Json::Value& root, int depth, Container container);

// The depths that every way into and out of Lua is tried with: the nesting
// limit in either container, one level more, and far more.
struct DepthCase {
    int depth;
    Container container;

    bool WithinLimit() const;
    // "<depth> arrays" or "<depth> objects", for traces.
    std::string Name() const;
    // What NestingOf gives for such a value.
    std::string Nesting() const;
};
extern const DepthCase kDepthCases[6];

// "<depth>:<innermost value>" of a value nested as above: how many containers
// it takes to reach a value that is none, through element 0 or member "a".
std::string NestingOf(const Json::Value& value);

// A Lua function expression that gives the same text for a Lua value.
extern const char* const kLuaNestingOf;

}  // namespace bridgetest

#endif
