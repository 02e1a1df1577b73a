/*
 * Loads the configuration through the framework's own loader while recording its diagnostic
 * reports, then turns registries and reports into a CheckResult, prints it and derives the exit
 * code. ConfigurationCheck derives from the plug-in base class and so can read the registries that
 * the loader fills. Its Run installs the report receiver, loads, applies the wiring and removes
 * the receiver; only then do the Collect methods run, each filling its part of the result. They
 * take what was accepted from the registries and what was refused mainly from the reports.
 */
#include "tools/uidata-host/ConfigCheck.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <set>
#include <vector>

#include "tools/uidata-host/CheckResult.h"
#include "tools/uidata-host/ModuleReports.h"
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

// Why a custom plug-in got no handler, from the loader's report, in the
// words of the module's own report of it (diagnostics::Describe).
std::string ModuleProblem(const Report* report) {
    // CollectCustoms looks for four events only, so the default branch is reached just for
    // kNoHandler. A null report means that the handler is missing and none of the four was
    // reported.
    if (report == nullptr) return "no handler";
    switch (report->event) {
        case Event::kModuleNotLoaded:
            return "the module cannot be loaded: " + report->reason;
        case Event::kNoExport:
            return "no export createsubplugin: " + report->reason;
        case Event::kCreateThrew:
            return "createsubplugin threw: " + report->reason + "; the manager cannot be constructed";
        default:
            return "createsubplugin wrote no handler";
    }
}

// The optimal string alignment distance of `a` and `b`: the fewest letters
// inserted, removed, replaced or two neighbours swapped that turn one into
// the other; case counts half.
size_t Distance(const std::string& a, const std::string& b) {
    // Costs are counted in half edits so that they stay whole numbers: 0 for the same letter, 1
    // for a change of case, 2 for another letter. The cast to unsigned char is needed because
    // tolower is undefined for most negative values.
    const auto cost = [](char x, char y) {
        if (x == y) return size_t{0};
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? size_t{1}
                                                                                                          : size_t{2};
    };
    // d[i][j] is the distance between the first i letters of a and the first j of b. The first
    // column and row stand for removing or inserting all of them, at 2 each, and the result ends
    // up in the last cell.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = 2 * i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = 2 * j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + cost(a[i - 1], b[j - 1])});
            // Two swapped neighbours cost one edit: for 'ab' and 'ba' two replacements would give
            // 4, while d[0][0] + 2 gives 2. The letters must match exactly, case included.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 2);
        }
    return d[a.size()][b.size()];
}

// "; did you mean 'NAME'?" for the candidate nearest to `name` when it is
// near enough to be a slip (two edits; one in a short name; in a name of one
// or two letters, where any other is one edit away, a case only), else empty.
std::string DidYouMean(const std::string& name, const std::set<std::string>& candidates) {
    constexpr size_t kLongestCompared = 256;  // the distance takes the product of the lengths
    // In half edits, as Distance counts. 'Thme' has four letters, so 2 are allowed, and 'Theme' at
    // distance 2 is suggested; for 'Tme' the limit is also 2, but 'Theme' is 4 away and is not.
    const size_t allowed = name.size() < 3 ? 1 : name.size() < 6 ? 2 : 4;
    const std::string* best = nullptr;
    // One above the limit, so the strict comparison below accepts a distance equal to it. Of
    // several equally near names the first in the set's order wins.
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        if (candidate == name || name.size() > kLongestCompared || candidate.size() > kLongestCompared) continue;
        const size_t distance = Distance(name, candidate);
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return best == nullptr ? std::string() : "; did you mean " + Quoted(*best) + "?";
}

// A plug-in host of its own, configured by the framework exactly as the
// manager is, whose registry and diagnostic reports the check reads.
class ConfigurationCheck final : public CPluginBase {
public:
    // Both arguments are kept by reference and must outlive the check.
    ConfigurationCheck(const Wiring& wiring, const PathsInMessages& paths) : m_wiring(wiring), m_paths(paths) {}

    std::string GetPluginName() override { return "uidata-host-check"; }

