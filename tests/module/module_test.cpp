// The real module in a real host process: configuration read from the host
// executable's folder, fixture modules loaded by path, child plug-ins attached
// through the virtual interface.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include "norvane_base/UIData.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"
#include "tests/module/ModuleScenario.h"
#include "tests/support/BagText.h"
#include "tests/support/ScriptText.h"

namespace moduletest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::BuiltModule;
using testsupport::ConfigScript;
using testsupport::LuaString;

const std::string kCreated = "create manager=#2 entry=#1 name=uidata_plugin_uidatamgr";

// A configuration whose three functions return the given Lua table bodies,
// and whose top-level code prints a line each time it runs.
std::string Config(const std::string& defaults, const std::string& customs, const std::string& order) {
    return "print('script loaded')\n" + ConfigScript(defaults, customs, order);
}

std::string Custom(const std::string& name, const std::string& module) {
    return "[ " + LuaString(name) + " ] = " + LuaString(BuiltModule(module)) + ",";
}

std::string Request(const std::string& json) { return "request " + json; }

std::string ByName(const std::string& name, const std::string& method = std::string()) {
    return Request("{\"_SPECIFY_PLUGIN\":\"" + name + "\",\"_CALL_METHOD\":\"" + method + "\"}");
}

std::string Attach(const std::string& name, const std::string& methods = std::string()) {
    return "attach " + BuiltModule("fixture_child") + " " + name + (methods.empty() ? "" : " " + methods);
}

// The task item of the first request that returned, as the test host printed it.
void ReadFirstReturnedTask(const std::vector<std::string>& lines, CUIData& task) {
    const std::vector<std::string> returnedLines = LinesStartingWith(lines, "request returned 0 data=");
    ASSERT_FALSE(returnedLines.empty());
    const std::string& line = returnedLines.front();
    CUIData returned;
    std::string whyNot;
    ASSERT_TRUE(support::ParseRequest(line.substr(line.find('{')), returned, whyNot)) << whyNot;
    ASSERT_TRUE(returned.GetDataShared("_TASKITEM_DATA", task));
}

TEST(ModuleEntry, EveryCreateReturnsTheOneManagerAndTheScriptIsReadOnce) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("", "", ""));
    const auto lines = scenario.Run({"create", "create-args", "create"});
    EXPECT_EQ(CountLines(lines, kCreated), 3u);
    EXPECT_EQ(CountLines(lines, "script loaded"), 3u);  // once for each of the three lists
    EXPECT_EQ(scenario.LastExitCode(), 0);
}

// The registration comes first and is refused: without a configuration
// nobody may register, and the configuration enables alpha, not beta. The
// request by method has no route, and those by name find no handler.
TEST(ModuleEntry, RequestsThatReachNobodyReturnZero) {
    for (const bool withScript : {true, false}) {
        SCOPED_TRACE(withScript ? "with a configuration" : "without a configuration script");
        ModuleScenario scenario;
        if (withScript) scenario.WriteConfig(Config("alpha = true", "", "alpha = 1"));
        const auto lines = scenario.Run({"create", "register beta context",
                                         Request("{\"_CALL_METHOD\":\"method-process-request\"}"),
                                         ByName("alpha"), ByName("beta")});
        EXPECT_THAT(LinesStartingWith(lines, "request returned"),
                    ElementsAre(HasSubstr("returned 0"), HasSubstr("returned 0"), HasSubstr("returned 0")));
        EXPECT_THAT(LinesStartingWith(lines, "host handler"), IsEmpty());
    }
}

TEST(ModuleConfiguration, OnlyDefaultsEnabledWithTrueMayRegister) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("A = true, B = false, C = 'true', D = 'TRUE', E = ' true', F = 1",
                                "", "G = 1"));
    std::vector<std::string> commands = {"create"};
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
        commands.push_back(std::string("register ") + name + " context-" + name);
        commands.push_back(ByName(name));
    }
    commands.push_back("register A null");  // refused: the earlier registration stays
    commands.push_back(ByName("A"));
    const auto lines = scenario.Run(commands);
    EXPECT_THAT(LinesStartingWith(lines, "host handler"),
                ElementsAre("host handler A context=context-A method=", "host handler C context=context-C method=",
                            "host handler A context=context-A method="));
}

