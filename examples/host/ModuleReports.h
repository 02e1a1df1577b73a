#ifndef UIDATA_EXAMPLES_HOST_MODULEREPORTS_H
#define UIDATA_EXAMPLES_HOST_MODULEREPORTS_H

// The diagnostic channel of the modules uidata-host loads, read back into
// the trace: what the module otherwise drops silently, and how long each
// handler took.

#include <string>
#include <vector>

namespace demo {

struct HandlerTime {
    std::string plugin;
    long long nanoseconds;
};

class ModuleReports {
public:
    // Creates an empty file for the reports and points the channel of every
    // module loaded from now on at it (UIDATA_PLUGIN_DIAGNOSTICS), with
    // handler times when `timing` is true (UIDATA_PLUGIN_TIMING).
    explicit ModuleReports(bool timing);
    // Removes the file.
    ~ModuleReports();
    ModuleReports(const ModuleReports&) = delete;
    ModuleReports& operator=(const ModuleReports&) = delete;

    // Prints each report that arrived since the last call as a trace line
    // "  note: TEXT", and returns the handler times among them, in the order
    // the handlers returned.
    std::vector<HandlerTime> Relay();

private:
    std::string m_path;
    std::streamoff m_read = 0;  // bytes of the file already relayed
};

}  // namespace demo

#endif
