// Shows a CPluginBase child: hooks, own methods, CallModuleMethod, PostHandleResult.
//
// `create(name, callback, entry)` makes a new child named by its first
// argument; the host application attaches it with AttachHost. What it does:
//   - every hook prints what it received;
//   - "method-quote" (its own method): asks module "quote_server" for a
//     quote of the task's "symbol"; the call goes up through the host to the
//     application's send function;
//   - "method-order" (its own method): marks the order in the task item as
//     submitted and posts a handle result for "method-process-response",
//     which the host routes to every subscriber of that method;
//   - "method-process-response": the first child to see a handle result not
//     yet handled marks it handled.

#include <memory>
#include <string>
#include <vector>

#include "uidata_plugin/BagJson.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

constexpr char kMethodQuote[] = "method-quote";
constexpr char kMethodOrder[] = "method-order";

class PanelPlugin : public CPluginBase {
public:
    explicit PanelPlugin(std::string name) : m_name(std::move(name)) {}

    std::string GetPluginName() override { return m_name; }

    // The standard methods go to the hooks below; the panel's own methods
    // are handled here, since the base class knows only the standard four.
    bool DispatchMethod(const std::string& method, CQueueTaskItem& taskItem, CUIData& handleResult) override {
        if (method == kMethodQuote) return RequestQuote(taskItem);
        if (method == kMethodOrder) return SubmitOrder(taskItem);
        return CPluginBase::DispatchMethod(method, taskItem, handleResult);
    }

    bool OnPluginInit() override {
        Say("OnPluginInit: ready");
        return true;
    }

    void OnProcessRequest(CQueueTaskItem& taskItem, CUIData& handleResult) override {
        Say("OnProcessRequest task " + support::BagToText(taskItem) + ", result " + support::BagToText(handleResult));
    }

    void OnProcessResponse(CQueueTaskItem& taskItem, CUIData& handleResult) override {
        Say("OnProcessResponse task " + support::BagToText(taskItem) + ", result " + support::BagToText(handleResult));
        bool handled = false;
        if (handleResult.GetDataBool(uidata::kResultHandle, handled) && !handled) {
            handleResult.SetData(uidata::kResultHandle, true);
            Say("marks the result handled");
        }
    }

    void OnMethodResponse(CQueueTaskItem& taskItem) override { Say("OnMethodResponse task " + support::BagToText(taskItem)); }

private:
    bool RequestQuote(CQueueTaskItem& taskItem) {
        const std::string symbol = taskItem.GetDataString("symbol");
        Say("asks quote_server for a quote of " + symbol);
        CUIData call;  // filled by CallModuleMethod; ours again once it returns
        CallModuleMethod(&call, "method-query-quote", symbol, taskItem, "quote_server");
        return true;
    }

    bool SubmitOrder(CQueueTaskItem& taskItem) {
        taskItem.SetData("order_status", "submitted");
        Say("submits the order and posts a handle result for method-process-response");
        PostHandleResult(uidata::kMethodProcessResponse, taskItem);
        Say("post returned");
        return true;
    }

    void Say(const std::string& text) { support::PrintLine(m_name + ": " + text); }

    std::string m_name;
};

// The children live as long as the module, which is never unloaded: the host
// keeps them registered to the end.
std::vector<std::unique_ptr<PanelPlugin>>& Children() {
    static std::vector<std::unique_ptr<PanelPlugin>> children;
    return children;
}

}  // namespace

// Makes the child `name`; the callback and the entry variable are not used.
UIDATA_EXPORT CPluginBase* UIDATA_CALL create(const char* name, CreateCallbackFunc /*callback*/,
                                              PluginDataFunc* /*entry*/) {
    Children().push_back(std::make_unique<PanelPlugin>(name));
    return Children().back().get();
}