TEST(ModuleConfiguration, CustomModulesLoadInNameOrderAndBrokenOnesAreSkipped) {
    ModuleScenario scenario;
    const std::string notALibrary = testsupport::JoinPath(scenario.Directory(), "notes.txt");
    testsupport::WriteFile(notALibrary, "not a library\n");
    scenario.WriteConfig(Config("",
                                Custom("b", "fixture_recorder") + Custom("a", "fixture_recorder") +
                                    Custom("c", "fixture_missing") + "d = " + LuaString(notALibrary) + "," +
                                    Custom("e", "fixture_nohandler") + Custom("f", "fixture_noexport") +
                                    Custom("g", "fixture_recorder"),
                                ""));
    std::vector<std::string> commands = {"create"};
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) commands.push_back(ByName(name));
    const auto lines = scenario.Run(commands);
    // Creation calls alternate between handlers A and B, in ascending name order.
    EXPECT_THAT(LinesStartingWith(lines, "recorder create"),
                ElementsAre("recorder create a handler=A callback=0", "recorder create b handler=B callback=0",
                            "recorder create g handler=A callback=0"));
    EXPECT_EQ(CountLines(lines, "nohandler create e"), 1u);
    EXPECT_THAT(LinesStartingWith(lines, "recorder handle"),
                ElementsAre("recorder handle a@A method=", "recorder handle b@B method=",
                            "recorder handle g@A method="));
}

TEST(ModuleConfiguration, RelativeModulePathsAreFoundByTheSystemLoader) {
    ModuleScenario scenario;
    const std::string relative =
        std::string("modules") + platform::kPathSeparator + testsupport::ModuleFileName("fixture_recorder");
    testsupport::WriteFile(testsupport::JoinPath(scenario.Directory(), relative),
                           testsupport::ReadFile(BuiltModule("fixture_recorder")));
    scenario.WriteConfig(Config("", "rel = " + LuaString(relative), ""));
    const auto lines = scenario.Run({"create", ByName("rel")});
    EXPECT_EQ(CountLines(lines, "recorder handle rel@A method="), 1u);
}

// A bare module name means the module beside the host's executable, on every
// platform, whatever the current directory; the copy's name is on no
// library path, so only that look-up finds it.
TEST(ModuleConfiguration, ABareModuleNameIsFoundBesideTheHost) {
    ModuleScenario scenario;
    const std::string bare = testsupport::ModuleFileName("bare_recorder");
    testsupport::WriteFile(testsupport::JoinPath(scenario.Directory(), bare),
                           testsupport::ReadFile(BuiltModule("fixture_recorder")));
    const std::string elsewhere = testsupport::JoinPath(scenario.Directory(), "elsewhere");
    testsupport::WriteFile(testsupport::JoinPath(elsewhere, "unused.txt"), "");
    scenario.WriteConfig(Config("", "bare = " + LuaString(bare), ""));
    const auto lines = scenario.Run({"create", ByName("bare")}, elsewhere);
    EXPECT_EQ(CountLines(lines, "recorder handle bare@A method="), 1u);
}

TEST(ModuleRouting, ChildrenReceiveMethodRequestsInConfiguredOrder) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true, beta = true, gamma = true, delta = true", "",
                                "alpha = 3, beta = 2, gamma = -1"));  // delta has no place in the order
    const std::string request = Request("{\"_CALL_METHOD\":\"method-process-request\"}");
    const auto lines = scenario.Run({"create", Attach("alpha"), Attach("beta"), Attach("gamma"), Attach("delta"),
                                     "build", request, "build", request, ByName("delta", "method-response")});
    const auto hooks = LinesStartingWith(lines, "child");
    ASSERT_EQ(hooks.size(), 7u);
    // Twice the same three: building the routes again does not deliver twice.
    for (size_t round = 0; round < 2; ++round) {
        EXPECT_THAT(hooks[round * 3 + 0], HasSubstr("child gamma OnProcessRequest"));
        EXPECT_THAT(hooks[round * 3 + 1], HasSubstr("child beta OnProcessRequest"));
        EXPECT_THAT(hooks[round * 3 + 2], HasSubstr("child alpha OnProcessRequest"));
    }
    EXPECT_THAT(hooks[6], HasSubstr("child delta OnMethodResponse type=QueueTaskItem"));
}

