/*
 * Passes reports from loaded modules to the trace through a temporary file whose path they get
 * from the environment. The constructor creates the file and sets the variables, so it must run
 * before the modules load. Each Relay call continues where the last one stopped, separating
 * handler times from notes.
 */
#include "examples/host/ModuleReports.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "support/BagJson.h"
#include "platform/Platform.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr char kLinePrefix[] = "uidata: ";
constexpr char kTimePrefix[] = "handler time ";
constexpr char kTimeSeparator[] = " ns: ";

std::string FreshFileName() {
    std::random_device seed;
    return (fs::temp_directory_path() / ("uidata-host-reports-" + std::to_string(seed()) + ".txt")).string();
}

// A report of a handler's time ("handler time 1520 ns: NAME"), read into `time`.
bool ReadHandlerTime(const std::string& text, HandlerTime& time) {
    if (text.compare(0, sizeof kTimePrefix - 1, kTimePrefix) != 0) return false;
    const size_t separator = text.find(kTimeSeparator);
    if (separator == std::string::npos) return false;
    time.nanoseconds = std::stoll(text.substr(sizeof kTimePrefix - 1, separator - (sizeof kTimePrefix - 1)));
    // The first separator ends the number, so a name that itself contains " ns: " stays whole.
    time.plugin = text.substr(separator + sizeof kTimeSeparator - 1);
    return true;
}

}  // namespace

ModuleReports::ModuleReports(bool timing) : m_path(FreshFileName()) {
    // The temporary stream creates the file and closes it at once.
    std::ofstream(m_path, std::ios::binary);
    platform::SetEnvironmentValue("UIDATA_PLUGIN_DIAGNOSTICS", m_path);
    // Written in both cases, so a value inherited from the environment does not decide.
    platform::SetEnvironmentValue("UIDATA_PLUGIN_TIMING", timing ? "1" : "0");
}

ModuleReports::~ModuleReports() {
    // With an error code, remove reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

std::vector<HandlerTime> ModuleReports::Relay() {
    std::vector<HandlerTime> times;
    std::ifstream file(m_path, std::ios::binary);
    file.seekg(m_read);
    // Whole lines only: a module may be halfway through writing one.
    for (std::string line; std::getline(file, line) && !file.eof();) {
        // Counted before the carriage return is cut: "abc\r\n" advances by 5. An unfinished last
        // line is not counted, so the next call reads it again from its start.
        m_read += static_cast<std::streamoff>(line.size() + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the C runtime's text mode on Windows
        const std::string text = line.compare(0, sizeof kLinePrefix - 1, kLinePrefix) == 0
                                     ? line.substr(sizeof kLinePrefix - 1)
                                     : line;
        HandlerTime time;
        if (ReadHandlerTime(text, time))
            times.push_back(time);
        else
            support::PrintLine("  note: " + text);
    }
    return times;
}

}  // namespace demo
