#include "uidata_plugin/PluginBase.h"

#include <list>

#include "platform/Compiler.h"
#include "diagnostics/Diagnostics.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

using RouteTable = std::map<std::string, std::vector<std::string>>;

class RoutingLevel;

// HandleRequest is re-entered from handlers: a plug-in posts a result, which
// is routed before the request that carried it goes on, or it rebuilds the
// routes, registers, subscribes or reloads the configuration of the plug-in
// that routes it. A request walks its route by reference and hands each
// handler a name stored in it, so a route table that BuildMethodRoutes
// replaces while requests are being routed on this thread is kept here until
// the outermost HandleRequest returns. The deliveries are counted from the
// outermost request on, across every request nested in it. Plain per-thread
// values, so that nothing runs at thread exit; the list exists only while a
// request is being routed and a table was replaced meanwhile.
struct RoutingThread {
    int depth;
    long long deliveries;       // of the outermost request and those nested in it
    long long allowed;          // uidata::MaxRoutedDeliveries(longestRoute)
    std::size_t longestRoute;   // walked since the outermost request began
    bool refusalReported;
    RoutingLevel* innermost;
    std::list<RouteTable>* retiredRoutes;
};
thread_local RoutingThread t_routing = {0, 0, 0, 0, false, nullptr, nullptr};

// One HandleRequest on the thread's stack of them. A nested level knows the
// level whose handler posted it, and so the plug-in that did.
class RoutingLevel {
public:
    RoutingLevel() : m_thread(t_routing), m_outer(m_thread.innermost) {
        if (++m_thread.depth == 1) {
            m_thread.deliveries = 0;
            m_thread.longestRoute = 0;
            m_thread.allowed = uidata::MaxRoutedDeliveries(0);
            m_thread.refusalReported = false;
        }
        m_thread.innermost = this;
    }
    ~RoutingLevel() {
        m_thread.innermost = m_outer;
        if (--m_thread.depth != 0 || m_thread.retiredRoutes == nullptr) return;
        delete m_thread.retiredRoutes;
        m_thread.retiredRoutes = nullptr;
    }
    RoutingLevel(const RoutingLevel&) = delete;
    RoutingLevel& operator=(const RoutingLevel&) = delete;

    // False for a request nested deeper than the nesting bound or posted
    // past the delivery bound, which reaches nobody; neither check reads a key.
    bool MayEnter(const CUIData& data) {
        if (m_thread.depth > uidata::kMaxRoutingDepth) {
            ReportTooDeep(data);
            return false;
        }
        return !PastTheBound();
    }

    // The method of this level's request, for the report of a refusal.
    void Routes(const std::string& method) { m_method = &method; }

    // A route of `length` names is about to be walked.
    void Walks(std::size_t length) {
        if (length <= m_thread.longestRoute) return;
        m_thread.longestRoute = length;
        m_thread.allowed = uidata::MaxRoutedDeliveries(length);
    }

    // Counts the delivery of this level's request to `name`; false when it is
    // a nested request past the delivery bound.
    bool MayDeliver(const std::string& name) {
        if (PastTheBound()) return false;
        ++m_thread.deliveries;
        m_delivering = &name;
        return true;
    }

private:
    // The outermost request always reaches its whole route.
    bool PastTheBound() {
        if (m_outer == nullptr || m_thread.deliveries < m_thread.allowed) return false;
        if (!m_thread.refusalReported) ReportRefusal();
        return true;
    }

