// Routing a request: to the one plug-in it names, else along its method's
// route, to registered children and to sub-plugins of a real fixture module.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pluginbase/PluginKeys.h"
#include "tests/framework/CaseFiles.h"
#include "tests/framework/Inspector.h"

namespace {

using namespace frameworktest;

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
    return name + " = " + LuaString(FixturePath("fixture_recorder")) + ", ";
}

class FrameworkRouting : public HostTest {
protected:
    void Configure(const std::string& defaults, const std::string& customs, const std::string& order) {
        ASSERT_TRUE(files.Load(host, defaults, customs, order));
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

TEST_F(FrameworkRouting, RegisteredPluginIsReachedByNameWithoutSubscriptionOrOrder) {
    Configure("A = true, R = true", "", "A = 1");
    Join("A", a, {"quote"});
    host.RegisterPlugin("R", &ReceiverHandler, &b);
    host.BuildMethodRoutes();
    EXPECT_EQ(Route("R", ""), "R:b;");
    EXPECT_EQ(Route("R", "quote"), "R:b;");
}

TEST_F(FrameworkRouting, ContextDroppedByAReloadIsNotDeliveredTo) {
    Configure("A = true", "", "A = 1");
    Join("A", a, {"quote"});
    host.BuildMethodRoutes();
    ASSERT_EQ(Route("A", ""), "A:a;");

    ASSERT_TRUE(files.Load(host, "A = true", "", "A = 1"));
    ASSERT_EQ(host.m_mapPluginContext.at("A"), nullptr);
    ASSERT_EQ(host.m_mapPluginHandler.count("A"), 1u);
    EXPECT_EQ(Route("A", ""), "");
    EXPECT_EQ(Route("", "quote"), "");

    host.RegisterPlugin("A", &ReceiverHandler, &a);
    EXPECT_EQ(Route("", "quote"), "A:a;");
}

}  // namespace
