// The two conversions compared with lua-cjson, a Lua JSON library written
// elsewhere. Where both rule sets agree (arrays with keys 1..n, string-keyed
// objects, strings, finite numbers, booleans, nesting within the limit),
// ScriptValueToJson(t) must equal jsoncpp's parse of cjson.encode(t), and
// PushJsonToScript(v) must equal cjson.decode of the same text. Where the
// rules differ on purpose, a table of cases states both results.

#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>
#include <lua.hpp>

#include "script/ScriptBridge.h"
#include "tests/support/JsonText.h"
#include "tests/support/LuaGuard.h"
#include "tests/support/ScriptText.h"

namespace {

using testsupport::LuaString;
using testsupport::ParseJson;

// Loaded into every state: cjson, a generator of values in the domain where
// both rule sets agree, and a deep equality of Lua values.
const char* const kPrelude = R"lua(
package.cpath = CJSON_DIR .. "/?.so"
cjson = require "cjson"

local seed
-- Park-Miller: exact in doubles, so every platform generates the same cases.
local function rand(n)
  seed = seed * 16807 % 2147483647
  return seed % n
end

local alphabet = {"a", "Z", "0", " ", "\"", "\\", "/", "\n", "\t", "\1", "\127", "\195\169"}
local function text(maxLength)
  local parts = {}
  for i = 1, rand(maxLength + 1) do parts[i] = alphabet[rand(#alphabet) + 1] end
  return table.concat(parts)
end

-- Numbers that cjson's 14 significant digits print exactly.
local function number()
  local kind = rand(4)
  if kind == 0 then return rand(2000001) - 1000000 end
  if kind == 1 then return (rand(2000001) - 1000000) / 64 end
  if kind == 2 then return rand(1000000) * 1e10 end
  return (rand(2001) - 1000) / 1e9
end

local function generate(depth)
  local kind = rand(depth >= 4 and 4 or 7)
  if kind == 0 then return rand(2) == 1 end
  if kind == 1 then return number() end
  if kind <= 3 then return text(8) end
  local t = {}
  if kind <= 5 then
    for i = 1, rand(5) + 1 do t[i] = generate(depth + 1) end
  else
    for _ = 1, rand(5) + 1 do t[text(6)] = generate(depth + 1) end
  end
  return t
end

-- Case n: the global `value` and its cjson text, also kept as `valueText`.
function MakeCase(n)
  seed = n + 1
  value = generate(0)
  valueText = cjson.encode(value)
  return valueText
end

function Same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do
    if not Same(v, b[k]) then return false end
  end
  for k in pairs(b) do
    if a[k] == nil then return false end
  end
  return true
end
)lua";

struct Conversion {
    Json::Value* target = nullptr;
    const Json::Value* source = nullptr;
};

// Under lua_cpcall: converts the global `value` into the target.
int ConvertGlobalValue(lua_State* L) {
    Conversion& conversion = *static_cast<Conversion*>(lua_touserdata(L, 1));
    lua_getglobal(L, "value");  /* the value to convert */
    ScriptValueToJson(L, *conversion.target, -1);
    return 0;
}

// Under lua_cpcall: pushes the source and keeps it as the global `pushed`
// (nil when nothing was pushed).
int PushToGlobal(lua_State* L) {
    Conversion& conversion = *static_cast<Conversion*>(lua_touserdata(L, 1));
    if (PushJsonToScript(L, *conversion.source) == 0) lua_pushnil(L);  /* nothing pushed */
    lua_setglobal(L, "pushed");  /* pops the pushed value */
    return 0;
}

int OpenLibraries(lua_State* L) {
    luaL_openlibs(L);
    return 0;
}

// Numbers compared as doubles: cjson's "3" parses as an integer, the
// conversion gives the real 3.0 by its rules.
Json::Value NumbersAsReals(const Json::Value& value) {
    if (value.isNumeric() && !value.isBool()) return Json::Value(value.asDouble());
    if (!value.isArray() && !value.isObject()) return value;
    Json::Value copy(value.type());
    if (value.isArray()) {
        for (const Json::Value& element : value) copy.append(NumbersAsReals(element));
    } else {
        for (const std::string& name : value.getMemberNames()) copy[name] = NumbersAsReals(value[name]);
    }
    return copy;
}

class CjsonDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_guarded = std::make_unique<testsupport::GuardedState>();
        m_state = m_guarded->get();
        ASSERT_NE(m_state, nullptr);
        ASSERT_EQ(lua_cpcall(m_state, &OpenLibraries, nullptr), 0);
        lua_pushstring(m_state, UIDATA_LUA_CJSON_DIR);  /* where cjson.so lies */
        lua_setglobal(m_state, "CJSON_DIR");            /* pops it */
        ASSERT_EQ(Run(kPrelude), "");
    }

