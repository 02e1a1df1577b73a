#include <exception>

#include "platform/Platform.h"
#include "pluginbase/Diagnostics.h"
#include "pluginbase/PluginBase.h"

void CPluginBase::LoadSubPlugin(const std::string& name, const CreateCallbackFunc& callback) {
    const auto entry = m_mapCustomPlugins.find(name);
    if (entry == m_mapCustomPlugins.end()) return;
    const std::string& path = entry->second;
    std::string whyNot;  // filled only on failure
    // The handle is dropped on purpose: sub-plugin modules stay loaded for good.
    const platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kModuleNotLoaded, name, path, whyNot);
        return;
    }
    const auto create = reinterpret_cast<CreateSubPluginFunc>(platform::FindExport(module, "createsubplugin", &whyNot));
    if (create == nullptr) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kNoExport, name, path, whyNot);
        return;
    }
    PluginDataFunc handler = nullptr;
    try {
        create(name.c_str(), callback, &handler);
    } catch (const std::exception& exception) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kCreateThrew, name, path, exception.what());
        throw;
    }
    // A module that wrote no handler gets no entry: a null handler is never called.
    if (handler != nullptr)
        m_mapSubPluginHandler[name] = handler;
    else if (diagnostics::On())
        diagnostics::Send(diagnostics::Event::kNoHandler, name, path);
}
