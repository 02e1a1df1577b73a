// Loading custom plug-in modules: the handler a module's createsubplugin
// writes, per plug-in name, and every way a module can fail to give one.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/Inspector.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace frameworktest;
using testsupport::BuiltModule;
using testsupport::ConfigScript;
using testsupport::LuaString;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;

// The handler, "A" or "B", that the recorder module reported writing for
// `name` in `output`; empty when it reported no creation call for it.
std::string CreatedHandler(const std::string& output, const std::string& name) {
    // For the name P, the text "recorder create P handler=A" gives "A", the one character after
    // the match. Including " handler=" in the search keeps P from matching a longer name that
    // starts with P. If a name is reported more than once, the first report counts.
    const std::string line = "recorder create " + name + " handler=";
    const auto at = output.find(line);
    return at == std::string::npos ? "" : output.substr(at + line.size(), 1);
}

// The number appears in the recorder's output as "callback=42", which tells that the module
// received this function and called it.
int UIDATA_CALL CallbackAnswering42() { return 42; }

class FrameworkSubPlugin : public testing::Test {
protected:
    // Loads a script whose only list is these custom plug-in entries; returns
    // what the modules printed.
    std::string LoadCustoms(const std::string& customs, const std::string& file = "config.lua",
                            CreateCallbackFunc callback = nullptr) {
        return CaptureOutput([&] { plugin.LoadPluginConfig(files.Script(ConfigScript("", customs, ""), file), callback); });
    }

    // The trace of a request to `name` that carries `method`.
    std::string Request(const std::string& name, const std::string& method = "") {
        CUIData request;
        MakeRequest(request, name, method);
        CaptureOutput([&] { plugin.HandleRequest(&request); });
        return Trace(request);
    }

    // Declared before plugin and so destroyed after it: the case's files outlast the plug-in that
    // reads them.
    CaseFiles files;
    Inspector plugin{"host"};
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
};

TEST_F(FrameworkSubPlugin, HandlerIsCalledWithTheNameAndTheRequest) {
    const std::string handler = CreatedHandler(LoadCustoms("P = " + recorder), "P");
    // An empty string would mean that no creation was reported, leaving no handler to expect in
    // the trace below.
    ASSERT_THAT(handler, testing::AnyOf("A", "B"));
    ASSERT_EQ(plugin.m_mapSubPluginHandler.count("P"), 1u);

    CUIData request;
    MakeRequest(request, "P", "quote");
    const std::string output = CaptureOutput([&] { plugin.HandleRequest(&request); });
    EXPECT_EQ(Trace(request), "P@" + handler + ";");
    EXPECT_THAT(output, HasSubstr("recorder handle P@" + handler + " method=quote"));
}

TEST_F(FrameworkSubPlugin, NamesOnOneModuleGetTheHandlersOfTheirOwnCalls) {
    const std::string output = LoadCustoms("P = " + recorder + ", Q = " + recorder);
    const std::string forP = CreatedHandler(output, "P");
    const std::string forQ = CreatedHandler(output, "Q");
    ASSERT_THAT(forP, testing::AnyOf("A", "B"));
    ASSERT_THAT(forQ, testing::AnyOf("A", "B"));
    // One module, two creation calls, two handlers: the result has to be kept per name, not per
    // module. The requests below check that the two are not swapped.
    EXPECT_NE(forP, forQ);
    EXPECT_NE(plugin.m_mapSubPluginHandler.at("P"), plugin.m_mapSubPluginHandler.at("Q"));
    EXPECT_EQ(Request("P"), "P@" + forP + ";");
    EXPECT_EQ(Request("Q"), "Q@" + forQ + ";");
}

TEST_F(FrameworkSubPlugin, LoadingANameAgainReplacesItsHandler) {
    const std::string first = CreatedHandler(LoadCustoms("P = " + recorder), "P");
    const std::string second = CreatedHandler(LoadCustoms("P = " + recorder, "again.lua"), "P");
    ASSERT_THAT(first, testing::AnyOf("A", "B"));
    // An empty second would pass here, but not on the next line, where the expected trace would
    // then be "P@;".
    EXPECT_NE(second, first);
    EXPECT_EQ(Request("P"), "P@" + second + ";");
}

// A module path that yields no handler, and what its module prints while loading.
struct Unusable {
    const char* what;
    // Already a quoted Lua string, ready to be put into the script.
    std::string path;
    std::string printed;
};

