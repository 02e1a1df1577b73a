#include "examples/host/ConfigCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "examples/host/CheckResult.h"
#include "pluginbase/Diagnostics.h"
#include "pluginbase/PluginBase.h"
#include "script/ScriptBridge.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using diagnostics::Event;
using diagnostics::Report;

// Custom modules get this as their create callback, so calling it from createsubplugin creates
// nothing.
int UIDATA_CALL NoCreateCallback() { return 0; }

// Stands in for a child's handler: the check routes nothing.
int UIDATA_CALL NoHandler(void*, const char*, CUIData*) { return 0; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// What the failure of each script function costs.
std::string Consequence(const std::string& function) {
    // The final return serves SetPluginsOrder, the remaining function that LoadPluginConfig calls.
    if (function == "GetDefaultPlugins") return "no plug-in may register";
    if (function == "GetCustomPlugins") return "no custom plug-in is loaded";
    return "nothing is ordered, so no method has a route";
}

// The system's reason, without the path that dlerror puts in front of it.
std::string Reason(const std::string& path, const std::string& whyNot) {
    // With the path "p/a.so", the text "p/a.so: cannot open" becomes "cannot open". A text without
    // that prefix, or shorter than it, is returned whole.
    const std::string prefix = path + ": ";
    return whyNot.compare(0, prefix.size(), prefix) == 0 ? whyNot.substr(prefix.size()) : whyNot;
}

// Why a custom plug-in got no handler, from the loader's report. A missing
// file is named as such: on Windows it gives the same error code as a
// missing dependency.
std::string ModuleProblem(const Report* report) {
    if (report == nullptr) return "no handler";
    const std::string& path = report->detail;
    // Selects the overload of exists that does not throw; a path that cannot be examined then
    // counts as not found.
    std::error_code ignored;
    switch (report->event) {
        case Event::kModuleNotLoaded:
            // Only a path with a directory is tested: the system loader may find a bare name such
            // as a.so on its own search path, so its absence from the current directory proves
            // nothing.
            if (fs::path(path).has_parent_path() && !fs::exists(path, ignored)) return "file not found";
            return "cannot be loaded: " + Reason(path, report->reason);
        case Event::kNoExport:
            return "no export createsubplugin: " + Reason(path, report->reason);
        // LoadSubPlugin rethrows after this report, which is why this failure costs more than the
        // one plug-in.
        case Event::kCreateThrew:
            return "createsubplugin threw: " + report->reason + "; the manager cannot be constructed";
        // Among the events CollectCustoms asks for, this leaves kNoHandler.
        default:
            return "createsubplugin wrote no handler";
    }
}

// The C runtime's descriptor calls, named with an underscore on Windows.
#if defined(_WIN32)
int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }
void ReplaceDescriptor(int from, int to) { _dup2(from, to); }
void CloseDescriptor(int descriptor) { _close(descriptor); }
#else
int DuplicateDescriptor(int descriptor) { return dup(descriptor); }
void ReplaceDescriptor(int from, int to) { dup2(from, to); }
void CloseDescriptor(int descriptor) { close(descriptor); }
#endif

