#ifndef UIDATA_DIAGNOSTICS_DIAGNOSTICS_H
#define UIDATA_DIAGNOSTICS_DIAGNOSTICS_H

// The diagnostic channel: the framework drops refused input silently, and
// when asked it says what it dropped and why. Off by default; while off,
// every report site costs one test of a flag.
//
// Switched on by the environment variable UIDATA_PLUGIN_DIAGNOSTICS, read
// through the platform layer when the first report site is reached: "1" or
// "stderr" sends one line per report to standard error, "stdout" to standard
// output, any other value but "0" names a file that the lines are appended
// to. With UIDATA_PLUGIN_TIMING set as well (to anything but "" or "0"), the
// channel also reports how long each handler took. A program can instead
// hand its reports to a receiver of its own (SetReceiver).
//
// Every module that links the framework has a channel of its own; they all
// read the same variables. Reports may come from several threads; each
// reaches the receiver or its line the destination whole.

#include <atomic>
#include <functional>
#include <string>

class CUIData;

namespace diagnostics {

// What a report is about; `name` is the plug-in unless said otherwise.
enum class Event {
    kScriptFailed,          // name: the script function; reason: the script's error
    kListNotTable,          // name: the script function; detail: its result, as JSON with its type
    kDefaultDisabled,       // a default plug-in listed with false
    kDefaultNotEnabled,     // detail: the value, as JSON with its type, that is neither true nor "true"
    kModuleNotLoaded,       // detail: the module path; reason: the system's
    kNoExport,              // detail: the module path; reason: the system's, with how to export
    kNoHandler,             // detail: the module path; createsubplugin wrote no handler
    kCreateThrew,           // detail: the module path; reason: the exception's text
    kOrderNotAdmitted,      // an ordered name that is neither an enabled default nor custom
    kOrderTie,              // lost index `value` to the plug-in in detail
    kOrderNotNumber,        // detail: the value, as JSON with its type, that reads as no number; value: the index it gets
    kRegistrationRefused,   // reason: why
    kFallbackToMethod,      // named without a handler or not enabled (reason says which, when it is the
                            // latter); detail: the method it goes by instead
    kNoRoute,               // name: the method
    kSkippedOnRoute,        // on the route of the method in detail, without a handler
    kNestedTooDeep,         // name: the method; value: the nesting bound it would pass
    kHandlerTime,           // value: nanoseconds the plug-in's handler took; detail: its start on the steady clock, in ns
    kHandlerThrew,          // detail: the request's method; the handler let an exception out (with timing)
    kTooManyDeliveries,     // name: the outermost request's method; detail: the plug-in whose post was cut;
                            // value: the bound (uidata::MaxRoutedDeliveries)
    kNamedNotAttached,      // enabled anew by a reload, not registered again since; detail: the method
    kModulePathNotString,   // a custom plug-in's value; detail: it, as JSON with its type; reason: the path it gives
};

// The event's name for programs that read reports ("module_not_loaded", ...).
const char* EventName(Event event);

struct Report {
    Event event;
    std::string name;
    std::string detail;
    std::string reason;
    long long value = 0;
};

// The report as one line of text, without the "uidata: " that the
// destinations put in front of it.
std::string Describe(const Report& report);

// Sends every report of this module's framework to `receiver`, whatever the
// environment says, with no handler times; an empty receiver goes back to
// the environment, which is read again at the next report site.
void SetReceiver(std::function<void(const Report&)> receiver);

namespace detail {

constexpr int kOff = 0;
constexpr int kReports = 1;
constexpr int kTiming = 2;
constexpr int kUnresolved = 4;  // the environment is not read yet

// Written under a lock; read relaxed, which costs what a plain read costs.
extern std::atomic<int> g_state;
int Resolve();
void Send(const Report& report) noexcept;

}  // namespace detail

// True when reports are wanted. The first call reads the environment.
inline bool On() {
    const int state = detail::g_state.load(std::memory_order_relaxed);
    return state != detail::kOff && (state != detail::kUnresolved || detail::Resolve() != detail::kOff);
}

// True when handler times are wanted.
inline bool Timing() {
    const int state = detail::g_state.load(std::memory_order_relaxed);
    return (state & (detail::kTiming | detail::kUnresolved)) != 0 &&
           ((state == detail::kUnresolved ? detail::Resolve() : state) & detail::kTiming) != 0;
}

// Sends a report where reports go; never throws. Call it only after On().
inline void Send(Event event, const std::string& name, const std::string& detail = std::string(),
                 const std::string& reason = std::string(), long long value = 0) {
    detail::Send(Report{event, name, detail, reason, value});
}

// Times the handler call of plug-in `name` for the request `data` in its
// scope and reports it, when handler times are wanted; a handler that is left
// by an exception is reported as such first (kHandlerThrew, with the method
// the request has then). Otherwise it costs the test of Timing().
class HandlerTimer {
public:
    HandlerTimer(const std::string& name, const CUIData* data) : m_pName(Timing() ? &name : nullptr) {
        if (m_pName != nullptr) Start(data);
    }
    ~HandlerTimer() {
        if (m_pName != nullptr) Finish();
    }
    HandlerTimer(const HandlerTimer&) = delete;
    HandlerTimer& operator=(const HandlerTimer&) = delete;

private:
    static long long Now();
    void Start(const CUIData* data);
    void Finish() noexcept;

    // Only m_pName is set when handler times are not wanted: Start sets the
    // others, and nothing reads them unless it ran.
    const std::string* m_pName;
    const CUIData* m_pData;
    long long m_start;
    int m_exceptions;  // in flight when the handler was called
};

}  // namespace diagnostics

#endif
