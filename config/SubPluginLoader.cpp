#include "platform/Platform.h"
#include "pluginbase/PluginBase.h"

void CPluginBase::LoadSubPlugin(const std::string& name, const CreateCallbackFunc& callback) {
    const auto entry = m_mapCustomPlugins.find(name);
    if (entry == m_mapCustomPlugins.end()) return;
    // The handle is dropped on purpose: sub-plugin modules stay loaded for good.
    const platform::ModuleHandle module = platform::LoadModule(entry->second);
    if (module == nullptr) return;
    const auto create = reinterpret_cast<CreateSubPluginFunc>(platform::FindExport(module, "createsubplugin"));
    if (create == nullptr) return;
    PluginDataFunc handler = nullptr;
    create(name.c_str(), callback, &handler);
    // A module that wrote no handler gets no entry: a null handler is never called.
    if (handler != nullptr) m_mapSubPluginHandler[name] = handler;
}
