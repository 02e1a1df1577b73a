// Routing a request by method to N handlers, next to a loop over N function
// pointers (no registry at all), the lookups that the registry's maps force
// (one route find, and per delivery the finds of the delivery rule over maps
// of the same types holding the same names), the same with the two key reads
// that every request needs first, and boost::signals2 with N slots.
//
// The registry holds names that share a long prefix, as real ones do, four
// in five registered plug-ins and the rest sub-plugins: 20 names (16 and 4),
// and at scale 1,000 (800 and 200), where the maps no longer stay in the
// caches. Routes hold registered plug-ins only, the case that costs three
// finds per delivery; a route longer than the registered names holds some
// names more than once, as repeated route building leaves them. signals2 has
// no registry and runs with the 20 names only.
//
// The contenders of a case share one registry (bench/MadeOnce.h), and the
// floors find in its very maps: fresh copies would lie closer together in
// memory than maps filled as registration goes, which counts at 1,000 names.
// The floor with the key reads, the goals' denominator, runs a second time as
// its A/A copy (bench/Benchmarks.h), with its own copies of the helpers.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/Benchmarks.h"
#include "bench/MadeOnce.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

constexpr char kRoutedMethod[] = "method-process-request";

struct RoutingCase {
    int names;     // in the registry
    int handlers;  // on the route
};

constexpr int kBaseNames = 20;
constexpr int kScaleNames = 1000;
const RoutingCase kCases[] = {{kBaseNames, 1},  {kBaseNames, 8},   {kBaseNames, 64},
                              {kScaleNames, 1}, {kScaleNames, 64}, {kScaleNames, 1024}};

constexpr int RegisteredCount(int names) { return names - names / 5; }
constexpr int SubPluginCount(int names) { return names / 5; }

std::string NumberedName(const char* prefix, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02d", prefix, number);
    return name;
}

std::string RegisteredName(int number) { return NumberedName("uidata_plugin_quote_panel", number); }
std::string SubPluginName(int number) { return NumberedName("uidata_plugin_quote_custom", number); }

// What every handler does: counts its calls in its context.
struct CallSink {
    std::size_t calls = 0;
};

int UIDATA_CALL CountCall(void* context, const char* /*pluginName*/, CUIData* /*data*/) {
    ++static_cast<CallSink*>(context)->calls;
    return 0;
}

int UIDATA_CALL IgnoreData(const char* /*pluginName*/, CUIData* /*data*/) { return 0; }

// One context per registered plug-in; entry i of a route of registered
// plug-ins has contexts[i % registered].
std::vector<CallSink>& Contexts() {
    static std::vector<CallSink> contexts(RegisteredCount(kScaleNames));
    return contexts;
}

CallSink* ContextOfEntry(const RoutingCase& routing, int entry) {
    return &Contexts()[static_cast<size_t>(entry % RegisteredCount(routing.names))];
}

// A host whose registry is filled as configuration, registration,
// subscription and route building fill it; the routed method's route then
// gets the case's number of entries.
class BenchHost : public CPluginBase {
public:
    explicit BenchHost(const RoutingCase& routing) {
        const int registered = RegisteredCount(routing.names);
        const PluginHandlerFunc handler = &CountCall;
        for (int i = 0; i < registered; ++i) m_mapPluginContext[RegisteredName(i)] = nullptr;
        for (int i = 0; i < SubPluginCount(routing.names); ++i) m_mapSubPluginHandler[SubPluginName(i)] = &IgnoreData;
        for (int i = 0; i < registered; ++i) {
            RegisterPlugin(RegisteredName(i), handler, ContextOfEntry(routing, i));
            std::set<std::string> methods{"quote-update", "order-update"};
            SubscribeMethods(methods, RegisteredName(i));
            m_mapPluginOrder[i] = RegisteredName(i);
        }
        BuildMethodRoutes();
        std::vector<std::string>& route = m_mapMethodRoutes[kRoutedMethod];
        route.clear();
        for (int i = 0; i < routing.handlers; ++i) route.push_back(RegisteredName(i % registered));
    }

    std::string GetPluginName() override { return "uidata_plugin_bench_host"; }

    // The registry's maps, for the data-model floor.
    const std::map<std::string, PluginDataFunc>& SubPluginHandlers() const { return m_mapSubPluginHandler; }
    const std::map<std::string, PluginHandlerFunc>& PluginHandlers() const { return m_mapPluginHandler; }
    const std::map<std::string, void*>& PluginContexts() const { return m_mapPluginContext; }
    const std::map<std::string, std::vector<std::string>>& MethodRoutes() const { return m_mapMethodRoutes; }
};

// The case's host, shared by its contenders.
BenchHost& HostOf(const RoutingCase& routing) {
    return *bench::MadeOnce(std::make_pair(routing.names, routing.handlers),
                            [&routing] { return std::make_unique<BenchHost>(routing); });
}

// A request as the host sends one: the method and a few other keys. A
// template so that the A/A copy of the floor calls a copy of its own.
template <int Copy = bench::kUncopied>
void FillRequest(CUIData& request) {
    request.SetData(uidata::kCallMethod, kRoutedMethod);
    request.SetData("_CALL_ADDPARAM", "{\"code\":\"600000\",\"market\":1}");
    request.SetData("module_name", "FrameTunnel");
    request.SetData("request_id", "42");
}

