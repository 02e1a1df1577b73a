// The custom plug-in module of the manager benchmarks: hands back a handler
// that does nothing.

#include "uidata_plugin/PluginTypes.h"

namespace {

int UIDATA_CALL IgnoreRequest(const char* /*pluginName*/, CUIData* /*data*/) { return 0; }

}  // namespace

UIDATA_EXPORT int UIDATA_CALL createsubplugin(const char* /*pluginName*/, CreateCallbackFunc /*callback*/,
                                              PluginDataFunc* handler) {
    *handler = &IgnoreRequest;
    return 0;
}
