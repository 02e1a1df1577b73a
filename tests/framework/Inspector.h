#ifndef UIDATA_TESTS_FRAMEWORK_INSPECTOR_H
#define UIDATA_TESTS_FRAMEWORK_INSPECTOR_H

// What the framework tests plug into CPluginBase: a plug-in whose registry
// and loaders are open to the test and whose hooks record their calls, plain
// handlers that stand for registered children, and send functions that
// record what reaches the application.

#include <functional>
#include <string>
#include <vector>

#include "pluginbase/PluginBase.h"

namespace frameworktest {

// One call of a method hook. The pointers identify the objects the hook got;
// they are null where the hook has no such parameter.
struct HookCall {
    std::string hook;
    const CQueueTaskItem* taskItem;
    const CUIData* handleResult;
};

class Inspector : public CPluginBase {
public:
    explicit Inspector(std::string name = "inspector");

    std::string GetPluginName() override;
    bool OnPluginInit() override;
    void OnMethodResponse(CQueueTaskItem& taskItem) override;
    void OnProcessRequest(CQueueTaskItem& taskItem, CUIData& handleResult) override;
    void OnProcessResponse(CQueueTaskItem& taskItem, CUIData& handleResult) override;

    using CPluginBase::LoadCustomPlugins;
    using CPluginBase::LoadDefaultPlugins;
    using CPluginBase::LoadPluginsOrder;
    using CPluginBase::LoadSubPlugin;

    using CPluginBase::m_mapCustomPlugins;
    using CPluginBase::m_mapMethodRoutes;
    using CPluginBase::m_mapMethodSubscribers;
    using CPluginBase::m_mapPluginContext;
    using CPluginBase::m_mapPluginHandler;
    using CPluginBase::m_mapPluginOrder;
    using CPluginBase::m_mapSubPluginHandler;
    using CPluginBase::m_pfnSend;
    using CPluginBase::m_pHost;

    // The hook names in call order.
    std::vector<std::string> HookNames() const;

    std::vector<HookCall> calls;
    bool initResult = true;  // what OnPluginInit returns
    // Runs inside OnProcessRequest and OnProcessResponse, after the call is recorded.
    std::function<void(CQueueTaskItem&, CUIData&)> onProcess;

private:
    std::string m_name;
};

// A plug-in that overrides nothing but its name: the framework's default hooks.
class BarePlugin : public CPluginBase {
public:
    std::string GetPluginName() override { return "bare"; }
};

// The context of a registered child that is a plain handler.
struct Receiver {
    std::string label;
    std::function<void(CUIData&)> action;  // runs after the trace entry is written
};

// Registered handlers: append "<plug-in name>:<label>;" (ReceiverHandler) or
// "<plug-in name>:<label>/other;" (OtherReceiverHandler) to the request's
// "trace" key, then run the receiver's action. The context is a Receiver.
int UIDATA_CALL ReceiverHandler(void* context, const char* pluginName, CUIData* data);
int UIDATA_CALL OtherReceiverHandler(void* context, const char* pluginName, CUIData* data);

// What an application's send function received.
struct SentMessage {
    std::string function;    // "first" or "second": which send function
    std::string pluginName;  // the name it was given
    const CUIData* data;
    std::string text;  // the bag's content at the time of the send
};

// Everything the two send functions received since the last ClearSent().
const std::vector<SentMessage>& Sent();
void ClearSent();
int UIDATA_CALL SendFirst(const char* pluginName, CUIData* data);
int UIDATA_CALL SendSecond(const char* pluginName, CUIData* data);

// The "trace" key that fixture modules and receivers append to.
std::string Trace(const CUIData& data);

// A request bag with the given routing keys; an empty value leaves the key out.
void MakeRequest(CUIData& request, const std::string& specifiedPlugin, const std::string& method);

}  // namespace frameworktest

#endif
