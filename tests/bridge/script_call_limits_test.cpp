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
#include "tests/support/CaseFiles.h"
#include "tests/support/ScriptCall.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestSupport.h"

namespace {

using bridgetest::BuildNestedJson;
using bridgetest::Container;
using bridgetest::DepthCase;
using bridgetest::kDepthCases;
using bridgetest::kLuaNestingOf;
using bridgetest::NestedLuaTable;
using bridgetest::NestingOf;
using testsupport::CallOutcome;
using testsupport::CallScript;
using testsupport::CaseFiles;
using testsupport::ExpectFailureMentioning;
using testsupport::ExpectResult;

const std::string kLimitText = std::to_string(script::kMaxNestingDepth);

// Lua lets C code hold at most 8000 stack slots.
TEST(ScriptCallLimitsTest, GrowsTheStackForManyArgumentsAndRefusesTooMany) {
    const CaseFiles files;
    const std::string path = files.Script(
        "function Count(...) return select('#', ...) .. ':' .. select(select('#', ...), ...) end", "count.lua");
    for (const int count : {20, 21, 3000, 7000, 10000}) {
        SCOPED_TRACE(count);
        Json::Value args(Json::arrayValue);
        for (int i = 1; i <= count; ++i) args.append(Json::Value(i));
        const CallOutcome outcome = CallScript(path, "Count", args);
        if (count == 10000) {
            ExpectFailureMentioning(outcome, "too many arguments");
        } else {
            ExpectResult(outcome, Json::Value(std::to_string(count) + ":" + std::to_string(count)));
        }
    }
}

// A result that cannot be converted whole fails the call; it never comes back
// cut short.
TEST(ScriptCallLimitsTest, RefusesResultsNestedTooDeep) {
    const CaseFiles files;
    std::string script = "function Itself() local t = {}; t.me = t; return t end\n";
    for (size_t i = 0; i < std::size(kDepthCases); ++i)
        script += "function Nested" + std::to_string(i) + "()\n" +
                  NestedLuaTable(kDepthCases[i].depth, kDepthCases[i].container) + "\nend\n";
    const std::string path = files.Script(script, "deep.lua");

    for (size_t i = 0; i < std::size(kDepthCases); ++i) {
        const DepthCase& c = kDepthCases[i];
        SCOPED_TRACE(c.Name());
        const CallOutcome outcome = CallScript(path, "Nested" + std::to_string(i));
        if (c.WithinLimit()) {
            ASSERT_TRUE(outcome.ok) << outcome.result;
            EXPECT_EQ(NestingOf(outcome.result), c.Nesting());
        } else {
            ExpectFailureMentioning(outcome, kLimitText);
        }
    }
    ExpectFailureMentioning(CallScript(path, "Itself"), kLimitText);
}

// Each nesting as an element of an arguments array, and the objects also as
// the arguments object itself.
TEST(ScriptCallLimitsTest, RefusesArgumentsNestedTooDeep) {
    const CaseFiles files;
    const std::string path = files.Script(std::string("Nesting = ") + kLuaNestingOf, "nesting.lua");
    for (const DepthCase& c : kDepthCases) {
        for (const bool wrapped : {true, false}) {
            if (!wrapped && c.container == Container::Array) continue;  // an array's elements are the arguments
            SCOPED_TRACE(c.Name() + (wrapped ? " in an array" : " as the object"));
            Json::Value args;
            BuildNestedJson(wrapped ? args.append(Json::Value()) : args, c.depth, c.container);
            const CallOutcome outcome = CallScript(path, "Nesting", args);
            if (c.WithinLimit()) {
                ExpectResult(outcome, Json::Value(c.Nesting()));
            } else {
                ExpectFailureMentioning(outcome, kLimitText);
            }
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
    const CaseFiles files;
    const testsupport::TempDirectory directory;

    const std::string underHost = WriteScriptWithPathLength(files.Directory(), kLongest, kSource);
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
        ExpectResult(CallScript(c.path, "F", Json::Value(), c.completePath), Json::Value("opened"));

        ExpectFailureMentioning(CallScript(c.path + "x", "F", Json::Value(), c.completePath), "too long");
    }
}

// A script that exhausts Lua's call stack, or the C stack through nested
// protected calls, fails its call; the next call runs normally.
TEST(ScriptCallLimitsTest, RecoversFromStackOverflowInTheScript) {
    const CaseFiles files;
    for (const testsupport::StackExhaustion* exhaustion :
         {&testsupport::kLuaStackExhaustion, &testsupport::kCStackExhaustion}) {
        SCOPED_TRACE(exhaustion->what);
        const std::string path = files.Script(
            testsupport::ExhaustingFunction(*exhaustion, "Exhaust") + "function Fine() return 'fine' end",
            "recursion.lua");
        ExpectFailureMentioning(CallScript(path, "Exhaust"), exhaustion->error);
        ExpectResult(CallScript(path, "Fine"), Json::Value("fine"));
    }
}

}  // namespace
