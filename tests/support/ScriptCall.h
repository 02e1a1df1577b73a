#ifndef UIDATA_TESTS_SUPPORT_SCRIPTCALL_H
#define UIDATA_TESTS_SUPPORT_SCRIPTCALL_H

// CallScriptFunction as tests make it, and what they expect of its outcome.

#include <string>

#include <json/value.h>

namespace testsupport {

struct CallOutcome {
    bool ok = false;
    Json::Value result;
};

// CallScriptFunction with a fresh null result.
CallOutcome CallScript(const std::string& path, const std::string& function,
                       const Json::Value& args = Json::Value(), bool completePath = false);

// Asserts that the call succeeded with the result `expected`.
void ExpectResult(const CallOutcome& outcome, const Json::Value& expected);

// Asserts that the call failed with an error text that contains `text`.
void ExpectFailureMentioning(const CallOutcome& outcome, const std::string& text);

}  // namespace testsupport

#endif
