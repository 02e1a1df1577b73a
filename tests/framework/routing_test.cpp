// Routing a request: to the one plug-in it names, else along its method's
// route, to registered children and to sub-plugins of a real fixture module.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/Diagnostics.h"
#include "uidata_plugin/PluginKeys.h"
#include "tests/framework/Inspector.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace frameworktest;
using testsupport::BuiltModule;
using testsupport::LuaString;

// The recorder module's handlers write "<name>@A;" or "<name>@B;", depending
// on how many creation calls the process made before; routing does not care
// which, so both read "<name>@sub;" here.
std::string WithSubPluginsAlike(std::string trace) {
    for (const char* handler : {"@A;", "@B;"})
        for (auto at = trace.find(handler); at != std::string::npos; at = trace.find(handler))
            trace.replace(at, 3, "@sub;");
    return trace;
}

// A custom-plug-in entry naming the recorder module.
std::string Recorder(const std::string& name) {
    return name + " = " + LuaString(BuiltModule("fixture_recorder")) + ", ";
}

class FrameworkRouting : public HostTest {
protected:
    void Configure(const std::string& defaults, const std::string& customs, const std::string& order) {
        ASSERT_TRUE(host.LoadLists(files, defaults, customs, order));
    }

    std::string Route(const std::string& specifiedPlugin, const std::string& method) {
        return WithSubPluginsAlike(HostTest::Route(specifiedPlugin, method));
    }
};

TEST_F(FrameworkRouting, NamedSubPluginAloneReceivesTheRequest) {
    Configure("R = true", Recorder("S"), "R = 1, S = 2");
    Join("R", a, {"quote"});
    Subscribe("S", {"quote"});
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("", "quote"), "R:a;S@sub;");
    EXPECT_EQ(Route("S", "quote"), "S@sub;");
}

TEST_F(FrameworkRouting, NameWithoutHandlerFallsBackToTheMethodRoute) {
    Configure("A = true, B = true, Idle = true", "", "B = 1, A = 2");
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    host.BuildMethodRoutes();
    for (const char* name : {"nobody", "Idle", "a", "A ", ""}) {
        SCOPED_TRACE(std::string("named \"") + name + "\"");
        EXPECT_EQ(Route(name, "quote"), "B:b;A:a;");
    }
}

TEST_F(FrameworkRouting, SubPluginHandlerTakesPrecedenceOverARegisteredOne) {
    Configure("P = true", Recorder("P"), "P = 1");
    Join("P", a, {"quote"});
    ASSERT_EQ(host.m_mapPluginContext.at("P"), &a);
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("P", ""), "P@sub;");
    EXPECT_EQ(Route("", "quote"), "P@sub;");
}

TEST_F(FrameworkRouting, RequestWithoutRouteReachesNobody) {
    Configure("A = true", Recorder("S"), "A = 1, S = 2");
    Join("A", a, {"quote"});
    Subscribe("S", {"quote"});
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("", "unknown"), "");
    EXPECT_EQ(Route("", "Quote"), "");
    EXPECT_EQ(Route("", ""), "");
    EXPECT_EQ(Route("nobody", "unknown"), "");
}

TEST_F(FrameworkRouting, RequestsByMethodWaitForTheRoutesToBeBuilt) {
    Configure("A = true", Recorder("S"), "A = 1, S = 2");
    Join("A", a, {"quote"});
    Subscribe("S", {"quote"});
    EXPECT_EQ(Route("", "quote"), "");
    EXPECT_EQ(Route("A", "quote"), "A:a;");
    EXPECT_EQ(Route("S", "quote"), "S@sub;");
}

TEST_F(FrameworkRouting, NameWithoutHandlerInTheRouteIsPassedOver) {
    Configure("A = true, B = true, C = true", "", "A = 1, B = 2, C = 3");
    Join("A", a, {"quote"});
    Subscribe("B", {"quote"});
    Join("C", c, {"quote"});
    host.BuildMethodRoutes();
    EXPECT_EQ(host.m_mapMethodRoutes.at("quote"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Route("", "quote"), "A:a;C:c;");
}

TEST_F(FrameworkRouting, RewrittenRoutingKeysDoNotRedirectTheRequest) {
    Configure("A = true, B = true, C = true", "", "A = 1, B = 2, C = 3");
    a.action = [](CUIData& request) {
        request.SetData(uidata::kCallMethod, "other");
        request.SetData(uidata::kSpecifyPlugin, "C");
    };
    std::string methodSeenByB;
    b.action = [&methodSeenByB](CUIData& request) { methodSeenByB = request.GetDataString(uidata::kCallMethod); };
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    Join("C", c, {"other"});
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("", "quote"), "A:a;B:b;");
    EXPECT_EQ(methodSeenByB, "other");
}

