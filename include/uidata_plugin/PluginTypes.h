#ifndef UIDATA_PLUGIN_PLUGINTYPES_H
#define UIDATA_PLUGIN_PLUGINTYPES_H

// The function types that cross module boundaries. All use the C calling
// convention (the caller removes the arguments); names travel as C strings
// that are valid for the duration of the call only; results are ignored.

class CUIData;

#if defined(_WIN32) && !defined(_WIN64)
#  define UIDATA_CALL __cdecl
#else
#  define UIDATA_CALL
#endif

// Exports the one entry point of a module (`create`, `createsubplugin`).
#if defined(_WIN32)
#  define UIDATA_EXPORT extern "C" __declspec(dllexport)
#else
#  define UIDATA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A sub-plugin handler, the request entry function of a module and the
// application's send function: (plug-in name, data).
typedef int(UIDATA_CALL* PluginDataFunc)(const char* pluginName, CUIData* data);

// A handler registered with CPluginBase::RegisterPlugin: (context, plug-in
// name, data). The context is the one given at registration.
typedef int(UIDATA_CALL* PluginHandlerFunc)(void* context, const char* pluginName, CUIData* data);

// The creation callback handed to `createsubplugin`; nothing in the
// framework calls it.
typedef int(UIDATA_CALL* CreateCallbackFunc)();

// A sub-plugin module's export `createsubplugin`: called once per plug-in
// name with the name, the creation callback and the address of a handler
// variable that holds null on entry; the module writes its handler there.
typedef int(UIDATA_CALL* CreateSubPluginFunc)(const char* pluginName, CreateCallbackFunc callback,
                                              PluginDataFunc* handler);

#endif
