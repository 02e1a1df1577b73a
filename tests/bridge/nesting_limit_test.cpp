// How deep the conversions nest: values up to the limit convert, deeper ones
// and tables that contain themselves are refused with a Lua error, without
// running off the Lua stack or the C stack.

#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "script/ScriptBridge.h"
#include "tests/bridge/LuaHarness.h"

namespace {

using bridgetest::BuildNestedJson;
using bridgetest::Container;
using bridgetest::LuaToJson;
using bridgetest::NestedLuaTable;
using bridgetest::ParseJson;
using bridgetest::PushAndCheck;
using script::kMaxNestingDepth;

const std::string kLimitText = std::to_string(kMaxNestingDepth);

// How many containers `value` nests, following element 0 or member "a".
int JsonDepth(const Json::Value* value) {
    int depth = 0;
    while (value->isArray() || value->isObject()) {
        value = value->isArray() ? &(*value)[0] : &(*value)["a"];
        ++depth;
    }
    return depth;
}

struct LuaDepthCase {
    int depth;
    Container container;
    bool converts;
};

TEST(LuaNestingTest, ConvertsUpToTheLimitAndRefusesDeeper) {
    const LuaDepthCase kCases[] = {
        {kMaxNestingDepth, Container::Array, true},
        {kMaxNestingDepth, Container::Object, true},
        {kMaxNestingDepth + 1, Container::Array, false},
        {kMaxNestingDepth + 1, Container::Object, false},
        {100000, Container::Array, false},
    };
    for (const LuaDepthCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.container == Container::Array ? " arrays" : " objects"));
        Json::Value target;
        const auto outcome = LuaToJson(NestedLuaTable(c.depth, c.container), -1, target);
        ASSERT_EQ(outcome.ok, c.converts) << outcome.error;
        if (c.converts) {
            EXPECT_EQ(JsonDepth(&target), c.depth);
        } else {
            EXPECT_NE(outcome.error.find(kLimitText), std::string::npos) << outcome.error;
        }
    }
}

TEST(LuaNestingTest, RefusesTablesThatContainThemselves) {
    const char* const kCycles[] = {
        "local t = {}; t[1] = t; return t",
        "local t = {}; t.me = t; return t",
        "local a, b = {}, {}; a[1] = b; b.a = a; return a",
        "local t = {1, 2}; t.inner = {t}; return {t}",
    };
    for (const char* source : kCycles) {
        SCOPED_TRACE(source);
        Json::Value target;
        const auto outcome = LuaToJson(source, -1, target);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find(kLimitText), std::string::npos) << outcome.error;
    }
}

TEST(LuaNestingTest, TableSharedWithoutACycleConvertsEachTime) {
    EXPECT_EQ(LuaToJson("local s = {1, 2}; return {s, s, {s}}"),
              ParseJson("[[1.0, 2.0], [1.0, 2.0], [[1.0, 2.0]]]"));
}

struct JsonDepthCase {
    int depth;
    Container container;
    bool pushes;
};

TEST(JsonNestingTest, PushesUpToTheLimitAndRefusesDeeper) {
    const JsonDepthCase kCases[] = {
        {kMaxNestingDepth, Container::Array, true},
        {kMaxNestingDepth, Container::Object, true},
        {kMaxNestingDepth + 1, Container::Array, false},
        {kMaxNestingDepth + 1, Container::Object, false},
        {10000, Container::Array, false},
        {10000, Container::Object, false},
    };
    for (const JsonDepthCase& c : kCases) {
        const bool arrays = c.container == Container::Array;
        SCOPED_TRACE(std::to_string(c.depth) + (arrays ? " arrays" : " objects"));
        Json::Value value;
        BuildNestedJson(value, c.depth, c.container);
        const std::string checker =
            std::string("return function(v)\nlocal depth = 0\n") +
            "while type(v) == 'table' do depth = depth + 1; v = v" + (arrays ? "[1]" : ".a") + " end\n" +
            "return depth == " + std::to_string(c.depth) + " and v == 'bottom'\nend";
        const auto outcome = PushAndCheck(value, checker);
        ASSERT_EQ(outcome.ok, c.pushes) << outcome.error;
        if (c.pushes) {
            EXPECT_TRUE(outcome.verdict);
        } else {
            EXPECT_NE(outcome.error.find(kLimitText), std::string::npos) << outcome.error;
        }
    }
}

}  // namespace