TEST_F(FrameworkRouting, RequestFromInsideAHandlerIsRoutedBeforeTheOuterOneGoesOn) {
    Configure("A = true, B = true, C = true", "", "A = 1, B = 2, C = 3");
    a.action = [this](CUIData& outer) {
        CUIData inner;
        MakeRequest(inner, "", "inner");
        host.HandleRequest(&inner);
        outer.SetData("trace", Trace(outer) + "inner{" + Trace(inner) + "}");
    };
    Join("A", a, {"outer"});
    Join("B", b, {"inner"});
    Join("C", c, {"outer", "inner"});
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("", "outer"), "A:a;inner{B:b;C:c;}C:c;");
}

// A handler may change the registry of the plug-in that routes it: the
// request goes on along the route it started with (whose names the handlers
// are given), and the next request sees the change.
struct RegistryChange {
    const char* what;
    void (*change)(HostTest& test, Receiver& d);  // made by A's handler, once
    const char* during;                           // the trace of the request being routed
    const char* after;                            // the trace of the next one
};

const RegistryChange kRegistryChanges[] = {
    {"rebuild twice",
     [](HostTest& test, Receiver&) {
         test.host.BuildMethodRoutes();
         test.host.BuildMethodRoutes();
     },
     "A:a;B:b;C:c;", "A:a;B:b;C:c;"},
    {"subscribe and rebuild",
     [](HostTest& test, Receiver& d) {
         test.Join("D", d, {"quote"});
         test.host.BuildMethodRoutes();
     },
     "A:a;B:b;C:c;", "A:a;B:b;C:c;D:d;"},
    {"register again", [](HostTest& test, Receiver&) { test.host.RegisterPlugin("B", &OtherReceiverHandler, &test.b); },
     "A:a;B:b/other;C:c;", "A:a;B:b/other;C:c;"},
    // The children stay registered: the reload keeps the contexts of the names it enables.
    {"reload and rebuild",
     [](HostTest& test, Receiver&) {
         EXPECT_TRUE(test.host.LoadLists(test.files, "A = true, B = true, C = true", "", "C = 1, B = 2"));
         test.host.BuildMethodRoutes();
     },
     "A:a;B:b;C:c;", "C:c;B:b;"},
};

class FrameworkRoutingChange : public FrameworkRouting, public testing::WithParamInterface<RegistryChange> {};

TEST_P(FrameworkRoutingChange, HandlersMayChangeTheRegistryWhileTheirRequestIsRouted) {
    const RegistryChange& change = GetParam();
    Configure("A = true, B = true, C = true, D = true", "", "A = 1, B = 2, C = 3, D = 4");
    Receiver d{"d"};
    bool changed = false;
    a.action = [&](CUIData&) {
        if (!std::exchange(changed, true)) change.change(*this, d);
    };
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    Join("C", c, {"quote"});
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("", "quote"), change.during);
    EXPECT_EQ(Route("", "quote"), change.after);
}

INSTANTIATE_TEST_SUITE_P(Changes, FrameworkRoutingChange, testing::ValuesIn(kRegistryChanges),
                         [](const testing::TestParamInfo<RegistryChange>& info) {
                             std::string name = info.param.what;
                             for (char& letter : name)
                                 if (letter == ' ') letter = '_';
                             return name;
                         });

// A handler that hands its own request back to its host would recurse until
// the stack is gone; past the bound the request reaches nobody, and the
// levels below finish their routes.
TEST_F(FrameworkRouting, NestingBeyondTheBoundIsDropped) {
    Configure("A = true, B = true", "", "A = 1, B = 2");
    int levels = 0;
    a.action = [&](CUIData& request) {
        ++levels;
        host.HandleRequest(&request);
    };
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    host.BuildMethodRoutes();
    const std::string trace = Route("", "quote");
    EXPECT_EQ(levels, uidata::kMaxRoutingDepth);
    std::string expected;
    for (int level = 0; level < uidata::kMaxRoutingDepth; ++level) expected = "A:a;" + expected + "B:b;";
    EXPECT_EQ(trace, expected);
    levels = 0;
    EXPECT_EQ(Route("", "quote"), expected);  // the bound counts the nesting, not the requests
}

