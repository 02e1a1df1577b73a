#ifndef UIDATA_PLUGIN_PLUGINBASE_H
#define UIDATA_PLUGIN_PLUGINBASE_H

// CPluginBase: the framework base class of every plug-in.
//
// A plug-in can host child plug-ins. Its registry holds the names the
// configuration admits, the children's handlers and contexts, the methods
// each child subscribed to and, per method, the route: the subscribers in
// configured order. HandleRequest routes a request to the one plug-in named
// in "_SPECIFY_PLUGIN" or to every plug-in on the route of "_CALL_METHOD".
// On the child side, AttachHost registers OnHostCallback with a host, which
// turns routed requests into calls of the method hooks (DispatchMethod).
//
// Children come in two kinds: registered plug-ins (RegisterPlugin, a
// PluginHandlerFunc and a context) and sub-plugins loaded from the custom
// modules the configuration names (LoadPluginConfig, a PluginDataFunc).
//
// Ownership: the registry owns its strings only; contexts, handlers and
// modules are borrowed, and modules are never unloaded. A child must outlive
// its registration. Bags passed in are borrowed for the call.
//
// Threads: none are created and nothing is locked. Registry operations and
// routing must run on one thread at a time. Handlers may call back into the
// plug-in that routes them (post, register, subscribe, rebuild the routes,
// reload the configuration): a request goes on along the route it started
// with, and a rebuilt route takes effect with the next request.
//
// Refused input is dropped silently; only LoadPluginConfig reports, by its
// result. Exceptions of handlers and of the standard containers pass to the
// caller.
//
// Where the members live: the registry, routing, dispatch and attachment in
// pluginbase/PluginBase.cpp; CallModuleMethod and PostHandleResult in
// pluginbase/UpwardMessages.cpp; LoadPluginConfig, its three loaders and
// LoadSubPlugin in pluginbase/Configuration.cpp, which hands the registry
// maps to the loaders of config/.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "norvane_base/UIData.h"
#include "uidata_plugin/PluginTypes.h"
#include "uidata_plugin/TaskItem.h"

NORVANE_BASE_LAYOUT_BEGIN

namespace uidata {

// How deeply HandleRequest may nest on one thread: a handler that posts a
// method its own plug-in receives would otherwise recurse until the stack is
// gone. A request deeper than this is dropped, reaching nobody. A level of a
// small child plug-in that posts from its hook takes about 0.8 KB of stack in
// a 32-bit Windows process and 1.2 KB in a 64-bit Linux one (measured), so the
// bound leaves nearly all of a 1 MiB main-thread stack to the plug-ins' own
// frames.
inline constexpr int kMaxRoutingDepth = 64;

// How many deliveries the requests nested in one outermost HandleRequest may
// lead to. Plug-ins that post back what they receive multiply the work at
// every level below the depth bound: two of them would make about 2^64
// deliveries. Legitimate flows grow with the square of the registry instead:
// in the request->response pattern each of N plug-ins posts one response
// that all N receive, N + N^2 deliveries (4,002,000 for 2,000 plug-ins).
//
// The rule: deliveries are counted from the outermost request on, its own
// and those of every request nested in it, each name a request is handed to
// with or without a handler. A nested request is handed to a name only while
// the count is below MaxRoutedDeliveries(L), where L is the longest route
// that the outermost request or a request nested in it has walked so far:
// 65,536 + 2 * L^2, room for two responses from every plug-in of a route. A
// nested request beyond the bound reaches nobody; the outermost request
// still reaches its whole route. The requests that two plug-ins post back
// for every request they receive stop at 65,544 deliveries (measured: 0.04 s
// on Linux, 0.2 s under Wine for two child plug-ins); those of 2,000 such
// plug-ins at 8 million, twice the work of their legitimate flow.
inline constexpr long long kBaseRoutedDeliveries = 65536;

constexpr long long MaxRoutedDeliveries(std::size_t longestRoute) {
    // A route of 2^30 names would take more memory than a process has; the
    // clamp keeps the square in range.
    const long long names =
        longestRoute < (std::size_t{1} << 30) ? static_cast<long long>(longestRoute) : (1LL << 30);
    return kBaseRoutedDeliveries + 2 * names * names;
}

}  // namespace uidata

class CPluginBase {
public:
    CPluginBase();

    CPluginBase(const CPluginBase&) = delete;
    CPluginBase& operator=(const CPluginBase&) = delete;

    // The virtual operations below form a table that separately built modules
    // call by position. Their order is fixed: never reorder, insert or remove
    // one.

    // Releases the registry; unregisters nothing and unloads no module.
    virtual ~CPluginBase();

