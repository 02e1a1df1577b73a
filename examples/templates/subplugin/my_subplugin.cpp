// A custom sub-plugin module: createsubplugin hands the manager a plain
// handler, which then receives every request routed to the plug-in's name.
//
// The host's configuration names the module in GetCustomPlugins (plug-in name
// = module path) and gives the name an order index in SetPluginsOrder; the
// host application subscribes the name to its methods. A request that names
// the plug-in in "_SPECIFY_PLUGIN" reaches it without either.

#include <cstdio>
#include <string>

#include "norvane_base/UIData.h"
#include "uidata_plugin/PluginKeys.h"
#include "uidata_plugin/PluginTypes.h"

namespace {

// Runs on the host's thread, inside its call of the entry function. An
// exception thrown here ends the request's routing and reaches that caller.
int UIDATA_CALL Receive(const char* pluginName, CUIData* request) {
    const std::string method = request->GetDataString(uidata::kCallMethod);
    CUIData task;
    if (request->GetDataShared(uidata::kTaskItemData, task)) {
        std::printf("%s got %s for %s\n", pluginName, method.c_str(), task.GetDataString("symbol").c_str());
        task.SetData("seen_by", pluginName);  // the task is shared: the sender sees this
    } else {
        std::printf("%s got %s\n", pluginName, method.c_str());
    }
    std::fflush(stdout);
    return 0;  // ignored
}

}  // namespace

// Called while the manager starts, once per custom plug-in name that names
// this module; the name is valid during the call only, the callback is not
// needed. A module that writes no handler leaves the plug-in without one.
UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char* /*pluginName*/, CreateCallbackFunc /*callback*/,
                                              PluginDataFunc* handler) {
    *handler = &Receive;
    return 0;
}