// Reports the heap allocations per request that the loop made, where they
// are counted (bench/AllocationCounter.h).
template <int Copy = bench::kUncopied>
void ReportAllocations(benchmark::State& state, std::size_t before) {
    if (!bench::kCountsAllocations) return;
    const double made = static_cast<double>(bench::AllocationCount() - before);
    state.counters["allocs_per_request"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}

std::size_t CallsSoFar() {
    std::size_t calls = 0;
    for (const CallSink& sink : Contexts()) calls += sink.calls;
    return calls;
}

void RouteOurs(benchmark::State& state, const RoutingCase& routing) {
    BenchHost& host = HostOf(routing);
    CUIData request;
    FillRequest(request);
    // The first request also shows that the route reaches every handler.
    const std::size_t callsBefore = CallsSoFar();
    host.HandleRequest(&request);
    if (CallsSoFar() - callsBefore != static_cast<std::size_t>(routing.handlers))
        state.SkipWithError("the request did not reach every handler");
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) host.HandleRequest(&request);
    ReportAllocations(state, before);
}

void RouteFunctionPointers(benchmark::State& state, const RoutingCase& routing) {
    std::vector<PluginHandlerFunc> handlers(static_cast<size_t>(routing.handlers), &CountCall);
    std::vector<void*> contexts;
    for (int i = 0; i < routing.handlers; ++i) contexts.push_back(ContextOfEntry(routing, i));
    benchmark::DoNotOptimize(handlers.data());
    CUIData request;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state)
        for (size_t i = 0; i < handlers.size(); ++i) handlers[i](contexts[i], nullptr, &request);
    ReportAllocations(state, before);
}

// The data-model floor: the finds the delivery rule needs, nothing else, in
// the host's own maps. A template over the copy number, so that the A/A copy
// of the floor runs finds of its own (bench/Benchmarks.h).
template <int Copy = bench::kUncopied>
struct RegistryMaps {
    const std::map<std::string, PluginDataFunc>& subPlugins;
    const std::map<std::string, PluginHandlerFunc>& handlers;
    const std::map<std::string, void*>& contexts;
    const std::map<std::string, std::vector<std::string>>& routes;

    explicit RegistryMaps(const BenchHost& host)
        : subPlugins(host.SubPluginHandlers()),
          handlers(host.PluginHandlers()),
          contexts(host.PluginContexts()),
          routes(host.MethodRoutes()) {}

    bool Deliver(const std::string& name, CUIData* data) const {
        const auto subPlugin = subPlugins.find(name);
        if (subPlugin != subPlugins.end()) {
            subPlugin->second(name.c_str(), data);
            return true;
        }
        const auto handler = handlers.find(name);
        if (handler == handlers.end()) return false;
        const auto context = contexts.find(name);
        if (context == contexts.end()) return false;
        handler->second(context->second, name.c_str(), data);
        return true;
    }

    void DeliverAlong(const std::string& method, CUIData* data) const {
        const auto route = routes.find(method);
        if (route == routes.end()) return;
        for (const std::string& name : route->second) Deliver(name, data);
    }
};

// The method comes as a string ready to use, not from the request.
void RouteDataModel(benchmark::State& state, const RoutingCase& routing) {
    const RegistryMaps<> maps(HostOf(routing));
    const std::string method = kRoutedMethod;
    CUIData request;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) maps.DeliverAlong(method, &request);
    ReportAllocations(state, before);
}

// The whole of a request's work: both keys read from the bag before any
// delivery, the named plug-in tried first, then the method's route. Out of
// line, as ours is: a host reaches the module's request handling through a
// call, never inlined into its own loop.
template <int Copy>
[[gnu::noinline]] void RouteRequestWithKeys(const RegistryMaps<Copy>& maps, CUIData* request) {
    const std::string specified = request->GetDataString(uidata::kSpecifyPlugin);
    const std::string method = request->GetDataString(uidata::kCallMethod);
    if (!specified.empty() && maps.Deliver(specified, request)) return;
    maps.DeliverAlong(method, request);
}

template <int Copy>
void RouteDataModelWithKeys(benchmark::State& state, const RoutingCase& routing) {
    const RegistryMaps<Copy> maps(HostOf(routing));
    CUIData request;
    FillRequest<Copy>(request);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) RouteRequestWithKeys<Copy>(maps, &request);
    ReportAllocations<Copy>(state, before);
}

void RouteSignals2(benchmark::State& state, const RoutingCase& routing) {
    boost::signals2::signal<void(CUIData*)> signal;
    for (int i = 0; i < routing.handlers; ++i) {
        CallSink* context = ContextOfEntry(routing, i);
        signal.connect([context](CUIData* data) { CountCall(context, nullptr, data); });
    }
    CUIData request;
    signal(&request);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) signal(&request);
    ReportAllocations(state, before);
}

}  // namespace

namespace bench {

void RegisterRoutingBenchmarks() {
    const struct {
        const char* contender;
        void (*run)(benchmark::State&, const RoutingCase&);
        bool atScale;
    } contenders[] = {
        {"ours", &RouteOurs, true},
        {"floor-loop", &RouteFunctionPointers, true},
        {"floor-model", &RouteDataModel, true},
        {"floor-model-keys", &RouteDataModelWithKeys<bench::kFloor>, true},
        {"floor-model-keys-copy", &RouteDataModelWithKeys<bench::kControl>, true},
        {"peer-signals2", &RouteSignals2, false},
    };
    for (const RoutingCase& routing : kCases)
        for (const auto& contender : contenders) {
            if (routing.names != kBaseNames && !contender.atScale) continue;
            const std::string name = "route/" + std::to_string(routing.names) + "/" +
                                     std::to_string(routing.handlers) + "/" + contender.contender;
            benchmark::RegisterBenchmark(name.c_str(), contender.run, routing);
        }
    // The registries, now, while the heap is fresh (bench/MadeOnce.h).
    for (const RoutingCase& routing : kCases) HostOf(routing);
}

}  // namespace bench