TEST(ModuleRouting, ChildMethodCallsReachTheSendFunctionUnderTheManagersName) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true", "", "alpha = 1"));
    const std::string request = Request(
        "{\"_CALL_METHOD\":\"method-process-request\",\"_TASKITEM_DATA\":{\"symbol\":\"600000\",\"call\":\"getquote\"}}");
    const auto lines = scenario.Run({"create", Attach("alpha"), "build", request, "send", request});
    // Without a send function the call is written but goes nowhere.
    const auto sent = LinesStartingWith(lines, "send from=");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0], HasSubstr("send from=uidata_plugin_uidatamgr data="));
    for (const char* part : {"\"_CALL_METHOD\":\"getquote\"", "\"_CALL_MODULE\":\"quote\"",
                             "\"_CALL_ADDPARAM\":\"add-param\"", "\"module_name\":\"FrameTunnel\"",
                             "\"symbol\":\"600000\""})
        EXPECT_THAT(sent[0], HasSubstr(part));
}

TEST(ModuleRouting, PostedHandleResultsTravelThroughTheManagersRouting) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true, beta = true", "", "alpha = 1, beta = 2"));
    const auto lines = scenario.Run(
        {"create", Attach("alpha"), Attach("beta"), "build",
         Request("{\"_CALL_METHOD\":\"method-process-request\","
                 "\"_TASKITEM_DATA\":{\"post\":\"method-process-response\",\"stop\":\"alpha\"}}")});
    const auto hooks = LinesStartingWith(lines, "child");
    ASSERT_EQ(hooks.size(), 4u);
    EXPECT_THAT(hooks[0], HasSubstr("child alpha OnProcessRequest"));
    // The posted result reaches both children before the request goes on to beta.
    EXPECT_THAT(hooks[1], HasSubstr("child alpha OnProcessResponse"));
    EXPECT_THAT(hooks[1], HasSubstr("result={\"_RESULT_PARAM_CONTINUE\":true,\"_RESULT_PARAM_HANDLE\":false,"
                                    "\"_RESULT_PARAM_HAVETASK\":false,\"_RESULT_PARAM_TASKITEM\":{}}"));
    // alpha cleared "continue" in the posted bag, which beta shares.
    EXPECT_THAT(hooks[2], HasSubstr("child beta OnProcessResponse"));
    EXPECT_THAT(hooks[2], HasSubstr("\"_RESULT_PARAM_CONTINUE\":false"));
    EXPECT_THAT(hooks[3], HasSubstr("child beta OnProcessRequest"));
    // The task item is shared all the way: the request sees every hook's trace.
    EXPECT_THAT(LinesStartingWith(lines, "request returned").at(0),
                HasSubstr("\"trace\":\"alpha:OnProcessRequest;alpha:OnProcessResponse;beta:OnProcessResponse;"
                          "beta:OnProcessRequest;\""));
}

// A child that rebuilds its host's routes while a request travels them.
TEST(ModuleRouting, AChildThatRebuildsTheRoutesLeavesTheRequestOnItsWay) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true, beta = true, gamma = true", "", "alpha = 1, beta = 2, gamma = 3"));
    const auto lines = scenario.Run(
        {"create", Attach("alpha"), Attach("beta"), Attach("gamma"), "build",
         Request("{\"_CALL_METHOD\":\"method-process-request\",\"_TASKITEM_DATA\":{\"rebuild\":\"alpha\"}}")});
    EXPECT_EQ(scenario.LastExitCode(), 0);
    EXPECT_THAT(LinesStartingWith(lines, "request returned").at(0),
                HasSubstr("\"trace\":\"alpha:OnProcessRequest;beta:OnProcessRequest;gamma:OnProcessRequest;\""));
}

