// Lua <-> JSON conversions: the kinds of values, how a table becomes an array
// or an object, merging into a target, stack balance and array order.

#include <cstddef>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "tests/bridge/LuaHarness.h"
#include "tests/support/JsonText.h"

namespace {

using bridgetest::LuaToJson;
using bridgetest::PushAndCheck;
using bridgetest::RoundTrip;
using testing::HasSubstr;
using testsupport::ParseJson;

// Expected values are written with decimals (10.0) because every Lua number
// must become a real, and Json::Value equality compares the type too.
struct LuaToJsonCase {
    const char* what;
    const char* lua;   // a chunk returning the value to convert
    const char* json;  // the expected result for a fresh (null) target
};

const LuaToJsonCase kLuaToJsonCases[] = {
    {"nil", "return nil", "null"},
    {"true", "return true", "true"},
    {"false", "return false", "false"},
    {"integral number becomes a real", "return 2", "2.0"},
    {"fraction", "return -2.5", "-2.5"},
    {"string", "return 'text'", "\"text\""},
    {"string cut at its zero byte", "return 'ab\\0cd'", "\"ab\""},
    {"sequence", "return {10, 20, 30}", "[10.0, 20.0, 30.0]"},
    {"string keys", "return {name = 'x', on = true}", "{\"name\": \"x\", \"on\": true}"},
    {"array part first: string key dropped, its value appended", "return {'x', n = 5}",
     "[\"x\", 5.0]"},
    {"a hole closes up: keys do not choose positions", "return {1, nil, 3}", "[1.0, 3.0]"},
    {"nested containers", "return {{1, 2}, {a = 'b'}, 'c'}", "[[1.0, 2.0], {\"a\": \"b\"}, \"c\"]"},
    {"empty table", "return {}", "null"},
    {"member that is an empty table", "return {a = {}}", "{\"a\": null}"},
    {"member that is a function", "return {f = print}", "{\"f\": null}"},
    {"element that is a function or a coroutine",
     "return {1, print, coroutine.create(function() end), 4}", "[1.0, null, null, 4.0]"},
    {"only a boolean key", "return {[true] = 1}", "null"},
    {"a boolean key is dropped and the next entry decides", "return {[false] = 1, x = 2}",
     "{\"x\": 2.0}"},
    {"table keys are dropped", "return {[{}] = 1, [{}] = 2}", "null"},
    // Number keys in the hash part, after a string key: the object takes them
    // as member names in Lua's own number text.
    {"string first, then number keys as member names",
     "local t = {id = 'x', [10] = 'ten', [2.5] = 'half', [1e15] = 'big'}\n"
     "assert(type(next(t)) == 'string', 'the first key must be a string for this case')\n"
     "return t",
     "{\"id\": \"x\", \"10\": \"ten\", \"2.5\": \"half\", \"1e+15\": \"big\"}"},
    {"object with a nested array and a number member",
     "local t = {k = 1}\nt[7] = {true, false}\n"
     "assert(type(next(t)) == 'string', 'the first key must be a string for this case')\n"
     "return t",
     "{\"k\": 1.0, \"7\": [true, false]}"},
};

TEST(LuaToJsonTest, ConvertsEachKindOfValue) {
    for (const LuaToJsonCase& c : kLuaToJsonCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LuaToJson(c.lua), ParseJson(c.json)) << c.lua;
    }
}

// Values without a JSON form leave the target as it was, whatever it held.
TEST(LuaToJsonTest, ValuesWithoutJsonFormLeaveTheTargetAlone) {
    const char* const kSources[] = {
        "return print",
        "return coroutine.create(function() end)",
        "return newproxy()",  // a full userdata
    };
    for (const char* source : kSources) {
        SCOPED_TRACE(source);
        Json::Value target("kept");
        ASSERT_TRUE(LuaToJson(source, -1, target).ok);
        EXPECT_EQ(target, Json::Value("kept"));
    }
}

// A position where the stack holds no value, above the top or (relative)
// below the bottom, reads as no value; it never reaches another slot.
TEST(LuaToJsonTest, PositionWithoutAValueLeavesTheTargetAlone) {
    const struct {
        const char* source;
        int index;
    } kCases[] = {
        {"", -1}, {"return {1}, {2}", 3}, {"return {1}, {2}", -3}, {"return {1}, {2}", -4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.source) + " at " + std::to_string(c.index));
        Json::Value target("kept");
        const auto outcome = LuaToJson(c.source, c.index, target);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.stackChange, 0);
        EXPECT_EQ(target, Json::Value("kept"));
    }
}

