// Fuzzes the script call: the input, behind the sandbox line, is a fresh
// script file whose global F is called with arguments of every kind; the
// result is then pushed back into a fresh state. Findings: crashes, Lua
// errors outside protected mode (abort), an unbalanced push, a failure
// without a message.
//
// Then the values: the script runs again in a state of this program's own,
// and F's result is converted there by ScriptValueToJson and, apart from
// it, by the conversion rules written out below, on the very same Lua value
// (a second run of a script need not make the same value: table addresses,
// random numbers). The two must agree: strings and member names cut at
// their first zero byte, number keys named by Lua's own text, the container
// decided by the first number or string key, and a value nested too deep
// refused. A difference is a finding. Results of more than a few thousand
// values or a megabyte of text are left to the tests of the bounds.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <json/value.h>
#include <lua.hpp>

#include "fuzz/FuzzSupport.h"
#include "script/ScriptBridge.h"
#include "script/ScriptLibraries.h"

namespace {

Json::Value Arguments() {
    Json::Value table(Json::objectValue);
    table["name"] = "fuzz";
    table["list"].append(1);
    table["list"].append(Json::Value());
    table["list"].append("two");
    table["nested"]["flag"] = true;
    Json::Value args(Json::arrayValue);
    args.append("text");
    args.append(3.5);
    args.append(table);
    args.append(Json::Value(Json::arrayValue));  // an empty array: no argument
    args.append(false);
    return args;
}

constexpr std::size_t kCheckedValues = 20000;
constexpr std::size_t kCheckedTextBytes = std::size_t{1} << 20;

// The conversion rules over a Lua value, written out apart from the bridge.
class Rules {
public:
    explicit Rules(lua_State* L) : m_L(L) {}

    // The JSON form of the value at `index` (absolute); false when the walk
    // stopped, refused or too big to check.
    bool Convert(int index, Json::Value& out) { return Count(1, 0) && Value(index, 0, out); }

    bool refused = false;   // nested deeper than the limit
    bool tooBig = false;    // not checked

private:
    bool Count(std::size_t values, std::size_t textBytes) {
        m_values += values;
        m_textBytes += textBytes;
        tooBig = m_values > kCheckedValues || m_textBytes > kCheckedTextBytes;
        return !tooBig;
    }

    // `depth` counts the tables around the value; a value without a JSON
    // form leaves `out` as it was.
    bool Value(int index, int depth, Json::Value& out) {
        switch (lua_type(m_L, index)) {
            case LUA_TNIL: out = Json::Value(); return true;
            case LUA_TBOOLEAN: out = Json::Value(lua_toboolean(m_L, index) != 0); return true;
            case LUA_TNUMBER: out = Json::Value(static_cast<double>(lua_tonumber(m_L, index))); return true;
            case LUA_TSTRING: {
                const std::string text = lua_tostring(m_L, index);  // up to the first zero byte
                if (!Count(0, text.size())) return false;
                out = Json::Value(text);
                return true;
            }
            case LUA_TTABLE: return Table(index, depth + 1, out);
            default: return true;
        }
    }

    // A member name: a string key up to its first zero byte, a number key in
    // Lua's own text (converted on a copy, so that the walk's key stays a number).
    std::string Name(int key) {
        lua_pushvalue(m_L, key);
        const std::string name = lua_tostring(m_L, -1);
        lua_pop(m_L, 1);
        return name;
    }

