#ifndef UIDATA_CONFIG_PLUGINCONFIG_H
#define UIDATA_CONFIG_PLUGINCONFIG_H

// The configuration loaders: each calls one global function of the
// configuration script and refills one registry map from the table of
// plug-in names it returns. They work on maps the caller owns (CPluginBase's
// registry, whose members of the same names forward here) and know nothing
// of the plug-in class.
//
// Each loader, when its script call succeeds, clears its map and fills it
// anew and returns true; when the call fails, it returns false and leaves the
// map as it was. What a loader drops is reported by the diagnostic channel.

#include <map>
#include <string>

#include "uidata_plugin/PluginTypes.h"

namespace config {

using PluginContexts = std::map<std::string, void*>;       // enabled default name -> context
using CustomPlugins = std::map<std::string, std::string>;  // custom name -> module path
using PluginOrder = std::map<int, std::string>;            // order index -> name
using SubPluginHandlers = std::map<std::string, PluginDataFunc>;

// The default plug-ins marked true. A name that was in `contexts` before and
// stays enabled keeps its context; every other enabled name gets a null one.
bool LoadDefaultPlugins(const std::string& scriptPath, const std::string& functionName, PluginContexts& contexts);

// The custom plug-ins and their module paths; loads each module at once
// (LoadSubPlugin). Handlers of earlier loads stay in `handlers`.
bool LoadCustomPlugins(const std::string& scriptPath, const std::string& functionName,
                       const CreateCallbackFunc& callback, CustomPlugins& custom, SubPluginHandlers& handlers);

// The order indexes of the names that `enabledNames` or `customNames` holds:
// text read as atoi does, clamped to int; of two names with one index the
// later in name order keeps it.
bool LoadPluginsOrder(const std::string& scriptPath, const std::string& functionName, const PluginContexts& enabledNames,
                      const CustomPlugins& customNames, PluginOrder& order);

// Loads the module of custom plug-in `name` (its path in `custom`) and stores
// the handler that its `createsubplugin` writes into `handlers`; does nothing
// when any step fails. An exception of `createsubplugin` passes to the caller.
void LoadSubPlugin(const std::string& name, const CustomPlugins& custom, const CreateCallbackFunc& callback,
                   SubPluginHandlers& handlers);

}  // namespace config

#endif
