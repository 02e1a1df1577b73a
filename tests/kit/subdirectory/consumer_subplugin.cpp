// The consumer project's sub-plugin module: says what it receives.

#include <cstdio>
#include <string>

#include "norvane_base/UIData.h"
#include "uidata_plugin/PluginKeys.h"
#include "uidata_plugin/PluginTypes.h"

namespace {

int UIDATA_CALL Receive(const char* pluginName, CUIData* request) {
    std::printf("%s got %s\n", pluginName, request->GetDataString(uidata::kCallMethod).c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char*, CreateCallbackFunc, PluginDataFunc* handler) {
    *handler = &Receive;
    return 0;
}