    // Out of line: the routing loop stays small.
    static UIDATA_NOINLINE void ReportTooDeep(const CUIData& data) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kNestedTooDeep, data.GetDataString(uidata::kCallMethod), "", "",
                              uidata::kMaxRoutingDepth);
    }

    // Names the outermost request's method and the plug-in whose handler
    // posted this level's request; once per outermost request.
    UIDATA_NOINLINE void ReportRefusal() {
        m_thread.refusalReported = true;
        if (!diagnostics::On()) return;
        const RoutingLevel* outermost = this;
        while (outermost->m_outer != nullptr) outermost = outermost->m_outer;
        const std::string* poster = m_outer->m_delivering;
        diagnostics::Send(diagnostics::Event::kTooManyDeliveries,
                          outermost->m_method != nullptr ? *outermost->m_method : std::string(),
                          poster != nullptr ? *poster : std::string(), "", m_thread.allowed);
    }

    RoutingThread& m_thread;
    RoutingLevel* const m_outer;
    const std::string* m_method = nullptr;
    const std::string* m_delivering = nullptr;  // whose handler runs now
};

// A request named for a plug-in enabled anew and not registered since; out
// of line, as the reports of RoutingLevel.
UIDATA_NOINLINE void ReportNamedNotAttached(const std::string& name, const std::string& method) {
    if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNamedNotAttached, name, method);
}

// A request named for a plug-in it cannot reach goes by its method.
UIDATA_NOINLINE void ReportFallback(const std::map<std::string, PluginHandlerFunc>& handlers, const std::string& name,
                                    const std::string& method) {
    diagnostics::Send(diagnostics::Event::kFallbackToMethod, name, method,
                      handlers.count(name) != 0 ? "is registered but not enabled by the configuration" : "");
}

// Whether `name` is enabled and has registered, but not since the reload
// that enabled it anew: it has a handler and an empty context.
bool AwaitsRegistrationAgain(const std::map<std::string, PluginHandlerFunc>& handlers,
                             const std::map<std::string, void*>& contexts, const std::string& name) {
    const auto context = contexts.find(name);
    return context != contexts.end() && context->second == nullptr && handlers.count(name) != 0;
}

// Where BuildMethodRoutes puts the table it replaces while a request on this
// thread may walk it, made before anything changes: when memory runs out
// here, the tables stay as they were. Null when no request is being routed.
RouteTable* PlaceForTheReplacedRoutes() {
    RoutingThread& thread = t_routing;
    if (thread.depth == 0) return nullptr;  // nobody walks it: it goes with the caller
    if (thread.retiredRoutes == nullptr) thread.retiredRoutes = new std::list<RouteTable>();
    // A list never moves the tables it holds (a vector's growth may copy
    // them: Microsoft's std::map has no noexcept move).
    return &thread.retiredRoutes->emplace_back();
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
    // Swapping a map keeps its nodes, so the routes being walked stay where
    // they are; swaps do not allocate.
    if (RouteTable* replaced = PlaceForTheReplacedRoutes()) replaced->swap(m_mapMethodRoutes);
    m_mapMethodRoutes.swap(routes);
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
    if (!level.MayEnter(*data)) return;
    // Both keys are read first: a handler that rewrites them does not redirect
    // the request being routed.
    const std::string specified = data->GetDataString(uidata::kSpecifyPlugin);
    const std::string method = data->GetDataString(uidata::kCallMethod);
    level.Routes(method);
    if (!specified.empty()) {
        if (!level.MayDeliver(specified) || DeliverTo(specified, data)) return;
        // Enabled anew by a reload, the plug-in is still the one named: the
        // request must not reach the others instead.
        if (AwaitsRegistrationAgain(m_mapPluginHandler, m_mapPluginContext, specified)) {
            ReportNamedNotAttached(specified, method);
            return;
        }
        if (diagnostics::On()) ReportFallback(m_mapPluginHandler, specified, method);
    }
    const auto route = m_mapMethodRoutes.find(method);
    if (route == m_mapMethodRoutes.end()) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNoRoute, method);
        return;
    }
    // Without copying the names: a route that a handler replaces stays alive,
    // unchanged and where it is, until the outermost request returns.
    const std::vector<std::string>& names = route->second;
    level.Walks(names.size());
    for (const std::string *name = names.data(), *end = name + names.size(); name != end && level.MayDeliver(*name);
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
