#include "pluginbase/PluginBase.h"

#include "platform/Compiler.h"
#include "pluginbase/Diagnostics.h"
#include "pluginbase/PluginKeys.h"

namespace {

using RouteTable = std::map<std::string, std::vector<std::string>>;

// HandleRequest is re-entered from handlers: a plug-in posts a result, which
// is routed before the request that carried it goes on, or it rebuilds the
// routes, registers, subscribes or reloads the configuration of the plug-in
// that routes it. A request walks its route by reference and hands each
// handler a name stored in it, so a route table that BuildMethodRoutes
// replaces while requests are being routed on this thread is kept here until
// the outermost HandleRequest returns. Plain per-thread values, so that
// nothing runs at thread exit; the list exists only while it holds a table.
thread_local int t_routingDepth = 0;
thread_local std::vector<RouteTable>* t_retiredRoutes = nullptr;

// One HandleRequest on the thread's stack of them.
class RoutingLevel {
public:
    RoutingLevel() { ++t_routingDepth; }
    ~RoutingLevel() {
        if (--t_routingDepth != 0 || t_retiredRoutes == nullptr) return;
        delete t_retiredRoutes;
        t_retiredRoutes = nullptr;
    }
    RoutingLevel(const RoutingLevel&) = delete;
    RoutingLevel& operator=(const RoutingLevel&) = delete;

    bool TooDeep() const { return t_routingDepth > uidata::kMaxRoutingDepth; }
};

void RetireWhileRouting(RouteTable& replaced) {
    if (t_routingDepth == 0) return;  // nobody walks it: it goes with the caller
    if (t_retiredRoutes == nullptr) t_retiredRoutes = new std::vector<RouteTable>();
    // Moving a map keeps its nodes, so the routes being walked stay where they are.
    t_retiredRoutes->push_back(std::move(replaced));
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
        const diagnostics::HandlerTimer timer(name);
        subPlugin->second(name.c_str(), data);
        return true;
    }
    const auto handler = m_mapPluginHandler.find(name);
    if (handler == m_mapPluginHandler.end()) return false;
    const auto context = m_mapPluginContext.find(name);
    // A null context is what a reload leaves behind until the child registers again.
    if (context == m_mapPluginContext.end() || context->second == nullptr) return false;
    const diagnostics::HandlerTimer timer(name);
    handler->second(context->second, name.c_str(), data);
    return true;
}

// Flattened: the lookups of each delivery are small library calls, and inlined
// they cost about a tenth less per plug-in on the route.
UIDATA_FLATTEN void CPluginBase::HandleRequest(CUIData* data) {
    const RoutingLevel level;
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
        if (DeliverTo(specified, data)) return;
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kFallbackToMethod, specified, method);
    }
    const auto route = m_mapMethodRoutes.find(method);
    if (route == m_mapMethodRoutes.end()) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNoRoute, method);
        return;
    }
    // By index and without copying the names: a route that a handler replaces
    // stays alive, unchanged, until the outermost request returns.
    const std::vector<std::string>& names = route->second;
    for (size_t i = 0; i < names.size(); ++i)
        if (!DeliverTo(names[i], data) && diagnostics::On())
            diagnostics::Send(diagnostics::Event::kSkippedOnRoute, names[i], method);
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
