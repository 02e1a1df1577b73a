// The plug-in lists read from a configuration script: which default
// plug-ins may register, which custom plug-in modules are loaded, and the
// order; what each loader keeps when its script function fails; reloading.

#include <climits>
#include <functional>
#include <map>
#include <stdexcept>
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
using testsupport::LuaFunction;
using testsupport::LuaString;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

using Order = std::map<int, std::string>;

// The keys come out in the map's own order, which for strings is byte order. Expected lists must
// therefore be written in that order, capitals before small letters.
template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Each test gets one unconfigured host, a place for its scripts and one receiver. The receiver's
// address serves as the context by which a successful registration is recognised.
class FrameworkConfig : public testing::Test {
protected:
    // Writes the script text to a file and loads all three lists from it. The result is that of
    // LoadPluginConfig, which can be false even though some of the lists were filled.
    bool Load(const std::string& script, const std::string& file = "config.lua") {
        return plugin.LoadPluginConfig(files.Script(script, file), kNoCallback);
    }

    // Whether `name` can register now; a refused registration changes nothing.
    bool CanRegister(const std::string& name) {
        // This really registers: on success the receiver stays in the context map. Checks that
        // expect a null context for `name` must therefore come before the call.
        plugin.RegisterPlugin(name, &ReceiverHandler, &receiver);
        const auto context = plugin.m_mapPluginContext.find(name);
        return context != plugin.m_mapPluginContext.end() && context->second == &receiver;
    }

    // A module path that names no file.
    std::string MissingModule(const std::string& name = "absent") const {
        // The result is a quoted Lua literal for use inside a script. Comparisons with the loaded
        // map need the bare path instead.
        return LuaString(files.Directory() + "/" + name + ".module");
    }

    CaseFiles files;
    Inspector plugin{"host"};
    Receiver receiver{"r"};
};

TEST_F(FrameworkConfig, OnlyTrueAndTheTextTrueEnableADefaultPlugin) {
    struct Case {
        const char* value;  // Lua text
        bool enabled;
    };
    const Case cases[] = {
        {"true", true},     {"'true'", true},    {"false", false},  {"'TRUE'", false}, {"' true'", false},
        {"'true '", false}, {"'True'", false},   {"1", false},      {"0", false},      {"'1'", false},
        {"'yes'", false},   {"{ true }", false}, {"{}", false},     {"''", false},
    };
    std::string entries;
    std::vector<std::string> enabled;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Numbering starts at 10 so that all fourteen names, P10 to P23, have two digits and sort
        // in table order. From 1 on, P10 would sort before P2 and `enabled` would no longer match
        // the map's keys.
        const std::string name = "P" + std::to_string(10 + i);
        entries += name + " = " + cases[i].value + ", ";
        if (cases[i].enabled) enabled.push_back(name);
    }
    ASSERT_TRUE(Load(ConfigScript(entries, "", "")));
    EXPECT_EQ(KeysOf(plugin.m_mapPluginContext), enabled);
    // A null context marks a name that may register but has not done so yet.
    for (const auto& entry : plugin.m_mapPluginContext) EXPECT_EQ(entry.second, nullptr) << entry.first;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "P" + std::to_string(10 + i);
        EXPECT_EQ(CanRegister(name), cases[i].enabled) << cases[i].value;
    }
}

TEST_F(FrameworkConfig, AllDefaultsDisabledIsASuccessfulEmptyList) {
    const std::string script = files.Script(LuaFunction("GetDefaultPlugins", "A = false, B = false"));
    // The result tells whether the script function ran, not whether it enabled anything. A
    // disabled plug-in gets no entry at all, so it cannot register later.
    EXPECT_TRUE(plugin.LoadDefaultPlugins(script, "GetDefaultPlugins"));
    EXPECT_THAT(plugin.m_mapPluginContext, IsEmpty());
    EXPECT_FALSE(CanRegister("A"));
}

TEST_F(FrameworkConfig, NameOnlyInTheOrderListIsNeitherOrderedNorAdmitted) {
    ASSERT_TRUE(Load(ConfigScript("A = true", "", "A = 1, Z = 2, Nobody = 3")));
    // The order list only sorts names that the default or custom list has already admitted. Z and
    // Nobody are in neither, so their indexes 2 and 3 stay unused.
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "A"}}));
    EXPECT_FALSE(CanRegister("Z"));
    EXPECT_TRUE(CanRegister("A"));
}

