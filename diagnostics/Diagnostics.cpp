#include "diagnostics/Diagnostics.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>

#include "norvane_base/UIData.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginKeys.h"

namespace diagnostics {
namespace detail {

std::atomic<int> g_state{kUnresolved};

}  // namespace detail

namespace {

constexpr char kChannelVariable[] = "UIDATA_PLUGIN_DIAGNOSTICS";
constexpr char kTimingVariable[] = "UIDATA_PLUGIN_TIMING";

// Where the reports go; guarded by Lock().
struct Destination {
    std::function<void(const Report&)> receiver;
    std::string fileName;  // opened at the first report
    std::FILE* stream = nullptr;
    bool ownsStream = false;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

Destination& TheDestination() {
    static Destination destination;
    return destination;
}

bool Set(const std::string& value) { return !value.empty() && value != "0"; }

void CloseFile(Destination& destination) {
    if (destination.ownsStream) std::fclose(destination.stream);
    destination.stream = nullptr;
    destination.ownsStream = false;
}

// Reads the environment into `destination`; returns the new state.
int ReadEnvironment(Destination& destination) {
    const std::string channel = platform::EnvironmentValue(kChannelVariable);
    CloseFile(destination);
    destination.fileName.clear();
    if (!Set(channel)) return detail::kOff;
    if (channel == "1" || channel == "stderr")
        destination.stream = stderr;
    else if (channel == "stdout")
        destination.stream = stdout;
    else
        destination.fileName = channel;
    return detail::kReports | (Set(platform::EnvironmentValue(kTimingVariable)) ? detail::kTiming : 0);
}

void WriteLine(Destination& destination, const Report& report) {
    if (destination.stream == nullptr && !destination.fileName.empty()) {
        // Binary: the same line ends on every system. Never waits for a
        // reader: a FIFO that nobody reads must not hold the host.
        destination.stream = platform::OpenForAppending(destination.fileName);
        destination.ownsStream = destination.stream != nullptr;
        // A file that cannot be opened is not tried again for every report.
        if (destination.stream == nullptr) destination.fileName.clear();
    }
    if (destination.stream == nullptr) return;
    const std::string line = "uidata: " + Describe(report) + "\n";
    std::fputs(line.c_str(), destination.stream);
    std::fflush(destination.stream);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string CustomPlugin(const Report& report) {
    return "custom plug-in " + Quoted(report.name) + ": " + platform::PathForMessages(report.detail) + ": ";
}

}  // namespace

std::string Describe(const Report& report) {
    switch (report.event) {
        case Event::kScriptFailed:
            return report.name + " failed: " + report.reason;
        case Event::kListNotTable:
            return report.name + " returned " + report.detail + ", not a table keyed by plug-in names: it lists no one";
        case Event::kDefaultDisabled:
            return "default plug-in " + Quoted(report.name) + " is disabled (false): it may not register";
        case Event::kDefaultNotEnabled:
            return "default plug-in " + Quoted(report.name) + " is not enabled: its value " + report.detail +
                   " is neither true nor \"true\"";
        case Event::kModuleNotLoaded:
            return CustomPlugin(report) + "the module cannot be loaded: " + report.reason;
        case Event::kNoExport:
            return CustomPlugin(report) + "no export createsubplugin: " + report.reason;
        case Event::kNoHandler:
            return CustomPlugin(report) + "createsubplugin wrote no handler";
        case Event::kCreateThrew:
            return CustomPlugin(report) + "createsubplugin threw: " + report.reason;
        case Event::kOrderNotAdmitted:
            return Quoted(report.name) + " has an order index but is neither an enabled default nor a custom plug-in";
        case Event::kOrderTie:
            return Quoted(report.name) + " lost order index " + std::to_string(report.value) + " to " +
                   Quoted(report.detail) + ", which has the same index";
        case Event::kRegistrationRefused:
            return "registration of " + Quoted(report.name) + " refused: " + report.reason;
        case Event::kFallbackToMethod:
            return Quoted(report.name) + (report.reason.empty() ? " has no handler" : " " + report.reason) +
                   ": the request goes by its method " + Quoted(report.detail) + " instead";
        case Event::kNoRoute:
            return report.name.empty() ? "the request names no method: it reaches nobody"
                                       : "method " + Quoted(report.name) + " has no route: the request reaches nobody";
        case Event::kSkippedOnRoute:
            return Quoted(report.name) + " on the route of " + Quoted(report.detail) + " has no handler: skipped";
        case Event::kNestedTooDeep:
            return "a request for " + Quoted(report.name) + " nested deeper than " + std::to_string(report.value) +
                   " routing levels: dropped";
        case Event::kOrderNotNumber:
            return Quoted(report.name) + " has the order value " + report.detail +
                   ", which reads as no number (a number, or a string that begins with one): index " +
                   std::to_string(report.value);
        case Event::kTooManyDeliveries:
            return "the requests nested in a request for " + Quoted(report.name) + " reached " +
                   std::to_string(report.value) + " deliveries: a request " + Quoted(report.detail) +
                   " posted is cut there, and what is posted after it reaches nobody";
        case Event::kNamedNotAttached:
            return Quoted(report.name) + " is registered but has no context since the configuration was reloaded: " +
                   "the request named for it reaches nobody";
        case Event::kModulePathNotString:
            return "custom plug-in " + Quoted(report.name) + ": its value " + report.detail +
                   " is no module path (a string): the module is looked for as \"" + report.reason + "\"";
        case Event::kHandlerTime:
            return "handler time " + std::to_string(report.value) + " ns, started at " + report.detail +
                   " ns: " + report.name;
        case Event::kHandlerThrew:
            return "handler of method " + report.detail + " threw: " + report.name;
    }
    return "report " + std::to_string(static_cast<int>(report.event));
}

const char* EventName(Event event) {
    switch (event) {
        case Event::kScriptFailed: return "script_failed";
        case Event::kListNotTable: return "list_not_table";
        case Event::kDefaultDisabled: return "default_disabled";
        case Event::kDefaultNotEnabled: return "default_not_enabled";
        case Event::kModuleNotLoaded: return "module_not_loaded";
        case Event::kNoExport: return "no_export";
        case Event::kNoHandler: return "no_handler";
        case Event::kCreateThrew: return "create_threw";
        case Event::kOrderNotAdmitted: return "order_not_admitted";
        case Event::kOrderTie: return "order_tie";
        case Event::kOrderNotNumber: return "order_not_number";
        case Event::kRegistrationRefused: return "registration_refused";
        case Event::kFallbackToMethod: return "fallback_to_method";
        case Event::kNoRoute: return "no_route";
        case Event::kSkippedOnRoute: return "skipped_on_route";
        case Event::kNestedTooDeep: return "nested_too_deep";
        case Event::kHandlerTime: return "handler_time";
        case Event::kHandlerThrew: return "handler_threw";
        case Event::kTooManyDeliveries: return "too_many_deliveries";
        case Event::kNamedNotAttached: return "named_not_attached";
        case Event::kModulePathNotString: return "module_path_not_string";
    }
    return "unknown";
}

void SetReceiver(std::function<void(const Report&)> receiver) {
    const std::lock_guard<std::mutex> guard(Lock());
    Destination& destination = TheDestination();
    CloseFile(destination);
    destination.receiver = std::move(receiver);
    detail::g_state.store(destination.receiver ? detail::kReports : detail::kUnresolved);
}

namespace detail {

int Resolve() {
    const std::lock_guard<std::mutex> guard(Lock());
    int state = g_state.load();
    if (state == kUnresolved) {
        state = ReadEnvironment(TheDestination());
        g_state.store(state);
    }
    return state;
}

void Send(const Report& report) noexcept {
    // A report must never break the host: a failure to deliver one is dropped.
    try {
        const std::lock_guard<std::mutex> guard(Lock());
        Destination& destination = TheDestination();
        if (destination.receiver)
            destination.receiver(report);
        else
            WriteLine(destination, report);
    } catch (...) {
    }
}

}  // namespace detail

long long HandlerTimer::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HandlerTimer::Start(const CUIData* data) {
    m_pData = data;
    m_exceptions = std::uncaught_exceptions();
    m_start = Now();
}

void HandlerTimer::Finish() noexcept {
    try {
        if (std::uncaught_exceptions() > m_exceptions)
            detail::Send(Report{Event::kHandlerThrew, *m_pName, m_pData->GetDataString(uidata::kCallMethod), std::string()});
        detail::Send(Report{Event::kHandlerTime, *m_pName, std::to_string(m_start), std::string(), Now() - m_start});
    } catch (...) {  // no memory for the name's copy: the time is dropped
    }
}

}  // namespace diagnostics
