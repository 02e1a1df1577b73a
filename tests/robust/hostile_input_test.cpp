// Input that breaks naive loaders: configurations that exhaust the parser's
// nesting, the Lua stack or the C stack, error objects without text, and
// sub-plugin paths that name programs instead of libraries. Each ends in a
// refusal of that one piece; everything else still loads.

#include <filesystem>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "platform/Platform.h"
#include "tests/framework/Inspector.h"
#include "tests/support/CaseFiles.h"
#include "tests/support/ScriptCall.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestSupport.h"

namespace {

using frameworktest::Inspector;
using frameworktest::kNoCallback;
using testsupport::BuiltModule;
using testsupport::CallOutcome;
using testsupport::CallScript;
using testsupport::CaseFiles;
using testsupport::ConfigScript;
using testsupport::ExhaustingFunction;
using testsupport::ExpectFailureMentioning;
using testsupport::kCStackExhaustion;
using testsupport::kLuaStackExhaustion;
using testsupport::LuaFunction;
using testsupport::LuaString;
using testing::ElementsAre;
using testing::Pair;

// Collects the keys alone, so one helper serves host maps whose values differ in type, and the
// result compares equal whatever order the map keeps.
template <typename Map>
std::set<std::string> Names(const Map& map) {
    std::set<std::string> names;
    for (const auto& entry : map) names.insert(entry.first);
    return names;
}

// Here the name is the value and the position is the key: {1: "A", 2: "rec"} gives {"A", "rec"}.
// Positions are lost, and a name at two positions counts once.
std::set<std::string> OrderedNames(const std::map<int, std::string>& order) {
    std::set<std::string> names;
    for (const auto& entry : order) names.insert(entry.second);
    return names;
}

struct ConfigurationCase {
    const char* what;
    std::string script;
    const char* failing;  // the function whose call fails
    const char* error;    // what its error text contains
    // The customs are checked twice, against the configured paths and against the loaded handlers,
    // so a name listed here must also load as a module.
    std::set<std::string> defaults, customs, ordered;  // what the loaders that ran enter
};

// Nested(2) gives "{{}}". The braces balance, so depth is the only thing the parser can object to.
// A negative count would turn into a huge length.
std::string Nested(int levels) { return std::string(levels, '{') + std::string(levels, '}'); }

// The first case fails while the script is parsed, so no function gets defined and all three sets
// stay empty. The other two parse and fail inside one function, so just that function's set is
// empty.
std::vector<ConfigurationCase> ConfigurationCases() {
    // The path of a module that was really built, since the cases expect rec among the loaded
    // handlers too.
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
    const std::string customs = LuaFunction("GetCustomPlugins", "rec = " + recorder);
    const std::string defaults = LuaFunction("GetDefaultPlugins", "A = true");
    const std::string order = LuaFunction("SetPluginsOrder", "A = 1, rec = 2");
    return {
        {"200 nested braces: the parser's nesting limit",
         LuaFunction("GetDefaultPlugins", "A = " + Nested(200)) + customs + order, "GetDefaultPlugins",
         "chunk has too many syntax levels", {}, {}, {}},
        {"deep recursion in one function",
         ExhaustingFunction(kLuaStackExhaustion, "GetDefaultPlugins") + customs + order, "GetDefaultPlugins",
         kLuaStackExhaustion.error, {}, {"rec"}, {"rec"}},
        {"deep recursion of protected calls in one function",
         defaults + customs + ExhaustingFunction(kCStackExhaustion, "SetPluginsOrder"), "SetPluginsOrder",
         kCStackExhaustion.error, {"A"}, {"rec"}, {}},
    };
}

TEST(HostileConfigurationTest, ExhaustedLimitsFailTheirCallAndTheOtherCallsStillWork) {
    for (const ConfigurationCase& c : ConfigurationCases()) {
        SCOPED_TRACE(c.what);
        // Made anew in each round, because two at a time would share the test's folder. The host
        // below is declared later and therefore destroyed before the folder is removed.
        const CaseFiles files;
        const std::string script = files.Script(c.script);

        // Calling the function directly pins down the error text; the load below reports just
        // false.
        ExpectFailureMentioning(CallScript(script, c.failing), c.error);

        Inspector host("host");
        // One failed call makes the whole load return false, although the entries of the other
        // calls stay in the maps.
        EXPECT_FALSE(host.LoadPluginConfig(script, kNoCallback));
        EXPECT_EQ(Names(host.m_mapPluginContext), c.defaults);
        EXPECT_EQ(Names(host.m_mapCustomPlugins), c.customs);
        EXPECT_EQ(Names(host.m_mapSubPluginHandler), c.customs);
        EXPECT_EQ(OrderedNames(host.m_mapPluginOrder), c.ordered);
    }
}

TEST(HostileConfigurationTest, ErrorObjectsWithoutTextAreNamedByTheirType) {
    const struct {
        const char* raise;
        const char* text;
    } kCases[] = {
        {"error(print)", "(error object is a function value)"},
        {"error(coroutine.create(function() end))", "(error object is a thread value)"},
        {"error(io.stdout)", "(error object is a userdata value)"},
    };
    const CaseFiles files;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raise);
        // The first case writes "function F() error(print) end". Each round writes the same
        // config.lua and calls it before the next round replaces it.
        const CallOutcome outcome = CallScript(files.Script(std::string("function F() ") + c.raise + " end"), "F");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.result, Json::Value(c.text));
    }
}

