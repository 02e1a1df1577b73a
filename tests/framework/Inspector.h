#ifndef UIDATA_TESTS_FRAMEWORK_INSPECTOR_H
#define UIDATA_TESTS_FRAMEWORK_INSPECTOR_H

// What the framework tests plug into CPluginBase: a plug-in whose registry
// and loaders are open to the test and whose hooks record their calls, plain
// handlers that stand for registered children, and send functions that
// record what reaches the application. Configuration scripts are written into
// the test's case folder; the fixture modules are those built next to the tests.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "uidata_plugin/PluginBase.h"
#include "tests/support/CaseFiles.h"

namespace frameworktest {

using testsupport::CaseFiles;

// The creation callback for loads whose modules do not care.
inline const CreateCallbackFunc kNoCallback = nullptr;

// What `action` writes to standard output, which is where fixture modules
// report their creation calls.
std::string CaptureOutput(const std::function<void()>& action);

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

    // Writes a configuration script with these entries of the three lists
    // (testsupport::ConfigScript) as `file` into `files` and loads it;
    // LoadPluginConfig's result.
    bool LoadLists(const CaseFiles& files, const std::string& defaults, const std::string& customs,
                   const std::string& order, const std::string& file = "config.lua");

    std::vector<HookCall> calls;
    bool initResult = true;  // what OnPluginInit returns
    // Runs inside OnProcessRequest and OnProcessResponse, after the call is recorded.
    std::function<void(CQueueTaskItem&, CUIData&)> onProcess;

private:
    std::string m_name;
};

// The four methods every subscriber is subscribed to.
extern const std::set<std::string> kStandardMethods;

// A plug-in that overrides nothing but its name: the framework's default hooks.
class BarePlugin : public CPluginBase {
public:
    std::string GetPluginName() override { return "bare"; }
};

// The context of a registered child that is a plain handler.
struct Receiver {
    explicit Receiver(std::string name, std::function<void(CUIData&)> then = {})
        : label(std::move(name)), action(std::move(then)) {}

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

// Tests of a host plug-in and the children registered with it; the send log
// starts empty. Open, so that tables of cases can act on it.
class HostTest : public testing::Test {
protected:
    HostTest();

public:
    void Subscribe(const std::string& name, std::set<std::string> methods);
    // Registers `name` as a child that `receiver` stands for and subscribes it.
    void Join(const std::string& name, Receiver& receiver, const std::set<std::string>& methods);
    // The trace of a request with these routing keys, routed by `host`.
    std::string Route(const std::string& specifiedPlugin, const std::string& method);

    CaseFiles files;
    Inspector host{"host"};
    Receiver a{"a"};
    Receiver b{"b"};
    Receiver c{"c"};
};

// The same with a plug-in to attach to the host.
class HostAndChildTest : public HostTest {
protected:
    Inspector child{"child"};
};

}  // namespace frameworktest

#endif
