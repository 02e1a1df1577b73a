#include "tests/framework/Inspector.h"

#include <utility>

#include "uidata_plugin/PluginKeys.h"
#include "tests/support/BagText.h"
#include "tests/support/ScriptText.h"

namespace frameworktest {

namespace {

// Static because the send functions get no context pointer through which a test could pass its own
// log.
std::vector<SentMessage>& SentLog() {
    static std::vector<SentMessage> sent;
    return sent;
}

// The context is cast unchecked, so register these handlers only with a Receiver. With label "a",
// a call for plug-in "p" adds "p:a;" through ReceiverHandler and "p:a/other;" through
// OtherReceiverHandler.
int Receive(void* context, const char* pluginName, CUIData* data, const std::string& suffix) {
    Receiver& receiver = *static_cast<Receiver*>(context);
    data->SetData("trace", Trace(*data) + pluginName + ":" + receiver.label + suffix + ";");
    // Runs after the entry is written, so entries the action causes in the same bag follow this
    // one.
    if (receiver.action) receiver.action(*data);
    return 0;
}

int RecordSend(const char* function, const char* pluginName, CUIData* data) {
    // The text is taken now because the bag may change or be gone when the test looks; the stored
    // pointer serves only to identify it.
    SentLog().push_back({function, pluginName, data, testsupport::BagToText(*data)});
    return 0;
}

}  // namespace

const std::set<std::string> kStandardMethods = {uidata::kMethodResponse, uidata::kMethodPluginInit,
                                                uidata::kMethodProcessRequest, uidata::kMethodProcessResponse};

Inspector::Inspector(std::string name) : m_name(std::move(name)) {}

std::string Inspector::GetPluginName() { return m_name; }

bool Inspector::OnPluginInit() {
    calls.push_back({"OnPluginInit", nullptr, nullptr});
    return initResult;
}

void Inspector::OnMethodResponse(CQueueTaskItem& taskItem) {
    calls.push_back({"OnMethodResponse", &taskItem, nullptr});
}

void Inspector::OnProcessRequest(CQueueTaskItem& taskItem, CUIData& handleResult) {
    calls.push_back({"OnProcessRequest", &taskItem, &handleResult});
    // The call is already recorded, so hooks that this callback triggers on the same Inspector
    // appear after it in `calls`.
    if (onProcess) onProcess(taskItem, handleResult);
}

void Inspector::OnProcessResponse(CQueueTaskItem& taskItem, CUIData& handleResult) {
    calls.push_back({"OnProcessResponse", &taskItem, &handleResult});
    if (onProcess) onProcess(taskItem, handleResult);
}

std::vector<std::string> Inspector::HookNames() const {
    std::vector<std::string> names;
    for (const HookCall& call : calls) names.push_back(call.hook);
    return names;
}

bool Inspector::LoadLists(const CaseFiles& files, const std::string& defaults, const std::string& customs,
                          const std::string& order, const std::string& file) {
    return LoadPluginConfig(files.Script(testsupport::ConfigScript(defaults, customs, order), file), kNoCallback);
}

std::string CaptureOutput(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

int UIDATA_CALL ReceiverHandler(void* context, const char* pluginName, CUIData* data) {
    return Receive(context, pluginName, data, "");
}

int UIDATA_CALL OtherReceiverHandler(void* context, const char* pluginName, CUIData* data) {
    return Receive(context, pluginName, data, "/other");
}

// Refers to the live log, not a copy: later sends show up in it and ClearSent empties it.
const std::vector<SentMessage>& Sent() { return SentLog(); }

void ClearSent() { SentLog().clear(); }

int UIDATA_CALL SendFirst(const char* pluginName, CUIData* data) { return RecordSend("first", pluginName, data); }

int UIDATA_CALL SendSecond(const char* pluginName, CUIData* data) { return RecordSend("second", pluginName, data); }

std::string Trace(const CUIData& data) { return data.GetDataString("trace"); }

// An empty value leaves its key unset instead of storing an empty string, so a test can route a
// request that lacks the key.
void MakeRequest(CUIData& request, const std::string& specifiedPlugin, const std::string& method) {
    if (!specifiedPlugin.empty()) request.SetData(uidata::kSpecifyPlugin, specifiedPlugin);
    if (!method.empty()) request.SetData(uidata::kCallMethod, method);
}

// GoogleTest builds a new fixture for each test, so sends logged by an earlier test are dropped
// here.
HostTest::HostTest() { ClearSent(); }

void HostTest::Subscribe(const std::string& name, std::set<std::string> methods) {
    host.SubscribeMethods(methods, name);
}

void HostTest::Join(const std::string& name, Receiver& receiver, const std::set<std::string>& methods) {
    // The host is given the receiver's address, so the receiver must outlive any routing to this
    // name.
    host.RegisterPlugin(name, &ReceiverHandler, &receiver);
    Subscribe(name, methods);
}

std::string HostTest::Route(const std::string& specifiedPlugin, const std::string& method) {
    CUIData request;
    MakeRequest(request, specifiedPlugin, method);
    host.HandleRequest(&request);
    // The trace is returned by value because the request dies here; `data` pointers to it in the
    // send log must not be followed afterwards.
    return Trace(request);
}

}  // namespace frameworktest
