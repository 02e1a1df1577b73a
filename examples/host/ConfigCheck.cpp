#include "examples/host/ConfigCheck.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <json/writer.h>

#include "examples/host/BagJson.h"
#include "examples/host/HostWiring.h"
#include "host/JsonObject.h"
#include "platform/Platform.h"
#include "pluginbase/PluginBase.h"
#include "script/ScriptBridge.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

int UIDATA_CALL NoCreateCallback() { return 0; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string JsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// What one script function returned, read directly for the explanations.
struct ScriptList {
    const char* function = "";
    const char* consequence = "";  // of the function failing
    bool ok = false;
    Json::Value value;  // the table on success, the error text on failure

    bool Has(const std::string& name) const { return ok && value.isObject() && value.isMember(name); }
    std::vector<std::string> Names() const {
        return ok && value.isObject() ? value.getMemberNames() : std::vector<std::string>();
    }
};

ScriptList CallList(const fs::path& script, const char* function, const char* consequence) {
    ScriptList list;
    list.function = function;
    list.consequence = consequence;
    list.ok = CallScriptFunction(script.string(), function, Json::Value(), list.value, true);
    return list;
}

// The system's reason, without the path that dlerror puts in front of it.
std::string Reason(const std::string& path, const std::string& whyNot) {
    const std::string prefix = path + ": ";
    return whyNot.compare(0, prefix.size(), prefix) == 0 ? whyNot.substr(prefix.size()) : whyNot;
}

// Why the module at `path` gives no handler, in the order the loader meets it.
// The file is looked for first: on Windows a missing file and a missing
// dependency give the same error code.
std::string ModuleProblem(const std::string& path) {
    const fs::path file(path);
    std::error_code ignored;
    if (file.has_parent_path() && !fs::exists(file, ignored)) return "file not found";
    std::string whyNot;
    const platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) return "cannot be loaded: " + Reason(path, whyNot);
    if (platform::FindExport(module, "createsubplugin", &whyNot) == nullptr)
        return "no export createsubplugin: " + Reason(path, whyNot);
    return "createsubplugin wrote no handler";
}

// A plug-in host of its own, configured by the framework exactly as the
// manager is, whose registry the check reads.
class ConfigurationCheck final : public CPluginBase {
public:
    std::string GetPluginName() override { return "uidata-host-check"; }

    int Run(const fs::path& hostDirectory) {
        const fs::path script = hostDirectory / fs::path(kConfigurationScript).make_preferred();
        PrintLine("configuration: " + script.string());
        // The framework joins a relative script path to the directory of the
        // running executable, here uidata-host's: reach the script from there.
        std::error_code ignored;  // no relative path: empty
        const fs::path fromHere = fs::relative(script, GetHostDirectory(), ignored);
        if (fromHere.empty()) {
            std::cerr << "uidata-host: --check: " << script.string()
                      << " cannot be reached from the directory of uidata-host (on Windows: another drive)\n";
            return kExitCannotRun;
        }
        const CreateCallbackFunc callback = &NoCreateCallback;
        LoadPluginConfig(fromHere.string(), callback);

        m_defaults = CallList(script, "GetDefaultPlugins", "no plug-in may register");
        m_customs = CallList(script, "GetCustomPlugins", "no custom plug-in is loaded");
        m_order = CallList(script, "SetPluginsOrder", "nothing is ordered, so no method has a route");
        ReportScriptFailures();
        ReportDefaults();
        ReportCustoms();
        ReportOrder();
        ReportRoutes();
        if (m_problems == 0) {
            PrintLine("nothing is dropped");
            return kExitOk;
        }
        PrintLine(std::to_string(m_problems) + " problem" + (m_problems == 1 ? "" : "s") +
                  ": see the lines starting with 'dropped:'");
        return kExitProblems;
    }

private:
    void Drop(const std::string& text) {
        PrintLine("dropped: " + text);
        ++m_problems;
    }

    bool Admitted(const std::string& name) const {
        return m_mapPluginContext.count(name) != 0 || m_mapCustomPlugins.count(name) != 0;
    }

    bool Ordered(const std::string& name) const {
        for (const auto& entry : m_mapPluginOrder)
            if (entry.second == name) return true;
        return false;
    }

    void ReportScriptFailures() {
        // A script that cannot run at all fails every call with the same text.
        if (!m_defaults.ok && !m_customs.ok && !m_order.ok && m_defaults.value == m_customs.value &&
            m_customs.value == m_order.value) {
            Drop("the configuration cannot be run: " + m_defaults.value.asString());
            return;
        }
        for (const ScriptList* list : {&m_defaults, &m_customs, &m_order}) {
            if (!list->ok)
                Drop(std::string(list->function) + " failed: " + list->value.asString() + "; " + list->consequence);
            else if (!list->value.isObject() && !list->value.isNull())
                Drop(std::string(list->function) + " returned " + JsonText(list->value) +
                     ", not a table keyed by plug-in names; " + list->consequence);
        }
    }