TEST_F(FrameworkConfig, CustomPluginsStayListedWhenTheirModuleIsMissing) {
    const std::string recorder = BuiltModule("fixture_recorder");
    const std::string script = files.Script(LuaFunction(
        "GetCustomPlugins", "a = " + LuaString(recorder) + ", b = " + MissingModule() + ", c = 'relative.module'"));
    // One module exists and two do not, and the load still succeeds: a module that cannot be
    // loaded costs the plug-in its handler, not its place in the list.
    CaptureOutput([&] { EXPECT_TRUE(plugin.LoadCustomPlugins(script, "GetCustomPlugins", kNoCallback)); });
    EXPECT_THAT(plugin.m_mapCustomPlugins,
                ElementsAre(Pair("a", recorder), Pair("b", files.Directory() + "/absent.module"),
                            Pair("c", "relative.module")));
    EXPECT_EQ(KeysOf(plugin.m_mapSubPluginHandler), std::vector<std::string>{"a"});
}

TEST_F(FrameworkConfig, ModulesAreCreatedInAscendingNameOrder) {
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
    const std::string output = CaptureOutput([&] {
        // The script names b, a and C in an order that differs from the expected one. Lua does not
        // define the order in which a table is traversed, so the sequence has to come from the
        // sorted map.
        Load(ConfigScript("", "b = " + recorder + ", a = " + recorder + ", C = " + recorder, ""));
    });
    const auto a = output.find("recorder create a ");
    const auto b = output.find("recorder create b ");
    const auto c = output.find("recorder create C ");
    // These checks must come first. A missing line gives npos, the largest size_t, and a
    // comparison such as a < b would then pass although b was never created.
    ASSERT_NE(a, std::string::npos) << output;
    ASSERT_NE(b, std::string::npos) << output;
    ASSERT_NE(c, std::string::npos) << output;
    // Byte order: capitals first.
    EXPECT_LT(c, a);
    EXPECT_LT(a, b);
}

TEST_F(FrameworkConfig, OrderValueGivesItsIntegerPart) {
    struct Case {
        const char* value;  // Lua text
        int index;
    };
    // Numbers are cut towards zero, so -1.9 gives -1 and not -2. Text is read from its start, past
    // leading blanks, up to the first character that does not fit: ' 7 apples' gives 7 and 'abc'
    // gives 0. Values beyond the int range are clamped to its ends, as 1e12 to INT_MAX. Booleans
    // and tables count as 0, even a table that holds a number.
    const Case cases[] = {
        {"2", 2},          {"2.9", 2},         {"-1", -1},         {"-1.9", -1},        {"0.999", 0},
        {"-0.5", 0},       {"'3'", 3},         {"'abc'", 0},       {"' 7 apples'", 7},  {"'+5'", 5},
        {"'-4.5'", -4},    {"''", 0},          {"true", 0},        {"{ 5 }", 0},        {"1e12", INT_MAX},
        {"-1e12", INT_MIN}, {"'99999999999'", INT_MAX}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new host for each value keeps an earlier index from staying in the map.
        Inspector fresh("host");
        ASSERT_TRUE(fresh.LoadLists(files, "A = true", "", std::string("A = ") + c.value));
        EXPECT_EQ(fresh.m_mapPluginOrder, (Order{{c.index, "A"}}));
    }
}

TEST_F(FrameworkConfig, OrderAdmitsDefaultAndCustomNamesAscending) {
    // Seven order entries leave three. Off is disabled, while Z and B are in no list, so 4, 0 and
    // -1 drop out. X counts although its module is missing, because being listed is enough, and
    // its text '3' sorts as the number 3.
    ASSERT_TRUE(Load(ConfigScript("A = true, C = true, Off = false", "X = " + MissingModule(),
                                  "A = 2, C = 1, X = '3', Z = 0, Off = 4, B = -1")));
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "C"}, {2, "A"}, {3, "X"}}));
}

