#include "tools/uidata-host/SubPluginAbi.h"

#include "platform/ModuleAbi.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"

namespace demo {
namespace {

// Reads the registry of any plug-in, one of another module too: a pointer to
// a protected member formed here applies to every CPluginBase.
class RegistryReader : public CPluginBase {
public:
    RegistryReader() = delete;

    static const std::map<std::string, std::string>& CustomPlugins(const CPluginBase& plugin) {
        return plugin.*&RegistryReader::m_mapCustomPlugins;
    }
    static const std::map<std::string, PluginDataFunc>& SubPluginHandlers(const CPluginBase& plugin) {
        return plugin.*&RegistryReader::m_mapSubPluginHandler;
    }
};

}  // namespace

std::vector<ForeignSubPlugin> ForeignSubPlugins(const CPluginBase& plugin) {
    std::vector<ForeignSubPlugin> foreign;
    const std::map<std::string, std::string>& modules = RegistryReader::CustomPlugins(plugin);
    for (const auto& handler : RegistryReader::SubPluginHandlers(plugin)) {
        // The module whose code the handler is: the file the loader took, wherever it found it.
        const std::string file = platform::ModuleFileAt(reinterpret_cast<platform::ExportAddress>(handler.second));
        const std::string reason = file.empty() ? std::string() : platform::ForeignAbiReason(file);
        const auto module = modules.find(handler.first);
        if (!reason.empty())
            foreign.push_back({handler.first, module != modules.end() ? module->second : file, reason});
    }
    return foreign;
}

}  // namespace demo
