/*
 * Shows a finished CheckResult in one of three forms, each written through support::PrintLine:
 * text in sections, a Graphviz graph of the routes, or one JSON object. The printers only read the
 * result. Drops() gathers the problems of all sections into one list, which the graph and the JSON
 * show whole; the text form prints each section's drops in place and takes just the total from the
 * list.
 */
#include <json/writer.h>

#include "support/BagJson.h"
#include "examples/host/CheckResult.h"
#include "examples/host/HostWiring.h"

namespace demo {
namespace {

// Drops() and PrintText both use this, so a failure reads the same in each form. Call it only when
// `problem` is not empty.
std::string CustomDrop(const CheckResult::CustomPlugin& custom) {
    return "custom plug-in '" + custom.name + "': " + custom.module + ": " + custom.problem;
}

// PrintText's closing line tells the reader to look for this prefix, so the two must stay the
// same.
void PrintDrops(const std::vector<std::string>& drops) {
    for (const std::string& text : drops) support::PrintLine("dropped: " + text);
}

void PrintNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) support::PrintLine("  " + name);
    if (names.empty()) support::PrintLine("  (none)");
}

// A double-quoted Graphviz ID; "\n" inside stays a line break of the label.
std::string DotId(const std::string& text) {
    std::string id = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash is doubled unless an 'n' follows it: a\b becomes "a\\b", while the two
        // characters \n pass through unchanged for Graphviz to read as a line break. A double
        // quote gets a backslash in front, so it cannot end the ID early.
        const bool lineBreak = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
        if ((text[i] == '\\' && !lineBreak) || text[i] == '"') id += '\\';
        id += text[i];
    }
    return id + "\"";
}

// The "plugin " prefix keeps the ID apart from a method of the same name, which gets "method ".
// PrintDot's edges build the same ID, so a change here must be made there too.
std::string PluginNode(const CheckResult::RouteEntry& entry) {
    std::string attributes = entry.custom ? "shape=component" : "shape=box, style=rounded";
    std::string label = entry.name + (entry.custom ? "\\n(sub-plugin)" : "");
    if (!entry.handler) {
        // Replaces the attributes, since each variant sets its own style, but extends the label.
        // The style holding a comma needs quotes in Graphviz.
        attributes = entry.custom ? "shape=component, style=dashed, color=gray40" : "shape=box, style=\"rounded,dashed\"";
        label += "\\nno handler: skipped";
    }
    return "  " + DotId("plugin " + entry.name) + " [label=" + DotId(label) + ", " + attributes + "];";
}

Json::Value JsonList(const std::vector<std::string>& texts) {
    // Starting from an array value makes an empty list print as [] instead of null.
    Json::Value list(Json::arrayValue);
    for (const std::string& text : texts) list.append(text);
    return list;
}

}  // namespace

// The sections come in the order PrintText shows them. A section left out here would still print
// its drops there, but be missing from the total, from the other two forms and from the exit code.
std::vector<std::string> CheckResult::Drops() const {
    std::vector<std::string> drops = scriptDrops;
    drops.insert(drops.end(), defaultDrops.begin(), defaultDrops.end());
    for (const CustomPlugin& custom : customs)
        if (!custom.problem.empty()) drops.push_back(CustomDrop(custom));
    drops.insert(drops.end(), orderDrops.begin(), orderDrops.end());
    drops.insert(drops.end(), wiringDrops.begin(), wiringDrops.end());
    return drops;
}

void PrintText(const CheckResult& result) {
    support::PrintLine("configuration: " + result.script);
    PrintDrops(result.scriptDrops);
    support::PrintLine("default plug-ins (only these may register):");
    PrintNames(result.defaults);
    // A default listed with false is a choice, not a drop, so it is shown without the prefix and
    // not counted.
    for (const std::string& name : result.disabled) support::PrintLine("  (" + name + " is disabled: false)");
    PrintDrops(result.defaultDrops);
    support::PrintLine("custom plug-ins:");
    if (result.customs.empty()) support::PrintLine("  (none)");
    for (const CheckResult::CustomPlugin& custom : result.customs)
        support::PrintLine(custom.problem.empty() ? "  " + custom.name + ": " + custom.module + ": loaded, handler ready"
                                         : "dropped: " + CustomDrop(custom));
    support::PrintLine("order:");
    for (const auto& entry : result.order) support::PrintLine("  " + std::to_string(entry.first) + " " + entry.second);
    if (result.order.empty()) support::PrintLine("  (none)");
    PrintDrops(result.orderDrops);
    support::PrintLine("routes, with the plug-ins uidata-host wires up:");
    for (const std::string& note : result.wiringNotes) support::PrintLine("  (" + note + ")");
    for (const auto& route : result.routes) {
        std::vector<std::string> names;
        for (const CheckResult::RouteEntry& entry : route.second)
            names.push_back(entry.handler ? entry.name : entry.name + " (no handler, skipped)");
        support::PrintLine("  " + route.first + ": " + JoinNames(names));
    }
    if (result.routes.empty()) support::PrintLine("  (none)");
    PrintDrops(result.wiringDrops);
    // Wiring notes are not part of Drops(), so a result with notes alone still ends in "nothing is
    // dropped". One drop gives "1 problem", two give "2 problems".
    const size_t problems = result.Drops().size();
    if (problems == 0)
        support::PrintLine("nothing is dropped");
    else
        support::PrintLine(std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") +
                  ": see the lines starting with 'dropped:'");
}

