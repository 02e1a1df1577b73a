#ifndef UIDATA_TESTS_SUPPORT_SCRIPTTEXT_H
#define UIDATA_TESTS_SUPPORT_SCRIPTTEXT_H

// Lua text that tests write into scripts: string literals, configuration
// scripts, and functions that run until they exhaust one of Lua's stacks.

#include <string>

namespace testsupport {

// `text` as a Lua string literal, byte for byte: a long bracket, so that
// Windows paths keep their backslashes.
std::string LuaString(const std::string& text);

// "function <name>() return { <entries> } end", a line of a configuration script.
std::string LuaFunction(const std::string& name, const std::string& entries);

// A configuration script with all three functions, given their table entries.
std::string ConfigScript(const std::string& defaults, const std::string& customs, const std::string& order);

// Recursion without end, one kind for each stack it exhausts: `helper`
// defines a local function (a line of its own), `call` starts it, and the
// error text of the call that fails contains `error`.
struct StackExhaustion {
    const char* what;
    const char* helper;
    const char* call;
    const char* error;
};

// Lua's own call stack ("stack overflow"), and the C stack through protected
// calls nested inside each other ("C stack overflow").
extern const StackExhaustion kLuaStackExhaustion;
extern const StackExhaustion kCStackExhaustion;

// The helper, then "function <name>() return <call> end".
std::string ExhaustingFunction(const StackExhaustion& exhaustion, const std::string& name);

}  // namespace testsupport

#endif
