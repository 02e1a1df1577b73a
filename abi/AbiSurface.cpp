// The shared types, each reachable from one exported function. The functions
// do nothing; only their signatures matter.

#include "norvane_base/UIData.h"
#include "plugin/UidataPluginMgr.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginTypes.h"
#include "uidata_plugin/TaskItem.h"

UIDATA_EXPORT void uidata_abi_plugin_base(CPluginBase*) {}
UIDATA_EXPORT void uidata_abi_manager(SP_UidataPluginMgr*) {}
UIDATA_EXPORT void uidata_abi_ui_data(CUIData*) {}
UIDATA_EXPORT void uidata_abi_task_item(CQueueTaskItem*) {}
UIDATA_EXPORT void uidata_abi_handle_result(HandleResult*) {}
UIDATA_EXPORT void uidata_abi_function_types(PluginDataFunc, PluginHandlerFunc, CreateCallbackFunc,
                                             CreateSubPluginFunc) {}
