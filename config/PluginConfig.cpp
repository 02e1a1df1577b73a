// The configuration loaders of CPluginBase: each calls one global function of
// the configuration script and refills one registry map from the table of
// plug-in names it returns.

#include <climits>
#include <cstdlib>

#include <json/writer.h>

#include "config/SortedMembership.h"
#include "host/JsonObject.h"
#include "pluginbase/Diagnostics.h"
#include "pluginbase/PluginBase.h"
#include "script/ScriptBridge.h"

namespace {

// Numbers in the lists are read as text with this format, so their text
// begins with their integer part (2 reads "2.000").
constexpr char kNumberFormat[] = "%.3lf";

// A value of the script's result as compact JSON, for reports.
std::string JsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The frame every loader shares: call `functionName` without arguments; on
// failure return false and leave `map` alone; on success clear `map` and call
// `visit(name, list, result)` for each member name of the result, in
// ascending order.
template <typename Map, typename Visit>
bool LoadList(const std::string& scriptPath, const std::string& functionName, Map& map, Visit visit) {
    const Json::Value noArguments;
    Json::Value result;
    if (!CallScriptFunction(scriptPath, functionName, noArguments, result, false)) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kScriptFailed, functionName, scriptPath, result.asString());
        return false;
    }
    map.clear();
    const CJsonObject list(result);
    std::map<std::string, CJsonObject> members;
    if (list.GetAllJsonObject(members))
        for (const auto& member : members) visit(member.first, list, result);
    else if (!result.isNull() && diagnostics::On())  // null: the function returned an empty table
        diagnostics::Send(diagnostics::Event::kListNotTable, functionName, JsonText(result));
    return true;
}

// The order index in `text`: optional white space, an optional sign, then
// decimal digits up to the first other character, as atoi reads it; no digits
// give 0, and values beyond the range of int are clamped to it.
int ParseOrderIndex(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

bool CPluginBase::LoadPluginConfig(const std::string& scriptPath, const CreateCallbackFunc& callback) {
    // All three run, in this order: the order admits only names the first two entered.
    const bool defaults = LoadDefaultPlugins(scriptPath, "GetDefaultPlugins");
    const bool customs = LoadCustomPlugins(scriptPath, "GetCustomPlugins", callback);
    const bool order = LoadPluginsOrder(scriptPath, "SetPluginsOrder");
    return defaults && customs && order;
}

bool CPluginBase::LoadDefaultPlugins(const std::string& scriptPath, const std::string& functionName) {
    return LoadList(scriptPath, functionName, m_mapPluginContext,
                    [this](const std::string& name, const CJsonObject& list, const Json::Value& result) {
                        if (list.GetValue(name, kNumberFormat) == "true") {
                            // Names come in ascending order into a cleared map: each goes at the end.
                            m_mapPluginContext.emplace_hint(m_mapPluginContext.end(), name, nullptr);
                        } else if (diagnostics::On()) {
                            const Json::Value& value = result[name];
                            diagnostics::Send(value.isBool() ? diagnostics::Event::kDefaultDisabled
                                                             : diagnostics::Event::kDefaultNotEnabled,
                                              name, JsonText(value));
                        }
                    });
}

bool CPluginBase::LoadCustomPlugins(const std::string& scriptPath, const std::string& functionName,
                                    const CreateCallbackFunc& callback) {
    return LoadList(scriptPath, functionName, m_mapCustomPlugins,
                    [this, &callback](const std::string& name, const CJsonObject& list, const Json::Value&) {
                        m_mapCustomPlugins.emplace_hint(m_mapCustomPlugins.end(), name,
                                                        list.GetValue(name, kNumberFormat));
                        LoadSubPlugin(name, callback);
                    });
}

bool CPluginBase::LoadPluginsOrder(const std::string& scriptPath, const std::string& functionName) {
    config::SortedMembership enabled(m_mapPluginContext);
    config::SortedMembership custom(m_mapCustomPlugins);
    return LoadList(scriptPath, functionName, m_mapPluginOrder,
                    [&](const std::string& name, const CJsonObject& list, const Json::Value&) {
                        if (!enabled.Contains(name) && !custom.Contains(name)) {
                            if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kOrderNotAdmitted, name);
                            return;
                        }
                        const int index = ParseOrderIndex(list.GetValue(name, kNumberFormat));
                        const auto held = m_mapPluginOrder.emplace(index, name);
                        if (held.second) return;
                        // Names come in ascending order, so the later one takes the index.
                        if (diagnostics::On())
                            diagnostics::Send(diagnostics::Event::kOrderTie, held.first->second, name, "", index);
                        held.first->second = name;
                    });
}
