#ifndef UIDATA_PLUGIN_UIDATAPLUGINMGR_H
#define UIDATA_PLUGIN_UIDATAPLUGINMGR_H

// The module's face towards the host application.
//
// `create` (the module's only export) returns the manager and writes the
// request entry function OnManagerRequest through its third argument. The
// manager is one static object per loaded module, built by the first call of
// `create` or OnManagerRequest: its construction reads the configuration
// script "\LuaInterface\plugin\uidataplugins.lua" under the host executable's
// directory and loads the custom plug-in modules. It does not build the method
// routes: the host calls BuildMethodRoutes once its children have registered.

#include <string>

#include "uidata_plugin/PluginBase.h"

class SP_UidataPluginMgr : public CPluginBase {
public:
    // Reads the configuration; a script that is missing or fails leaves a
    // manager with fewer plug-ins, silently.
    SP_UidataPluginMgr();
    ~SP_UidataPluginMgr() override;

    // "uidata_plugin_uidatamgr".
    std::string GetPluginName() override;
};

// The manager, constructed on the first call; concurrent first callers wait
// for the construction. A construction that throws is tried again next call.
// Null for a call from inside the construction on its own thread (a plug-in
// module that calls `create` while it is being loaded), which would otherwise
// never end, and once the manager's exit-time destructor has run.
SP_UidataPluginMgr* GetManager();

// The request entry function: routes `data` through the manager's
// HandleRequest and returns 0 once every handler has returned. A null request,
// and a request while GetManager gives null, are ignored.
int UIDATA_CALL OnManagerRequest(const char* pluginName, CUIData* data);

// The creation callback handed to every custom plug-in module; returns 0.
int UIDATA_CALL NullCreateCallback();

// Writes OnManagerRequest to `*entry` and returns the manager (null where
// GetManager gives null). The first two arguments are not used. A null
// `entry` is not written through; the manager is returned all the same.
UIDATA_EXPORT CPluginBase* UIDATA_CALL create(const char* unused, CreateCallbackFunc unusedCallback,
                                              PluginDataFunc* entry);

#endif
