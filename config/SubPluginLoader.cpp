#include <exception>

#include "config/PluginConfig.h"
#include "diagnostics/Diagnostics.h"
#include "platform/ModuleAbi.h"
#include "platform/Platform.h"

namespace config {
namespace {

// Why a module failed the loader, for its report: a module built for the
// other C++ ABI cannot work here whatever the system's reason, so that goes
// first; otherwise the system's reason and `likeliest`, what most often
// causes it.
std::string Reason(const std::string& path, const std::string& whyNot, const std::string& likeliest = std::string()) {
    const std::string foreign = platform::ForeignAbiReason(path);
    if (!foreign.empty()) return foreign + " (" + whyNot + ")";
    return likeliest.empty() ? whyNot : whyNot + " (" + likeliest + ")";
}

}  // namespace

void LoadSubPlugin(const std::string& name, const CustomPlugins& custom, const CreateCallbackFunc& callback,
                   SubPluginHandlers& handlers) {
    const auto entry = custom.find(name);
    if (entry == custom.end()) return;
    const std::string& path = entry->second;
    std::string whyNot;  // filled only on failure
    // The handle is dropped on purpose: sub-plugin modules stay loaded for good.
    const platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kModuleNotLoaded, name, path, Reason(path, whyNot));
        return;
    }
    const auto create = reinterpret_cast<CreateSubPluginFunc>(platform::FindExport(module, "createsubplugin", &whyNot));
    if (create == nullptr) {
        // Without the export macro the function is there but not exported: the likeliest mistake.
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kNoExport, name, path,
                              Reason(path, whyNot, "a module exports it when it is declared with UIDATA_EXPORT"));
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
        handlers[name] = handler;
    else if (diagnostics::On())
        diagnostics::Send(diagnostics::Event::kNoHandler, name, path);
}

}  // namespace config
