/*
 * Prints a finished check as text, as a Graphviz graph or as JSON, and flattens its per-section
 * findings into one list of drops and one of notes. The printers only read the result. The text
 * report walks the sections and takes just the number of drops from the merged list, while the
 * other two show that list itself. Names are escaped for the text report and quoted for the graph;
 * for JSON that is left to the writer.
 */
#include <json/writer.h>

#include "uidata_plugin/BagJson.h"
#include "tools/uidata-host/CheckResult.h"
#include "tools/uidata-host/HostWiring.h"

namespace demo {
namespace {

// Version of the JSON report's layout: 2 gives each dropped entry and note
// its kind, plug-in and module.
constexpr int kJsonFormatVersion = 2;

// A value that is no string may read as no module path at all (a table): then no path is shown.
Finding CustomDrop(const CheckResult::CustomPlugin& custom) {
    // With name 'a', module 'm.dll' and problem 'no handler' the text becomes "custom plug-in 'a':
    // m.dll: no handler"; without a module the middle part and its colon are left out.
    const std::string module = custom.module.empty() ? std::string() : custom.module + ": ";
    return {custom.kind, custom.name, custom.module, "custom plug-in '" + custom.name + "': " + module + custom.problem};
}

// A line of the text report: names in it may hold anything, control characters escaped.
void Say(const std::string& line) { support::PrintLine(EscapeControls(line)); }

void PrintDrops(const std::vector<Finding>& drops) {
    for (const Finding& found : drops) Say("dropped: " + found.text);
}

void PrintNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) Say("  " + name);
    if (names.empty()) Say("  (none)");
}

// A double-quoted Graphviz ID; "\n" inside stays a line break of the label.
std::string DotId(const std::string& text) {
    std::string id = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test keeps a backslash at the very end from reading past the text. That last
        // backslash is then doubled, so it cannot escape the closing quote.
        const bool lineBreak = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
        if ((text[i] == '\\' && !lineBreak) || text[i] == '"') id += '\\';
        id += text[i];
    }
    return id + "\"";
}

std::string PluginNode(const CheckResult::RouteEntry& entry) {
    std::string attributes = entry.custom ? "shape=component" : "shape=box, style=rounded";
    std::string label = entry.name + (entry.custom ? "\\n(sub-plugin)" : "");
    // Without a handler the attributes are replaced as a whole, so each value has to repeat its
    // shape. The style rounded,dashed is quoted because a bare Graphviz ID cannot hold a comma.
    if (!entry.handler) {
        attributes = entry.custom ? "shape=component, style=dashed, color=gray40" : "shape=box, style=\"rounded,dashed\"";
        label += "\\nno handler: skipped";
    }
    // The prefix in the node's ID keeps a plug-in apart from a method of the same name. The edges
    // in PrintDot must build the ID in the same way, or Graphviz would create a second, bare node.
    return "  " + DotId("plugin " + entry.name) + " [label=" + DotId(label) + ", " + attributes + "];";
}

Json::Value JsonList(const std::vector<std::string>& texts) {
    Json::Value list(Json::arrayValue);
    for (const std::string& text : texts) list.append(text);
    return list;
}

Json::Value JsonFindings(const std::vector<Finding>& findings) {
    Json::Value list(Json::arrayValue);
    for (const Finding& found : findings) {
        Json::Value entry(Json::objectValue);
        entry["kind"] = found.kind;
        // Leaves out an empty plug-in or module, so a reader must test for these two keys; kind
        // and text are written each time.
        if (!found.plugin.empty()) entry["plugin"] = found.plugin;
        if (!found.module.empty()) entry["module"] = found.module;
        entry["text"] = found.text;
        list.append(entry);
    }
    return list;
}

