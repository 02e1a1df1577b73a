/*
 * Collects how long requests and their handlers took, printing one line for each request as it is
 * added and, when asked, a table of median, p99 and maximum. Plug-ins keep the order in which they
 * first ran: a map leads from a name to its row, and the rows hold the raw times until the table
 * is made.
 */
#include "tools/uidata-host/HandlerTimes.h"

#include <algorithm>
#include <cstdio>

#include "uidata_plugin/BagJson.h"

namespace demo {
namespace {

constexpr char kWholeRequest[] = "(whole request)";

std::string Microseconds(long long nanoseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(nanoseconds) / 1000.0);
    return text;
}

// The value at rank ceil(q * n) of the sorted times (nearest rank).
long long Quantile(const std::vector<long long>& sorted, double q) {
    // Adding 0.999999 before the cut rounds up: for q 0.5, five times give 3.499999 and so rank 3,
    // four give 2.999999 and so rank 2. The list must not be empty.
    const size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::max<size_t>(rank, 1) - 1];
}

// Takes the times by value, so sorting leaves the caller's list alone; needs at least one time.
std::string Row(const std::string& name, std::vector<long long> times, size_t nameWidth) {
    std::sort(times.begin(), times.end());
    char row[256];
    std::snprintf(row, sizeof row, "  %-*s %7zu %10s %10s %10s", static_cast<int>(nameWidth), name.c_str(),
                  times.size(), Microseconds(Quantile(times, 0.5)).c_str(), Microseconds(Quantile(times, 0.99)).c_str(),
                  Microseconds(times.back()).c_str());
    return row;
}

}  // namespace

void HandlerTimes::AddRequest(long long requestNanoseconds, const std::vector<HandlerTime>& handlers) {
    m_requests.push_back(requestNanoseconds);
    std::string line = "  time: " + Microseconds(requestNanoseconds) + " us in all";
    for (size_t i = 0; i < handlers.size(); ++i) {
        // For a known plug-in emplace changes nothing and row leads to its old index; a new one
        // gets the next free index.
        const auto row = m_rows.emplace(handlers[i].plugin, m_plugins.size());
        if (row.second) m_plugins.emplace_back(handlers[i].plugin, std::vector<long long>());
        m_plugins[row.first->second].second.push_back(handlers[i].nanoseconds);
        line += (i == 0 ? "; " : ", ") + handlers[i].plugin + " " + Microseconds(handlers[i].nanoseconds) + " us";
    }
    support::PrintLine(line);
}

void HandlerTimes::PrintTable() const {
    support::PrintLine("");
    support::PrintLine("handler times in us, in the order the handlers first ran (each as the module timed it; "
        "a handler's time includes the requests it posts):");
    size_t width = sizeof kWholeRequest - 1;
    for (const auto& plugin : m_plugins) width = std::max(width, plugin.first.size());
    char header[256];
    std::snprintf(header, sizeof header, "  %-*s %7s %10s %10s %10s", static_cast<int>(width), "plug-in", "count",
                  "median", "p99", "max");
    support::PrintLine(header);
    for (const auto& plugin : m_plugins) support::PrintLine(Row(plugin.first, plugin.second, width));
    // A row needs a time: plug-in rows get one when they are created, but there may be no request
    // yet.
    if (!m_requests.empty()) support::PrintLine(Row(kWholeRequest, m_requests, width));
}

}  // namespace demo
