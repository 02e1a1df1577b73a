#ifndef UIDATA_TOOLS_UIDATA_HOST_HANDLERTIMES_H
#define UIDATA_TOOLS_UIDATA_HOST_HANDLERTIMES_H

// --timing: the time of each request and of each plug-in's handler in it,
// and at the end a table per plug-in.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/uidata-host/ModuleReports.h"

namespace demo {

class HandlerTimes {
public:
    // Records one request that took `requestNanoseconds` in all, with the
    // times of the handlers it reached, and prints them as a trace line.
    void AddRequest(long long requestNanoseconds, const std::vector<HandlerTime>& handlers);

    // Prints the table: per plug-in, in the order the handlers first ran
    // (and for whole requests), the count, the median, the 99th percentile
    // and the maximum.
    void PrintTable() const;

private:
    std::vector<long long> m_requests;
    std::vector<std::pair<std::string, std::vector<long long>>> m_plugins;  // in the order they first ran
    std::map<std::string, size_t> m_rows;  // name -> index in m_plugins
};

}  // namespace demo

#endif
