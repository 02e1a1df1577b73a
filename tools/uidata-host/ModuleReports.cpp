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

bool NamesAStream(const std::string& value) { return value == "1" || value == "stderr" || value == "stdout"; }

}  // namespace

ModuleReports::ModuleReports(const ScriptPathInMessages& paths) : m_paths(paths) {
    const std::string authors = platform::EnvironmentValue(kChannelVariable);
    if (!authors.empty() && authors != "0") {
        if (NamesAStream(authors)) {
            support::PrintLine("  note: " + std::string(kChannelVariable) + "=" + authors +
                               ": the module's reports go there, not into this trace");
        } else {
            m_path = authors;
            std::error_code error;
            const auto size = fs::file_size(m_path, error);
            if (!error) m_read = static_cast<std::streamoff>(size);
        }
    } else {
        m_path = FreshFileName();
        m_own = true;
        std::ofstream(m_path, std::ios::binary);
        support::RemoveOnInterrupt(m_path);
        platform::SetEnvironmentValue(kChannelVariable, m_path);
    }
    // Always: the handler that threw is named by these reports too.
    platform::SetEnvironmentValue("UIDATA_PLUGIN_TIMING", "1");
}

ModuleReports::~ModuleReports() {
    if (!m_own) return;
    support::RemoveOnInterrupt(std::string());
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

RelayedReports ModuleReports::Relay() {
    RelayedReports relayed;
    if (m_path.empty()) return relayed;
    std::ifstream file(m_path, std::ios::binary);
    file.seekg(m_read);
    // Whole lines only: a module may be halfway through writing one.
    for (std::string line; std::getline(file, line) && !file.eof();) {
        m_read += static_cast<std::streamoff>(line.size() + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the C runtime's text mode on Windows
        const std::string text = StartsWith(line, kLinePrefix) ? line.substr(sizeof kLinePrefix - 1) : line;
        HandlerTime time;
        HandlerThrow thrown;
        if (ReadHandlerTime(text, time))
            relayed.times.push_back(time);
        else if (ReadHandlerThrow(text, thrown))
            relayed.throws.push_back(thrown);
        else
            support::PrintLine("  note: " + EscapeControls(m_paths.Fix(text)));
    }
    // In the order the handlers ran: one that posts a request returns after the handlers it reaches.
    std::stable_sort(relayed.times.begin(), relayed.times.end(),
                     [](const HandlerTime& a, const HandlerTime& b) { return a.start < b.start; });
    return relayed;
}

}  // namespace demo