void PrintDot(const CheckResult& result) {
    support::PrintLine("digraph uidata_routes {");
    support::PrintLine("  graph [rankdir=LR, fontname=Helvetica, labelloc=t, label=" +
              DotId("routes: each method to its plug-ins, in order") + "];");
    support::PrintLine("  node [fontname=Helvetica, fontsize=11];");
    support::PrintLine("  edge [fontname=Helvetica, fontsize=10];");
    // A plug-in on several routes gets one node, because emplace keeps the first entry of a name.
    // CollectRoutes derives both flags from the name alone, so it does not matter which entry is
    // kept.
    std::map<std::string, CheckResult::RouteEntry> plugins;
    for (const auto& route : result.routes)
        for (const CheckResult::RouteEntry& entry : route.second) plugins.emplace(entry.name, entry);
    for (const auto& plugin : plugins) support::PrintLine(PluginNode(plugin.second));
    for (const auto& route : result.routes) {
        support::PrintLine("  " + DotId("method " + route.first) + " [label=" + DotId(route.first) + ", shape=ellipse];");
        // Each edge carries the plug-in's place on the route, counted from 1: a route of A then B
        // gives edges labelled 1 and 2.
        for (size_t i = 0; i < route.second.size(); ++i)
            support::PrintLine("  " + DotId("method " + route.first) + " -> " + DotId("plugin " + route.second[i].name) +
                      " [label=" + DotId(std::to_string(i + 1)) + "];");
    }
    const std::vector<std::string> drops = result.Drops();
    if (!drops.empty()) {
        // Graphviz draws a box around a subgraph only if its name begins with "cluster".
        support::PrintLine("  subgraph cluster_dropped {");
        support::PrintLine("    label=\"dropped\"; style=dashed; color=red; fontcolor=red;");
        // Numbered IDs keep two drops with equal text as separate nodes.
        for (size_t i = 0; i < drops.size(); ++i)
            support::PrintLine("    " + DotId("dropped " + std::to_string(i + 1)) + " [label=" + DotId(drops[i]) +
                      ", shape=note, color=red];");
        support::PrintLine("  }");
    }
    support::PrintLine("}");
}

void PrintJson(const CheckResult& result) {
    Json::Value report(Json::objectValue);
    report["configuration"] = result.script;
    report["defaults"] = JsonList(result.defaults);
    report["disabled"] = JsonList(result.disabled);
    // Set before the loop so that the key is present, as an empty array, when there are no custom
    // plug-ins.
    report["custom_plugins"] = Json::Value(Json::arrayValue);
    for (const CheckResult::CustomPlugin& custom : result.customs) {
        Json::Value entry(Json::objectValue);
        entry["name"] = custom.name;
        entry["module"] = custom.module;
        entry["handler"] = custom.problem.empty();
        if (!custom.problem.empty()) entry["problem"] = custom.problem;
        report["custom_plugins"].append(entry);
    }
    report["order"] = Json::Value(Json::arrayValue);
    for (const auto& held : result.order) {
        Json::Value entry(Json::objectValue);
        entry["index"] = held.first;
        entry["name"] = held.second;
        report["order"].append(entry);
    }
    // The methods are keys of an object, but the plug-ins of each form an array, since their order
    // is the order of the route.
    report["routes"] = Json::Value(Json::objectValue);
    for (const auto& route : result.routes) {
        Json::Value names(Json::arrayValue);
        for (const CheckResult::RouteEntry& entry : route.second) {
            Json::Value plugin(Json::objectValue);
            plugin["name"] = entry.name;
            plugin["kind"] = entry.custom ? "sub-plugin" : "registered";
            plugin["handler"] = entry.handler;
            names.append(plugin);
        }
        report["routes"][route.first] = names;
    }
    report["notes"] = JsonList(result.wiringNotes);
    // A custom plug-in's problem appears here as a full sentence as well as in its own entry
    // above.
    report["dropped"] = JsonList(result.Drops());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    support::PrintLine(Json::writeString(builder, report));
}

}  // namespace demo
