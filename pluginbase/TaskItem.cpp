#include "pluginbase/TaskItem.h"

#include "pluginbase/PluginBase.h"
#include "pluginbase/PluginKeys.h"

CQueueTaskItem::CQueueTaskItem() : m_nReserved(0) {}

CQueueTaskItem::~CQueueTaskItem() = default;

const char* CQueueTaskItem::GetTypeName() { return "QueueTaskItem"; }

void HandleResult::WriteTo(CUIData& target) {
    target.SetData(uidata::kResultHandle, m_bHandle);
    target.SetData(uidata::kResultContinue, m_bContinue);
    target.SetData(uidata::kResultHaveTask, m_bHaveTask);
    target.SetDataShared(uidata::kResultTaskItem, m_taskItem);
}

void CPluginBase::CallModuleMethod(CUIData* data, const std::string& method, const std::string& addParam,
                                   CUIData& taskItem, std::string module) {
    data->SetData(uidata::kCallMethod, method);
    data->SetData(uidata::kCallAddParam, addParam);
    data->SetData(uidata::kCallModule, module);
    data->SetData(uidata::kModuleName, uidata::kFrameTunnel);
    data->SetDataShared(uidata::kTaskItemData, taskItem);
    // The host is preferred: it sends under its own name.
    if (m_pHost != nullptr)
        m_pHost->SendData(data);
    else if (m_pfnSend != nullptr)
        SendData(data);
}

void CPluginBase::PostHandleResult(const std::string& method, CUIData& taskItem) {
    HandleResult result;
    CUIData message;
    CUIData handleResult;
    result.WriteTo(handleResult);
    message.SetData(uidata::kCallMethod, method);
    message.SetDataShared(uidata::kTaskItemData, taskItem);
    message.SetDataShared(uidata::kHandleResult, handleResult);
    CPluginBase* router = m_pHost != nullptr ? m_pHost : this;
    router->HandleRequest(&message);
}