    // Hook for "method-plugin-init"; its result is DispatchMethod's. Default false.
    virtual bool OnPluginInit();
    // Reserved; nothing calls it.
    virtual void OnReserved();
    // The plug-in's name, under which it registers, subscribes and sends.
    virtual std::string GetPluginName() = 0;
    // Attaches to `host`: remembers it (even if it refuses the registration),
    // registers OnHostCallback with this plug-in as context and subscribes to
    // `methods` plus the four standard methods. A null host changes nothing.
    virtual void AttachHost(CPluginBase* host, std::set<std::string> methods);
    // The application's send function; null clears it.
    virtual void SetSendFunction(const PluginDataFunc& fn);
    // Admits a child: stores its handler and context when `name` is enabled by
    // the configuration and both are non-null; otherwise does nothing. A second
    // registration replaces the first.
    virtual void RegisterPlugin(const std::string& name, const PluginHandlerFunc& handler, void* context);
    // Reads the plug-in lists of the script at `scriptPath` (relative to the
    // host executable's directory) and loads the custom plug-in modules,
    // handing each `callback`. True when all three lists were read. Contexts
    // of names that stay enabled are kept (see above).
    virtual bool LoadPluginConfig(const std::string& scriptPath, const CreateCallbackFunc& callback);
    // Adds the four standard methods to `methods` (the caller's set changes)
    // and subscribes `name` to every method in it. Any name may subscribe.
    virtual void SubscribeMethods(std::set<std::string>& methods, const std::string& name);
    // Builds each method's route anew from the subscriptions and the order:
    // the subscribers that have an order index, in ascending index. Calling it
    // again without changes gives the same routes.
    virtual void BuildMethodRoutes();
    // Calls the hook of a standard method name (exact match): "method-plugin-init"
    // returns OnPluginInit's result, the three others return true; any other
    // name calls nothing and returns false.
    virtual bool DispatchMethod(const std::string& method, CQueueTaskItem& taskItem, CUIData& handleResult);
    // Routes `data` (not null): to the plug-in named in "_SPECIFY_PLUGIN" if it
    // has a handler, else to every plug-in on the route of "_CALL_METHOD", in
    // order. A name that a reload enabled anew has no context until its
    // plug-in registers again: a request named for it meanwhile reaches
    // nobody. Both keys are read before any handler runs. May be re-entered
    // from a handler, up to uidata::kMaxRoutingDepth levels, and within
    // uidata::MaxRoutedDeliveries (above); what is beyond is dropped.
    virtual void HandleRequest(CUIData* data);
    // Passes `data` and this plug-in's name to the send function, if one is set.
    virtual void SendData(CUIData* data);
    // Hooks for "method-response", "method-process-request" and
    // "method-process-response"; the defaults do nothing.
    virtual void OnMethodResponse(CQueueTaskItem& taskItem);
    virtual void OnProcessRequest(CQueueTaskItem& taskItem, CUIData& handleResult);
    virtual void OnProcessResponse(CQueueTaskItem& taskItem, CUIData& handleResult);
    // Writes a call of `module`'s `method` into `data` ("_CALL_METHOD",
    // "_CALL_ADDPARAM", "_CALL_MODULE", "module_name" = "FrameTunnel", and
    // `taskItem` shared under "_TASKITEM_DATA"), then sends it through the
    // host's SendData, or, without a host, through this plug-in's own send
    // function; with neither it sends nothing.
    virtual void CallModuleMethod(CUIData* data, const std::string& method, const std::string& addParam,
                                  CUIData& taskItem, std::string module);
    // Routes a message carrying `method`, `taskItem` (shared) and a fresh
    // handle result with default flags through the host's HandleRequest, or
    // this plug-in's own without a host. Receivers reach the caller only by
    // writing into the shared task item.
    virtual void PostHandleResult(const std::string& method, CUIData& taskItem);

protected:
    // The configuration loaders behind LoadPluginConfig. Each calls the script
    // function `functionName` and, when the call succeeds, refills its map;
    // when it fails, returns false and leaves the map as it was.
    bool LoadDefaultPlugins(const std::string& scriptPath, const std::string& functionName);
    bool LoadCustomPlugins(const std::string& scriptPath, const std::string& functionName,
                           const CreateCallbackFunc& callback);
    bool LoadPluginsOrder(const std::string& scriptPath, const std::string& functionName);
    // Loads the module of custom plug-in `name` and stores the handler that its
    // `createsubplugin` writes; does nothing when any step fails.
    void LoadSubPlugin(const std::string& name, const CreateCallbackFunc& callback);

    PluginDataFunc m_pfnSend;
    CPluginBase* m_pHost;
    std::map<std::string, std::string> m_mapCustomPlugins;    // custom name -> module path
    std::map<std::string, void*> m_mapPluginContext;          // enabled default name -> context
    std::map<int, std::string> m_mapPluginOrder;              // order index -> name
    std::map<std::string, PluginDataFunc> m_mapSubPluginHandler;
    std::map<std::string, PluginHandlerFunc> m_mapPluginHandler;
    std::map<std::string, std::set<std::string>> m_mapMethodSubscribers;
    std::map<std::string, std::vector<std::string>> m_mapMethodRoutes;

private:
    // Calls the handler of `name`, if it has one; true when a handler ran.
    bool DeliverTo(const std::string& name, CUIData* data);
};

// The handler that AttachHost registers: unpacks the task item and the
// handle-result bag of a routed request and dispatches its method on the
// plug-in given as `context`. A request without a method gets
// "_RESULT_PARAM_CONTINUE" false in its handle-result bag instead. A null
// context or request is ignored. Returns 0.
int UIDATA_CALL OnHostCallback(void* context, const char* pluginName, CUIData* data);

NORVANE_BASE_LAYOUT_END

#endif
