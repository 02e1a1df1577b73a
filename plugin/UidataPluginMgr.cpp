#include "plugin/UidataPluginMgr.h"

namespace {

constexpr char kManagerName[] = "uidata_plugin_uidatamgr";
constexpr char kConfigurationScript[] = "\\LuaInterface\\plugin\\uidataplugins.lua";

}  // namespace

SP_UidataPluginMgr::SP_UidataPluginMgr() {
    const CreateCallbackFunc callback = &NullCreateCallback;
    LoadPluginConfig(kConfigurationScript, callback);
}

SP_UidataPluginMgr::~SP_UidataPluginMgr() = default;

std::string SP_UidataPluginMgr::GetPluginName() { return kManagerName; }

SP_UidataPluginMgr& GetManager() {
    // A function-local static: constructed once, thread-safely; if the
    // constructor throws, the next call constructs it again.
    static SP_UidataPluginMgr manager;
    return manager;
}

int UIDATA_CALL OnManagerRequest(const char* /*pluginName*/, CUIData* data) {
    GetManager().HandleRequest(data);
    return 0;
}

int UIDATA_CALL NullCreateCallback() { return 0; }

CPluginBase* UIDATA_CALL create(const char* /*unused*/, CreateCallbackFunc /*unusedCallback*/,
                                PluginDataFunc* entry) {
    *entry = &OnManagerRequest;
    return &GetManager();
}