TEST_F(FrameworkRouting, RegisteredPluginIsReachedByNameWithoutSubscriptionOrOrder) {
    Configure("A = true, R = true", "", "A = 1");
    Join("A", a, {"quote"});
    host.RegisterPlugin("R", &ReceiverHandler, &b);
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("R", ""), "R:b;");
    EXPECT_EQ(Route("R", "quote"), "R:b;");
}

// The diagnostic channel's reports of one kind while it lives.
struct ReportsOf {
    explicit ReportsOf(diagnostics::Event event) {
        diagnostics::SetReceiver([this, event](const diagnostics::Report& report) {
            if (report.event == event) reports.push_back(report);
        });
    }
    ~ReportsOf() { diagnostics::SetReceiver(nullptr); }
    ReportsOf(const ReportsOf&) = delete;
    ReportsOf& operator=(const ReportsOf&) = delete;

    std::vector<diagnostics::Report> reports;
};

// A reload keeps the context of every name it enables again; a registered
// name it no longer enables loses its context, and has to register anew once
// a later reload enables it. A request named for a registered plug-in without
// a context reaches nobody, never the plug-ins on its method's route.
TEST_F(FrameworkRouting, AReloadKeepsTheChildrenItStillEnables) {
    Configure("A = true, B = true", Recorder("S"), "A = 1, S = 2, B = 3");
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    Subscribe("S", {"quote"});
    host.BuildMethodRoutes();

    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", Recorder("S"), "A = 1, S = 2, B = 3", "again.lua"));
    EXPECT_EQ(host.m_mapPluginContext.at("A"), &a);
    EXPECT_EQ(Route("A", "quote"), "A:a;");
    EXPECT_EQ(Route("", "quote"), "A:a;S@sub;B:b;");

    ASSERT_TRUE(host.LoadLists(files, "A = true", Recorder("S"), "A = 1, S = 2", "without-b.lua"));
    EXPECT_EQ(host.m_mapPluginContext.count("B"), 0u);
    {
        ReportsOf notAttached(diagnostics::Event::kNamedNotAttached);
        EXPECT_EQ(Route("B", "quote"), "");
        ASSERT_EQ(notAttached.reports.size(), 1u);
        EXPECT_EQ(notAttached.reports[0].name, "B");
        EXPECT_EQ(notAttached.reports[0].detail, "quote");
    }
    EXPECT_EQ(Route("", "quote"), "A:a;S@sub;");  // the route built before still lists B

    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", Recorder("S"), "A = 1, S = 2, B = 3", "b-again.lua"));
    EXPECT_EQ(host.m_mapPluginContext.at("B"), nullptr);
    EXPECT_EQ(Route("B", "quote"), "");
    host.RegisterPlugin("B", &ReceiverHandler, &b);
    EXPECT_EQ(Route("B", "quote"), "B:b;");
}

// Two children that each post back the method they receive double the work
// at every level below the nesting bound. Each request from outside makes at
// most the bound's deliveries, its nested ones included, and the first one
// dropped is reported.
TEST_F(FrameworkRouting, FanOutBeyondTheDeliveryBoundIsDropped) {
    Configure("A = true, B = true", "", "A = 1, B = 2");
    ReportsOf tooMany(diagnostics::Event::kTooManyDeliveries);
    std::vector<diagnostics::Report>& reports = tooMany.reports;
    int deliveries = 0;
    const auto postBack = [&](CUIData& request) {
        // Posting stops well past the bound, so that a routing without one fails here instead of hanging.
        if (++deliveries > 4 * uidata::kMaxRoutedDeliveries) return;
        CUIData posted;
        MakeRequest(posted, "", request.GetDataString(uidata::kCallMethod));
        host.HandleRequest(&posted);
    };
    a.action = postBack;
    b.action = postBack;
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    host.BuildMethodRoutes();
    for (const char* named : {"", "A"}) {
        SCOPED_TRACE(std::string("named \"") + named + "\"");
        deliveries = 0;
        reports.clear();
        Route(named, "quote");
        EXPECT_EQ(deliveries, uidata::kMaxRoutedDeliveries);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].name, "quote");
        EXPECT_EQ(reports[0].value, uidata::kMaxRoutedDeliveries);
    }
}

}  // namespace
