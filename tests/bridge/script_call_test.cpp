// CallScriptFunction against real script files: results, arguments, errors
// and where the file is looked for.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "tests/support/CaseFiles.h"
#include "tests/support/JsonText.h"
#include "tests/support/ScriptCall.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::CallOutcome;
using testsupport::CallScript;
using testsupport::CaseFiles;
using testsupport::ExpectFailureMentioning;
using testsupport::ExpectResult;
using testsupport::ParseJson;

// Runs small Lua scripts from real files through the bridge and checks what comes back. One table
// of cases holds script, function, arguments and expected outcome; two tests write each script to
// disk, once under the host's directory and once in a temporary one, and hand the outcome to the
// same check, so a new row is tested both ways. The other tests cover what a row cannot express:
// how a path is spelled, what the result held before the call, and state between calls. This type
// selects how the check compares.
enum class Expect {
    Result,        // true; the result equals `expected` as JSON text
    Error,         // false; the result is exactly the string `expected`
    ErrorContains  // false; the result is a string containing `expected`
};

// Both args and, for Result, expected are parsed as JSON, so a string there needs its own quotes:
// the text "42" is written with escaped quotes, while null stands bare. For the two error kinds
// expected is compared as plain text and must not be quoted.
struct CallCase {
    const char* what;
    const char* script;
    const char* function;
    const char* args;  // JSON text
    Expect expect;
    const char* expected;
};

// Reports how a function was called: its argument count, then each argument.
const char* const kCountArguments =
    "function F(...)\n"
    "  local text = tostring(select('#', ...))\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    text = text .. ':' .. (type(v) == 'table' and 'table' or tostring(v))\n"
    "  end\n"
    "  return text\n"
    "end";

// A number returned by itself arrives as text, but numbers inside a table stay numbers and come
// back as reals, hence 1.0 in the expected lists. Skipped arguments close up rather than leave a
// nil: ["s", null, 3] calls F with two values and gives 2:s:3. In [false, 0, ""] nothing is
// skipped, and the empty string shows only as the final colon of 3:false:0: in the result. Rows
// run in both table-driven tests, so a script must not depend on where its file lies.
const CallCase kCases[] = {
    // Results.
    {"number becomes its Lua text", "function F() return 42 end", "F", "null", Expect::Result, "\"42\""},
    {"fraction", "function F() return 2.5 end", "F", "null", Expect::Result, "\"2.5\""},
    {"string", "function F() return 'text' end", "F", "null", Expect::Result, "\"text\""},
    {"table", "function F() return {name = 'x', list = {1, 2}} end", "F", "null", Expect::Result,
     "{\"name\": \"x\", \"list\": [1.0, 2.0]}"},
    {"only the first of several results", "function F() return 'first', 'second' end", "F", "null",
     Expect::Result, "\"first\""},
    {"nothing", "function F() end", "F", "null", Expect::Result, "null"},
    {"nil", "function F() return nil end", "F", "null", Expect::Result, "null"},
    {"true", "function F() return true end", "F", "null", Expect::Result, "null"},
    {"false", "function F() return false end", "F", "null", Expect::Result, "null"},
    {"a function", "function F() return print end", "F", "null", Expect::Result, "null"},
    // What the script's top-level code returns is not the function's result.
    {"top-level return does not replace the result",
     "function F() return 'from the function' end\nreturn 'from the chunk'", "F", "null",
     Expect::Result, "\"from the function\""},
    {"top-level return does not replace an empty result", "function F() end\nreturn {1, 2}", "F",
     "null", Expect::Result, "null"},
    // Arguments.
    {"array: null elements are skipped", kCountArguments, "F", "[\"s\", null, 3]", Expect::Result,
     "\"2:s:3\""},
    {"array: empty containers are skipped", kCountArguments, "F", "[[], {}, null]", Expect::Result,
     "\"0\""},
    {"array: false, zero and the empty string are arguments", kCountArguments, "F", "[false, 0, \"\"]",
     Expect::Result, "\"3:false:0:\""},
    {"array: containers become tables", "function F(a, b) return #a .. b.k end", "F",
     "[[1, 2], {\"k\": \"v\"}]", Expect::Result, "\"2v\""},
    {"object: one table argument", "function F(...) local t = ...; return select('#', ...) .. t.k end",
     "F", "{\"k\": \"v\"}", Expect::Result, "\"1v\""},
    {"empty object: no argument", kCountArguments, "F", "{}", Expect::Result, "\"0\""},
    {"empty array: no argument", kCountArguments, "F", "[]", Expect::Result, "\"0\""},
    {"string: no argument", kCountArguments, "F", "\"plain\"", Expect::Result, "\"0\""},
    {"number: no argument", kCountArguments, "F", "5", Expect::Result, "\"0\""},
    {"boolean: no argument", kCountArguments, "F", "true", Expect::Result, "\"0\""},
    {"null: no argument", kCountArguments, "F", "null", Expect::Result, "\"0\""},
    {"table argument comes back unchanged", "function F(t) return t end", "F",
     "[{\"a\": [1, 2, {\"b\": false}]}]", Expect::Result, "{\"a\": [1.0, 2.0, {\"b\": false}]}"},
    // Function names.
    {"a name with a dot names one global",
     "_G['a.b'] = function() return 'flat' end\na = {b = function() return 'nested' end}", "a.b",
     "null", Expect::Result, "\"flat\""},
    {"a name with a dot is not looked up in tables", "a = {b = function() return 'nested' end}", "a.b",
     "null", Expect::ErrorContains, "attempt to call a nil value"},
    {"missing function", "function G() end", "F", "null", Expect::ErrorContains,
     "attempt to call a nil value"},
    {"global that is not a function", "F = 5", "F", "null", Expect::ErrorContains,
     "attempt to call a number value"},
    // Errors.
    {"syntax error", "function F(\n  return 1\nend", "F", "null", Expect::ErrorContains,
     ":2: <name> or '...' expected near 'return'"},
    {"error while the top-level code runs", "error('at load')\nfunction F() return 1 end", "F", "null",
     Expect::ErrorContains, ":1: at load"},
    {"string error keeps its position", "function F()\n  error('broken')\nend", "F", "null",
     Expect::ErrorContains, ":2: broken"},
    {"runtime error", "function F()\n  return nil + 1\nend", "F", "null", Expect::ErrorContains,
     ":2: attempt to perform arithmetic on a nil value"},
    {"number error keeps its position", "function F()\n  error(42)\nend", "F", "null",
     Expect::ErrorContains, ":2: 42"},
    {"number error without a position", "function F() error(2.5, 0) end", "F", "null", Expect::Error,
     "2.5"},
    {"table error", "function F() error({}) end", "F", "null", Expect::Error,
     "(error object is a table value)"},
    {"nil error", "function F() error() end", "F", "null", Expect::Error, "(error object is a nil value)"},
    {"explicit nil error", "function F() error(nil) end", "F", "null", Expect::Error,
     "(error object is a nil value)"},
    {"boolean error", "function F() error(false) end", "F", "null", Expect::Error,
     "(error object is a boolean value)"},
    {"error at top level with a table", "error(setmetatable({}, {}))", "F", "null", Expect::Error,
     "(error object is a table value)"},
};

