// A custom sub-plugin module built out of tree against the installed kit: its
// handler uses norvane_base (CUIData) and the framework (CQueueTaskItem), so
// the module links both.

#include <cstdio>
#include <string>

#include "pluginbase/PluginBase.h"
#include "pluginbase/PluginKeys.h"

namespace {

int UIDATA_CALL Receive(const char* pluginName, CUIData* request) {
    CQueueTaskItem taskItem;
    request->GetDataShared(uidata::kTaskItemData, taskItem);
    std::printf("kit plug-in %s got %s with a %s holding %s\n", pluginName,
                request->GetDataString(uidata::kCallMethod).c_str(), taskItem.GetTypeName(),
                taskItem.GetDataString("symbol").c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char*, CreateCallbackFunc, PluginDataFunc* handler) {
    *handler = &Receive;
    return 0;
}