    bool Table(int index, int depth, Json::Value& out) {
        if (depth > script::kMaxNestingDepth) {
            refused = true;
            return false;
        }
        if (!lua_checkstack(m_L, 3)) return Count(kCheckedValues, 0);
        enum { kUndecided, kArray, kObject } kind = kUndecided;
        Json::Value built;
        lua_pushnil(m_L);
        while (lua_next(m_L, index) != 0) {
            const int value = lua_gettop(m_L);
            const int keyType = lua_type(m_L, value - 1);
            if (kind == kUndecided && keyType == LUA_TNUMBER) kind = kArray;
            if (kind == kUndecided && keyType == LUA_TSTRING) kind = kObject;
            bool going = true;
            if (kind == kArray) {
                Json::Value element;
                going = Count(1, 0) && Value(value, depth, element);
                built.append(element);
            } else if (kind == kObject && (keyType == LUA_TNUMBER || keyType == LUA_TSTRING)) {
                const std::string name = Name(value - 1);
                Json::Value member;
                going = Count(1, name.size()) && Value(value, depth, member);
                built[name] = member;
            }
            lua_pop(m_L, going ? 1 : 2);  // the value; the key too when the walk stops
            if (!going) return false;
        }
        out = built;
        return true;
    }

    lua_State* m_L;
    std::size_t m_values = 0;
    std::size_t m_textBytes = 0;
};

// Equal as JSON values, where a NaN equals a NaN.
bool SameValue(const Json::Value& a, const Json::Value& b) {
    if (a.isDouble() && b.isDouble() && std::isnan(a.asDouble()) && std::isnan(b.asDouble())) return true;
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.isArray()) {
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (!SameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.isObject()) {
        for (const std::string& name : a.getMemberNames())
            if (!b.isMember(name) || !SameValue(a[name], b[name])) return false;
        return true;
    }
    return a == b;
}

// The second run: what the protected part works on, plain data only, since
// a refusal leaves it with longjmp.
struct ValueCheck {
    const std::string* script;
    const Json::Value* args;
    Json::Value converted;
    Json::Value expected;
    bool ruled = false;            // the rules have walked F's result
    bool refusedByRules = false;
    bool tooBig = false;
};

int RunAndConvert(lua_State* L) {
    ValueCheck& check = *static_cast<ValueCheck*>(lua_touserdata(L, 1));
    lua_pop(L, 1);  /* the light userdata */
    script::OpenScriptLibraries(L);
    if (luaL_loadbuffer(L, check.script->data(), check.script->size(), "=script") != 0) lua_error(L);
    lua_call(L, 0, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "F");
    int count = 0;
    for (const Json::Value& element : *check.args)
        if (!element.empty()) count += PushJsonToScript(L, element);
    lua_call(L, count, 1);  /* F's result, at 1 */
    Rules rules(L);
    rules.Convert(1, check.expected);
    check.refusedByRules = rules.refused;
    check.tooBig = rules.tooBig;
    check.ruled = true;
    ScriptValueToJson(L, check.converted, 1);
    return 0;
}

[[noreturn]] void Fail(const char* what, const ValueCheck& check) {
    std::fprintf(stderr, "%s\nconverted: %s\nby the rules: %s\n", what, check.converted.toStyledString().c_str(),
                 check.expected.toStyledString().c_str());
    std::abort();
}

void CheckValues(const std::string& script, const Json::Value& args) {
    ValueCheck check;
    check.script = &script;
    check.args = &args;
    int status = 0;
    {
        const fuzzsupport::BoundedState state;
        if (state.get() == nullptr) return;
        status = lua_cpcall(state.get(), &RunAndConvert, &check);
    }
    // The script failed, memory ran out, or the result is too big to check here.
    if (!check.ruled || status == LUA_ERRMEM || check.tooBig) return;
    if (check.refusedByRules != (status != 0))
        Fail(status != 0 ? "refused within the nesting limit" : "accepted past the nesting limit", check);
    if (status == 0 && !SameValue(check.converted, check.expected)) Fail("converted otherwise than the rules say", check);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::BoundScriptStates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzsupport::ScratchFile script("script.lua");
    static const Json::Value args = Arguments();
    const std::string text = fuzzsupport::kSandbox + std::string(reinterpret_cast<const char*>(data), size);
    script.Write(text);

    Json::Value result;
    const bool ok = CallScriptFunction(script.Path(), "F", args, result, true);
    if (!ok && !result.isString()) {
        std::fprintf(stderr, "a failed call left no message\n");
        std::abort();
    }
    fuzzsupport::PushIsBalanced(result);
    CheckValues(text, args);
    return 0;
}