TEST_F(FrameworkConfig, SharedOrderIndexGoesToTheLastNameInByteOrder) {
    // Names are taken in byte order and a later one overwrites an earlier one at the same index.
    // A, B and C all ask for 1, so C remains. D would come after C but is not admitted, so it
    // cannot displace it. The small b is a different plug-in from B and has index 2 to itself.
    ASSERT_TRUE(Load(ConfigScript("A = true, C = true, B = true, b = true", "", "A = 1, C = 1, B = 1, b = 2, D = 1")));
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "C"}, {2, "b"}}));
}

TEST_F(FrameworkConfig, MissingOrderFunctionFailsButTheOtherListsLoad) {
    const std::string recorder = BuiltModule("fixture_recorder");
    const std::string script = LuaFunction("GetDefaultPlugins", "A = true") +
                               LuaFunction("GetCustomPlugins", "S = " + LuaString(recorder));
    // A false result does not mean that nothing was loaded. The default and custom lists are
    // complete and S already has its handler; only the order is empty.
    CaptureOutput([&] { EXPECT_FALSE(Load(script)); });
    EXPECT_THAT(plugin.m_mapPluginContext, ElementsAre(Pair("A", nullptr)));
    EXPECT_THAT(plugin.m_mapCustomPlugins, ElementsAre(Pair("S", recorder)));
    EXPECT_EQ(KeysOf(plugin.m_mapSubPluginHandler), std::vector<std::string>{"S"});
    EXPECT_THAT(plugin.m_mapPluginOrder, IsEmpty());
}

