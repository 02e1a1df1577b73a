#include <climits>
#include <cstdlib>
#include <cstring>

#include <json/writer.h>

#include "config/PluginConfig.h"

#include "config/SortedMembership.h"
#include "diagnostics/Diagnostics.h"
#include "norvane_base/JsonObject.h"
#include "script/LuaText.h"
#include "uidata_plugin/ScriptCall.h"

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

// True when `text` is how Lua writes a number ("42", "1.5", "1e+20", "inf").
bool IsNumberText(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// A value of the script's result for reports: its text and the Lua type it
// came from, so that a report says what was found where the loader expected
// something else. A member is null only for a value that converts to nothing
// (an empty table, a function, a userdata: a table holds no nil); a whole
// result that is a string may have been a number, which the script call hands
// over as its text.
std::string Described(const Json::Value& value, bool wholeResult) {
    const std::string text = JsonText(value);
    switch (value.type()) {
        case Json::nullValue: return "{} (an empty table or a function)";
        case Json::stringValue:
            if (wholeResult && IsNumberText(value.asString())) return value.asString() + " (a number, or a string of one)";
            return text + " (a string)";
        case Json::booleanValue: return text + " (a boolean)";
        case Json::arrayValue: return text + " (a table of numbered entries)";
        case Json::objectValue: return text + " (a table)";
        default: return script::LuaNumberText(value.asDouble()).text + std::string(" (a number)");  // 5, not 5.0
    }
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
        diagnostics::Send(diagnostics::Event::kListNotTable, functionName, Described(result, true));
    return true;
}

// The order index in `text`: optional white space, an optional sign, then
// decimal digits up to the first other character, as atoi reads it; no digits
// give 0 (and `digits` false), and values beyond the range of int are clamped to it.
int ParseOrderIndex(const std::string& text, bool& digits) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    digits = end != text.c_str();
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

namespace config {

bool LoadDefaultPlugins(const std::string& scriptPath, const std::string& functionName, PluginContexts& contexts) {
    // A registered child whose name stays enabled stays attached.
    const PluginContexts previous = contexts;
    return LoadList(scriptPath, functionName, contexts,
                    [&contexts, &previous](const std::string& name, const CJsonObject& list, const Json::Value& result) {
                        if (list.GetValue(name, kNumberFormat) == "true") {
                            const auto kept = previous.find(name);
                            // Names come in ascending order into a cleared map: each goes at the end.
                            contexts.emplace_hint(contexts.end(), name, kept != previous.end() ? kept->second : nullptr);
                        } else if (diagnostics::On()) {
                            const Json::Value& value = result[name];
                            if (value.isBool())
                                diagnostics::Send(diagnostics::Event::kDefaultDisabled, name, JsonText(value));
                            else
                                diagnostics::Send(diagnostics::Event::kDefaultNotEnabled, name, Described(value, false));
                        }
                    });
}

bool LoadCustomPlugins(const std::string& scriptPath, const std::string& functionName,
                       const CreateCallbackFunc& callback, CustomPlugins& custom, SubPluginHandlers& handlers) {
    return LoadList(scriptPath, functionName, custom,
                    [&](const std::string& name, const CJsonObject& list, const Json::Value& result) {
                        const auto entry = custom.emplace_hint(custom.end(), name, list.GetValue(name, kNumberFormat));
                        // Loaded all the same: the module path is the value's text, as the interface reads it.
                        if (diagnostics::On() && !result[name].isString())
                            diagnostics::Send(diagnostics::Event::kModulePathNotString, name,
                                              Described(result[name], false), entry->second);
                        LoadSubPlugin(name, custom, callback, handlers);
                    });
}

bool LoadPluginsOrder(const std::string& scriptPath, const std::string& functionName, const PluginContexts& enabledNames,
                      const CustomPlugins& customNames, PluginOrder& order) {
    SortedMembership enabled(enabledNames);
    SortedMembership custom(customNames);
    return LoadList(scriptPath, functionName, order,
                    [&](const std::string& name, const CJsonObject& list, const Json::Value& result) {
                        if (!enabled.Contains(name) && !custom.Contains(name)) {
                            if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kOrderNotAdmitted, name);
                            return;
                        }
                        bool digits = false;
                        const int index = ParseOrderIndex(list.GetValue(name, kNumberFormat), digits);
                        if (!digits && diagnostics::On())
                            diagnostics::Send(diagnostics::Event::kOrderNotNumber, name, Described(result[name], false), "",
                                              index);
                        const auto held = order.emplace(index, name);
                        if (held.second) return;
                        // Names come in ascending order, so the later one takes the index.
                        if (diagnostics::On())
                            diagnostics::Send(diagnostics::Event::kOrderTie, held.first->second, name, "", index);
                        held.first->second = name;
                    });
}

}  // namespace config
