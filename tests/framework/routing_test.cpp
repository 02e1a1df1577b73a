// Routing a request: to the one plug-in it names, else along its method's
// route, to registered children and to sub-plugins of a real fixture module.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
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
    // The table A is being routed along is replaced below it, by a request that A posted.
    {"rebuild from a request posted meanwhile",
     [](HostTest& test, Receiver& d) {
         d.action = [&test](CUIData&) { test.host.BuildMethodRoutes(); };
         test.Join("D", d, {"inner"});
         CUIData posted;
         MakeRequest(posted, "D", "");
         test.host.HandleRequest(&posted);
     },
     "A:a;B:b;C:c;", "A:a;B:b;C:c;"},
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
// a later reload enables it. A request named for a name the configuration
// does not enable goes by its method, as for any name without a handler; one
// named for an enabled name whose plug-in has not registered again reaches
// nobody, never the plug-ins on its method's route.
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
        ReportsOf fallback(diagnostics::Event::kFallbackToMethod);
        EXPECT_EQ(Route("B", "quote"), "A:a;S@sub;");  // the route built before still lists B
        ASSERT_EQ(fallback.reports.size(), 1u);
        EXPECT_EQ(fallback.reports[0].name, "B");
        EXPECT_EQ(fallback.reports[0].detail, "quote");
    }
    EXPECT_EQ(Route("", "quote"), "A:a;S@sub;");

    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", Recorder("S"), "A = 1, S = 2, B = 3", "b-again.lua"));
    EXPECT_EQ(host.m_mapPluginContext.at("B"), nullptr);
    {
        ReportsOf notAttached(diagnostics::Event::kNamedNotAttached);
        EXPECT_EQ(Route("B", "quote"), "");
        ASSERT_EQ(notAttached.reports.size(), 1u);
        EXPECT_EQ(notAttached.reports[0].name, "B");
        EXPECT_EQ(notAttached.reports[0].detail, "quote");
    }
    host.RegisterPlugin("B", &ReceiverHandler, &b);
    EXPECT_EQ(Route("B", "quote"), "B:b;");
}

// The request->response pattern at scale: every plug-in on the route of
// "request" posts one "method-response" to its host, which all of them
// receive. Handlers that count, so that the 4 million deliveries stay quick.
struct Responder {
    Inspector* host;
    long long requests = 0;
    long long responses = 0;
};

int UIDATA_CALL Respond(void* context, const char* /*pluginName*/, CUIData* data) {
    Responder& responder = *static_cast<Responder*>(context);
    if (data->GetDataString(uidata::kCallMethod) != "request") {
        ++responder.responses;
        return 0;
    }
    ++responder.requests;
    CUIData response;
    MakeRequest(response, "", uidata::kMethodResponse);
    responder.host->HandleRequest(&response);
    return 0;
}

TEST_F(FrameworkRouting, EveryResponseOfTwoThousandPlugInsReachesThemAll) {
    constexpr int kPlugIns = 2000;
    std::string defaults, order;
    for (int i = 0; i < kPlugIns; ++i) {
        const std::string name = "P" + std::to_string(i);
        defaults += name + " = true, ";
        order += name + " = " + std::to_string(i) + ", ";
    }
    Configure(defaults, "", order);
    std::vector<Responder> responders(kPlugIns, Responder{&host});
    for (int i = 0; i < kPlugIns; ++i) {
        const std::string name = "P" + std::to_string(i);
        host.RegisterPlugin(name, &Respond, &responders[static_cast<size_t>(i)]);
        Subscribe(name, {"request"});
    }
    host.BuildMethodRoutes();
    ReportsOf tooMany(diagnostics::Event::kTooManyDeliveries);
    Route("", "request");
    for (const Responder& responder : responders) {
        ASSERT_EQ(responder.requests, 1);
        ASSERT_EQ(responder.responses, kPlugIns);
    }
    EXPECT_TRUE(tooMany.reports.empty());
}

// Plug-ins that post every request they receive anew would double the work
// at every level below the nesting bound. The requests nested in one from
// outside stop at the delivery bound of their longest route, and the first
// one cut is reported with the outside request's method and the plug-in
// that posted it; the outside request itself still reaches its whole route.
TEST_F(FrameworkRouting, PlugInsThatPostBackEveryRequestStopAtTheDeliveryBound) {
    Configure("A = true, B = true", "", "A = 1, B = 2");
    ReportsOf tooMany(diagnostics::Event::kTooManyDeliveries);
    std::vector<diagnostics::Report>& reports = tooMany.reports;
    constexpr long long kBound = uidata::MaxRoutedDeliveries(2);
    long long deliveries = 0;
    const auto postBack = [&](CUIData&) {
        // Posting stops well past the bound, so that a routing without one fails here instead of hanging.
        if (++deliveries > 4 * kBound) return;
        CUIData posted;
        MakeRequest(posted, "", "echo");
        host.HandleRequest(&posted);
    };
    a.action = postBack;
    b.action = postBack;
    Join("A", a, {"quote", "echo"});
    Join("B", b, {"quote", "echo"});
    host.BuildMethodRoutes();
    const struct {
        const char* named;
        const char* trace;  // of the request from outside
    } kCases[] = {{"", "A:a;B:b;"}, {"A", "A:a;"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("named \"") + c.named + "\"");
        deliveries = 0;
        reports.clear();
        EXPECT_EQ(Route(c.named, "quote"), c.trace);
        // B's delivery of the request from outside comes after the bound.
        EXPECT_EQ(deliveries, kBound + (std::string(c.named).empty() ? 1 : 0));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].name, "quote");
        EXPECT_THAT(reports[0].detail, testing::AnyOf("A", "B"));
        EXPECT_EQ(reports[0].value, kBound);
    }
}