TEST_F(FrameworkConfig, ScriptThatCannotRunLeavesEverythingEmpty) {
    const std::string recorder = LuaString(BuiltModule("fixture_recorder"));
    // The three functions are valid and come first in the script, so the failure is due to what
    // follows them: the whole top-level code has to run before a function can be called.
    const std::string lists = ConfigScript("A = true", "S = " + recorder, "A = 1, S = 2");
    struct Case {
        const char* what;
        std::string script;  // empty: no file at all
    };
    const Case cases[] = {
        {"no script file", ""},
        {"syntax error", lists + "function broken(\n"},
        {"error in the top-level code", lists + "error('configuration unavailable')\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inspector fresh("host");
        const std::string path = c.script.empty() ? "\\cases\\absent\\config.lua" : files.Script(c.script);
        std::string output = CaptureOutput([&] { EXPECT_FALSE(fresh.LoadPluginConfig(path, kNoCallback)); });
        // The recorder module prints a line when it is created, so empty output proves that no
        // creation call was made.
        EXPECT_EQ(output, "");  // no module was loaded
        EXPECT_THAT(fresh.m_mapPluginContext, IsEmpty());
        EXPECT_THAT(fresh.m_mapCustomPlugins, IsEmpty());
        EXPECT_THAT(fresh.m_mapSubPluginHandler, IsEmpty());
        EXPECT_THAT(fresh.m_mapPluginOrder, IsEmpty());
        // With no default list admitted, even A is refused and gets no handler.
        fresh.RegisterPlugin("A", &ReceiverHandler, &receiver);
        EXPECT_THAT(fresh.m_mapPluginHandler, IsEmpty());
    }
}

// One loader as the table below drives it: its call and the size of its list.
struct LoaderUnderTest {
    // This name is used to write the second script's function, so it must equal the name that
    // `load` asks for. If they differed, the cases with a body would fail as if the function were
    // missing.
    const char* function;
    std::function<bool(Inspector&, const std::string& script)> load;
    std::function<size_t(const Inspector&)> entries;
};

TEST_F(FrameworkConfig, LoaderKeepsItsListOnlyWhenItsFunctionFails) {
    const LoaderUnderTest defaults{
        "GetDefaultPlugins",
        [](Inspector& p, const std::string& script) { return p.LoadDefaultPlugins(script, "GetDefaultPlugins"); },
        [](const Inspector& p) { return p.m_mapPluginContext.size(); }};
    const LoaderUnderTest customs{
        "GetCustomPlugins",
        [](Inspector& p, const std::string& script) {
            return p.LoadCustomPlugins(script, "GetCustomPlugins", kNoCallback);
        },
        [](const Inspector& p) { return p.m_mapCustomPlugins.size(); }};
    const LoaderUnderTest order{
        "SetPluginsOrder",
        [](Inspector& p, const std::string& script) { return p.LoadPluginsOrder(script, "SetPluginsOrder"); },
        [](const Inspector& p) { return p.m_mapPluginOrder.size(); }};
    struct Case {
        // A reference, so the three loaders above have to outlive the table.
        const LoaderUnderTest& loader;
        const char* body;  // the function's body; null: the script lacks the function
        bool result;
    };
    // Only a missing function or a raised error counts as failure. A function that returns text, a
    // number, nothing or an empty table succeeds with an empty list. So does { 'A' }, because
    // there the name is a value under the key 1 and not a key itself.
    const Case cases[] = {
        {defaults, nullptr, false},
        {defaults, "error('no')", false},
        {defaults, "return 'A'", true},
        {defaults, "return {}", true},
        {defaults, "return { 'A' }", true},
        {customs, nullptr, false},
        {customs, "error('no')", false},
        {customs, "", true},
        {customs, "return {}", true},
        {order, nullptr, false},
        {order, "error('no')", false},
        {order, "return 5", true},
        {order, "return {}", true},
    };
    for (const Case& c : cases) {
        // A null body gives an empty script, which runs without error but defines no function. An
        // empty body, in contrast, gives a function that returns nothing.
        const std::string function =
            c.body == nullptr ? "" : std::string("function ") + c.loader.function + "() " + c.body + " end\n";
        SCOPED_TRACE(function.empty() ? std::string("no ") + c.loader.function : function);
        Inspector fresh("host");
        // Each loader starts with entries to lose: one default, one custom plug-in and two order
        // indexes.
        ASSERT_TRUE(fresh.LoadLists(files, "A = true", "M = " + MissingModule(), "A = 1, M = 2", "first.lua"));
        const size_t before = c.loader.entries(fresh);
        // If the list were empty from the start, keeping it and clearing it would look the same.
        ASSERT_NE(before, 0u);
        EXPECT_EQ(c.loader.load(fresh, files.Script(function, "second.lua")), c.result);
        // Success replaces the old list, here with nothing; failure leaves it as it was. For the
        // order loader that means 0 or 2 entries.
        EXPECT_EQ(c.loader.entries(fresh), c.result ? 0u : before);
    }
}

TEST_F(FrameworkConfig, NamesDifferingInCaseAreDifferentPlugins) {
    ASSERT_TRUE(Load(ConfigScript("PluginA = true, plugina = true",
                                  "Mod = " + MissingModule("upper") + ", mod = " + MissingModule("lower"),
                                  "PluginA = 1, plugina = 2, Mod = 3, mod = 4")));
    EXPECT_EQ(KeysOf(plugin.m_mapPluginContext), (std::vector<std::string>{"PluginA", "plugina"}));
    EXPECT_EQ(KeysOf(plugin.m_mapCustomPlugins), (std::vector<std::string>{"Mod", "mod"}));
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "PluginA"}, {2, "plugina"}, {3, "Mod"}, {4, "mod"}}));
    EXPECT_TRUE(CanRegister("plugina"));
    // Registering "plugina" filled its own entry only; the name with capitals still waits for its
    // registration.
    EXPECT_EQ(plugin.m_mapPluginContext.at("PluginA"), nullptr);
}

TEST_F(FrameworkConfig, NameThatIsDefaultAndCustomIsInBothListsWithOneIndex) {
    const std::string recorder = BuiltModule("fixture_recorder");
    CaptureOutput([&] { ASSERT_TRUE(Load(ConfigScript("P = true", "P = " + LuaString(recorder), "P = 5"))); });
    EXPECT_THAT(plugin.m_mapPluginContext, ElementsAre(Pair("P", nullptr)));
    EXPECT_THAT(plugin.m_mapCustomPlugins, ElementsAre(Pair("P", recorder)));
    // Both lists admit P, but the order map is keyed by index, so P takes one place. The handler
    // comes from the module, while the default entry stays unregistered with a null context.
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{5, "P"}}));
    EXPECT_EQ(KeysOf(plugin.m_mapSubPluginHandler), std::vector<std::string>{"P"});
}

