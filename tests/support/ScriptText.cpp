/*
 * Builds Lua source by joining strings; nothing is run or checked here, so names and entries must
 * already be valid Lua.
 */
#include "tests/support/ScriptText.h"

namespace testsupport {

// The text may hold "]]" or "]=]", but "]==]" would end the literal early.
std::string LuaString(const std::string& text) { return "[==[" + text + "]==]"; }

std::string LuaFunction(const std::string& name, const std::string& entries) {
    return "function " + name + "() return { " + entries + " } end\n";
}

std::string ConfigScript(const std::string& defaults, const std::string& customs, const std::string& order) {
    return LuaFunction("GetDefaultPlugins", defaults) + LuaFunction("GetCustomPlugins", customs) +
           LuaFunction("SetPluginsOrder", order);
}

// The addition waits for the inner call, so each level keeps its frame; a plain "return down(n +
// 1)" would be a tail call and never overflow.
const StackExhaustion kLuaStackExhaustion = {
    "Lua's call stack", "local function down(n) return 1 + down(n + 1) end\n", "down(1)", "stack overflow"};

// Level 0 makes error add no position, so the message passes up through the levels unchanged.
const StackExhaustion kCStackExhaustion = {
    "the C stack, through nested protected calls",
    "local function dive() local ok, err = pcall(dive); if not ok then error(err, 0) end end\n", "dive()",
    "C stack overflow"};

std::string ExhaustingFunction(const StackExhaustion& exhaustion, const std::string& name) {
    return exhaustion.helper + ("function " + name + "() return " + exhaustion.call + " end\n");
}

}  // namespace testsupport
