// Routing a request by method to N handlers, next to a loop over N function
// pointers (no registry at all), the lookups that the registry's maps force
// (one route find, and per delivery the finds of the delivery rule over maps
// of the same types holding the same names) and boost::signals2 with N slots.
//
// The registry holds 20 names that share a long prefix, as real ones do: 16
// registered plug-ins and 4 sub-plugins. Routes hold registered plug-ins only,
// the case that costs three finds per delivery; a route longer than 16 names
// holds some names more than once, as repeated route building leaves them.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/Benchmarks.h"
#include "pluginbase/PluginBase.h"
#include "pluginbase/PluginKeys.h"

namespace {

constexpr int kRegisteredPlugins = 16;
constexpr int kSubPlugins = 4;
constexpr char kRoutedMethod[] = "method-process-request";
const int kHandlerCounts[] = {1, 8, 64};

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

// One context per registered plug-in; a route entry's context is
// contexts[entry % kRegisteredPlugins].
std::vector<CallSink>& Contexts() {
    static std::vector<CallSink> contexts(kRegisteredPlugins);
    return contexts;
}

// A host whose registry is filled as configuration, registration,
// subscription and route building fill it; the routed method's route then
// gets `handlerCount` entries.
class BenchHost : public CPluginBase {
public:
    explicit BenchHost(int handlerCount) {
        const PluginHandlerFunc handler = &CountCall;
        for (int i = 0; i < kRegisteredPlugins; ++i) m_mapPluginContext[RegisteredName(i)] = nullptr;
        for (int i = 0; i < kSubPlugins; ++i) m_mapSubPluginHandler[SubPluginName(i)] = &IgnoreData;
        for (int i = 0; i < kRegisteredPlugins; ++i) {
            RegisterPlugin(RegisteredName(i), handler, &Contexts()[i]);
            std::set<std::string> methods{"quote-update", "order-update"};
            SubscribeMethods(methods, RegisteredName(i));
            m_mapPluginOrder[i] = RegisteredName(i);
        }
        BuildMethodRoutes();
        std::vector<std::string>& route = m_mapMethodRoutes[kRoutedMethod];
        route.clear();
        for (int i = 0; i < handlerCount; ++i) route.push_back(RegisteredName(i % kRegisteredPlugins));
    }

    std::string GetPluginName() override { return "uidata_plugin_bench_host"; }

    // The registry's maps, copied, for the data-model floor.
    const std::map<std::string, PluginDataFunc>& SubPluginHandlers() const { return m_mapSubPluginHandler; }
    const std::map<std::string, PluginHandlerFunc>& PluginHandlers() const { return m_mapPluginHandler; }
    const std::map<std::string, void*>& PluginContexts() const { return m_mapPluginContext; }
    const std::map<std::string, std::vector<std::string>>& MethodRoutes() const { return m_mapMethodRoutes; }
};

// A request as the host sends one: the method and a few other keys.
void FillRequest(CUIData& request) {
    request.SetData(uidata::kCallMethod, kRoutedMethod);
    request.SetData("_CALL_ADDPARAM", "{\"code\":\"600000\",\"market\":1}");
    request.SetData("module_name", "FrameTunnel");
    request.SetData("request_id", "42");
}

// Reports the heap allocations per request that the loop made.
void ReportAllocations(benchmark::State& state, std::size_t before) {
    const double made = static_cast<double>(bench::AllocationCount() - before);
    state.counters["allocs_per_request"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}

std::size_t CallsSoFar() {
    std::size_t calls = 0;
    for (const CallSink& sink : Contexts()) calls += sink.calls;
    return calls;
}

void RouteOurs(benchmark::State& state, int handlerCount) {
    BenchHost host(handlerCount);
    CUIData request;
    FillRequest(request);
    // The first request also shows that the route reaches every handler.
    const std::size_t callsBefore = CallsSoFar();
    host.HandleRequest(&request);
    if (CallsSoFar() - callsBefore != static_cast<std::size_t>(handlerCount))
        state.SkipWithError("the request did not reach every handler");
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) host.HandleRequest(&request);
    ReportAllocations(state, before);
}

void RouteFunctionPointers(benchmark::State& state, int handlerCount) {
    std::vector<PluginHandlerFunc> handlers(static_cast<size_t>(handlerCount), &CountCall);
    std::vector<void*> contexts;
    for (int i = 0; i < handlerCount; ++i) contexts.push_back(&Contexts()[i % kRegisteredPlugins]);
    benchmark::DoNotOptimize(handlers.data());
    CUIData request;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state)
        for (size_t i = 0; i < handlers.size(); ++i) handlers[i](contexts[i], nullptr, &request);
    ReportAllocations(state, before);
}

// The data-model floor: the finds the delivery rule needs, nothing else.
struct RegistryMaps {
    std::map<std::string, PluginDataFunc> subPlugins;
    std::map<std::string, PluginHandlerFunc> handlers;
    std::map<std::string, void*> contexts;
    std::map<std::string, std::vector<std::string>> routes;

    void Deliver(const std::string& name, CUIData* data) const {
        const auto subPlugin = subPlugins.find(name);
        if (subPlugin != subPlugins.end()) {
            subPlugin->second(name.c_str(), data);
            return;
        }
        const auto handler = handlers.find(name);
        if (handler == handlers.end()) return;
        const auto context = contexts.find(name);
        if (context == contexts.end()) return;
        handler->second(context->second, name.c_str(), data);
    }
};

void RouteDataModel(benchmark::State& state, int handlerCount) {
    const BenchHost host(handlerCount);
    const RegistryMaps maps{host.SubPluginHandlers(), host.PluginHandlers(), host.PluginContexts(),
                            host.MethodRoutes()};
    const std::string method = kRoutedMethod;
    CUIData request;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        const auto route = maps.routes.find(method);
        for (const std::string& name : route->second) maps.Deliver(name, &request);
    }
    ReportAllocations(state, before);
}

void RouteSignals2(benchmark::State& state, int handlerCount) {
    boost::signals2::signal<void(CUIData*)> signal;
    for (int i = 0; i < handlerCount; ++i) {
        CallSink* context = &Contexts()[i % kRegisteredPlugins];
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
        void (*run)(benchmark::State&, int);
    } contenders[] = {
        {"ours", &RouteOurs},
        {"floor-loop", &RouteFunctionPointers},
        {"floor-model", &RouteDataModel},
        {"peer-signals2", &RouteSignals2},
    };
    for (const int handlerCount : kHandlerCounts)
        for (const auto& contender : contenders) {
            const std::string name = "route/" + std::to_string(handlerCount) + "/" + contender.contender;
            benchmark::RegisterBenchmark(name.c_str(), contender.run, handlerCount);
        }
}

}  // namespace bench