TEST(LuaToJsonTest, NilReplacesTheTarget) {
    Json::Value target = ParseJson("{\"a\": 1}");
    ASSERT_TRUE(LuaToJson("return nil", -1, target).ok);
    EXPECT_TRUE(target.isNull());
}

// A table merges into what the target already holds.
struct MergeCase {
    const char* what;
    const char* before;
    const char* lua;
    const char* after;
};

const MergeCase kMergeCases[] = {
    {"array target is appended to", "[1]", "return {2, 3}", "[1, 2.0, 3.0]"},
    {"array target appends string-keyed values too", "[1]", "return {a = 2}", "[1, 2.0]"},
    {"object target gets members", "{\"a\": 1}", "return {b = 2}", "{\"a\": 1, \"b\": 2.0}"},
    {"object target takes number keys as names", "{\"a\": 1}", "return {5}",
     "{\"a\": 1, \"1\": 5.0}"},
    // A table would merge into the old member, were it not cleared first.
    {"object member of the same name is replaced", "{\"a\": [1, 2], \"b\": 1}", "return {a = {'x'}}",
     "{\"a\": [\"x\"], \"b\": 1}"},
    {"scalar target drops the entries", "\"s\"", "return {1, a = 2}", "\"s\""},
};

TEST(LuaToJsonTest, TableMergesIntoTheTarget) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.what);
        Json::Value target = ParseJson(c.before);
        ASSERT_TRUE(LuaToJson(c.lua, -1, target).ok);
        EXPECT_EQ(target, ParseJson(c.after));
    }
}

// Two entries of one small table that name one member, converted into a
// fresh target: the later in the walk replaces the earlier, whichever kinds
// of key they have. Their values are tables, which would merge, were the
// earlier member kept. The chunk returns the table and the value it must
// become, taken from the walk itself.
TEST(LuaToJsonTest, LaterEntryOfOneNameReplacesTheEarlierInAFreshObject) {
    const struct {
        const char* what;
        const char* keys;  // Lua table constructor: the colliding keys with their values
        const char* name;  // the member they name
    } kCases[] = {
        {"string and number key", "{['1'] = {'s'}, [1] = {'n'}, x = {'x'}}", "1"},
        {"string and the same string cut at a zero byte", "{a = {'plain'}, ['a\\0b'] = {'cut'}, x = {'x'}}", "a"},
        {"two strings cut to one name", "{['a\\0b'] = {'first'}, ['a\\0c'] = {'second'}, x = {'x'}}", "a"},
        {"number key and a cut string", "{['2.5\\0z'] = {'cut'}, [2.5] = {'n'}, x = {'x'}}", "2.5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string chunk = std::string("local t = ") + c.keys + R"(
local last
for key, value in pairs(t) do
  if type(key) == 'string' and key ~= 'x' or type(key) == 'number' then last = value end
end
assert(type(next(t)) == 'string', 'the first key must be a string for this case')
return t, last)";
        Json::Value target;
        Json::Value expected;
        ASSERT_TRUE(LuaToJson(chunk, 1, target).ok);
        ASSERT_TRUE(LuaToJson(chunk, 2, expected).ok);
        ASSERT_TRUE(target.isObject());
        EXPECT_EQ(target.size(), 2u);
        EXPECT_EQ(target["x"], ParseJson("[\"x\"]"));
        EXPECT_EQ(target[c.name], expected);
    }
}

// The value sits among others; relative and absolute positions both find it,
// and the stack is as it was afterwards.
TEST(LuaToJsonTest, FindsTheValueByAnyPositionAndLeavesTheStackAsFound) {
    const char* const kStack = "return 'below', {1, {a = 2}}, 'above'";
    for (const int index : {2, -2}) {
        SCOPED_TRACE(index);
        Json::Value target;
        const auto outcome = LuaToJson(kStack, index, target);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.stackChange, 0);
        EXPECT_EQ(target, ParseJson("[1.0, {\"a\": 2.0}]"));
    }
    for (const int index : {1, -1, 3, -3}) {
        SCOPED_TRACE(index);
        Json::Value target;
        const auto outcome = LuaToJson(kStack, index, target);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.stackChange, 0);
        EXPECT_EQ(target, Json::Value(index == 1 || index == -3 ? "below" : "above"));
    }
}

