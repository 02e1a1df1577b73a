#ifndef UIDATA_TOOLS_UIDATA_HOST_MODULEREPORTS_H
#define UIDATA_TOOLS_UIDATA_HOST_MODULEREPORTS_H

// The diagnostic channel of the modules uidata-host loads, read back into
// the trace: what the module otherwise drops silently, how long each handler
// took and which handler let an exception out.

#include <string>
#include <vector>

#include "tools/uidata-host/ScriptPath.h"

namespace demo {

struct HandlerTime {
    std::string plugin;
    long long nanoseconds;
    long long start;  // on the module's steady clock
};

// A handler that an exception left, with the method of its request.
struct HandlerThrow {
    std::string plugin;
    std::string method;
};

struct RelayedReports {
    std::vector<HandlerTime> times;     // in the order the handlers ran
    std::vector<HandlerThrow> throws;   // innermost first
};

class ModuleReports {
public:
    // Points the channel of every module loaded from now on at a fresh file
    // (UIDATA_PLUGIN_DIAGNOSTICS), with handler times (UIDATA_PLUGIN_TIMING).
    // A file that the variable names already is the author's: it is read
    // from its end and kept; "stdout" or "stderr" there is kept as well, and
    // the trace then has no notes. Script paths in notes go through `paths`.
    explicit ModuleReports(const ScriptPathInMessages& paths);
    // Removes the file, when it is uidata-host's own.
    ~ModuleReports();
    ModuleReports(const ModuleReports&) = delete;
    ModuleReports& operator=(const ModuleReports&) = delete;

    // Prints each report that arrived since the last call as a trace line
    // "  note: TEXT", but for handler times and throws, which it returns.
    RelayedReports Relay();

private:
    const ScriptPathInMessages& m_paths;
    std::string m_path;  // empty: the reports go elsewhere
    bool m_own = false;
    std::streamoff m_read = 0;  // bytes of the file already relayed
};

}  // namespace demo

#endif
