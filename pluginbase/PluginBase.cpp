#include "uidata_plugin/PluginBase.h"

#include <algorithm>
#include <list>
#include <memory>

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
// replaces while requests are being routed on this thread is kept until the
// outermost HandleRequest returns. The deliveries are counted from the
// outermost request on, across every request nested in it.
//
// All of that lives in the outermost request's level, on its stack; the
// thread holds one plain pointer to the innermost level, so that nothing runs
// at thread exit. The outermost request always reaches its whole route, so it
// checks nothing and counts nothing as it goes: its deliveries so far follow
// from where it is on its route, worked out only when a request nested in it
// asks. The nesting depth and the delivery bound are checked, out of line, by
// nested requests alone.
struct RoutingTree {
    long long nestedDeliveries = 0;      // of the requests nested in the outermost one
    std::size_t longestNestedRoute = 0;  // walked by them so far
    bool refusalReported = false;
    std::unique_ptr<std::list<RouteTable>> retiredRoutes;  // made when a table is replaced
};

class RoutingLevel;
thread_local RoutingLevel* t_innermost = nullptr;

// One HandleRequest on the thread's stack of them. A nested level knows the
// level whose handler posted it, and so the plug-in that did.
class RoutingLevel {
public:
    RoutingLevel() : m_outer(t_innermost) { t_innermost = this; }
    ~RoutingLevel() { t_innermost = m_outer; }
    RoutingLevel(const RoutingLevel&) = delete;
    RoutingLevel& operator=(const RoutingLevel&) = delete;

    // False for a request nested deeper than the nesting bound or posted
    // past the delivery bound, which reaches nobody; neither check reads a key.
    bool MayEnter(const CUIData& data) { return m_outer == nullptr || MayEnterNested(data); }

    // The method of this level's request, for the report of a refusal.
    void Routes(const std::string& method) { m_method = &method; }

    // The request is handed to the plug-in it names, `name`; false when it is
    // a nested request past the delivery bound.
    bool MayDeliverNamed(const std::string& name) {
        m_named = true;
        return MayDeliver(name);
    }

    // The route `names` is about to be walked.
    void Walks(const std::vector<std::string>& names) { m_route = &names; }

    // The request is handed to `name`, the plug-in it names or the next on its
    // route; false when it is a nested request past the delivery bound.
    bool MayDeliver(const std::string& name) {
        if (m_outer != nullptr && !MayDeliverNested()) return false;
        m_delivering = &name;
        return true;
    }

    // Where BuildMethodRoutes puts the table it replaces while this request
    // may walk it: kept until the outermost request returns.
    RouteTable& PlaceForTheReplacedRoutes() {
        std::unique_ptr<std::list<RouteTable>>& retired = Outermost().m_tree.retiredRoutes;
        if (retired == nullptr) retired = std::make_unique<std::list<RouteTable>>();
        // A list never moves the tables it holds (a vector's growth may copy
        // them: Microsoft's std::map has no noexcept move).
        return retired->emplace_back();
    }

private:
    RoutingLevel& Outermost() { return m_outer == nullptr ? *this : *m_outermost; }
    int Depth() const { return m_outer == nullptr ? 1 : m_depth; }

    // The outermost request's deliveries so far: the plug-in it names, and
    // its route up to the name whose handler runs now.
    long long OwnDeliveries() const {
        return (m_named ? 1 : 0) + (m_route != nullptr ? m_delivering - m_route->data() + 1 : 0);
    }

    // Out of line: the routing loop stays small.
    UIDATA_NOINLINE bool MayEnterNested(const CUIData& data) {
        m_outermost = &m_outer->Outermost();
        m_depth = m_outer->Depth() + 1;
        if (m_depth > uidata::kMaxRoutingDepth) {
            ReportTooDeep(data);
            return false;
        }
        return !PastTheBound();
    }

    UIDATA_NOINLINE bool MayDeliverNested() {
        // The route being walked counts towards the bound from its first name on.
        std::size_t& longest = m_outermost->m_tree.longestNestedRoute;
        if (m_route != nullptr && m_route->size() > longest) longest = m_route->size();
        if (PastTheBound()) return false;
        ++m_outermost->m_tree.nestedDeliveries;
        return true;
    }

    // Whether the deliveries so far, of the outermost request and of those
    // nested in it, have reached uidata::MaxRoutedDeliveries of the longest
    // route walked so far.
    bool PastTheBound() {
        const RoutingLevel& outermost = *m_outermost;
        const RoutingTree& tree = outermost.m_tree;
        const std::size_t outermostRoute = outermost.m_route != nullptr ? outermost.m_route->size() : 0;
        const long long allowed = uidata::MaxRoutedDeliveries(std::max(tree.longestNestedRoute, outermostRoute));
        if (tree.nestedDeliveries + outermost.OwnDeliveries() < allowed) return false;
        if (!tree.refusalReported) ReportRefusal(allowed);
        return true;
    }

    static UIDATA_NOINLINE void ReportTooDeep(const CUIData& data) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kNestedTooDeep, data.GetDataString(uidata::kCallMethod), "", "",
                              uidata::kMaxRoutingDepth);
    }

    // Names the outermost request's method and the plug-in whose handler
    // posted this level's request; once per outermost request.
    UIDATA_NOINLINE void ReportRefusal(long long allowed) {
        m_outermost->m_tree.refusalReported = true;
        if (!diagnostics::On()) return;
        const std::string* method = m_outermost->m_method;
        const std::string* poster = m_outer->m_delivering;
        diagnostics::Send(diagnostics::Event::kTooManyDeliveries, method != nullptr ? *method : std::string(),
                          poster != nullptr ? *poster : std::string(), "", allowed);
    }

    RoutingLevel* const m_outer;
    bool m_named = false;                                 // handed to the plug-in it names
    const std::vector<std::string>* m_route = nullptr;    // being walked
    const std::string* m_method = nullptr;
    const std::string* m_delivering = nullptr;            // whose handler runs now
    RoutingTree m_tree;                                   // the outermost level's is the one used
    // Set for a nested level by MayEnterNested, before anything reads them.
    RoutingLevel* m_outermost;
    int m_depth;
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
    RoutingLevel* const innermost = t_innermost;
    if (innermost == nullptr) return nullptr;  // nobody walks it: it goes with the caller
    return &innermost->PlaceForTheReplacedRoutes();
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

// Called, not flattened into HandleRequest, by 32-bit GCC: its three finds
// then keep their keys in registers (bench/README.md has the figure).
UIDATA_NOINLINE_ON_GCC_X86 bool CPluginBase::DeliverTo(const std::string& name, CUIData* data) {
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
        if (!level.MayDeliverNamed(specified) || DeliverTo(specified, data)) return;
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
    level.Walks(names);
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
