// A custom sub-plugin module that the kit test builds with pkg-config: its
// handler uses norvane_base (CUIData) and the framework (CQueueTaskItem), so
// the module links both. "method-kit-throw" throws, to show that a handler's
// exception reaches the host through the module.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

int UIDATA_CALL Receive(const char* pluginName, CUIData* request) {
    const std::string method = request->GetDataString(uidata::kCallMethod);
    if (method == "method-kit-throw") throw std::runtime_error(std::string("kit plug-in ") + pluginName + " refuses " + method);
    CQueueTaskItem taskItem;
    request->GetDataShared(uidata::kTaskItemData, taskItem);
    std::printf("kit plug-in %s got %s with a %s holding %s\n", pluginName, method.c_str(), taskItem.GetTypeName(),
                taskItem.GetDataString("symbol").c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char*, CreateCallbackFunc, PluginDataFunc* handler) {
    *handler = &Receive;
    return 0;
}
