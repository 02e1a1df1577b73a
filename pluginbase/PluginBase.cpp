#include "uidata_plugin/PluginBase.h"

#include <list>

#include "platform/Compiler.h"
#include "diagnostics/Diagnostics.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

using RouteTable = std::map<std::string, std::vector<std::string>>;

// HandleRequest is re-entered from handlers: a plug-in posts a result, which
// is routed before the request that carried it goes on, or it rebuilds the
// routes, registers, subscribes or reloads the configuration of the plug-in
// that routes it. A request walks its route by reference and hands each
// handler a name stored in it, so a route table that BuildMethodRoutes
// replaces while requests are being routed on this thread is kept here until
// the outermost HandleRequest returns. The deliveries are counted from the
// outermost request on, across every request nested in it. Plain per-thread
// values, so that nothing runs at thread exit; the list exists only while it
// holds a table.
struct RoutingThread {
    int depth;
    int deliveries;  // of the outermost request on this thread
    std::list<RouteTable>* retiredRoutes;
};
thread_local RoutingThread t_routing = {0, 0, nullptr};

// One HandleRequest on the thread's stack of them.
class RoutingLevel {
public:
    RoutingLevel() : m_thread(t_routing) {
        if (++m_thread.depth == 1) m_thread.deliveries = 0;
    }
    ~RoutingLevel() {
        if (--m_thread.depth != 0 || m_thread.retiredRoutes == nullptr) return;
        delete m_thread.retiredRoutes;
        m_thread.retiredRoutes = nullptr;
    }
    RoutingLevel(const RoutingLevel&) = delete;
    RoutingLevel& operator=(const RoutingLevel&) = delete;

    bool TooDeep() const { return m_thread.depth > uidata::kMaxRoutingDepth; }

    // Counts one delivery of `method`'s request; false once the outermost
    // request has used up its deliveries.
    bool MayDeliver(const std::string& method) {
        if (m_thread.deliveries < uidata::kMaxRoutedDeliveries) {
            ++m_thread.deliveries;
            return true;
        }
        RefuseDelivery(m_thread, method);
        return false;
    }

private:
    // Out of line: the routing loop that MayDeliver is part of stays small.
    static UIDATA_NOINLINE void RefuseDelivery(RoutingThread& thread, const std::string& method) {
        if (thread.deliveries != uidata::kMaxRoutedDeliveries) return;
        thread.deliveries = uidata::kMaxRoutedDeliveries + 1;  // reported at the first refusal only
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kTooManyDeliveries, method, "", "", uidata::kMaxRoutedDeliveries);
    }

    RoutingThread& m_thread;
};

// A request named for a registered plug-in without a context; out of line,
// as RefuseDelivery.
UIDATA_NOINLINE void ReportNamedNotAttached(const std::string& name, const std::string& method) {
    if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNamedNotAttached, name, method);
}

void RetireWhileRouting(RouteTable& replaced) {
    RoutingThread& thread = t_routing;
    if (thread.depth == 0) return;  // nobody walks it: it goes with the caller
    if (thread.retiredRoutes == nullptr) thread.retiredRoutes = new std::list<RouteTable>();
    // Moving a map keeps its nodes, so the routes being walked stay where they
    // are; and a list never moves the tables it holds (a vector's growth may
    // copy them instead: Microsoft's std::map has no noexcept move).
    thread.retiredRoutes->push_back(std::move(replaced));
}

}  // namespace

CPluginBase::CPluginBase() : m_pfnSend(nullptr), m_pHost(nullptr) {}

CPluginBase::~CPluginBase() = default;

bool CPluginBase::OnPluginInit() { return false; }

void CPluginBase::OnReserved() {}

void CPluginBase::OnMethodResponse(CQueueTaskItem&) {}

void CPluginBase::OnProcessRequest(CQueueTaskItem&, CUIData&) {}

void CPluginBase::OnProcessResponse(CQueueTaskItem&, CUIData&) {}

void CPluginBase::RegisterPlugin(const std::string& name, const PluginHandlerFunc& handler, void* context) {
    // A handler is called only with a non-null context, so both are required.
    if (context == nullptr || handler == nullptr) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kRegistrationRefused, name, "",
                              context == nullptr ? "null context" : "null handler");
        return;
    }
    const auto enabled = m_mapPluginContext.find(name);
    if (enabled == m_mapPluginContext.end()) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kRegistrationRefused, name, "", "not an enabled default plug-in");
        return;
    }
    enabled->second = context;
    m_mapPluginHandler[name] = handler;
}

void CPluginBase::SubscribeMethods(std::set<std::string>& methods, const std::string& name) {
    methods.insert({uidata::kMethodResponse, uidata::kMethodPluginInit, uidata::kMethodProcessRequest,
                    uidata::kMethodProcessResponse});
    for (const std::string& method : methods) m_mapMethodSubscribers[method].insert(name);
}