// One plug-in that floods its host with posts: they stop at the bound, the
// report names it, and the plug-ins after it still receive the request
// from outside.
TEST_F(FrameworkRouting, AFloodOfPostsStopsAtTheDeliveryBoundAndNamesItsPoster) {
    Configure("Z = true, Q = true, R = true", "", "Z = 1, Q = 2, R = 3");
    constexpr long long kBound = uidata::MaxRoutedDeliveries(3);  // "quote" is the longest route
    long long echoes = 0;
    a.action = [&](CUIData&) {
        for (long long post = 0; post < kBound; ++post) {
            CUIData posted;
            MakeRequest(posted, "", "echo");
            host.HandleRequest(&posted);
        }
    };
    b.action = [&](CUIData& request) { echoes += request.GetDataString(uidata::kCallMethod) == "echo" ? 1 : 0; };
    c.action = b.action;
    Join("Z", a, {"quote"});
    Join("Q", b, {"quote", "echo"});
    Join("R", c, {"quote", "echo"});
    host.BuildMethodRoutes();
    ReportsOf tooMany(diagnostics::Event::kTooManyDeliveries);
    EXPECT_EQ(Route("", "quote"), "Z:a;Q:b;R:c;");
    EXPECT_EQ(echoes, kBound - 1);  // the request from outside took one delivery before them
    ASSERT_EQ(tooMany.reports.size(), 1u);
    EXPECT_EQ(tooMany.reports[0].name, "quote");
    EXPECT_EQ(tooMany.reports[0].detail, "Z");
}

// A plug-in alone on the route of a request from outside floods its host
// with posts. Its one delivery counts towards the bound of the posts, which
// is set by the longest route walked, the posts' own included; every request
// from outside starts a count and a report of its own.
TEST_F(FrameworkRouting, PostsFromTheOnlyHandlerOfARequestAreCountedFromThatRequestOn) {
    const struct {
        const char* named;                     // by the request from outside
        std::set<std::string> echoSubscribers;  // the route of the posts
        std::size_t longestRoute;
    } kCases[] = {{"", {"Q"}, 1}, {"", {"Q", "R"}, 2}, {"Z", {"Q", "R"}, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("named \"") + c.named + "\", " + std::to_string(c.echoSubscribers.size()) +
                     " on the route of the posts");
        Inspector router{"host"};
        ASSERT_TRUE(router.LoadLists(files, "Z = true, Q = true, R = true", "", "Z = 1, Q = 2, R = 3"));
        const long long bound = uidata::MaxRoutedDeliveries(c.longestRoute);
        long long echoes = 0;
        Receiver poster{"z", [&](CUIData&) {
                            for (long long post = 0; post < bound; ++post) {
                                CUIData posted;
                                MakeRequest(posted, "", "echo");
                                router.HandleRequest(&posted);
                            }
                        }};
        Receiver echo{"e", [&](CUIData&) { ++echoes; }};
        const auto join = [&router](const std::string& name, Receiver& receiver, std::set<std::string> methods) {
            router.RegisterPlugin(name, &ReceiverHandler, &receiver);
            router.SubscribeMethods(methods, name);
        };
        join("Z", poster, {"quote"});
        for (const char* name : {"Q", "R"}) {
            std::set<std::string> methods;
            if (c.echoSubscribers.count(name) != 0) methods.insert("echo");
            join(name, echo, methods);
        }
        router.BuildMethodRoutes();
        for (int request = 0; request < 2; ++request) {
            ReportsOf tooMany(diagnostics::Event::kTooManyDeliveries);
            echoes = 0;
            CUIData outside;
            MakeRequest(outside, c.named, "quote");
            router.HandleRequest(&outside);
            EXPECT_EQ(Trace(outside), "Z:z;");
            EXPECT_EQ(echoes, bound - 1);
            ASSERT_EQ(tooMany.reports.size(), 1u);
            EXPECT_EQ(tooMany.reports[0].name, "quote");
            EXPECT_EQ(tooMany.reports[0].detail, "Z");
            EXPECT_EQ(tooMany.reports[0].value, bound);
        }
    }
}

}  // namespace