// Writes some of the files while building the table. The rows fail at different steps: some paths
// are no loadable library, one module has no createsubplugin, and the last one's creation runs
// without writing a handler, so it alone prints something.
std::vector<Unusable> UnusableModules(const CaseFiles& files) {
    return {
        {"path naming no file", LuaString(files.Directory() + "/absent.module"), ""},
        {"text file", LuaString(files.Write("text.module", "not a library\n")), ""},
        {"empty file", LuaString(files.Write("empty.module", "")), ""},
        {"directory", LuaString(files.Directory()), ""},
        {"module without createsubplugin", LuaString(BuiltModule("fixture_noexport")), ""},
        {"module with an unresolved symbol", LuaString(BuiltModule("fixture_unresolved")), ""},
        {"creation writing no handler", LuaString(BuiltModule("fixture_nohandler")), "nohandler create a_bad\n"},
    };
}

TEST_F(FrameworkSubPlugin, UnusableModuleGivesNoHandlerAndTheNextStillLoads) {
    for (const Unusable& c : UnusableModules(files)) {
        SCOPED_TRACE(c.what);
        Inspector fresh("host");
        const std::string script = files.Script(ConfigScript("", "a_bad = " + c.path + ", b_good = " + recorder, ""));
        const std::string output = CaptureOutput([&] { fresh.LoadPluginConfig(script, kNoCallback); });
        // Relies on a_bad being loaded before b_good: whatever is printed ahead of b_good's report
        // is taken as the bad module's output.
        const auto next = output.find("recorder create b_good");
        ASSERT_NE(next, std::string::npos) << output;
        EXPECT_EQ(output.substr(0, next), c.printed);
        // The failed module stays in the list of custom plug-ins; it is the handler map that lacks
        // it.
        EXPECT_EQ(fresh.m_mapCustomPlugins.size(), 2u);
        EXPECT_THAT(fresh.m_mapSubPluginHandler, ElementsAre(Pair("b_good", testing::_)));
    }
}

TEST_F(FrameworkSubPlugin, UnusableModuleOnReloadKeepsTheEarlierHandler) {
    // Despite its name, a_bad first gets a working module, so that there is a handler for the
    // failing reloads to leave in place.
    const std::string handler = CreatedHandler(LoadCustoms("a_bad = " + recorder), "a_bad");
    ASSERT_THAT(handler, testing::AnyOf("A", "B"));
    const PluginDataFunc earlier = plugin.m_mapSubPluginHandler.at("a_bad");
    for (const Unusable& c : UnusableModules(files)) {
        SCOPED_TRACE(c.what);
        LoadCustoms("a_bad = " + c.path, "reload.lua");
        // A failed load neither erases nor nulls the entry. The request that follows shows that
        // the module behind the kept pointer is still loaded and can be called.
        EXPECT_THAT(plugin.m_mapSubPluginHandler, ElementsAre(Pair("a_bad", earlier)));
        EXPECT_EQ(Request("a_bad"), "a_bad@" + handler + ";");
    }
}

TEST_F(FrameworkSubPlugin, NameNotInTheCustomListLoadsNothing) {
    LoadCustoms("P = " + recorder);
    const auto before = plugin.m_mapSubPluginHandler;
    // "p" differs from the listed P in case alone, and the empty name is treated like any other
    // unlisted one.
    for (const char* name : {"stranger", "p", ""}) {
        SCOPED_TRACE(name);
        const std::string output = CaptureOutput([&] { plugin.LoadSubPlugin(name, kNoCallback); });
        EXPECT_EQ(output, "");
        EXPECT_EQ(plugin.m_mapSubPluginHandler, before);
    }
    // This one has read no configuration, so even P is unknown to it.
    Inspector empty("host");
    EXPECT_EQ(CaptureOutput([&] { empty.LoadSubPlugin("P", kNoCallback); }), "");
    EXPECT_THAT(empty.m_mapSubPluginHandler, IsEmpty());
}

TEST_F(FrameworkSubPlugin, ModuleSeesTheCallbackTheLoaderWasGiven) {
    struct Case {
        const char* what;
        CreateCallbackFunc callback;
        const char* printed;
    };
    const Case cases[] = {
        {"a callback", &CallbackAnswering42, "callback=42"},
        {"no callback", nullptr, "callback=none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback is handed to LoadPluginConfig, so this covers its way through the config
        // loader to the module's creation call.
        const std::string output = LoadCustoms("P = " + recorder, "config.lua", c.callback);
        EXPECT_THAT(output, HasSubstr(c.printed));
        EXPECT_THAT(output, Not(HasSubstr(c.callback ? "callback=none" : "callback=42")));
    }
}

}  // namespace
