// Shows a custom sub-plugin module: createsubplugin hands back a plain handler.
//
// The manager calls the handler for every request routed to the plug-in's
// name, by name or by method. It notes each request it sees in the request's
// task item, a bag shared with the request: the plug-ins after this one, and
// the sender, see the note.

#include <string>

#include "uidata_plugin/BagJson.h"
#include "uidata_plugin/PluginKeys.h"
#include "uidata_plugin/PluginTypes.h"

namespace {

int UIDATA_CALL AuditRequest(const char* pluginName, CUIData* request) {
    CUIData taskItem;
    const bool hasTask = request->GetDataShared(uidata::kTaskItemData, taskItem);
    support::PrintLine(std::string(pluginName) + " (sub-plugin) got " +
                    request->GetDataString(uidata::kCallMethod) + ", task " +
                    (hasTask ? support::BagToText(taskItem) : "none"));
    if (hasTask) taskItem.SetData("audited_by", pluginName);
    return 0;
}

}  // namespace

// Called once for each custom plug-in name that names this module; the name
// is valid during the call only. The creation callback is not needed here.
UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char* /*pluginName*/, CreateCallbackFunc /*callback*/,
                                              PluginDataFunc* handler) {
    *handler = &AuditRequest;
    return 0;
}