// A child that posts, from its hook, a method it receives itself: the
// nesting ends at the bound, and the client goes on.
TEST(ModuleRouting, AChildThatPostsToItselfStopsAtTheNestingBound) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true", "", "alpha = 1"));
    const auto lines = scenario.Run(
        {"create", Attach("alpha"), "build",
         Request("{\"_CALL_METHOD\":\"method-process-request\","
                 "\"_TASKITEM_DATA\":{\"echo\":\"method-process-response\"}}"),
         Request("{\"_CALL_METHOD\":\"method-response\"}")});
    ASSERT_EQ(scenario.LastExitCode(), 0);
    EXPECT_EQ(LinesStartingWith(lines, "child alpha OnProcessResponse").size(),
              static_cast<size_t>(uidata::kMaxRoutingDepth - 1));
    EXPECT_EQ(LinesStartingWith(lines, "child alpha OnMethodResponse").size(), 1u);

    // The stack each level takes: the framework's frames and the fixture's own.
    CUIData task;
    ASSERT_NO_FATAL_FAILURE(ReadFirstReturnedTask(lines, task));
    const int levels = std::stoi(task.GetDataString("levels"));
    ASSERT_EQ(levels, uidata::kMaxRoutingDepth);
    const double bytesPerLevel = (std::stod(task.GetDataString("stack-first")) -
                                  std::stod(task.GetDataString("stack-last"))) / (levels - 1);
    std::cout << "stack per routing level: " << bytesPerLevel << " bytes\n";
    testing::Test::RecordProperty("stack_bytes_per_routing_level", std::to_string(bytesPerLevel));
    EXPECT_GT(bytesPerLevel, 0);
}

// Two children that each post back the method they receive: every request
// makes two more, below the nesting bound about 2^64 deliveries. The posted
// requests stop at the delivery bound, the host's request still reaches
// beta, and the client goes on.
TEST(ModuleRouting, ChildrenThatPostBackWhatTheyReceiveStopAtTheDeliveryBound) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("alpha = true, beta = true", "", "alpha = 1, beta = 2"));
    const auto lines = scenario.Run(
        {"deadline 60", "create", Attach("alpha"), Attach("beta"), "build",
         Request("{\"_CALL_METHOD\":\"method-process-response\","
                 "\"_TASKITEM_DATA\":{\"echo\":\"method-process-response\",\"quiet\":\"1\"}}"),
         Request("{\"_CALL_METHOD\":\"method-response\"}")});
    ASSERT_EQ(scenario.LastExitCode(), 0) << "the first request did not return";
    EXPECT_EQ(LinesStartingWith(lines, "child alpha OnMethodResponse").size(), 1u);
    EXPECT_EQ(LinesStartingWith(lines, "child beta OnMethodResponse").size(), 1u);
    CUIData task;
    ASSERT_NO_FATAL_FAILURE(ReadFirstReturnedTask(lines, task));
    EXPECT_EQ(task.GetDataString("levels"), std::to_string(uidata::MaxRoutedDeliveries(2) + 1));
}

// A reload of the configuration while children are attached: a name that
// stays enabled stays attached; a request named for a child the reload
// disabled goes by its method; one named for a child enabled anew reaches
// nobody, not the others on its method's route, until the child attaches
// again.
TEST(ModuleRouting, AReloadLeavesNamedRequestsWithTheNamedChildOrNobody) {
    ModuleScenario scenario;
    const std::string customs = Custom("rec", "fixture_recorder");
    scenario.WriteConfig(Config("alpha = true, beta = true", customs, "alpha = 1, rec = 2, beta = 3"));
    testsupport::WriteFile(scenario.Directory() + "/LuaInterface/plugin/without-alpha.lua",
                           Config("beta = true", customs, "rec = 2, beta = 3"));
    const std::string byNameAlpha = ByName("alpha", "method-process-request");
    const auto lines = scenario.Run(
        {"create", Attach("alpha"), Attach("beta"), "build",
         "reload \\LuaInterface\\plugin\\uidataplugins.lua", byNameAlpha,
         "reload \\LuaInterface\\plugin\\without-alpha.lua", byNameAlpha,
         "reload \\LuaInterface\\plugin\\uidataplugins.lua", byNameAlpha, Attach("alpha"), byNameAlpha});
    EXPECT_EQ(scenario.LastExitCode(), 0);
    std::vector<std::string> deliveries;
    for (const std::string& line : lines)
        if (line.rfind("child ", 0) == 0 || line.rfind("recorder handle", 0) == 0 || line.rfind("reload", 0) == 0)
            deliveries.push_back(line.substr(0, line.find(" type=")));
    EXPECT_THAT(deliveries, ElementsAre("reload true", "child alpha OnProcessRequest",  // kept
                                        "reload true",                                  // alpha not enabled:
                                        "child beta OnProcessRequest",                  // by method
                                        "reload true",                                  // enabled anew
                                        "child alpha OnProcessRequest"));               // registered again
}