void CPluginBase::BuildMethodRoutes() {
    // Built from scratch: appending to the old routes would deliver every
    // request twice to each plug-in that was routed before.
    RouteTable routes;
    for (const auto& [method, subscribers] : m_mapMethodSubscribers) {
        std::vector<std::string> route;
        for (const auto& entry : m_mapPluginOrder)
            if (subscribers.count(entry.second) != 0) route.push_back(entry.second);
        if (!route.empty()) routes.emplace(method, std::move(route));
    }
    m_mapMethodRoutes.swap(routes);
    RetireWhileRouting(routes);
}

bool CPluginBase::DeliverTo(const std::string& name, CUIData* data) {
    const auto subPlugin = m_mapSubPluginHandler.find(name);
    if (subPlugin != m_mapSubPluginHandler.end()) {
        const diagnostics::HandlerTimer timer(name, data);
        subPlugin->second(name.c_str(), data);
        return true;
    }
    const auto handler = m_mapPluginHandler.find(name);
    if (handler == m_mapPluginHandler.end()) return false;
    const auto context = m_mapPluginContext.find(name);
    // No context: the name is not enabled by the configuration now loaded, or
    // not registered again since it was enabled anew.
    if (context == m_mapPluginContext.end() || context->second == nullptr) return false;
    const diagnostics::HandlerTimer timer(name, data);
    handler->second(context->second, name.c_str(), data);
    return true;
}

// Flattened: the lookups of each delivery are small library calls, which
// cost less per plug-in on the route inlined (bench/README.md has the figure).
UIDATA_FLATTEN void CPluginBase::HandleRequest(CUIData* data) {
    RoutingLevel level;
    if (level.TooDeep()) {  // a plug-in that posts to itself without end
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kNestedTooDeep, data->GetDataString(uidata::kCallMethod), "", "",
                              uidata::kMaxRoutingDepth);
        return;
    }
    // Both keys are read first: a handler that rewrites them does not redirect
    // the request being routed.
    const std::string specified = data->GetDataString(uidata::kSpecifyPlugin);
    const std::string method = data->GetDataString(uidata::kCallMethod);
    if (!specified.empty()) {
        if (!level.MayDeliver(method) || DeliverTo(specified, data)) return;
        // A registered plug-in that a reload left without a context is still
        // the one named: the request must not reach the others instead.
        if (m_mapPluginHandler.count(specified) != 0) {
            ReportNamedNotAttached(specified, method);
            return;
        }
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kFallbackToMethod, specified, method);
    }
    const auto route = m_mapMethodRoutes.find(method);
    if (route == m_mapMethodRoutes.end()) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNoRoute, method);
        return;
    }
    // Without copying the names: a route that a handler replaces stays alive,
    // unchanged and where it is, until the outermost request returns.
    const std::vector<std::string>& names = route->second;
    for (const std::string *name = names.data(), *end = name + names.size(); name != end && level.MayDeliver(method);
         ++name)
        if (!DeliverTo(*name, data) && diagnostics::On())
            diagnostics::Send(diagnostics::Event::kSkippedOnRoute, *name, method);
}

bool CPluginBase::DispatchMethod(const std::string& method, CQueueTaskItem& taskItem, CUIData& handleResult) {
    if (method == uidata::kMethodPluginInit) return OnPluginInit();
    if (method == uidata::kMethodProcessRequest) {
        OnProcessRequest(taskItem, handleResult);
        return true;
    }
    if (method == uidata::kMethodProcessResponse) {
        OnProcessResponse(taskItem, handleResult);
        return true;
    }
    if (method == uidata::kMethodResponse) {
        OnMethodResponse(taskItem);
        return true;
    }
    return false;
}

void CPluginBase::AttachHost(CPluginBase* host, std::set<std::string> methods) {
    if (host == nullptr) return;
    m_pHost = host;
    const PluginHandlerFunc handler = &OnHostCallback;
    host->RegisterPlugin(GetPluginName(), handler, this);
    host->SubscribeMethods(methods, GetPluginName());
}

void CPluginBase::SetSendFunction(const PluginDataFunc& fn) { m_pfnSend = fn; }

void CPluginBase::SendData(CUIData* data) {
    if (m_pfnSend == nullptr) return;
    const std::string name = GetPluginName();
    m_pfnSend(name.c_str(), data);
}

int UIDATA_CALL OnHostCallback(void* context, const char* /*pluginName*/, CUIData* data) {
    if (context == nullptr || data == nullptr) return 0;
    CQueueTaskItem taskItem;
    data->GetDataShared(uidata::kTaskItemData, taskItem);
    CUIData handleResult;
    data->GetDataShared(uidata::kHandleResult, handleResult);
    const std::string method = data->GetDataString(uidata::kCallMethod);
    if (method.empty()) {
        handleResult.SetData(uidata::kResultContinue, false);
        return 0;
    }
    static_cast<CPluginBase*>(context)->DispatchMethod(method, taskItem, handleResult);
    return 0;
}
