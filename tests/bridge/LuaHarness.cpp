/*
 * Each conversion call fills a small struct of borrowed pointers in its own frame, and
 * RunProtected hands that struct to a body function inside a new Lua state. The body compiles its
 * chunk if it has one, runs the conversion and writes what it measured into the struct, which the
 * caller copies into an outcome once the protected call is over. The remaining functions build
 * values nested to a given depth and measure that depth again, on the JSON side and in Lua.
 */
#include "tests/bridge/LuaHarness.h"

#include <memory>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "tests/support/LuaGuard.h"

namespace bridgetest {
namespace {

// What each protected body works on: plain data only, since a Lua error
// leaves the body with longjmp.
struct ToJsonCall {
    const char* source;
    int index;
    Json::Value* target;
    const script::ConversionBounds* bounds;
    // Keeps its initial 0 when an error leaves the body early, so it says something about the
    // conversion only when the call succeeded.
    int stackChange;
};

struct PushCall {
    const Json::Value* value;
    const char* checker;
    int count;
    int stackChange;
    bool verdict;
};

struct RoundTripCall {
    const Json::Value* value;
    Json::Value* back;
    int stackChange;
};

// lua_cpcall passes its pointer as the body's only argument, at position 1. The reference outlives
// the pop because light userdata is just the address of the caller's struct.
template <typename Call>
Call& TakeCall(lua_State* L) {
    Call& call = *static_cast<Call*>(lua_touserdata(L, 1));
    lua_pop(L, 1);  /* the light userdata: the body starts on an empty stack */
    return call;
}

// Leaves the compiled chunk on the stack as a function that has not run yet.
void LoadChunk(lua_State* L, const char* source) {
    if (luaL_loadstring(L, source) != 0) lua_error(L);  /* the syntax error */
}

int ToJsonBody(lua_State* L) {
    ToJsonCall& call = TakeCall<ToJsonCall>(L);
    LoadChunk(L, call.source);
    lua_call(L, 0, LUA_MULTRET);  /* the chunk's results, from position 1 up */
    // Taken after the chunk ran, so that its results do not count as a change made by the
    // conversion.
    const int before = lua_gettop(L);
    ScriptValueToJson(L, *call.target, call.index, *call.bounds);
    call.stackChange = lua_gettop(L) - before;
    return 0;
}

// The checker goes on the stack before the value, because lua_call expects the function beneath
// its arguments.
int PushBody(lua_State* L) {
    PushCall& call = TakeCall<PushCall>(L);
    LoadChunk(L, call.checker);
    lua_call(L, 0, 1);  /* the checker function */
    const int before = lua_gettop(L);
    call.count = PushJsonToScript(L, *call.value);
    call.stackChange = lua_gettop(L) - before;
    // The argument count is what was measured, not what PushJsonToScript returned, so a mismatch
    // between the two still reaches the outcome. An empty array pushes nothing and the checker
    // runs without arguments.
    lua_call(L, call.stackChange, 1);  /* checker(pushed values) -> verdict */
    call.verdict = lua_toboolean(L, -1) != 0;
    return 0;
}

int RoundTripBody(lua_State* L) {
    RoundTripCall& call = TakeCall<RoundTripCall>(L);
    // The call then counts as successful, with `back` untouched and a stack change of 0.
    if (PushJsonToScript(L, *call.value) == 0) return 0;  /* nothing to read back */
    const int before = lua_gettop(L);
    ScriptValueToJson(L, *call.back, -1);
    call.stackChange = lua_gettop(L) - before;
    return 0;
}

// Runs `body` with `call` in a fresh state; false with the error text when it
// raised an error.
bool RunProtected(lua_CFunction body, void* call, std::string& error) {
    const testsupport::GuardedState state;
    if (state.get() == nullptr) {
        error = "no Lua state";
        return false;
    }
    luaL_openlibs(state.get());
    if (lua_cpcall(state.get(), body, call) == 0) return true;
    // The text belongs to the Lua state, so it is copied into `error` while `state` is still in
    // scope. lua_tostring gives null for an error object such as a table.
    const char* text = lua_tostring(state.get(), -1);
    error = text != nullptr ? text : "(error object without text)";
    return false;
}

}  // namespace

namespace {

// The chunk is read as a C string and ends at its first zero byte, so a script that needs one must
// spell it as the Lua escape \0.
ToJsonOutcome LuaToJsonWithin(const std::string& source, int index, const script::ConversionBounds& bounds,
                              Json::Value& target) {
    ToJsonCall call{source.c_str(), index, &target, &bounds, 0};
    ToJsonOutcome outcome;
    outcome.ok = RunProtected(&ToJsonBody, &call, outcome.error);
    outcome.stackChange = call.stackChange;
    return outcome;
}

}  // namespace

ToJsonOutcome LuaToJson(const std::string& source, int index, Json::Value& target) {
    return LuaToJsonWithin(source, index, script::kConversionBounds, target);
}

ToJsonOutcome LuaToJson(const std::string& source, const script::ConversionBounds& bounds, Json::Value& target) {
    return LuaToJsonWithin(source, -1, bounds, target);
}

// A refusal is recorded without stopping the test, and the caller gets the target as the
// conversion left it.
Json::Value LuaToJson(const std::string& source) {
    Json::Value target;
    const ToJsonOutcome outcome = LuaToJson(source, -1, target);
    EXPECT_TRUE(outcome.ok) << source << "\n" << outcome.error;
    return target;
}

// An error raised by the checker also clears `ok`, but count and stackChange are already set by
// then.
PushOutcome PushAndCheck(const Json::Value& value, const std::string& checker) {
    PushCall call{&value, checker.c_str(), 0, 0, false};
    PushOutcome outcome;
    outcome.ok = RunProtected(&PushBody, &call, outcome.error);
    outcome.count = call.count;
    outcome.stackChange = call.stackChange;
    outcome.verdict = call.verdict;
    return outcome;
}

ToJsonOutcome RoundTrip(const Json::Value& value, Json::Value& back) {
    RoundTripCall call{&value, &back, 0};
    ToJsonOutcome outcome;
    outcome.ok = RunProtected(&RoundTripBody, &call, outcome.error);
    outcome.stackChange = call.stackChange;
    return outcome;
}

// The root is level 1, hence the loop from 2: depth 3 adds two inner tables and stores 'bottom' in
// the last.
std::string NestedLuaTable(int depth, Container container) {
    const std::string link = container == Container::Array ? "[1]" : ".a";
    return "local root = {}\nlocal t = root\n"
           "for i = 2, " + std::to_string(depth) + " do local inner = {}; t" + link +
           " = inner; t = inner end\n"
           "t" + link + " = 'bottom'\nreturn root";
}

// `level` points at the slot to fill next. For depth 2 with arrays, the root becomes an array with
// a null slot, that slot becomes another such array, and the last slot takes the string:
// [["bottom"]]. Depth 0 makes the root itself the string.
void BuildNestedJson(Json::Value& root, int depth, Container container) {
    Json::Value* level = &root;
    for (int i = 0; i < depth; ++i) {
        if (container == Container::Array) {
            *level = Json::Value(Json::arrayValue);
            level = &level->append(Json::Value());
        } else {
            *level = Json::Value(Json::objectValue);
            level = &(*level)["a"];
        }
    }
    *level = Json::Value("bottom");
}

const DepthCase kDepthCases[6] = {
    {script::kMaxNestingDepth, Container::Array},     {script::kMaxNestingDepth, Container::Object},
    {script::kMaxNestingDepth + 1, Container::Array}, {script::kMaxNestingDepth + 1, Container::Object},
    {10000, Container::Array},                        {10000, Container::Object},
};

bool DepthCase::WithinLimit() const { return depth <= script::kMaxNestingDepth; }

std::string DepthCase::Name() const {
    return std::to_string(depth) + (container == Container::Array ? " arrays" : " objects");
}

std::string DepthCase::Nesting() const { return std::to_string(depth) + ":bottom"; }

// Steps a pointer down in a loop, without copying or recursing, so very deep values are fine:
// [["bottom"]] gives "2:bottom".
std::string NestingOf(const Json::Value& value) {
    const Json::Value* level = &value;
    int depth = 0;
    for (; level->isArray() || level->isObject(); ++depth) level = level->isArray() ? &(*level)[0] : &(*level)["a"];
    return std::to_string(depth) + ":" + level->asString();
}

// Has no leading `return`, so the chunk that embeds it must supply one. An empty table gives
// "1:nil".
const char* const kLuaNestingOf =
    "function(v)\n"
    "  local depth = 0\n"
    "  while type(v) == 'table' do depth = depth + 1; v = v[1] or v.a end\n"
    "  return depth .. ':' .. tostring(v)\n"
    "end";

}  // namespace bridgetest