    void TearDown() override { m_guarded.reset(); }

    // Runs a Lua chunk; its first result, as text, or the error text with
    // the prefix "error: ". Empty when it returns nothing or nil.
    std::string Run(const std::string& chunk) {
        const int top = lua_gettop(m_state);
        if (luaL_loadbuffer(m_state, chunk.data(), chunk.size(), "=chunk") != 0 ||
            lua_pcall(m_state, 0, 1, 0) != 0) {
            return Take(top, "error: ");
        }
        return Take(top, "");
    }

    // The global `value` converted into `target`; empty, or the error text.
    std::string ValueToJson(Json::Value& target) {
        Conversion conversion{&target, nullptr};
        return Protected(&ConvertGlobalValue, conversion);
    }

    // `source` pushed into the global `pushed`; empty, or the error text.
    std::string PushToLua(const Json::Value& source) {
        Conversion conversion{nullptr, &source};
        return Protected(&PushToGlobal, conversion);
    }

    std::unique_ptr<testsupport::GuardedState> m_guarded;
    lua_State* m_state = nullptr;

private:
    std::string Protected(lua_CFunction function, Conversion& conversion) {
        const int top = lua_gettop(m_state);
        if (lua_cpcall(m_state, function, &conversion) != 0) return Take(top, "");
        EXPECT_EQ(lua_gettop(m_state), top);
        return "";
    }

    // The text of the value on top of `top` (if any), popped.
    std::string Take(int top, const std::string& prefix) {
        std::string text;
        if (lua_gettop(m_state) > top && !lua_isnil(m_state, -1)) {
            const char* value = lua_tostring(m_state, -1);
            text = prefix + (value != nullptr ? value : luaL_typename(m_state, -1));
        }
        lua_settop(m_state, top);  /* the stack as before the chunk */
        return text;
    }
};

TEST_F(CjsonDifferentialTest, AgreesOnGeneratedValues) {
    constexpr int kCases = 10000;
    int held = 0;
    for (int n = 0; n < kCases; ++n) {
        const std::string text = Run("return MakeCase(" + std::to_string(n) + ")");
        SCOPED_TRACE("case " + std::to_string(n) + ": " + text);
        ASSERT_EQ(text.rfind("error: ", 0), std::string::npos);
        const Json::Value parsed = ParseJson(text);

        Json::Value converted;
        ASSERT_EQ(ValueToJson(converted), "");
        const bool toJsonAgrees = NumbersAsReals(converted) == NumbersAsReals(parsed);
        EXPECT_TRUE(toJsonAgrees) << "ScriptValueToJson gave " << converted.toStyledString();

        ASSERT_EQ(PushToLua(parsed), "");
        const bool toLuaAgrees = Run("return tostring(Same(pushed, cjson.decode(valueText)))") == "true";
        EXPECT_TRUE(toLuaAgrees);
        held += toJsonAgrees && toLuaAgrees ? 1 : 0;
    }
    std::cout << "cases held: " << held << " of " << kCases << "\n";
    RecordProperty("cases_held", held);
}

TEST_F(CjsonDifferentialTest, BothAcceptNestingToTheLimitAndRefuseDeeper) {
    for (const int depth : {script::kMaxNestingDepth, script::kMaxNestingDepth + 1}) {
        SCOPED_TRACE(depth);
        const bool accepted = depth <= script::kMaxNestingDepth;
        const std::string chain = "value = 'bottom'; for _ = 1, " + std::to_string(depth) + " do value = {value} end\n";
        const std::string encoded = Run(chain + "local ok, text = pcall(cjson.encode, value); return ok and text or 'refused'");
        Json::Value converted;
        const std::string error = ValueToJson(converted);
        EXPECT_EQ(encoded != "refused", accepted);
        EXPECT_EQ(error.empty(), accepted) << error;
        if (!accepted) continue;
        const Json::Value parsed = ParseJson(encoded);
        EXPECT_EQ(converted, parsed);
        ASSERT_EQ(PushToLua(parsed), "");
        EXPECT_EQ(Run("return tostring(Same(pushed, cjson.decode(cjson.encode(value))))"), "true");
    }
    // Decoding: 1001 nested arrays are refused by cjson and by the push alike.
    const std::string deepText = std::string(script::kMaxNestingDepth + 1, '[') + "1" +
                                 std::string(script::kMaxNestingDepth + 1, ']');
    EXPECT_EQ(Run("return tostring(pcall(cjson.decode, '" + deepText + "'))"), "false");
    EXPECT_NE(PushToLua(ParseJson(deepText)), "");
}

