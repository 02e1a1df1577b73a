// CallScriptFunction at its limits: many arguments, deeply nested arguments
// and results, paths that do not fit, and scripts that exhaust Lua's stacks.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "tests/bridge/LuaHarness.h"
#include "tests/bridge/ScriptFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using bridgetest::BuildNestedJson;
using bridgetest::CallOutcome;
using bridgetest::CallScript;
using bridgetest::Container;
using bridgetest::HostScriptFolder;
using bridgetest::NestedLuaTable;
using script::kMaxNestingDepth;

const std::string kLimitText = std::to_string(kMaxNestingDepth);

void ExpectFailureMentioning(const CallOutcome& outcome, const std::string& text) {
    ASSERT_FALSE(outcome.ok) << outcome.result;
    ASSERT_TRUE(outcome.result.isString()) << outcome.result;
    EXPECT_NE(outcome.result.asString().find(text), std::string::npos) << outcome.result;
}

// Lua lets C code hold at most 8000 stack slots.
TEST(ScriptCallLimitsTest, GrowsTheStackForManyArgumentsAndRefusesTooMany) {
    const HostScriptFolder folder;
    const std::string path =
        folder.Write("count", "function Count(...) return select('#', ...) .. ':' .. select(select('#', ...), ...) end");
    for (const int count : {20, 21, 3000, 7000, 10000}) {
        SCOPED_TRACE(count);
        Json::Value args(Json::arrayValue);
        for (int i = 1; i <= count; ++i) args.append(Json::Value(i));
        const CallOutcome outcome = CallScript(path, "Count", args);
        if (count == 10000) {
            ExpectFailureMentioning(outcome, "too many arguments");
        } else {
            ASSERT_TRUE(outcome.ok) << outcome.result;
            EXPECT_EQ(outcome.result, Json::Value(std::to_string(count) + ":" + std::to_string(count)));
        }
    }
}

// A result that cannot be converted whole fails the call; it never comes back
// cut short.
TEST(ScriptCallLimitsTest, RefusesResultsNestedTooDeep) {
    const HostScriptFolder folder;
    const std::string path = folder.Write(
        "deep", "function Limit()\n" + NestedLuaTable(kMaxNestingDepth, Container::Array) + "\nend\n" +
                    "function Deeper()\n" + NestedLuaTable(kMaxNestingDepth + 1, Container::Object) +
                    "\nend\n" + "function Itself() local t = {}; t.me = t; return t end");

    CallOutcome outcome = CallScript(path, "Limit");
    ASSERT_TRUE(outcome.ok) << outcome.result;
    const Json::Value* level = &outcome.result;
    for (int depth = 0; depth < kMaxNestingDepth; ++depth) {
        ASSERT_TRUE(level->isArray()) << depth;
        level = &(*level)[0];
    }
    EXPECT_EQ(*level, Json::Value("bottom"));

    ExpectFailureMentioning(CallScript(path, "Deeper"), kLimitText);
    ExpectFailureMentioning(CallScript(path, "Itself"), kLimitText);
}

TEST(ScriptCallLimitsTest, RefusesArgumentsNestedTooDeep) {
    const HostScriptFolder folder;
    const std::string path = folder.Write(
        "depth",
        "function Depth(v)\n"
        "  local depth = 0\n"
        "  while type(v) == 'table' do depth = depth + 1; v = v[1] or v.a end\n"
        "  return depth .. ':' .. tostring(v)\n"
        "end");
    struct Case {
        int depth;
        Container container;
        bool wrapped;  // one element of an arguments array; else the arguments object itself
    } const kCases[] = {
        {kMaxNestingDepth, Container::Array, true},
        {kMaxNestingDepth, Container::Object, false},
        {kMaxNestingDepth + 1, Container::Array, true},
        {kMaxNestingDepth + 1, Container::Object, false},
        {10000, Container::Object, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.wrapped ? " in an array" : " as the object"));
        Json::Value args;
        BuildNestedJson(c.wrapped ? args.append(Json::Value()) : args, c.depth, c.container);
        const CallOutcome outcome = CallScript(path, "Depth", args);
        if (c.depth <= kMaxNestingDepth) {
            ASSERT_TRUE(outcome.ok) << outcome.result;
            EXPECT_EQ(outcome.result, Json::Value(std::to_string(c.depth) + ":bottom"));
        } else {
            ExpectFailureMentioning(outcome, kLimitText);
        }
    }
}

// Creates folders under `base` so that the script's full path is exactly
// `length` characters long, and writes the script there.
std::string WriteScriptWithPathLength(const std::string& base, std::size_t length, const std::string& source) {
    std::string path = base;
    while (length - path.size() > 250) path += platform::kPathSeparator + std::string(200, 'd');
    path += platform::kPathSeparator + std::string(length - path.size() - 5, 'f') + ".lua";
    testsupport::WriteFile(path, source);
    return path;
}

// The longest path that fits the path buffer is used; one character more is
// refused rather than cut, since the cut path would name another file: here
// the file that the fitting path names.
TEST(ScriptCallLimitsTest, RefusesPathsLongerThanThePathBuffer) {
    const std::size_t kLongest = platform::kMaxPath - 1;
    const std::string kSource = "function F() return 'opened' end";
    const HostScriptFolder folder;
    const testsupport::TempDirectory directory;

    const std::string underHost = WriteScriptWithPathLength(folder.Path(), kLongest, kSource);
    const std::string hostDirectory = testsupport::ExecutableDirectory();
    ASSERT_EQ(underHost.compare(0, hostDirectory.size(), hostDirectory), 0);
    struct {
        const char* what;
        std::string path;
        bool completePath;
    } const kCases[] = {
        {"relative", underHost.substr(hostDirectory.size() + 1), false},
        {"complete", WriteScriptWithPathLength(directory.Path(), kLongest, kSource), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const CallOutcome fits = CallScript(c.path, "F", Json::Value(), c.completePath);
        ASSERT_TRUE(fits.ok) << fits.result;
        EXPECT_EQ(fits.result, Json::Value("opened"));

        ExpectFailureMentioning(CallScript(c.path + "x", "F", Json::Value(), c.completePath), "too long");
    }
}

// A script that exhausts Lua's call stack, or the C stack through nested
// protected calls, fails its call; the next call runs normally.
TEST(ScriptCallLimitsTest, RecoversFromStackOverflowInTheScript) {
    const HostScriptFolder folder;
    const std::string path = folder.Write(
        "recursion",
        "local function down(n) return 1 + down(n + 1) end\n"
        "local function dive() local ok, err = pcall(dive); if not ok then error(err, 0) end end\n"
        "function Down() return down(1) end\n"
        "function Dive() dive() end\n"
        "function Fine() return 'fine' end");
    for (const char* function : {"Down", "Dive"}) {
        SCOPED_TRACE(function);
        ExpectFailureMentioning(CallScript(path, function),
                                function == std::string("Down") ? "stack overflow" : "C stack overflow");
        const CallOutcome next = CallScript(path, "Fine");
        ASSERT_TRUE(next.ok) << next.result;
        EXPECT_EQ(next.result, Json::Value("fine"));
    }
}

}  // namespace
