// The registry of a host plug-in: who may register, what a subscription
// adds, and how method routes are built from subscriptions and order.

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "uidata_plugin/PluginKeys.h"
#include "tests/framework/Inspector.h"

namespace {

using namespace frameworktest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

using Names = std::vector<std::string>;

class FrameworkRegistry : public HostTest {};

// Each refusal is checked in the maps and by a request, so neither a half-made entry nor a
// reachable handler can remain.
TEST_F(FrameworkRegistry, RefusedRegistrationsLeaveNoTrace) {
    struct Case {
        const char* what;
        const char* name;
        PluginHandlerFunc handler;
        bool withContext;
    };
    const Case cases[] = {
        {"null context for an enabled name", "A", &ReceiverHandler, false},
        {"null handler for an enabled name", "A", nullptr, true},
        {"name in no list", "X", &ReceiverHandler, true},
        {"name listed as not enabled", "D", &ReceiverHandler, true},
        {"name only in the order list", "Z", &ReceiverHandler, true},
        {"name differing in case from an enabled one", "a", &ReceiverHandler, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inspector plugin("host");
        // Sets up the ways a name can be known without being admitted: D is listed as false, and Z
        // has an order index but no default entry.
        ASSERT_TRUE(plugin.LoadLists(files, "A = true, D = false", "", "A = 1, Z = 2"));
        plugin.RegisterPlugin(c.name, c.handler, c.withContext ? &a : nullptr);
        // Loading itself creates the null context for the enabled A. A refused call must leave
        // that null in place and add no entry for D, X, Z or "a".
        EXPECT_THAT(plugin.m_mapPluginContext, ElementsAre(Pair("A", nullptr)));
        EXPECT_THAT(plugin.m_mapPluginHandler, IsEmpty());
        CUIData request;
        // The method is empty, so a name without a handler has no route to fall back to and the
        // trace stays empty.
        MakeRequest(request, c.name, "");
        plugin.HandleRequest(&request);
        EXPECT_EQ(Trace(request), "");
    }
}

// The second call replaces both halves of the registration. "A:b/other;" shows the new context b
// and the new handler; replacing only one would give "A:b;" or "A:a/other;".
TEST_F(FrameworkRegistry, RegisteringTwiceKeepsTheSecondHandlerAndContext) {
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", ""));
    host.RegisterPlugin("A", &ReceiverHandler, &a);
    host.RegisterPlugin("A", &OtherReceiverHandler, &b);
    EXPECT_THAT(host.m_mapPluginContext, ElementsAre(Pair("A", &b)));
    EXPECT_EQ(Route("A", ""), "A:b/other;");
}

TEST_F(FrameworkRegistry, SubscribingAddsTheStandardMethodsToTheCallersSet) {
    struct Case {
        const char* what;
        std::set<std::string> methods;
        std::set<std::string> expected;
    };
    std::set<std::string> withQuote = kStandardMethods;
    withQuote.insert("quote");
    const Case cases[] = {
        {"empty set", {}, kStandardMethods},
        {"one method of its own", {"quote"}, withQuote},
        {"a standard method already in the set", {uidata::kMethodResponse}, kStandardMethods},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inspector plugin("host");
        // A copy, because the call writes the standard methods into the caller's set and the case
        // table is const.
        std::set<std::string> methods = c.methods;
        // Any name may subscribe: this one is neither enabled nor registered.
        plugin.SubscribeMethods(methods, "anyone");
        EXPECT_EQ(methods, c.expected);
        // Collects the methods in the host's map to compare with the caller's set after the call:
        // both must hold the same names, with "anyone" as the sole subscriber of each.
        std::set<std::string> subscribed;
        for (const auto& [method, subscribers] : plugin.m_mapMethodSubscribers) {
            subscribed.insert(method);
            EXPECT_EQ(subscribers, std::set<std::string>{"anyone"}) << method;
        }
        EXPECT_EQ(subscribed, c.expected);
    }
}

TEST_F(FrameworkRegistry, DuplicateSubscriptionIsOneEntryAndOneRouteStop) {
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", "A = 1"));
    Join("A", a, {"quote"});
    // Join has already subscribed A to "quote". Subscribers are kept in a set, so the repeat adds
    // nothing, and the trace shows one delivery instead of two.
    Subscribe("A", {"quote"});
    EXPECT_EQ(host.m_mapMethodSubscribers.at("quote"), std::set<std::string>{"A"});
    host.BuildMethodRoutes();
    EXPECT_EQ(host.m_mapMethodRoutes.at("quote"), Names{"A"});
    EXPECT_EQ(Route("", "quote"), "A:a;");
}

TEST_F(FrameworkRegistry, RoutesListOrderedSubscribersBySignedIndex) {
    // The index is compared as a signed number: -1, 0, 2 gives A, C, B. Read as unsigned, -1 would
    // be the largest and put A last.
    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true, C = true, D = true", "", "B = 2, A = -1, C = 0"));
    // Subscribed in reverse, so the expected A, C, B matches neither the order of subscription nor
    // that of the names. Nobody registers here: routes need only subscriptions and order indexes.
    for (const char* name : {"D", "C", "B", "A"}) Subscribe(name, {"quote"});
    Subscribe("D", {"d-only"});
    host.BuildMethodRoutes();
    // D has no order index: it stands in no route, and its own method gets none.
    EXPECT_EQ(host.m_mapMethodRoutes.count("d-only"), 0u);
    std::set<std::string> routed;
    for (const auto& [method, route] : host.m_mapMethodRoutes) {
        routed.insert(method);
        EXPECT_EQ(route, (Names{"A", "C", "B"})) << method;
    }
    // Each subscription brings the standard methods along, so they get the same route as "quote".
    std::set<std::string> expected = kStandardMethods;
    expected.insert("quote");
    EXPECT_EQ(routed, expected);
}

// Each half leaves out one of the two things a route needs: first the subscriptions, then the
// order.
TEST_F(FrameworkRegistry, NoRoutesWithoutSubscriptionsOrWithoutOrder) {
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", "A = 1"));
    host.BuildMethodRoutes();
    EXPECT_THAT(host.m_mapMethodRoutes, IsEmpty());

    Inspector unordered("host");
    ASSERT_TRUE(unordered.LoadLists(files, "A = true", "", "", "unordered.lua"));
    std::set<std::string> methods{"quote"};
    unordered.SubscribeMethods(methods, "A");
    unordered.BuildMethodRoutes();
    EXPECT_THAT(unordered.m_mapMethodRoutes, IsEmpty());
}

TEST_F(FrameworkRegistry, RebuildingGivesTheSameRoutes) {
    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", "", "A = 1, B = 2"));
    Join("A", a, {"quote"});
    Join("B", b, {"quote"});
    host.BuildMethodRoutes();
    // A copy of the map, not a reference, or the comparison after the rebuild would be of the map
    // with itself. A rebuild that appended instead of replacing would give A, B, A, B.
    const auto first = host.m_mapMethodRoutes;
    host.BuildMethodRoutes();
    EXPECT_EQ(host.m_mapMethodRoutes, first);
    EXPECT_EQ(host.m_mapMethodRoutes.at("quote"), (Names{"A", "B"}));
    EXPECT_EQ(Route("", "quote"), "A:a;B:b;");
}

TEST_F(FrameworkRegistry, LateSubscriptionJoinsTheRouteOnRebuildOnly) {
    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", "", "A = 1, B = 2"));
    // A is registered but not subscribed, so the missing subscription is the only thing that keeps
    // it off the route.
    host.RegisterPlugin("A", &ReceiverHandler, &a);
    Join("B", b, {"quote"});
    host.BuildMethodRoutes();
    Subscribe("A", {"quote"});
    // Subscribing changes the subscriber map only. The route built before still lists B alone
    // until the next BuildMethodRoutes.
    EXPECT_EQ(Route("", "quote"), "B:b;");
    host.BuildMethodRoutes();
    EXPECT_EQ(host.m_mapMethodRoutes.at("quote"), (Names{"A", "B"}));
    EXPECT_EQ(Route("", "quote"), "A:a;B:b;");
}

TEST_F(FrameworkRegistry, MethodWhoseSubscribersLostTheirOrderLosesItsRoute) {
    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", "", "A = 1, B = 2"));
    Join("A", a, {"quote"});
    Join("B", b, {"trade"});
    host.BuildMethodRoutes();
    // Makes sure the route existed, so that its absence later is a removal.
    ASSERT_EQ(host.m_mapMethodRoutes.count("quote"), 1u);

    // A stays enabled but has no order index any more, while B keeps its own.
    ASSERT_TRUE(host.LoadLists(files, "A = true, B = true", "", "B = 2", "reordered.lua"));
    // Both plug-ins register again, so neither lacks a handler and the empty trace for "quote"
    // below can only come from the missing order. Nobody subscribes again: the subscriptions
    // outlive the reload, as the route of "trade" shows.
    host.RegisterPlugin("A", &ReceiverHandler, &a);
    host.RegisterPlugin("B", &ReceiverHandler, &b);
    host.BuildMethodRoutes();
    // The entry must be gone from the map and not stay with the old names or an empty list. A
    // itself can still be reached by name, which needs no order.
    EXPECT_EQ(host.m_mapMethodRoutes.count("quote"), 0u);
    EXPECT_EQ(host.m_mapMethodRoutes.at("trade"), Names{"B"});
    EXPECT_EQ(Route("", "quote"), "");
    EXPECT_EQ(Route("A", ""), "A:a;");
}

}  // namespace
