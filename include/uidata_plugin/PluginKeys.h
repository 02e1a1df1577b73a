#ifndef UIDATA_PLUGIN_PLUGINKEYS_H
#define UIDATA_PLUGIN_PLUGINKEYS_H

// The CUIData keys and method names that requests and results carry.

namespace uidata {

// Request routing.
inline constexpr char kSpecifyPlugin[] = "_SPECIFY_PLUGIN";  // string: deliver to this plug-in only
inline constexpr char kCallMethod[] = "_CALL_METHOD";        // string: deliver to the method's route

// A module method call (CallModuleMethod).
inline constexpr char kCallAddParam[] = "_CALL_ADDPARAM";
inline constexpr char kCallModule[] = "_CALL_MODULE";
inline constexpr char kModuleName[] = "module_name";
inline constexpr char kFrameTunnel[] = "FrameTunnel";  // the value of "module_name"

// Bags stored shared in a request.
inline constexpr char kTaskItemData[] = "_TASKITEM_DATA";
inline constexpr char kHandleResult[] = "_HANDLE_RESULT";

// The handle-result bag.
inline constexpr char kResultHandle[] = "_RESULT_PARAM_HANDLE";
inline constexpr char kResultContinue[] = "_RESULT_PARAM_CONTINUE";
inline constexpr char kResultHaveTask[] = "_RESULT_PARAM_HAVETASK";
inline constexpr char kResultTaskItem[] = "_RESULT_PARAM_TASKITEM";

// The standard methods, which every subscriber subscribes to.
inline constexpr char kMethodResponse[] = "method-response";
inline constexpr char kMethodPluginInit[] = "method-plugin-init";
inline constexpr char kMethodProcessRequest[] = "method-process-request";
inline constexpr char kMethodProcessResponse[] = "method-process-response";

}  // namespace uidata

#endif