    void ReportDefaults() {
        PrintLine("default plug-ins (only these may register):");
        for (const auto& entry : m_mapPluginContext) PrintLine("  " + entry.first);
        if (m_mapPluginContext.empty()) PrintLine("  (none)");
        for (const std::string& name : m_defaults.Names()) {
            const Json::Value& value = m_defaults.value[name];
            if (m_mapPluginContext.count(name) != 0) continue;
            if (value.isBool())
                PrintLine("  (" + name + " is disabled: false)");
            else
                Drop("default plug-in " + Quoted(name) + " is not enabled: its value " + JsonText(value) +
                     " is neither true nor \"true\"");
        }
    }

    void ReportCustoms() {
        PrintLine("custom plug-ins:");
        if (m_mapCustomPlugins.empty()) PrintLine("  (none)");
        for (const auto& entry : m_mapCustomPlugins) {
            const std::string& name = entry.first;
            const std::string shown = fs::path(entry.second).lexically_normal().string();
            if (m_mapSubPluginHandler.count(name) != 0)
                PrintLine("  " + name + ": " + shown + ": loaded, handler ready");
            else
                Drop("custom plug-in " + Quoted(name) + ": " + shown + ": " + ModuleProblem(entry.second));
        }
    }

    void ReportOrder() {
        PrintLine("order:");
        for (const auto& entry : m_mapPluginOrder) PrintLine("  " + std::to_string(entry.first) + " " + entry.second);
        if (m_mapPluginOrder.empty()) PrintLine("  (none)");
        if (!m_order.ok) return;
        for (const std::string& name : m_order.Names()) {
            if (!Admitted(name))
                Drop(Quoted(name) + " has an order index but is neither an enabled default nor a custom plug-in" +
                     (m_defaults.Has(name) ? " (its default value does not enable it)" : ""));
            else if (!Ordered(name))
                Drop(Quoted(name) + " lost its order index to " + IndexHolder(name) +
                     ", which has the same index; it is on no method route");
        }
        std::set<std::string> admitted;
        for (const auto& entry : m_mapPluginContext) admitted.insert(entry.first);
        for (const auto& entry : m_mapCustomPlugins) admitted.insert(entry.first);
        for (const std::string& name : admitted)
            if (!m_order.Has(name)) Drop(Quoted(name) + " has no order index; it is on no method route");
    }

    // The plug-in that holds the index `name` asked for, as the loader reads it.
    std::string IndexHolder(const std::string& name) const {
        const int index = std::atoi(CJsonObject(m_order.value).GetValue(name, "%.3lf").c_str());
        const auto holder = m_mapPluginOrder.find(index);
        return holder == m_mapPluginOrder.end() ? "another plug-in" : Quoted(holder->second);
    }

    void ReportRoutes() {
        PrintLine("routes, with the plug-ins uidata-host wires up:");
        for (const WiredPlugin& plugin : Wiring()) {
            std::set<std::string> methods = plugin.methods;
            SubscribeMethods(methods, plugin.name);
            if (plugin.child && m_mapPluginContext.count(plugin.name) == 0)
                PrintLine("  (child " + plugin.name + " is not an enabled default: its registration is refused)");
            if (!plugin.child && m_mapCustomPlugins.count(plugin.name) == 0)
                PrintLine("  (sub-plugin " + plugin.name + " is not a custom plug-in here)");
        }
        BuildMethodRoutes();
        for (const auto& route : m_mapMethodRoutes) {
            std::vector<std::string> names;
            for (const std::string& name : route.second)
                names.push_back(m_mapCustomPlugins.count(name) != 0 && m_mapSubPluginHandler.count(name) == 0
                                    ? name + " (no handler, skipped)"
                                    : name);
            PrintLine("  " + route.first + ": " + JoinNames(names));
        }
        if (m_mapMethodRoutes.empty()) PrintLine("  (none)");
    }

    ScriptList m_defaults;
    ScriptList m_customs;
    ScriptList m_order;
    int m_problems = 0;
};

}  // namespace

int CheckConfiguration(const std::string& hostDirectory) {
    std::error_code error;
    const fs::path directory = fs::canonical(hostDirectory, error);
    if (error || !fs::is_directory(directory)) {
        std::cerr << "uidata-host: --check: " << hostDirectory << ": "
                  << (error ? error.message() : "not a directory") << "\n";
        return kExitCannotRun;
    }
    ConfigurationCheck check;
    return check.Run(directory);
}

}  // namespace demo