// The value and text bounds at their edge. Each value takes exactly `values`
// JSON values (containers, members, elements, the value itself) and
// `textBytes` bytes of strings and member names: it converts within those
// bounds, and either bound one lower refuses it, naming the bound.
struct BoundCase {
    const char* what;
    const char* lua;
    std::size_t values;
    std::size_t textBytes;
};

const BoundCase kBoundCases[] = {
    {"a string", "return 'abc'", 1, 3},
    {"elements", "return {1, 2, 3}", 4, 0},
    {"members and their names", "return {a = 'xy', bb = 'z'}", 3, 6},
    {"number keys as member names",
     "local t = {id = 'x', [10] = 'ten'}\nassert(type(next(t)) == 'string', 'the first key must be a string')\n"
     "return t",
     3, 8},
    {"a string counts up to its zero byte", "return {'ab\\0cd', 'e'}", 3, 3},
    {"a table held twice counts twice", "local t = {1, 2}\nreturn {t, t}", 7, 0},
    {"a string held three times counts three times", "local s = 'abc'\nreturn {s, s, s}", 4, 9},
    {"an object in an array", "return {{k = 'v'}}", 3, 2},
};

TEST(LuaToJsonTest, ValueAndTextBoundsHoldAtTheirEdge) {
    for (const BoundCase& c : kBoundCases) {
        SCOPED_TRACE(c.what);
        Json::Value exact;
        const auto within = LuaToJson(c.lua, script::ConversionBounds{c.values, c.textBytes}, exact);
        ASSERT_TRUE(within.ok) << within.error;
        EXPECT_EQ(exact, LuaToJson(c.lua));
        if (c.values > 0) {
            Json::Value target;
            const auto over = LuaToJson(c.lua, script::ConversionBounds{c.values - 1, c.textBytes}, target);
            EXPECT_FALSE(over.ok);
            EXPECT_THAT(over.error, HasSubstr("more than " + std::to_string(c.values - 1) + " JSON values"));
        }
        if (c.textBytes > 0) {
            Json::Value target;
            const auto over = LuaToJson(c.lua, script::ConversionBounds{c.values, c.textBytes - 1}, target);
            EXPECT_FALSE(over.ok);
            EXPECT_THAT(over.error,
                        HasSubstr("more than " + std::to_string(c.textBytes - 1) + " bytes of strings and names"));
        }
    }
}

// A text bound of whole megabytes is named in them, as the script call's is.
TEST(LuaToJsonTest, TextBoundsOfWholeMegabytesAreNamedInMegabytes) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const script::ConversionBounds bounds{script::kMaxJsonValues, kMegabyte};
    Json::Value target;
    EXPECT_TRUE(LuaToJson("return string.rep('x', 2^20)", bounds, target).ok);
    const auto over = LuaToJson("return string.rep('x', 2^20 + 1)", bounds, target);
    EXPECT_FALSE(over.ok);
    EXPECT_THAT(over.error, HasSubstr("more than 1 MB of strings and names"));
}

// Objects beyond 100,000 members take a path of their own on some targets
// (the rest of their members made in ascending order of their names); the
// sizes around that size, with keys of every kind an object takes or drops:
// integral, fractional, negative and huge number keys, strings cut at a zero
// byte (all to one name, so that only the order of the walk decides), a
// string that names the same member as a number key, and boolean keys.
// `named` counts the entries with a name; the chunk returns the table.
std::string BigObjectChunk(int named) {
    return "local n = " + std::to_string(named) + R"(
local t = {[true] = 1, [false] = 2}
for i = 1, n do
  local r, key = i % 10
  if r == 1 then key = i
  elseif r == 2 then key = tostring(i - 1)
  elseif r == 3 then key = i + 0.25
  elseif r == 4 then key = -i
  elseif r == 5 then key = 'z\0' .. i
  elseif r == 6 then key = i * 1e15
  else key = string.format('instrument_%06d', i) end
  local v, value = i % 7
  if v == 0 then value = {i, 'x'}
  elseif v == 1 then value = 'text' .. i
  elseif v == 2 then value = i % 2 == 0
  elseif v == 3 then value = print
  elseif v == 4 then value = {a = i}
  else value = i * 0.5 end
  t[key] = value
end
)";
}