    // Good for one call per object: the reports and the result are only added to, so a second call
    // would repeat the findings of the first.
    CheckResult Run(bool forPrograms) {
        m_result.script = m_paths.Script();
        diagnostics::SetReceiver([this](const Report& report) {
            m_reports.push_back(report);
            m_authors.Write(m_paths.Fix(diagnostics::Describe(report)));
        });
        {
            // Custom plug-in modules may print while they are created, which would
            // break a report that a program reads: that goes to standard error.
            const OutputRedirect quiet(forPrograms ? 2 : -1);
            // A failed load does not end the check: whatever the registries and reports hold by
            // then is still wired, collected and shown.
            try {
                // As the module reads it, under the running program's folder.
                LoadPluginConfig(kModuleConfigurationScript, &NoCreateCallback);
            } catch (const std::exception&) {
                // The module's manager fails the same way; the report says where.
            }
        }
        // Runs with the receiver still installed, because CollectRoutes needs the reports of
        // refused registrations.
        Wire();
        // The receiver holds this object's address, so it has to go before the object does. It
        // also has to go before the collecting starts: the Collect methods hold pointers into
        // m_reports, which a further report could move.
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

    // Gives the earliest report that has this name and one of these events, or null when there is
    // none; the order of the events in the list does not matter.
    const Report* Find(std::initializer_list<Event> events, const std::string& name) const {
        for (const Report& report : m_reports)
            if (report.name == name && std::find(events.begin(), events.end(), report.event) != events.end())
                return &report;
        return nullptr;
    }

    // Registers the children and subscribes everyone, as uidata-host does.
    void Wire() {
        // Only children are registered; a sub-plugin has its handler from the loader, if at all. A
        // refusal is not handled here but read later from the reports, and the plug-in is
        // subscribed either way. The routes are built last, once everyone has subscribed.
        for (const WiredPlugin& plugin : m_wiring.plugins) {
            std::set<std::string> methods = plugin.methods;
            if (plugin.child) RegisterPlugin(plugin.name, &NoHandler, this);
            SubscribeMethods(methods, plugin.name);
        }
        BuildMethodRoutes();
    }

    void CollectScript() {
        // Three reports with one reason become a single finding, so a script that cannot run gives
        // one line and not three. Two failures, or three with different reasons, are listed one by
        // one with their consequences.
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
            m_result.scriptDrops.push_back(Found(*list, list->name + " returned " + m_paths.Fix(list->detail) +
                                                            ", not a table keyed by plug-in names; " +
                                                            Consequence(list->name)));
        // Script functions are not plug-ins.
        for (Finding& found : m_result.scriptDrops) found.plugin.clear();
    }

    // A default listed as disabled is only shown; one reported as not enabled counts as dropped
    // and so affects the exit code.
    void CollectDefaults() {
        for (const auto& entry : m_mapPluginContext) m_result.defaults.push_back(entry.first);
        for (const Report* report : Reports(Event::kDefaultDisabled)) m_result.disabled.push_back(report->name);
        for (const Report* report : Reports(Event::kDefaultNotEnabled))
            m_result.defaultDrops.push_back(Found(*report, diagnostics::Describe(*report)));
    }

    void CollectCustoms() {
        for (const auto& entry : m_mapCustomPlugins) {
            const std::string& name = entry.first;
            // The handler map decides whether the plug-in works; the reports only explain why it
            // does not.
            const bool ready = m_mapSubPluginHandler.count(name) != 0;
            const Report* problem =
                Find({Event::kModuleNotLoaded, Event::kNoExport, Event::kNoHandler, Event::kCreateThrew}, name);
            std::string why = ready ? std::string() : m_paths.Fix(ModuleProblem(problem));
            const Report* notPath = Find({Event::kModulePathNotString}, name);
            if (!why.empty() && notPath != nullptr)
                why = "its value " + notPath->detail + " is no module path (a string); read as one, " + why;
            // Normalizing works on the text alone: 'mods/./x/../a' loses its dots and the x, and
            // no file is touched. The kind is filled in even for a working plug-in, but CustomDrop
            // reads it only when there is a problem.
            m_result.customs.push_back({name, m_paths.Fix(fs::path(entry.second).lexically_normal().string()), why,
                                        problem != nullptr ? EventName(problem->event) : EventName(Event::kNoHandler)});
        }
    }

    std::set<std::string> Admitted() const {
        std::set<std::string> admitted;
        for (const auto& entry : m_mapPluginContext) admitted.insert(entry.first);
        for (const auto& entry : m_mapCustomPlugins) admitted.insert(entry.first);
        return admitted;
    }

    void CollectOrder() {
        m_result.order.assign(m_mapPluginOrder.begin(), m_mapPluginOrder.end());
        const std::set<std::string> admitted = Admitted();
        // Kept for the reverse suggestion further down. If the order says 'Thme' and the plug-in
        // is 'Theme', two findings result: 'Thme' is not admitted, did you mean 'Theme', and
        // 'Theme' has no order index, did you mean 'Thme'.
        std::set<std::string> notAdmitted;
        for (const Report* report : Reports(Event::kOrderNotAdmitted)) {
            notAdmitted.insert(report->name);
            // A name found here is known but switched off, so that reason is given in place of a
            // spelling suggestion.
            const bool disabled = Find({Event::kDefaultDisabled, Event::kDefaultNotEnabled}, report->name) != nullptr;
            m_result.orderDrops.push_back(Found(
                *report,
                Quoted(report->name) + " has an order index but is neither an enabled default nor a custom plug-in" +
                    (disabled ? " (its default value does not enable it)" : DidYouMean(report->name, admitted))));
        }
        // Notes are not part of Drops, so these do not change the exit code.
        for (const Report* report : Reports(Event::kOrderNotNumber))
            m_result.orderNotes.push_back(Found(*report, diagnostics::Describe(*report)));
        std::set<std::string> placed;
        for (const auto& entry : m_mapPluginOrder) placed.insert(entry.second);
        // The value of a tie is the contested index, and the order map holds the winner under it;
        // at() relies on that entry being there. The loser is added to placed so that it is not
        // reported again as having no index.
        for (const Report* tie : Reports(Event::kOrderTie)) {
            placed.insert(tie->name);
            m_result.orderDrops.push_back(Found(*tie, Quoted(tie->name) + " lost its order index to " +
                                                          Quoted(m_mapPluginOrder.at(static_cast<int>(tie->value))) +
                                                          ", which has the same index; it is on no method route"));
        }
        // Without this return each admitted plug-in not yet placed would be listed as having no
        // index, although the one cause is the failed function.
        if (Find({Event::kScriptFailed}, "SetPluginsOrder") != nullptr) return;  // said above
        for (const std::string& name : admitted)
            if (placed.count(name) == 0)
                m_result.orderDrops.push_back({"no_order_index", name, std::string(),
                                               Quoted(name) + " has no order index; it is on no method route" +
                                                   DidYouMean(name, notAdmitted)});
    }

    void CollectRoutes() {
        for (const auto& route : m_mapMethodRoutes)
            for (const std::string& name : route.second) {
                const bool custom = m_mapCustomPlugins.count(name) != 0;
                m_result.routes[route.first].push_back(
                    {name, custom, !custom || m_mapSubPluginHandler.count(name) != 0});
            }
        // Stops here because the tests below compare with the wiring: with none, plug-ins in the
        // order would be called unsubscribed.
        if (m_wiring.none) {
            m_result.noWiring = true;
            m_result.wiringNotes.push_back({"no_wiring", std::string(), std::string(),
                                            "no wiring given: the routes below assume that every enabled default "
                                            "registers and subscribes nothing; give the plug-ins with --wire or --wiring"});
            return;
        }
        // Held apart so that a child's name is compared only with defaults and a sub-plugin's only
        // with custom plug-ins.
        std::set<std::string> defaults, customs;
        for (const auto& entry : m_mapPluginContext) defaults.insert(entry.first);
        for (const auto& entry : m_mapCustomPlugins) customs.insert(entry.first);
        for (const Report* refused : Reports(Event::kRegistrationRefused))
            WiringProblem(Found(*refused, "child " + Quoted(refused->name) + " is refused registration: " +
                                              refused->reason + DidYouMean(refused->name, defaults)));
        for (const WiredPlugin& plugin : m_wiring.plugins)
            if (!plugin.child && customs.count(plugin.name) == 0)
                WiringProblem({"not_a_custom_plugin", plugin.name, std::string(),
                               "sub-plugin " + Quoted(plugin.name) + " is not a custom plug-in here: it has no handler" +
                                   DidYouMean(plugin.name, customs)});
        // The check runs no child; a host would misread the plug-in that such a module creates.
        for (const WiredPlugin& plugin : m_wiring.plugins) {
            const std::string foreign = plugin.child ? platform::ForeignAbiReason(plugin.module) : std::string();
            if (!foreign.empty())
                WiringProblem({"wrong_abi", plugin.name, plugin.module,
                               "child " + Quoted(plugin.name) + ": " + plugin.module + ": " + foreign});
        }
        // Looks only at plug-ins that have an index; those without one are left to CollectOrder.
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
    Finding Found(const Report& report, const std::string& text) const {
        // In other events the detail is something else, such as a description of what a script
        // function returned, so it must not pass as a module path.
        const bool modulePath = report.event == Event::kModuleNotLoaded || report.event == Event::kNoExport ||
                                report.event == Event::kNoHandler || report.event == Event::kCreateThrew;
        return {EventName(report.event), report.name, modulePath ? m_paths.Fix(report.detail) : std::string(), text};
    }

    const Wiring& m_wiring;
    const PathsInMessages& m_paths;
    AuthorsChannel m_authors;
    std::vector<Report> m_reports;
    CheckResult m_result;
};

}  // namespace

int CheckConfiguration(const CheckOptions& options) {
    const PathsInMessages paths;
    ConfigurationCheck check(options.wiring, paths);
    const CheckResult result = check.Run(options.format != CheckFormat::kText);
    if (options.format == CheckFormat::kDot)
        PrintDot(result);
    else if (options.format == CheckFormat::kJson)
        PrintJson(result);
    else
        PrintText(result);
    // Notes alone still give kExitOk, so problems of the example wiring do not fail the check.
    return result.Drops().empty() ? kExitOk : kExitProblems;
}

}  // namespace demo