// This has to return void, because a failed ASSERT returns from the function it stands in. Such a
// failure therefore ends the check of one case, and the caller's loop goes on to the next.
void CheckOutcome(const CallCase& c, const CallOutcome& outcome) {
    if (c.expect == Expect::Result) {
        ExpectResult(outcome, ParseJson(c.expected));
        return;
    }
    if (c.expect == Expect::Error) {
        ASSERT_FALSE(outcome.ok) << outcome.result;
        // Exact comparison proves that no position or other text was added, which a search for a
        // substring would miss: error(2.5, 0) must give 2.5 and nothing else.
        EXPECT_EQ(outcome.result, Json::Value(c.expected));
    } else {
        ExpectFailureMentioning(outcome, c.expected);
    }
}

// Scripts under the executable's directory, named as the configuration names
// its script: relative, in Windows form, with a leading backslash.
TEST(ScriptCallTest, RunsScriptsUnderTheHostDirectory) {
    const CaseFiles files;
    int number = 0;
    for (const CallCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The counter gives every case its own file, case1.lua, case2.lua and so on, so no case
        // can run a script left by the one before.
        const std::string path = files.Script(c.script, "case" + std::to_string(++number) + ".lua");
        CheckOutcome(c, CallScript(path, c.function, ParseJson(c.args)));
    }
}

// The same scripts through complete paths.
TEST(ScriptCallTest, RunsScriptsThroughCompletePaths) {
    const testsupport::TempDirectory directory;
    int number = 0;
    for (const CallCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            testsupport::JoinPath(directory.Path(), "case" + std::to_string(++number) + ".lua");
        testsupport::WriteFile(path, c.script);
        // The final true marks the path as complete, so it is not looked up under the host's
        // directory.
        CheckOutcome(c, CallScript(path, c.function, ParseJson(c.args), true));
    }
}

TEST(ScriptCallTest, RelativePathsWithOrWithoutLeadingSeparator) {
    const CaseFiles files;
    const std::string windowsForm = files.Script("function F() return 'found' end", "where.lua");
    // Dropping the first character removes the leading backslash, so the three spellings are with
    // it, without it, and without it but with forward slashes. All three must open the one file
    // written above.
    std::string slashes = windowsForm.substr(1);
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    for (const std::string& path : {windowsForm, windowsForm.substr(1), slashes}) {
        SCOPED_TRACE(path);
        ExpectResult(CallScript(path, "F"), Json::Value("found"));
    }
}

