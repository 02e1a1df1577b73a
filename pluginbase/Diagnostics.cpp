/*
 * Delivers the framework's diagnostic reports to a receiver, a standard stream or a file, and
 * drops those that cannot be delivered. g_state tells report sites cheaply whether to build a
 * report; while it is unresolved, Resolve reads the environment, picks the destination and stores
 * the answer. Send then hands the report to the receiver if there is one, else WriteLine puts it
 * out as a line of Describe's text. State changes and deliveries share one mutex, so lines of
 * different threads do not mix. HandlerTimer sends its measurement along the same path.
 */
#include "pluginbase/Diagnostics.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/Platform.h"

namespace diagnostics {
namespace detail {

// Starts unresolved, so the first On() or Timing() goes to Resolve. The initial value is a
// constant, hence valid even for a report site reached while other static objects are being
// constructed.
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

// Function-local, like the destination below, so that it is constructed at first use, however
// early a report comes. The mutex is not recursive: a receiver runs while it is held and must not
// send reports or call SetReceiver itself.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

Destination& TheDestination() {
    static Destination destination;
    return destination;
}

// Only the empty string and exactly "0" count as off; "00" or "no" count as set.
bool Set(const std::string& value) { return !value.empty() && value != "0"; }

// Closes only a stream that WriteLine opened; stderr and stdout are borrowed and merely forgotten.
// Does nothing harmful when no stream is set, since ownsStream is true only with an open file.
void CloseFile(Destination& destination) {
    if (destination.ownsStream) std::fclose(destination.stream);
    destination.stream = nullptr;
    destination.ownsStream = false;
}

// Reads the environment into `destination`; returns the new state.
int ReadEnvironment(Destination& destination) {
    const std::string channel = platform::EnvironmentValue(kChannelVariable);
    CloseFile(destination);
    // A name left from an earlier reading would make WriteLine open that file again.
    destination.fileName.clear();
    if (!Set(channel)) return detail::kOff;
    if (channel == "1" || channel == "stderr")
        destination.stream = stderr;
    else if (channel == "stdout")
        destination.stream = stdout;
    else
        destination.fileName = channel;
    // Timing only adds to an open channel: with both variables "1" the state is 1 | 2 = 3, while
    // the timing variable alone has already returned kOff above.
    return detail::kReports | (Set(platform::EnvironmentValue(kTimingVariable)) ? detail::kTiming : 0);
}

// The caller holds the lock, as the file is opened lazily here.
void WriteLine(Destination& destination, const Report& report) {
    if (destination.stream == nullptr && !destination.fileName.empty()) {
        // Binary: the same line ends on every system.
        destination.stream = std::fopen(destination.fileName.c_str(), "ab");
        destination.ownsStream = destination.stream != nullptr;
        // A file that cannot be opened is not tried again for every report.
        if (destination.stream == nullptr) destination.fileName.clear();
    }
    if (destination.stream == nullptr) return;
    const std::string line = "uidata: " + Describe(report) + "\n";
    std::fputs(line.c_str(), destination.stream);
    // Flushed per report, so that the line is not left in the buffer if the host crashes next.
    std::fflush(destination.stream);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string CustomPlugin(const Report& report) {
    return "custom plug-in " + Quoted(report.name) + ": " + report.detail + ": ";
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
            // For name "b", value 3 and detail "a" this gives: 'b' lost order index 3 to 'a',
            // which has the same index.
            return Quoted(report.name) + " lost order index " + std::to_string(report.value) + " to " +
                   Quoted(report.detail) + ", which has the same index";
        case Event::kRegistrationRefused:
            return "registration of " + Quoted(report.name) + " refused: " + report.reason;
        case Event::kFallbackToMethod:
            return Quoted(report.name) + " has no handler: the request goes by its method " + Quoted(report.detail) +
                   " instead";
        case Event::kNoRoute:
            return report.name.empty() ? "the request names no method: it reaches nobody"
                                       : "method " + Quoted(report.name) + " has no route: the request reaches nobody";
        case Event::kSkippedOnRoute:
            return Quoted(report.name) + " on the route of " + Quoted(report.detail) + " has no handler: skipped";
        case Event::kNestedTooDeep:
            return "a request for " + Quoted(report.name) + " nested deeper than " + std::to_string(report.value) +
                   " routing levels: dropped";
        case Event::kHandlerTime:
            return "handler time " + std::to_string(report.value) + " ns: " + report.name;
    }
    // Reached only by a value that has no case above; it is reported by its number.
    return "report " + std::to_string(static_cast<int>(report.event));
}

void SetReceiver(std::function<void(const Report&)> receiver) {
    const std::lock_guard<std::mutex> guard(Lock());
    Destination& destination = TheDestination();
    CloseFile(destination);
    destination.receiver = std::move(receiver);
    // Without the timing bit, Timing() is false: 1 & (2 | 4) is 0. An empty receiver stores
    // kUnresolved, which sends the next report site through Resolve.
    detail::g_state.store(destination.receiver ? detail::kReports : detail::kUnresolved);
}

namespace detail {

int Resolve() {
    const std::lock_guard<std::mutex> guard(Lock());
    int state = g_state.load();
    // Tested again under the lock: another thread may have resolved the state, or set a receiver,
    // since the caller saw it unresolved.
    if (state == kUnresolved) {
        state = ReadEnvironment(TheDestination());
        g_state.store(state);
    }
    return state;
}

void Send(const Report& report) noexcept {
    // A report must never break the host: a failure to deliver one is dropped.
    try {
        // Inside the try block because locking can throw too, and an exception leaving a noexcept
        // function ends the program.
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

// Runs from the destructor, also while a handler's exception unwinds. The name is held by pointer,
// so the string given to the timer must outlive it.
void HandlerTimer::Finish() noexcept {
    try {
        detail::Send(Report{Event::kHandlerTime, *m_pName, std::string(), std::string(), Now() - m_start});
    } catch (...) {  // no memory for the name's copy: the time is dropped
    }
}

}  // namespace diagnostics
