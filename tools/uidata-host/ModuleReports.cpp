#include "tools/uidata-host/ModuleReports.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/Platform.h"
#include "support/ProgramRun.h"
#include "uidata_plugin/BagJson.h"
#include "tools/uidata-host/HostWiring.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr char kChannelVariable[] = "UIDATA_PLUGIN_DIAGNOSTICS";
constexpr char kTimingVariable[] = "UIDATA_PLUGIN_TIMING";
constexpr char kLinePrefix[] = "uidata: ";
constexpr char kTimePrefix[] = "handler time ";
constexpr char kStartSeparator[] = " ns, started at ";
constexpr char kTimeSeparator[] = " ns: ";
constexpr char kThrowPrefix[] = "handler of method ";
constexpr char kThrowSeparator[] = " threw: ";

std::string FreshFileName() {
    std::random_device seed;
    return (fs::temp_directory_path() / ("uidata-host-reports-" + std::to_string(seed()) + ".txt")).string();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A report of a handler's time ("handler time 1520 ns, started at 8812 ns: NAME"), read into `time`.
bool ReadHandlerTime(const std::string& text, HandlerTime& time) {
    if (!StartsWith(text, kTimePrefix)) return false;
    const size_t start = text.find(kStartSeparator);
    const size_t separator = text.find(kTimeSeparator, start == std::string::npos ? 0 : start + 1);
    if (start == std::string::npos || separator == std::string::npos) return false;
    time.nanoseconds = std::stoll(text.substr(sizeof kTimePrefix - 1, start - (sizeof kTimePrefix - 1)));
    time.start = std::stoll(text.substr(start + sizeof kStartSeparator - 1));
    time.plugin = text.substr(separator + sizeof kTimeSeparator - 1);
    return true;
}

// A report of a handler that threw ("handler of method METHOD threw: NAME").
bool ReadHandlerThrow(const std::string& text, HandlerThrow& thrown) {
    if (!StartsWith(text, kThrowPrefix)) return false;
    const size_t separator = text.find(kThrowSeparator);
    if (separator == std::string::npos) return false;
    thrown.method = text.substr(sizeof kThrowPrefix - 1, separator - (sizeof kThrowPrefix - 1));
    thrown.plugin = text.substr(separator + sizeof kThrowSeparator - 1);
    return true;
}

bool Set(const std::string& value) { return !value.empty() && value != "0"; }

}  // namespace

AuthorsChannel::AuthorsChannel() {
    const std::string channel = platform::EnvironmentValue(kChannelVariable);
    m_times = Set(channel) && Set(platform::EnvironmentValue(kTimingVariable));
    if (channel == "1" || channel == "stderr")
        m_stream = stderr;
    else if (Set(channel) && channel != "stdout")
        m_file = channel;
}

AuthorsChannel::~AuthorsChannel() {
    if (m_stream != nullptr && m_stream != stderr) std::fclose(m_stream);
}

void AuthorsChannel::Write(const std::string& report) {
    if (m_stream == nullptr && !m_file.empty()) {
        // As the module opens it: never waiting for a FIFO's reader; tried once.
        m_stream = platform::OpenForAppending(m_file);
        m_file.clear();
    }
    if (m_stream == nullptr) return;
    std::fputs((kLinePrefix + report + "\n").c_str(), m_stream);
    std::fflush(m_stream);
}

ModuleReports::ModuleReports(const PathsInMessages& paths) : m_paths(paths), m_path(FreshFileName()) {
    std::ofstream(m_path, std::ios::binary);
    support::RemoveOnInterrupt(m_path);
    platform::SetEnvironmentValue(kChannelVariable, m_path);
    // Always: the handler that threw is named by these reports too.
    platform::SetEnvironmentValue(kTimingVariable, "1");
}

ModuleReports::~ModuleReports() {
    support::RemoveOnInterrupt(std::string());
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

RelayedReports ModuleReports::Relay() {
    RelayedReports relayed;
    std::ifstream file(m_path, std::ios::binary);
    file.seekg(m_read);
    // Whole lines only: a module may be halfway through writing one.
    for (std::string line; std::getline(file, line) && !file.eof();) {
        m_read += static_cast<std::streamoff>(line.size() + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the C runtime's text mode on Windows
        const std::string text = StartsWith(line, kLinePrefix) ? line.substr(sizeof kLinePrefix - 1) : line;
        const std::string fixed = m_paths.Fix(text);
        HandlerTime time;
        HandlerThrow thrown;
        const bool timed = ReadHandlerTime(text, time);
        const bool threw = !timed && ReadHandlerThrow(text, thrown);
        if (timed)
            relayed.times.push_back(time);
        else if (threw)
            relayed.throws.push_back(thrown);
        else
            support::PrintLine("  note: " + EscapeControls(fixed));
        if ((!timed && !threw) || m_authors.WantsTimes()) m_authors.Write(fixed);
    }
    // In the order the handlers ran: one that posts a request returns after the handlers it reaches.
    std::stable_sort(relayed.times.begin(), relayed.times.end(),
                     [](const HandlerTime& a, const HandlerTime& b) { return a.start < b.start; });
    return relayed;
}

}  // namespace demo