TEST(ModuleEntry, NullPointersAreIgnored) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("", Custom("rec", "fixture_recorder"), ""));
    const auto lines = scenario.Run({"create-null-entry", "create", "request-null", ByName("rec")});
    EXPECT_EQ(scenario.LastExitCode(), 0);
    // Nothing is written through the null pointer, and the manager is returned all the same.
    EXPECT_THAT(LinesStartingWith(lines, "create without entry"), ElementsAre("create without entry manager=#1"));
    EXPECT_EQ(CountLines(lines, "create manager=#1 entry=#2 name=uidata_plugin_uidatamgr"), 1u);
    EXPECT_EQ(CountLines(lines, "null request returned 0"), 1u);
    EXPECT_EQ(CountLines(lines, "recorder handle rec@A method="), 1u);  // the module still works
}

// A plug-in module that calls the module's entry points while the manager
// loads it, and hands it a request from its static destructor at exit.
TEST(ModuleEntry, CallsFromInsideTheConstructionAndAfterTheDestructionAreRefused) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("", Custom("rec", "fixture_recorder") + Custom("reenter", "fixture_reentrant"),
                                "rec = 1"));
    const auto lines = scenario.Run({"create", "subscribe rec quote", "build", Request("{\"_CALL_METHOD\":\"quote\"}")});
    EXPECT_EQ(scenario.LastExitCode(), 0);
    EXPECT_THAT(LinesStartingWith(lines, "reentrant"),
                ElementsAre("reentrant at load manager=null entry=set returned 0",
                            "reentrant in createsubplugin manager=null entry=set returned 0",
                            "reentrant late request returned 0"));
    EXPECT_EQ(CountLines(lines, kCreated), 1u);
#if !defined(_WIN32)
    // Here the late request comes after the manager's destructor, so it reaches
    // nobody. (Windows runs a module's destructors when it unloads it, and
    // unloads the module loaded last first, while the manager still lives.)
    EXPECT_EQ(CountLines(lines, "recorder handle rec@A method=quote"), 1u);
#endif
}

TEST(ModuleConcurrency, RacingFirstCallsConstructTheManagerOnce) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("", Custom("rec", "fixture_recorder"), ""));
    const auto lines = scenario.Run({"race 16", ByName("rec")});
    EXPECT_EQ(scenario.LastExitCode(), 0);  // a data race found by a sanitizer ends the host early
    EXPECT_EQ(CountLines(lines, "race managers=1 entries=1"), 1u);
    EXPECT_EQ(CountLines(lines, "script loaded"), 3u);
    EXPECT_THAT(LinesStartingWith(lines, "recorder create"), ElementsAre("recorder create rec handler=A callback=0"));
    EXPECT_EQ(CountLines(lines, "recorder handle rec@A method="), 1u);
}

TEST(ModuleEntry, AConstructionThatThrowsIsTriedAgain) {
    ModuleScenario scenario;
    scenario.WriteConfig(Config("", Custom("t", "fixture_throwing"), ""));
    const auto lines = scenario.Run({"create", "create", ByName("t")});
    EXPECT_EQ(CountLines(lines, "create threw: fixture creation failed"), 1u);
    EXPECT_EQ(CountLines(lines, kCreated), 1u);
    // Two lists read in the failed attempt, three in the one that succeeded.
    EXPECT_EQ(CountLines(lines, "script loaded"), 5u);
    EXPECT_EQ(CountLines(lines, "throwing handle t"), 1u);
}

}  // namespace
}  // namespace moduletest