void Append(std::vector<Finding>& to, const std::vector<Finding>& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

// Keeps the order in which PrintText shows the sections. Problems of custom plug-ins are not
// stored as findings, so they are built here from the entries whose problem is not empty.
// CheckConfiguration takes its exit code from this list, so a new kind of drop has to be added
// here as well as to the text report.
std::vector<Finding> CheckResult::Drops() const {
    std::vector<Finding> drops = scriptDrops;
    Append(drops, defaultDrops);
    for (const CustomPlugin& custom : customs)
        if (!custom.problem.empty()) drops.push_back(CustomDrop(custom));
    Append(drops, orderDrops);
    Append(drops, wiringDrops);
    return drops;
}

std::vector<Finding> CheckResult::Notes() const {
    std::vector<Finding> notes = orderNotes;
    Append(notes, wiringNotes);
    return notes;
}

void PrintText(const CheckResult& result) {
    Say("configuration: " + result.script);
    PrintDrops(result.scriptDrops);
    support::PrintLine("default plug-ins (only these may register):");
    PrintNames(result.defaults);
    for (const std::string& name : result.disabled) Say("  (" + name + " is disabled: false)");
    PrintDrops(result.defaultDrops);
    Say("custom plug-ins:");
    if (result.customs.empty()) Say("  (none)");
    for (const CheckResult::CustomPlugin& custom : result.customs)
        Say(custom.problem.empty() ? "  " + custom.name + ": " + custom.module + ": loaded, handler ready"
                                   : "dropped: " + CustomDrop(custom).text);
    Say("order:");
    for (const auto& entry : result.order) Say("  " + std::to_string(entry.first) + " " + entry.second);
    if (result.order.empty()) Say("  (none)");
    for (const Finding& note : result.orderNotes) Say("note: " + note.text);
    PrintDrops(result.orderDrops);
    Say("routes, with the plug-ins uidata-host wires up:");
    for (const Finding& note : result.wiringNotes) Say("  (" + note.text + ")");
    for (const auto& route : result.routes) {
        std::vector<std::string> names;
        for (const CheckResult::RouteEntry& entry : route.second)
            names.push_back(entry.handler ? entry.name : entry.name + " (no handler, skipped)");
        Say("  " + route.first + ": " + JoinNames(names));
    }
    if (result.routes.empty()) Say("  (none)");
    PrintDrops(result.wiringDrops);
    // Equals the number of 'dropped:' lines above, since each list that Drops merges was printed
    // in its section. One gives '1 problem', three give '3 problems'; a drop takes precedence over
    // the remark about missing wiring.
    const size_t problems = result.Drops().size();
    if (problems != 0)
        Say(std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + ": see the lines starting with 'dropped:'");
    else if (result.noWiring)
        Say("nothing is dropped from the configuration, but no route is checked: no wiring given");
    else
        Say("nothing is dropped");
}

void PrintDot(const CheckResult& result) {
    support::PrintLine("digraph uidata_routes {");
    support::PrintLine("  graph [rankdir=LR, fontname=Helvetica, labelloc=t, label=" +
              DotId("routes: each method to its plug-ins, in order") + "];");
    support::PrintLine("  node [fontname=Helvetica, fontsize=11];");
    support::PrintLine("  edge [fontname=Helvetica, fontsize=10];");
    // Keyed by name, so a plug-in on several routes becomes one node. The first entry is kept,
    // which loses nothing as CollectRoutes sets both flags from the name alone.
    std::map<std::string, CheckResult::RouteEntry> plugins;
    for (const auto& route : result.routes)
        for (const CheckResult::RouteEntry& entry : route.second) plugins.emplace(entry.name, entry);
    for (const auto& plugin : plugins) support::PrintLine(PluginNode(plugin.second));
    for (const auto& route : result.routes) {
        support::PrintLine("  " + DotId("method " + route.first) + " [label=" + DotId(route.first) + ", shape=ellipse];");
        // Numbers the edges from 1: a route Open with plug-ins a and b gets an edge labelled 1 to
        // a and one labelled 2 to b.
        for (size_t i = 0; i < route.second.size(); ++i)
            support::PrintLine("  " + DotId("method " + route.first) + " -> " + DotId("plugin " + route.second[i].name) +
                      " [label=" + DotId(std::to_string(i + 1)) + "];");
    }
    const std::vector<Finding> drops = result.Drops();
    // Graphviz frames a subgraph only when its name starts with 'cluster'. The nodes are named by
    // number, so two drops with the same text stay two notes.
    if (!drops.empty()) {
        support::PrintLine("  subgraph cluster_dropped {");
        support::PrintLine("    label=\"dropped\"; style=dashed; color=red; fontcolor=red;");
        for (size_t i = 0; i < drops.size(); ++i)
            support::PrintLine("    " + DotId("dropped " + std::to_string(i + 1)) + " [label=" + DotId(drops[i].text) +
                      ", shape=note, color=red];");
        support::PrintLine("  }");
    }
    support::PrintLine("}");
}

void PrintJson(const CheckResult& result) {
    Json::Value report(Json::objectValue);
    report["format_version"] = kJsonFormatVersion;
    report["configuration"] = result.script;
    report["wiring"] = result.noWiring ? "none" : "given";
    report["defaults"] = JsonList(result.defaults);
    report["disabled"] = JsonList(result.disabled);
    // Set even when no entry follows, so the key is present with [] and not null; order and routes
    // below are started the same way.
    report["custom_plugins"] = Json::Value(Json::arrayValue);
    for (const CheckResult::CustomPlugin& custom : result.customs) {
        Json::Value entry(Json::objectValue);
        entry["name"] = custom.name;
        entry["module"] = custom.module;
        // The same test as in Drops, so an entry with handler false also shows up under dropped.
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
    report["notes"] = JsonFindings(result.Notes());
    report["dropped"] = JsonFindings(result.Drops());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    support::PrintLine(Json::writeString(builder, report));
}

}  // namespace demo
