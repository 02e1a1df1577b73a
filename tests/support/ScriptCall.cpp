/*
 * Carries the success flag and the result of CallScriptFunction together in one CallOutcome, which
 * the two Expect functions then check.
 */
#include "tests/support/ScriptCall.h"

#include <gtest/gtest.h>
#include <json/writer.h>  // operator<< for the results in failure messages

#include "script/ScriptBridge.h"

namespace testsupport {

CallOutcome CallScript(const std::string& path, const std::string& function, const Json::Value& args,
                       bool completePath) {
    CallOutcome outcome;
    outcome.ok = CallScriptFunction(path, function, args, outcome.result, completePath);
    return outcome;
}

void ExpectResult(const CallOutcome& outcome, const Json::Value& expected) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(outcome.ok) << outcome.result;
    EXPECT_EQ(outcome.result, expected);
}

void ExpectFailureMentioning(const CallOutcome& outcome, const std::string& text) {
    ASSERT_FALSE(outcome.ok) << outcome.result;
    // Checked before asString, which throws for an array or an object.
    ASSERT_TRUE(outcome.result.isString()) << outcome.result;
    EXPECT_NE(outcome.result.asString().find(text), std::string::npos) << outcome.result;
}

}  // namespace testsupport