// What the big object must become, entry by entry in the order of the walk:
// each entry's name and value as a pair, converted as an array of pairs (no
// object in it is big), then set member by member, the later replacing the
// earlier. Lua 5.1 places these keys by their values alone, so the two chunks
// walk their tables in the same order.
Json::Value MembersOneByOne(int named, const Json::Value& start) {
    const std::string pairs = BigObjectChunk(named) + R"(
local pairsInOrder = {}
for key, value in pairs(t) do
  local name = type(key) == 'string' and key:match('^[^%z]*') or type(key) == 'number' and tostring(key)
  if name then pairsInOrder[#pairsInOrder + 1] = {name, value} end
end
return pairsInOrder
)";
    Json::Value entries;
    const auto outcome = LuaToJson(pairs, 1, entries);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(entries.size(), static_cast<Json::ArrayIndex>(named));
    Json::Value object = start;
    for (const Json::Value& entry : entries) object[entry[0].asString()] = entry[1];
    return object;
}

TEST(LuaToJsonTest, BigObjectsGetTheMembersOfTheirWalkOneByOne) {
    const Json::Value start = ParseJson("{\"kept\": true, \"instrument_000007\": \"replaced\"}");
    for (const int named : {99999, 100000, 100001, 100002, 125000}) {
        SCOPED_TRACE(named);
        Json::Value target = start;
        const auto outcome = LuaToJson(BigObjectChunk(named) + "return t", 1, target);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.stackChange, 0);
        const Json::Value expected = MembersOneByOne(named, start);
        EXPECT_EQ(target.size(), expected.size());
        EXPECT_TRUE(target == expected);  // not EXPECT_EQ: a failure would print both objects
    }
}

// A big object's bounds are refused where the walk meets them, whether the
// value that passes one is in its first 100,000 members or after them.
struct BigBoundCase {
    const char* what;
    const char* value;  // Lua expression of i, the value of member i
    script::ConversionBounds bounds;
    const char* error;
};

// 120,000 members named "instrument_000001" ... (17 bytes each).
const BigBoundCase kBigBoundCases[] = {
    {"the last member's table passes the value bound", "{i}", {240000, script::kMaxJsonTextBytes},
     "more than 240000 JSON values"},
    {"the last member's string passes the text bound", "'ab'", {script::kMaxJsonValues, 120000 * 19 - 1},
     "more than 2279999 bytes of strings and names"},
    // The names alone pass the text bound only at the last one, the tables
    // pass the value bound 15,000 members before it.
    {"the value bound is met before the names pass the text bound", "{i}", {230001, 120000 * 17 - 1},
     "more than 230001 JSON values"},
};

TEST(LuaToJsonTest, BigObjectsAreRefusedWhereTheWalkPassesABound) {
    for (const BigBoundCase& c : kBigBoundCases) {
        SCOPED_TRACE(c.what);
        const std::string lua = std::string("local t = {}\nfor i = 1, 120000 do t[string.format('instrument_%06d', i)] = ") +
                                c.value + " end\nreturn t";
        Json::Value target;
        const auto outcome = LuaToJson(lua, c.bounds, target);
        EXPECT_FALSE(outcome.ok);
        EXPECT_THAT(outcome.error, HasSubstr(c.error));
    }
}

struct JsonToLuaCase {
    const char* what;
    Json::Value json;
    const char* check;  // the body of a Lua function of the pushed value v
};

// An array whose indices 1 and 3 were never stored (built by index, not by
// append): size() is 5, but only three elements exist, one of them nested.
Json::Value ArrayWithUnstoredIndices() {
    Json::Value array(Json::arrayValue);
    array[0] = ParseJson("{\"a\": 1}");
    array[2] = Json::Value(3);
    array[4] = Json::Value(5);
    return array;
}

