// How deep the conversions nest: values up to the limit convert, deeper ones
// and tables that contain themselves are refused with a Lua error, without
// running off the Lua stack or the C stack.

#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "script/ScriptBridge.h"
#include "tests/bridge/LuaHarness.h"
#include "tests/support/JsonText.h"

namespace {

using bridgetest::BuildNestedJson;
using bridgetest::DepthCase;
using bridgetest::kDepthCases;
using bridgetest::kLuaNestingOf;
using bridgetest::LuaToJson;
using bridgetest::NestedLuaTable;
using bridgetest::NestingOf;
using bridgetest::PushAndCheck;
using testsupport::ParseJson;

// Runs the same depth cases through both directions of the bridge, Lua to JSON and JSON to Lua,
// and lets each case's WithinLimit decide whether a converted value or an error is expected.
// Errors are matched by this number alone, so their wording may change as long as the limit stays
// in the text.
const std::string kLimitText = std::to_string(script::kMaxNestingDepth);

TEST(LuaNestingTest, ConvertsUpToTheLimitAndRefusesDeeper) {
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(c.Name());
        Json::Value target;
        const auto outcome = LuaToJson(NestedLuaTable(c.depth, c.container), -1, target);
        // A wrong outcome ends the test here, before the checks below read a target or an error
        // text that does not fit it.
        ASSERT_EQ(outcome.ok, c.WithinLimit()) << outcome.error;
        if (c.WithinLimit()) {
            EXPECT_EQ(NestingOf(target), c.Nesting());
        } else {
            EXPECT_NE(outcome.error.find(kLimitText), std::string::npos) << outcome.error;
        }
    }
}

TEST(LuaNestingTest, RefusesTablesThatContainThemselves) {
    // Each table reaches itself, directly or through another table, so a walk would never end; the
    // limit's number in the error shows that the depth check stopped it.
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

// A table met twice is not a cycle: s is converted three times, and the deepest path has only
// three levels.
TEST(LuaNestingTest, TableSharedWithoutACycleConvertsEachTime) {
    EXPECT_EQ(LuaToJson("local s = {1, 2}; return {s, s, {s}}"),
              ParseJson("[[1.0, 2.0], [1.0, 2.0], [[1.0, 2.0]]]"));
}

TEST(JsonNestingTest, PushesUpToTheLimitAndRefusesDeeper) {
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(c.Name());
        Json::Value value;
        BuildNestedJson(value, c.depth, c.container);
        // The nesting is measured inside Lua, so the check does not rely on converting the value
        // back to JSON.
        const std::string checker = std::string("local nesting = ") + kLuaNestingOf + "\n" +
                                    "return function(v) return nesting(v) == '" + c.Nesting() + "' end";
        const auto outcome = PushAndCheck(value, checker);
        ASSERT_EQ(outcome.ok, c.WithinLimit()) << outcome.error;
        if (c.WithinLimit()) {
            EXPECT_TRUE(outcome.verdict);
        } else {
            EXPECT_NE(outcome.error.find(kLimitText), std::string::npos) << outcome.error;
        }
    }
}

}  // namespace