TEST_F(FrameworkConfig, EachFunctionRunsInAFreshState) {
    // The counter shows whether state is carried over. In a new Lua state `runs` starts as nil and
    // becomes 1, which gives A = true, 'runs=1' and the indexes 1 and 10. If the three calls
    // shared one state and ran the script again, the later ones would see 2 or 3.
    const std::string script =
        "runs = (runs or 0) + 1\n"
        "function GetDefaultPlugins() return { A = runs == 1 } end\n"
        "function GetCustomPlugins() return { C = 'runs=' .. runs } end\n"
        "function SetPluginsOrder() return { A = runs, C = runs * 10 } end\n";
    EXPECT_TRUE(Load(script));
    EXPECT_THAT(plugin.m_mapPluginContext, ElementsAre(Pair("A", nullptr)));
    EXPECT_THAT(plugin.m_mapCustomPlugins, ElementsAre(Pair("C", "runs=1")));
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "A"}, {10, "C"}}));
}

TEST_F(FrameworkConfig, ReloadWithoutCustomPluginsKeepsThemAndTheChildrenStillEnabled) {
    const std::string recorder = BuiltModule("fixture_recorder");
    CaptureOutput([&] {
        ASSERT_TRUE(Load(ConfigScript("A = true, B = true", "S = " + LuaString(recorder), "A = 1, B = 2, S = 3")));
    });
    Receiver a{"a"};
    Receiver b{"b"};
    plugin.RegisterPlugin("A", &ReceiverHandler, &a);
    plugin.RegisterPlugin("B", &ReceiverHandler, &b);
    const PluginDataFunc subPlugin = plugin.m_mapSubPluginHandler.at("S");

    const std::string second = LuaFunction("GetDefaultPlugins", "A = true") + LuaFunction("SetPluginsOrder", "A = 1, S = 4");
    EXPECT_FALSE(Load(second, "second.lua"));
    EXPECT_THAT(plugin.m_mapCustomPlugins, ElementsAre(Pair("S", recorder)));
    EXPECT_THAT(plugin.m_mapSubPluginHandler, ElementsAre(Pair("S", subPlugin)));
    EXPECT_THAT(plugin.m_mapPluginContext, ElementsAre(Pair("A", &a)));
    // The kept custom list still admits S to the order.
    EXPECT_EQ(plugin.m_mapPluginOrder, (Order{{1, "A"}, {4, "S"}}));
    for (const auto& [name, trace] : {std::pair<const char*, const char*>{"A", "A:a;"}, {"B", ""}}) {
        SCOPED_TRACE(name);
        CUIData request;
        MakeRequest(request, name, "");
        plugin.HandleRequest(&request);
        EXPECT_EQ(Trace(request), trace);
    }
    EXPECT_FALSE(CanRegister("B"));
}

TEST_F(FrameworkConfig, CreationThatThrowsPassesToTheCaller) {
    // The module's first creation call in the process throws; no other test loads it.
    const std::string script = files.Script(ConfigScript("", "T = " + LuaString(BuiltModule("fixture_throwing")), "T = 1"));
    const std::string output = CaptureOutput([&] {
        // The exception is not turned into a false result; it leaves LoadPluginConfig, so a caller
        // has to be ready for it.
        EXPECT_THROW(plugin.LoadPluginConfig(script, kNoCallback), std::runtime_error);
    });
    EXPECT_THAT(output, HasSubstr("throwing create T throws"));
    // The custom list is filled before modules are created, so T is already listed when its
    // creation throws, but it has no handler yet.
    EXPECT_EQ(KeysOf(plugin.m_mapCustomPlugins), std::vector<std::string>{"T"});
    EXPECT_THAT(plugin.m_mapSubPluginHandler, IsEmpty());

    // The failed attempt does not block a later one. The second creation call succeeds, and the
    // request below shows that the handler obtained this way works.
    CaptureOutput([&] { EXPECT_TRUE(plugin.LoadPluginConfig(script, kNoCallback)); });
    CUIData request;
    MakeRequest(request, "T", "");
    CaptureOutput([&] { plugin.HandleRequest(&request); });
    EXPECT_EQ(Trace(request), "T@throwing;");
}

}  // namespace
