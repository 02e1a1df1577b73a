#include "tools/uidata-host/ConfigCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "tools/uidata-host/CheckResult.h"
#include "tools/uidata-host/OutputCapture.h"
#include "tools/uidata-host/ScriptPath.h"
#include "diagnostics/Diagnostics.h"
#include "platform/ModuleAbi.h"
#include "uidata_plugin/PluginBase.h"
#include "script/ScriptBridge.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using diagnostics::Event;
using diagnostics::EventName;
using diagnostics::Report;

int UIDATA_CALL NoCreateCallback() { return 0; }

// Stands in for a child's handler: the check routes nothing.
int UIDATA_CALL NoHandler(void*, const char*, CUIData*) { return 0; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// What the failure of each script function costs.
std::string Consequence(const std::string& function) {
    if (function == "GetDefaultPlugins") return "no plug-in may register";
    if (function == "GetCustomPlugins") return "no custom plug-in is loaded";
    return "nothing is ordered, so no method has a route";
}

// The system's reason, without the path that dlerror puts in front of it.
std::string Reason(const std::string& path, const std::string& whyNot) {
    const std::string prefix = path + ": ";
    return whyNot.compare(0, prefix.size(), prefix) == 0 ? whyNot.substr(prefix.size()) : whyNot;
}

// Why a custom plug-in got no handler, from the loader's report. A missing
// file is named as such: on Windows it gives the same error code as a
// missing dependency.
std::string ModuleProblem(const Report* report) {
    if (report == nullptr) return "no handler";
    const std::string& path = report->detail;
    std::error_code ignored;
    switch (report->event) {
        case Event::kModuleNotLoaded:
            if (fs::path(path).has_parent_path() && !fs::exists(path, ignored)) return "file not found";
            return "cannot be loaded: " + Reason(path, report->reason);
        case Event::kNoExport:
            return "no export createsubplugin: " + Reason(path, report->reason);
        case Event::kCreateThrew:
            return "createsubplugin threw: " + report->reason + "; the manager cannot be constructed";
        default:
            return "createsubplugin wrote no handler";
    }
}

// A plug-in host of its own, configured by the framework exactly as the
// manager is, whose registry and diagnostic reports the check reads.
class ConfigurationCheck final : public CPluginBase {
public:
    ConfigurationCheck(const Wiring& wiring, const ScriptPathInMessages& paths) : m_wiring(wiring), m_paths(paths) {}

    std::string GetPluginName() override { return "uidata-host-check"; }

    CheckResult Run(const fs::path& script, const fs::path& fromHere, bool forPrograms) {
        m_result.script = script.string();
        diagnostics::SetReceiver([this](const Report& report) { m_reports.push_back(report); });
        {
            // Custom plug-in modules may print while they are created, which would
            // break a report that a program reads: that goes to standard error.
            const OutputRedirect quiet(forPrograms ? 2 : -1);
            try {
                LoadPluginConfig(fromHere.string(), &NoCreateCallback);
            } catch (const std::exception&) {
                // The module's manager fails the same way; the report says where.
            }
        }
        Wire();
        diagnostics::SetReceiver(nullptr);
        CollectScript();
        CollectDefaults();
        CollectCustoms();
        CollectOrder();
        CollectRoutes();
        return m_result;
    }

private:
    std::vector<const Report*> Reports(Event event) const {
        std::vector<const Report*> found;
        for (const Report& report : m_reports)
            if (report.event == event) found.push_back(&report);
        return found;
    }

    const Report* Find(std::initializer_list<Event> events, const std::string& name) const {
        for (const Report& report : m_reports)
            if (report.name == name && std::find(events.begin(), events.end(), report.event) != events.end())
                return &report;
        return nullptr;
    }

    // Registers the children and subscribes everyone, as uidata-host does.
    void Wire() {
        for (const WiredPlugin& plugin : m_wiring.plugins) {
            std::set<std::string> methods = plugin.methods;
            if (plugin.child) RegisterPlugin(plugin.name, &NoHandler, this);
            SubscribeMethods(methods, plugin.name);
        }
        BuildMethodRoutes();
    }

    void CollectScript() {
        const std::vector<const Report*> failures = Reports(Event::kScriptFailed);
        // A script that cannot run at all fails every call with the same text.
        const bool cannotRun = failures.size() == 3 && failures[0]->reason == failures[1]->reason &&
                               failures[1]->reason == failures[2]->reason;
        if (cannotRun)
            m_result.scriptDrops.push_back(
                Found(*failures[0], "the configuration cannot be run: " + m_paths.Fix(failures[0]->reason)));
        for (const Report* failure : failures)
            if (!cannotRun)
                m_result.scriptDrops.push_back(Found(*failure, failure->name + " failed: " +
                                                                   m_paths.Fix(failure->reason) + "; " +
                                                                   Consequence(failure->name)));
        for (const Report* list : Reports(Event::kListNotTable))
            m_result.scriptDrops.push_back(Found(*list, list->name + " returned " + list->detail +
                                                            ", not a table keyed by plug-in names; " +
                                                            Consequence(list->name)));
        // Script functions are not plug-ins.
        for (Finding& found : m_result.scriptDrops) found.plugin.clear();
    }

    void CollectDefaults() {
        for (const auto& entry : m_mapPluginContext) m_result.defaults.push_back(entry.first);
        for (const Report* report : Reports(Event::kDefaultDisabled)) m_result.disabled.push_back(report->name);
        for (const Report* report : Reports(Event::kDefaultNotEnabled))
            m_result.defaultDrops.push_back(Found(*report, "default plug-in " + Quoted(report->name) +
                                                               " is not enabled: its value " + report->detail +
                                                               " is neither true nor \"true\""));
    }

    void CollectCustoms() {
        for (const auto& entry : m_mapCustomPlugins) {
            const std::string& name = entry.first;
            const bool ready = m_mapSubPluginHandler.count(name) != 0;
            const Report* problem =
                Find({Event::kModuleNotLoaded, Event::kNoExport, Event::kNoHandler, Event::kCreateThrew}, name);
            m_result.customs.push_back({name, fs::path(entry.second).lexically_normal().string(),
                                        ready ? std::string() : ModuleProblem(problem),
                                        problem != nullptr ? EventName(problem->event) : EventName(Event::kNoHandler)});
        }
    }

    void CollectOrder() {
        m_result.order.assign(m_mapPluginOrder.begin(), m_mapPluginOrder.end());
        for (const Report* report : Reports(Event::kOrderNotAdmitted))
            m_result.orderDrops.push_back(Found(
                *report,
                Quoted(report->name) + " has an order index but is neither an enabled default nor a custom plug-in" +
                    (Find({Event::kDefaultDisabled, Event::kDefaultNotEnabled}, report->name) != nullptr
                         ? " (its default value does not enable it)"
                         : "")));
        for (const Report* report : Reports(Event::kOrderNotNumber))
            m_result.orderNotes.push_back(Found(*report, Quoted(report->name) + " has the order value " +
                                                             report->detail + ", which reads as no number: index " +
                                                             std::to_string(report->value)));
        std::set<std::string> placed;
        for (const auto& entry : m_mapPluginOrder) placed.insert(entry.second);
        for (const Report* tie : Reports(Event::kOrderTie)) {
            placed.insert(tie->name);
            m_result.orderDrops.push_back(Found(*tie, Quoted(tie->name) + " lost its order index to " +
                                                          Quoted(m_mapPluginOrder.at(static_cast<int>(tie->value))) +
                                                          ", which has the same index; it is on no method route"));
        }
        if (Find({Event::kScriptFailed}, "SetPluginsOrder") != nullptr) return;  // said above
        std::set<std::string> admitted;
        for (const auto& entry : m_mapPluginContext) admitted.insert(entry.first);
        for (const auto& entry : m_mapCustomPlugins) admitted.insert(entry.first);
        for (const std::string& name : admitted)
            if (placed.count(name) == 0)
                m_result.orderDrops.push_back(
                    {"no_order_index", name, std::string(), Quoted(name) + " has no order index; it is on no method route"});
    }

    void CollectRoutes() {
        for (const auto& route : m_mapMethodRoutes)
            for (const std::string& name : route.second) {
                const bool custom = m_mapCustomPlugins.count(name) != 0;
                m_result.routes[route.first].push_back(
                    {name, custom, !custom || m_mapSubPluginHandler.count(name) != 0});
            }
        if (m_wiring.none) {
            m_result.noWiring = true;
            m_result.wiringNotes.push_back({"no_wiring", std::string(), std::string(),
                                            "no wiring given: the routes below assume that every enabled default "
                                            "registers and subscribes nothing; give the plug-ins with --wire or --wiring"});
            return;
        }
        for (const Report* refused : Reports(Event::kRegistrationRefused))
            WiringProblem(Found(*refused, "child " + Quoted(refused->name) + " is refused registration: " + refused->reason));
        for (const WiredPlugin& plugin : m_wiring.plugins)
            if (!plugin.child && m_mapCustomPlugins.count(plugin.name) == 0)
                WiringProblem({"not_a_custom_plugin", plugin.name, std::string(),
                               "sub-plugin " + Quoted(plugin.name) + " is not a custom plug-in here: it has no handler"});
        // The check runs no child; a host would misread the plug-in that such a module creates.
        for (const WiredPlugin& plugin : m_wiring.plugins) {
            const std::string foreign = plugin.child ? platform::ForeignAbiReason(plugin.module) : std::string();
            if (!foreign.empty())
                WiringProblem({"wrong_abi", plugin.name, plugin.module,
                               "child " + Quoted(plugin.name) + ": " + plugin.module + ": " + foreign});
        }
        for (const auto& entry : m_mapPluginOrder)
            if (!Routed(entry.second))
                WiringProblem({"not_subscribed", entry.second, std::string(),
                               Quoted(entry.second) +
                                   " has an order index, but the wiring subscribes it to no method: it is on no route"});
    }

    bool Routed(const std::string& name) const {
        for (const auto& route : m_mapMethodRoutes)
            if (std::find(route.second.begin(), route.second.end(), name) != route.second.end()) return true;
        return false;
    }

    // The author's wiring drops what it gets wrong; the example wiring only notes it.
    void WiringProblem(const Finding& found) {
        (m_wiring.own ? m_result.wiringDrops : m_result.wiringNotes).push_back(found);
    }

    // A finding from a report: its event, its plug-in, the module path the loader's events carry.
    static Finding Found(const Report& report, const std::string& text) {
        const bool modulePath = report.event == Event::kModuleNotLoaded || report.event == Event::kNoExport ||
                                report.event == Event::kNoHandler || report.event == Event::kCreateThrew;
        return {EventName(report.event), report.name, modulePath ? report.detail : std::string(), text};
    }

    const Wiring& m_wiring;
    const ScriptPathInMessages& m_paths;
    std::vector<Report> m_reports;
    CheckResult m_result;
};

int CannotCheck(const std::string& directory, const std::string& why) {
    std::cerr << "uidata-host: --check: " << directory << ": " << why << "\n";
    return kExitCannotRun;
}

}  // namespace

int CheckConfiguration(const CheckOptions& options) {
    std::error_code error;
    const fs::path directory = fs::canonical(options.hostDirectory, error);
    if (error || !fs::is_directory(directory))
        return CannotCheck(options.hostDirectory, error ? error.message() : "not a directory");
    const fs::path script = directory / fs::path(kConfigurationScript).make_preferred();
    // The framework joins a relative script path to the directory of the
    // running executable, here uidata-host's: reach the script from there.
    const fs::path fromHere = fs::relative(script, GetHostDirectory(), error);
    if (fromHere.empty())
        return CannotCheck(script.string(), "cannot be reached from the directory of uidata-host (on Windows: another drive)");
    const ScriptPathInMessages paths(fromHere.string(), ConfigurationScriptIn(directory.string()));
    ConfigurationCheck check(options.wiring, paths);
    const CheckResult result = check.Run(script, fromHere, options.format != CheckFormat::kText);
    if (options.format == CheckFormat::kDot)
        PrintDot(result);
    else if (options.format == CheckFormat::kJson)
        PrintJson(result);
    else
        PrintText(result);
    // Routes that no wiring was checked against are no good result either.
    return result.Drops().empty() && !result.noWiring ? kExitOk : kExitProblems;
}

}  // namespace demo
