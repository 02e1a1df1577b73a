// The shared types, each reachable from one exported function. The functions
// do nothing; only their signatures matter.

#include "host/UIData.h"
#include "pluginbase/PluginBase.h"
#include "pluginbase/PluginTypes.h"
#include "pluginbase/TaskItem.h"

UIDATA_EXPORT void uidata_abi_plugin_base(CPluginBase*) {}
UIDATA_EXPORT void uidata_abi_ui_data(CUIData*) {}
UIDATA_EXPORT void uidata_abi_task_item(CQueueTaskItem*) {}
UIDATA_EXPORT void uidata_abi_handle_result(HandleResult*) {}
UIDATA_EXPORT void uidata_abi_function_types(PluginDataFunc, PluginHandlerFunc, CreateCallbackFunc,
                                             CreateSubPluginFunc) {}
