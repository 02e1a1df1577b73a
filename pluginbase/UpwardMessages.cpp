// The messages a plug-in sends upward: a call of another module's method,
// through its host or the application's send function, and a handle result
// posted to its host's routing.

#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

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