// Programs are not libraries: the loader refuses them like any other file
// that is not a module, and the next custom plug-in still loads.
TEST(HostileSubPluginTest, ProgramsAreRefusedAndTheNextStillLoads) {
    const CaseFiles files;
    const std::string shellScript = files.Write("program.module", "#!/bin/sh\nexit 0\n");
    // Adds the execute bit to the permissions the file already has; with perm_options::replace,
    // the default, the owner could no longer read it.
    std::filesystem::permissions(shellScript, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const struct {
        const char* what;
        std::string path;
    } kCases[] = {
        {"this test program", platform::ExecutablePath()},
        {"an executable shell script", shellScript},
    };
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Inspector host("host");
        // In name order a_bad comes before b_good, so a loader that gave up at the first refusal
        // would leave b_good out.
        const std::string script =
            files.Script(ConfigScript("", "a_bad = " + LuaString(c.path) + ", b_good = " + recorder, ""));
        host.LoadPluginConfig(script, kNoCallback);
        // A refused module keeps its configured entry; it is missing from the handlers alone.
        EXPECT_EQ(Names(host.m_mapCustomPlugins), (std::set<std::string>{"a_bad", "b_good"}));
        EXPECT_THAT(host.m_mapSubPluginHandler, ElementsAre(Pair("b_good", testing::_)));
    }
}

// This program exports a creation function of its own, as a host
// application might; some loaders open the main program for an empty path.
int g_programCreations = 0;

TEST(HostileSubPluginTest, EmptyModulePathsLoadNothing) {
    const CaseFiles files;
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
    for (const char* path : {"''", "{}", "{'nested'}"}) {  // a table value reads as the empty text
        SCOPED_TRACE(path);
        Inspector host("host");
        host.LoadPluginConfig(files.Script(ConfigScript("", std::string("a_empty = ") + path + ", b_good = " + recorder, "")),
                              kNoCallback);
        // at() throws for a missing name, so this also demands that the entry was kept.
        EXPECT_EQ(host.m_mapCustomPlugins.at("a_empty"), "");
        EXPECT_THAT(host.m_mapSubPluginHandler, ElementsAre(Pair("b_good", testing::_)));
        // The counter is not reset between rounds, so a call in one round fails the later ones
        // too.
        EXPECT_EQ(g_programCreations, 0);
    }
}

}  // namespace

// Defined outside the unnamed namespace, whose members have internal linkage, so that it can be
// exported. It counts the call and hands back a null handler.
UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char*, CreateCallbackFunc, PluginDataFunc* handler) {
    ++g_programCreations;
    *handler = nullptr;
    return 0;
}
