// A child plug-in module: `create(name, ...)` makes a CPluginBase child of
// that name, which the host application attaches to the manager
// (child->AttachHost(manager, methods)). The attachment registers the child,
// refused silently unless the host's configuration enables the name in
// GetDefaultPlugins, and subscribes it to `methods` and the four standard
// methods; it is on a method's route once SetPluginsOrder gives it an index.

#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

// A method of this plug-in's own, which the host subscribes it to.
constexpr char kMethodMyOwn[] = "method-my-own";

class MyPanel : public CPluginBase {
public:
    explicit MyPanel(std::string name) : m_name(std::move(name)) {}

    std::string GetPluginName() override { return m_name; }

    // "method-plugin-init", which the host sends once it has wired its
    // plug-ins. Nobody reads the result: a child that cannot start must keep
    // that in mind itself.
    bool OnPluginInit() override {
        Say("initialised");
        return true;
    }

    // The base class knows the four standard methods only; methods of one's
    // own are handled here first.
    bool DispatchMethod(const std::string& method, CQueueTaskItem& task, CUIData& handleResult) override {
        if (method != kMethodMyOwn) return CPluginBase::DispatchMethod(method, task, handleResult);
        const std::string symbol = task.GetDataString("symbol");
        Say(method + " for " + symbol + ", asks quote_server");
        CUIData call;  // filled by CallModuleMethod and sent up to the host's send function
        CallModuleMethod(&call, "method-query-quote", symbol, task, "quote_server");
        return true;
    }

    void OnProcessRequest(CQueueTaskItem& task, CUIData& /*handleResult*/) override {
        Say("process request for " + task.GetDataString("symbol"));
    }

private:
    void Say(const std::string& text) {
        std::printf("%s: %s\n", m_name.c_str(), text.c_str());
        std::fflush(stdout);
    }

    std::string m_name;
};

}  // namespace

// One call per child the host wants; the callback and the entry variable are
// not used. The children live as long as the module, which is never unloaded,
// since the manager keeps them registered to the end.
UIDATA_EXPORT CPluginBase* UIDATA_CALL create(const char* name, CreateCallbackFunc /*callback*/,
                                              PluginDataFunc* /*entry*/) {
    if (name == nullptr) return nullptr;
    static std::deque<MyPanel> panels;  // a deque never moves its elements
    return &panels.emplace_back(name);
}