// A case where the rules differ on purpose: the input, what the bridge makes
// of it and what cjson makes of it.
struct RuleDifference {
    const char* what;
    const char* input;
    const char* ours;
    const char* cjson;
};

// Lua to JSON. Input: a chunk that sets the global `value`. Ours: the start of
// ScriptValueToJson's compact JSON text, or "refused: " and the start of its
// error. Cjson: a part of cjson.encode's text or of its error.
const RuleDifference kLuaToJsonDifferences[] = {
    {"empty table", "value = {}", "null", "{}"},
    {"mixed table: the first key decides", "value = {10, n = 5}", "[10.0,5.0]", "{\"1\":10,\"n\":5}"},
    {"hole in a sequence", "value = {1, nil, 3}", "[1.0,3.0]", "[1,null,3]"},
    {"number key that is not an index", "value = {[1.5] = 'a'}", "[\"a\"]", "{\"1.5\":\"a\"}"},
    {"array starting at 2", "value = {[2] = 'x'}", "[\"x\"]", "[null,\"x\"]"},
    {"very sparse array", "value = {[100] = 'x'}", "[\"x\"]", "Cannot serialise table: excessively sparse array"},
    {"function member", "value = {f = print}", "{\"f\":null}", "Cannot serialise function"},
    {"boolean key", "value = {[true] = 1}", "null", "Cannot serialise boolean: table key must be a number or string"},
    {"zero byte in a string", "value = 'a\\0b'", "\"a\"", "\"a\\u0000b\""},
    {"infinity", "value = {math.huge}", "[1e+9999]", "Cannot serialise number: must not be NaN or Inf"},
    {"cjson's null in an object", "value = {a = cjson.null}", "{\"a\":null}", "{\"a\":null}"},
    {"table containing itself", "value = {}; value[1] = value", "refused: table nested deeper than",
     "Cannot serialise, excessive nesting"},
};

std::string CompactText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

TEST_F(CjsonDifferentialTest, LuaToJsonDiffersOnPurposeWhereTheRulesDiffer) {
    for (const RuleDifference& c : kLuaToJsonDifferences) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.input), "");
        Json::Value converted;
        const std::string error = ValueToJson(converted);
        const std::string ours = error.empty() ? CompactText(converted) : "refused: " + error;
        EXPECT_EQ(ours.rfind(c.ours, 0), 0u) << ours;
        const std::string cjson = Run("return cjson.encode(value)");
        EXPECT_NE(cjson.find(c.cjson), std::string::npos) << cjson;
    }
}

// JSON to Lua. Input: JSON text. Ours and cjson: a Lua condition on `v` that
// holds for what PushJsonToScript pushes (nil when it pushes nothing) and for
// what cjson.decode gives.
const RuleDifference kJsonToLuaDifferences[] = {
    {"empty array", "[]", "v == nil", "type(v) == 'table' and next(v) == nil"},
    {"null element", "[1, null, 3]", "v[1] == 1 and v[2] == nil and v[3] == 3", "v[2] == cjson.null and #v == 3"},
    {"null member", "{\"a\": null}", "next(v) == nil", "v.a == cjson.null"},
    {"empty array member", "{\"a\": [], \"b\": 1}", "v.a == nil and v.b == 1", "type(v.a) == 'table' and v.b == 1"},
    {"escaped zero byte", "\"a\\u0000b\"", "v == 'a'", "v == 'a\\0b'"},
    {"null at the top", "null", "v == nil", "v == cjson.null"},
};

TEST_F(CjsonDifferentialTest, JsonToLuaDiffersOnPurposeWhereTheRulesDiffer) {
    for (const RuleDifference& c : kJsonToLuaDifferences) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PushToLua(ParseJson(c.input)), "");
        EXPECT_EQ(Run(std::string("local v = pushed; return tostring(") + c.ours + ")"), "true");
        const std::string decode = "local v = cjson.decode(" + LuaString(c.input) + "); return tostring(";
        EXPECT_EQ(Run(decode + c.cjson + ")"), "true");
    }
}

}  // namespace