TEST(JsonToLuaTest, PushesEachKindOfValue) {
    // Built here, not at static initialisation: parsing reports into the test.
    const JsonToLuaCase kCases[] = {
        {"null", Json::Value(), "return select('#', ...) == 1 and v == nil"},
        {"int", Json::Value(7), "return v == 7"},
        {"real", Json::Value(-2.5), "return v == -2.5"},
        {"unsigned 2^53 + 1 rounds to 2^53", Json::Value(Json::UInt64(9007199254740993ULL)),
         "return v == 2^53"},
        {"largest unsigned", Json::Value(Json::UInt64(18446744073709551615ULL)), "return v == 2^64"},
        {"smallest int", Json::Value(Json::Int64(-9223372036854775807LL - 1)), "return v == -2^63"},
        {"string", Json::Value("text"), "return v == 'text'"},
        {"string cut at its zero byte", Json::Value(std::string("ab\0cd", 5)), "return v == 'ab'"},
        {"true", Json::Value(true), "return v == true"},
        {"false", Json::Value(false), "return v == false"},
        {"array", ParseJson("[10, 20, 30]"), "return #v == 3 and v[1] == 10 and v[2] == 20 and v[3] == 30"},
        {"null element leaves a hole", ParseJson("[1, null, 3]"),
         "return v[1] == 1 and v[2] == nil and v[3] == 3"},
        {"empty array element leaves a hole", ParseJson("[[], 5]"), "return v[1] == nil and v[2] == 5"},
        {"unstored indices leave holes, elements keep their indices", ArrayWithUnstoredIndices(),
         "return v[1].a == 1 and v[2] == nil and v[3] == 3 and v[4] == nil and v[5] == 5 and v[6] == nil"},
        {"empty object", ParseJson("{}"), "return type(v) == 'table' and next(v) == nil"},
        {"object of only an empty array and a null", ParseJson("{\"a\": [], \"b\": null}"),
         "return type(v) == 'table' and next(v) == nil"},
        {"object", ParseJson("{\"name\": \"x\", \"on\": true, \"n\": 2}"),
         "return v.name == 'x' and v.on == true and v.n == 2"},
        {"member name with a dot stays one name", ParseJson("{\"a.b\": 1}"),
         "return v['a.b'] == 1 and v.a == nil"},
        {"nested", ParseJson("{\"a\": {\"b\": [1, {\"c\": \"d\"}]}}"), "return v.a.b[1] == 1 and v.a.b[2].c == 'd'"},
        {"array in index order for pairs", ParseJson("[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]"),
         "local i = 0\n"
         "for k in pairs(v) do i = i + 1; if k ~= i then return false end end\n"
         "return i == 12"},
    };
    for (const JsonToLuaCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string checker = std::string("return function(...) local v = ...\n") + c.check + "\nend";
        const auto outcome = PushAndCheck(c.json, checker);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.count, 1);
        EXPECT_EQ(outcome.stackChange, 1);
        EXPECT_TRUE(outcome.verdict) << c.json.toStyledString() << c.check;
    }
}

TEST(JsonToLuaTest, EmptyArrayPushesNothing) {
    const auto outcome = PushAndCheck(Json::Value(Json::arrayValue),
                                      "return function(...) return select('#', ...) == 0 end");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(outcome.stackChange, 0);
    EXPECT_TRUE(outcome.verdict);
}

// An array pushed to Lua and read back keeps its order: lua_next must visit
// the elements in index order, which holds only if they sit in the table's
// array part.
TEST(RoundTripTest, ArrayKeepsItsOrderForEveryLength) {
    for (int length = 1; length <= 100; ++length) {
        SCOPED_TRACE(length);
        Json::Value array(Json::arrayValue);
        for (int i = 0; i < length; ++i) array.append(Json::Value(10.0 * (i + 1)));
        Json::Value back;
        const auto outcome = RoundTrip(array, back);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.stackChange, 0);
        EXPECT_EQ(back, array);
    }
}

TEST(RoundTripTest, ObjectComesBackWithTheSameMembers) {
    const Json::Value object =
        ParseJson("{\"b\": \"x\", \"a\": [1.5, {\"c\": true}], \"d\": {\"e\": \"f\"}}");
    Json::Value back;
    ASSERT_TRUE(RoundTrip(object, back).ok);
    EXPECT_EQ(back, object);
}

}  // namespace
