// CPluginBase's configuration members: its registry maps handed to the
// loaders of config/, which know nothing of the plug-in class.

#include "uidata_plugin/PluginBase.h"

#include "config/PluginConfig.h"

bool CPluginBase::LoadPluginConfig(const std::string& scriptPath, const CreateCallbackFunc& callback) {
    // All three run, in this order: the order admits only names the first two entered.
    const bool defaults = LoadDefaultPlugins(scriptPath, "GetDefaultPlugins");
    const bool customs = LoadCustomPlugins(scriptPath, "GetCustomPlugins", callback);
    const bool order = LoadPluginsOrder(scriptPath, "SetPluginsOrder");
    return defaults && customs && order;
}

bool CPluginBase::LoadDefaultPlugins(const std::string& scriptPath, const std::string& functionName) {
    return config::LoadDefaultPlugins(scriptPath, functionName, m_mapPluginContext);
}

bool CPluginBase::LoadCustomPlugins(const std::string& scriptPath, const std::string& functionName,
                                    const CreateCallbackFunc& callback) {
    return config::LoadCustomPlugins(scriptPath, functionName, callback, m_mapCustomPlugins, m_mapSubPluginHandler);
}

bool CPluginBase::LoadPluginsOrder(const std::string& scriptPath, const std::string& functionName) {
    return config::LoadPluginsOrder(scriptPath, functionName, m_mapPluginContext, m_mapCustomPlugins, m_mapPluginOrder);
}

void CPluginBase::LoadSubPlugin(const std::string& name, const CreateCallbackFunc& callback) {
    config::LoadSubPlugin(name, m_mapCustomPlugins, callback, m_mapSubPluginHandler);
}
