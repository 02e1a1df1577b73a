// Memory running out while a handler rebuilds the routes of the host that
// routes it, at every allocation of the rebuild in turn. The handler catches
// std::bad_alloc, as a careful plug-in does; the request being routed must go
// on along the route it started with (under AddressSanitizer, a read of a
// freed table stops the test), and the next request must find either the new
// routes or, when the rebuild failed, the old ones whole.
//
// The program replaces the allocation functions, so that the sweep can
// refuse any allocation the rebuild makes: the standard containers' and the
// framework's own.

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/framework/Inspector.h"

namespace {

// While armed, the allocation with index `refuse` (counted from 0 since
// arming) throws std::bad_alloc.
struct Refusal {
    bool armed = false;
    long refuse = -1;
    long count = 0;
    bool refused = false;
};
Refusal g_refusal;

void* Allocate(std::size_t size) {
    if (g_refusal.armed && g_refusal.count++ == g_refusal.refuse) {
        g_refusal.refused = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

}  // namespace

// The array and nothrow forms of the standard library call these.
void* operator new(std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace frameworktest;

// How one rebuild inside A's handler went.
struct Rebuild {
    bool threw = false;
    bool refused = false;
    long allocations = 0;
};

// A host routing "quote" to A, B and C, with D registered. A's handler
// rebuilds the routes `earlier` times unhindered, subscribes D, and rebuilds
// once more with allocation `refuse` refused: that rebuild adds D.
struct Scene {
    Scene(const CaseFiles& files, int earlier, long refuse) : m_earlier(earlier), m_refuse(refuse) {
        EXPECT_TRUE(host.LoadLists(files, "A = true, B = true, C = true, D = true", "", "A = 1, B = 2, C = 3, D = 4"));
        a.action = [this](CUIData&) { RebuildOnce(); };
        for (const auto& [name, receiver] : {std::pair<const char*, Receiver*>{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}})
            host.RegisterPlugin(name, &ReceiverHandler, receiver);
        for (const char* name : {"A", "B", "C"}) Subscribe(name);
        host.BuildMethodRoutes();
    }

    std::string Route() {
        CUIData request;
        MakeRequest(request, "", "quote");
        host.HandleRequest(&request);
        return Trace(request);
    }

    void Subscribe(const std::string& name) {
        std::set<std::string> methods{"quote"};
        host.SubscribeMethods(methods, name);
    }

    void RebuildOnce() {
        if (m_done) return;
        m_done = true;
        for (int i = 0; i < m_earlier; ++i) host.BuildMethodRoutes();
        Subscribe("D");
        g_refusal = Refusal{true, m_refuse, 0, false};
        try {
            host.BuildMethodRoutes();
        } catch (const std::bad_alloc&) {
            rebuild.threw = true;
        }
        rebuild.allocations = g_refusal.count;
        rebuild.refused = g_refusal.refused;
        g_refusal = Refusal{};
    }

    Inspector host{"host"};
    Receiver a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Rebuild rebuild;

private:
    int m_earlier;
    long m_refuse;
    bool m_done = false;
};

// The first rebuild during a walk keeps the table walked alive in a new
// place; a later one adds to that place.
class RouteRebuildFailureTest : public testing::TestWithParam<int> {};

TEST_P(RouteRebuildFailureTest, EveryRefusedAllocationOfARebuildInAHandlerLeavesTheWalkAndTheRoutesWhole) {
    const CaseFiles files;
    long refusals = 0;
    for (long refuse = 0;; ++refuse) {
        SCOPED_TRACE("allocation " + std::to_string(refuse) + " refused");
        Scene scene(files, GetParam(), refuse);
        EXPECT_EQ(scene.Route(), "A:a;B:b;C:c;");
        EXPECT_EQ(scene.rebuild.threw, scene.rebuild.refused);
        EXPECT_EQ(scene.Route(), scene.rebuild.threw ? "A:a;B:b;C:c;" : "A:a;B:b;C:c;D:d;");
        if (!scene.rebuild.refused || HasFailure()) break;  // past the last allocation, or one wrong says enough
        ++refusals;
    }
    EXPECT_GT(refusals, 5) << "the rebuild allocates less than expected: is the sweep armed?";
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, RouteRebuildFailureTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("first_of_the_walk") : std::string("a_later_one");
                         });

}  // namespace