// A complete path is used as it is: on a system where '\' is no separator
// it is part of a file name.
TEST(ScriptCallTest, CompletePathIsUsedUnchanged) {
    const testsupport::TempDirectory directory;
    const std::string path = testsupport::JoinPath(directory.Path(), "odd\\name.lua");
    testsupport::WriteFile(path, "function F() return 'odd' end");
    // Where '/' is the separator, changing the backslash would make the bridge look for name.lua
    // in a folder called odd, and the call would fail.
    ExpectResult(CallScript(path, "F", Json::Value(), true), Json::Value("odd"));
}

TEST(ScriptCallTest, MissingFileIsNamedInTheError) {
    const CaseFiles files;
    // Only the path is made here and no script is written, so opening it has to fail.
    const std::string relative = files.ScriptPath("absent.lua");
    // The error is expected to show the relative path in the system's own form, behind the host's
    // directory. The leading backslash is dropped and the others are replaced, so that where '/'
    // is the separator \a\absent.lua would be searched for as a/absent.lua.
    std::string nativeRelative = relative.substr(1);  // named after the host directory's path
    std::replace(nativeRelative.begin(), nativeRelative.end(), '\\', platform::kPathSeparator);
    const testsupport::TempDirectory directory;
    const std::string complete = testsupport::JoinPath(directory.Path(), "absent.lua");
    struct {
        std::string path;
        bool completePath;
        std::string named;
    } const kCases[] = {
        {relative, false, nativeRelative},
        {complete, true, complete},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const CallOutcome outcome = CallScript(c.path, "F", Json::Value(), c.completePath);
        ExpectFailureMentioning(outcome, "cannot open");
        ExpectFailureMentioning(outcome, c.named);
    }
}

// A failure replaces whatever the result held; a result without a JSON form
// leaves it alone.
TEST(ScriptCallTest, ResultIsReplacedOnFailureAndKeptWithoutAValue) {
    const CaseFiles files;
    const std::string path = files.Script("function Fail() error('no') end\nfunction Nil() end", "both.lua");

    // The bridge is called directly here because the test needs a result that already holds a
    // value before the call.
    Json::Value result = ParseJson("{\"earlier\": [1]}");
    EXPECT_FALSE(CallScriptFunction(path, "Fail", Json::Value(), result, false));
    // This must be an ASSERT: if the earlier object were still in place, asString would throw
    // instead of reporting a failed check.
    ASSERT_TRUE(result.isString());
    EXPECT_NE(result.asString().find("no"), std::string::npos);

    // The failed call left its error text in the result, so the object is set again before the
    // second half.
    result = ParseJson("{\"earlier\": [1]}");
    // The call succeeds without writing anything, so a caller that reuses one variable cannot tell
    // this from a call that returned the old value, unless it clears the variable first.
    EXPECT_TRUE(CallScriptFunction(path, "Nil", Json::Value(), result, false));
    EXPECT_EQ(result, ParseJson("{\"earlier\": [1]}"));
}

TEST(ScriptCallTest, EveryCallStartsAFreshState) {
    const CaseFiles files;
    // One counter is raised when the file is loaded and one when the function is called. A state
    // kept between calls would show as 2:2 if the file ran again, or as 1:2 if only the function
    // did.
    const std::string path = files.Script(
        "loads = (loads or 0) + 1\n"
        "function Bump() calls = (calls or 0) + 1; return loads .. ':' .. calls end",
        "count.lua");
    for (int call = 0; call < 3; ++call) {
        ExpectResult(CallScript(path, "Bump"), Json::Value("1:1"));
    }
}

// An array argument handed back by the script keeps its order.
TEST(ScriptCallTest, ArrayArgumentComesBackInOrder) {
    const CaseFiles files;
    const std::string path = files.Script("function Echo(t) return t end", "echo.lua");
    // Length 0 is left out because an empty array is skipped as an argument: Echo would receive
    // nothing and return nil. Lua sizes the array part of a table in powers of two, and lengths up
    // to 100 pass several of them.
    for (int length = 1; length <= 100; ++length) {
        SCOPED_TRACE(length);
        Json::Value array(Json::arrayValue);
        // The values are doubles because JsonCpp tells integers from reals and numbers come back
        // from a table as reals. Each also differs from its index, so mixing up the two would
        // show.
        for (int i = 0; i < length; ++i) array.append(Json::Value(10.0 * (i + 1)));
        Json::Value args(Json::arrayValue);
        // The outer array is the argument list, so the inner one arrives as a single table. For
        // length 3 the arguments are [[10.0, 20.0, 30.0]]; without the wrapping, Echo would get
        // three numbers and return only the first, as text.
        args.append(array);
        ExpectResult(CallScript(path, "Echo", args), array);
    }
}

}  // namespace