// While it lives, what anyone prints on standard output goes to standard
// error: custom plug-in modules may print while they are created, which
// would break a report that a program reads.
class OutputToErrors {
public:
    // The comma operator flushes first, so text buffered before this point still reaches the real
    // standard output. If the duplicate cannot be made, nothing is redirected, as there would be
    // no way back.
    OutputToErrors() : m_saved((std::fflush(stdout), DuplicateDescriptor(1))) {
        if (m_saved >= 0) ReplaceDescriptor(2, 1);
    }
    ~OutputToErrors() {
        // Must come before descriptor 1 is restored; otherwise text still in the buffer would end
        // up in the report after all.
        std::fflush(stdout);
        if (m_saved < 0) return;
        ReplaceDescriptor(m_saved, 1);
        CloseDescriptor(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    OutputToErrors(const OutputToErrors&) = delete;
    OutputToErrors& operator=(const OutputToErrors&) = delete;

private:
    // A duplicate of the original standard output, owned by this object; negative if it could not
    // be made.
    int m_saved;
};

// A plug-in host of its own, configured by the framework exactly as the
// manager is, whose registry and diagnostic reports the check reads.
class ConfigurationCheck final : public CPluginBase {
public:
    explicit ConfigurationCheck(const Wiring& wiring) : m_wiring(wiring) {}

    std::string GetPluginName() override { return "uidata-host-check"; }

    // Call this once per object: the reports and the result build up in members that are never
    // cleared.
    CheckResult Run(const fs::path& script, const fs::path& fromHere, bool forPrograms) {
        m_result.script = script.string();
        // In place before loading, because the loaders report as they go, and removed after
        // Wire(), because it captures `this`.
        diagnostics::SetReceiver([this](const Report& report) { m_reports.push_back(report); });
        {
            // The inner block ends the redirection before the caller prints the report. For the
            // text form the pointer is null and standard output is left alone.
            std::unique_ptr<OutputToErrors> quiet(forPrograms ? new OutputToErrors : nullptr);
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
    // The pointers lead into m_reports and would dangle if it grew, so collecting starts only
    // after the receiver is removed.
    std::vector<const Report*> Reports(Event event) const {
        std::vector<const Report*> found;
        for (const Report& report : m_reports)
            if (report.event == event) found.push_back(&report);
        return found;
    }

    // Returns the first match in order of arrival; the order of `events` plays no part.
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
        // Three failures mean one for each function LoadPluginConfig calls. If their reasons are
        // equal, a single line replaces them; otherwise each failure gets its own line with its
        // consequence.
        const std::vector<const Report*> failures = Reports(Event::kScriptFailed);
        // A script that cannot run at all fails every call with the same text.
        const bool cannotRun = failures.size() == 3 && failures[0]->reason == failures[1]->reason &&
                               failures[1]->reason == failures[2]->reason;
        if (cannotRun)
            m_result.scriptDrops.push_back("the configuration cannot be run: " + failures[0]->reason);
        for (const Report* failure : failures)
            if (!cannotRun)
                m_result.scriptDrops.push_back(failure->name + " failed: " + failure->reason + "; " +
                                               Consequence(failure->name));
        for (const Report* list : Reports(Event::kListNotTable))
            m_result.scriptDrops.push_back(list->name + " returned " + list->detail +
                                           ", not a table keyed by plug-in names; " + Consequence(list->name));
    }

    void CollectDefaults() {
        for (const auto& entry : m_mapPluginContext) m_result.defaults.push_back(entry.first);
        for (const Report* report : Reports(Event::kDefaultDisabled)) m_result.disabled.push_back(report->name);
        // The loader sorts the values: false makes a plug-in disabled, which is no problem, while
        // a value such as 1 or "yes" is reported here as a drop.
        for (const Report* report : Reports(Event::kDefaultNotEnabled))
            m_result.defaultDrops.push_back("default plug-in " + Quoted(report->name) + " is not enabled: its value " +
                                            report->detail + " is neither true nor \"true\"");
    }

    void CollectCustoms() {
        // The loader enters a name in this map before it loads the module, so plug-ins whose
        // module failed are listed too.
        for (const auto& entry : m_mapCustomPlugins) {
            const std::string& name = entry.first;
            const bool ready = m_mapSubPluginHandler.count(name) != 0;
            const Report* problem =
                Find({Event::kModuleNotLoaded, Event::kNoExport, Event::kNoHandler, Event::kCreateThrew}, name);
            // Tidies the path as text, without touching the disk: "x/../a.so" is shown as "a.so".
            m_result.customs.push_back({name, fs::path(entry.second).lexically_normal().string(),
                                        ready ? std::string() : ModuleProblem(problem)});
        }
    }

    void CollectOrder() {
        // The map is keyed by index, so the list comes out in ascending order.
        m_result.order.assign(m_mapPluginOrder.begin(), m_mapPluginOrder.end());
        for (const Report* report : Reports(Event::kOrderNotAdmitted))
            m_result.orderDrops.push_back(
                Quoted(report->name) + " has an order index but is neither an enabled default nor a custom plug-in" +
                (Find({Event::kDefaultDisabled, Event::kDefaultNotEnabled}, report->name) != nullptr
                     ? " (its default value does not enable it)"
                     : ""));
        // Holds the names that were given an index, including those that lost it in a tie, so that
        // the last loop does not also report the losers as having none.
        std::set<std::string> placed;
        for (const auto& entry : m_mapPluginOrder) placed.insert(entry.second);
        for (const Report* tie : Reports(Event::kOrderTie)) {
            placed.insert(tie->name);
            // The winner is looked up in the final map, not taken from the report. If A, B and C
            // all ask for index 5, the reports say A lost to B and B lost to C, but both lines
            // name C, which holds 5 in the end.
            m_result.orderDrops.push_back(Quoted(tie->name) + " lost its order index to " +
                                          Quoted(m_mapPluginOrder.at(static_cast<int>(tie->value))) +
                                          ", which has the same index; it is on no method route");
        }
        // With the function failed the order is empty, and every admitted name would be listed
        // below for that one cause.
        if (Find({Event::kScriptFailed}, "SetPluginsOrder") != nullptr) return;  // said above
        // A set, so a name that is both a default and a custom plug-in is reported once.
        std::set<std::string> admitted;
        for (const auto& entry : m_mapPluginContext) admitted.insert(entry.first);
        for (const auto& entry : m_mapCustomPlugins) admitted.insert(entry.first);
        for (const std::string& name : admitted)
            if (placed.count(name) == 0)
                m_result.orderDrops.push_back(Quoted(name) + " has no order index; it is on no method route");
    }

    void CollectRoutes() {
        for (const auto& route : m_mapMethodRoutes)
            for (const std::string& name : route.second) {
                // A name counts as custom if the configuration lists it so. Only a custom plug-in
                // can lack a handler here; it has one if its module wrote one while loading.
                const bool custom = m_mapCustomPlugins.count(name) != 0;
                m_result.routes[route.first].push_back(
                    {name, custom, !custom || m_mapSubPluginHandler.count(name) != 0});
            }
        for (const Report* refused : Reports(Event::kRegistrationRefused))
            WiringProblem("child " + Quoted(refused->name) + " is refused registration: " + refused->reason);
        for (const WiredPlugin& plugin : m_wiring.plugins)
            if (!plugin.child && m_mapCustomPlugins.count(plugin.name) == 0)
                WiringProblem("sub-plugin " + Quoted(plugin.name) + " is not a custom plug-in here: it has no handler");
        for (const auto& entry : m_mapPluginOrder)
            if (!Routed(entry.second))
                WiringProblem(Quoted(entry.second) +
                              " has an order index, but the wiring subscribes it to no method: it is on no route");
    }

    bool Routed(const std::string& name) const {
        for (const auto& route : m_mapMethodRoutes)
            if (std::find(route.second.begin(), route.second.end(), name) != route.second.end()) return true;
        return false;
    }

    // The author's wiring drops what it gets wrong; the example wiring only notes it.
    void WiringProblem(const std::string& text) {
        (m_wiring.own ? m_result.wiringDrops : m_result.wiringNotes).push_back(text);
    }

    // Held by reference: the wiring must outlive this object.
    const Wiring& m_wiring;
    std::vector<Report> m_reports;
    CheckResult m_result;
};

// Writes to standard error, which keeps standard output free for reports, and returns the exit
// code so that callers can return it directly.
int CannotCheck(const std::string& directory, const std::string& why) {
    std::cerr << "uidata-host: --check: " << directory << ": " << why << "\n";
    return kExitCannotRun;
}

}  // namespace

int CheckConfiguration(const CheckOptions& options) {
    std::error_code error;
    // canonical fails for a path that does not exist, and its message is then shown; an existing
    // path that is a plain file gets "not a directory".
    const fs::path directory = fs::canonical(options.hostDirectory, error);
    if (error || !fs::is_directory(directory))
        return CannotCheck(options.hostDirectory, error ? error.message() : "not a directory");
    const fs::path script = directory / fs::path(kConfigurationScript).make_preferred();
    // The framework joins a relative script path to the directory of the
    // running executable, here uidata-host's: reach the script from there.
    const fs::path fromHere = fs::relative(script, GetHostDirectory(), error);
    // For example, /srv/app/c.lua seen from /srv/bin is ../app/c.lua. The result is empty when no
    // relative path exists or the call fails.
    if (fromHere.empty())
        return CannotCheck(script.string(), "cannot be reached from the directory of uidata-host (on Windows: another drive)");
    ConfigurationCheck check(options.wiring);
    // Graph and JSON are read by programs, so for these two Run keeps the modules' own output off
    // standard output.
    const CheckResult result = check.Run(script, fromHere, options.format != CheckFormat::kText);
    if (options.format == CheckFormat::kDot)
        PrintDot(result);
    else if (options.format == CheckFormat::kJson)
        PrintJson(result);
    else
        PrintText(result);
    // Only drops make the check fail; disabled defaults and wiring notes leave the exit code at
    // kExitOk.
    return result.Drops().empty() ? kExitOk : kExitProblems;
}

}  // namespace demo
