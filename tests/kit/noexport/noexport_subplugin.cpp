// A sub-plugin module as an author writes it who forgot UIDATA_EXPORT:
// createsubplugin is extern "C" but not exported. On Linux the module then
// exports nothing; on Windows, a DLL without any export declared exports
// every function it has, the C++ library's inline ones included.

#include <cstdio>
#include <string>

#include "norvane_base/UIData.h"
#include "uidata_plugin/PluginKeys.h"
#include "uidata_plugin/PluginTypes.h"

namespace {

int UIDATA_CALL Receive(const char* pluginName, CUIData* request) {
    const std::string method = request->GetDataString(uidata::kCallMethod);
    std::printf("%s got %s\n", pluginName, method.c_str());
    return 0;
}

}  // namespace

extern "C" int UIDATA_CALL createsubplugin(const char*, CreateCallbackFunc, PluginDataFunc* handler) {
    *handler = &Receive;
    return 0;
}
