#include "plugin/UidataPluginMgr.h"

#include <atomic>

namespace {

constexpr char kManagerName[] = "uidata_plugin_uidatamgr";
constexpr char kConfigurationScript[] = "\\LuaInterface\\plugin\\uidataplugins.lua";

// True on the thread that runs the manager's constructor, while it runs: a
// module that calls `create` or the entry function from its initialisation
// would otherwise wait for the construction it is part of.
thread_local bool t_constructingManager = false;

// Set when the manager's exit-time destructor starts; a plain atomic, so it
// outlives every object with a destructor.
std::atomic<bool> g_managerDestroyed{false};

class ConstructionMark {
public:
    ConstructionMark() { t_constructingManager = true; }
    ~ConstructionMark() { t_constructingManager = false; }
    ConstructionMark(const ConstructionMark&) = delete;
    ConstructionMark& operator=(const ConstructionMark&) = delete;
};

// The storage of the one manager, which marks its own destruction.
struct ManagerInstance {
    ~ManagerInstance() { g_managerDestroyed.store(true); }
    SP_UidataPluginMgr manager;
};

}  // namespace

SP_UidataPluginMgr::SP_UidataPluginMgr() {
    const ConstructionMark mark;
    const CreateCallbackFunc callback = &NullCreateCallback;
    LoadPluginConfig(kConfigurationScript, callback);
}

SP_UidataPluginMgr::~SP_UidataPluginMgr() = default;

std::string SP_UidataPluginMgr::GetPluginName() { return kManagerName; }

SP_UidataPluginMgr* GetManager() {
    if (t_constructingManager || g_managerDestroyed.load()) return nullptr;
    // A function-local static: constructed once, thread-safely; if the
    // constructor throws, the next call constructs it again.
    static ManagerInstance instance;
    return &instance.manager;
}

int UIDATA_CALL OnManagerRequest(const char* /*pluginName*/, CUIData* data) {
    if (data == nullptr) return 0;
    if (SP_UidataPluginMgr* manager = GetManager()) manager->HandleRequest(data);
    return 0;
}

int UIDATA_CALL NullCreateCallback() { return 0; }

CPluginBase* UIDATA_CALL create(const char* /*unused*/, CreateCallbackFunc /*unusedCallback*/,
                                PluginDataFunc* entry) {
    if (entry != nullptr) *entry = &OnManagerRequest;
    return GetManager();
}
