#ifndef UIDATA_TOOLS_UIDATA_HOST_REQUESTRUN_H
#define UIDATA_TOOLS_UIDATA_HOST_REQUESTRUN_H

// The demo host's main mode: load the module, wire it up and feed it requests.

#include <istream>
#include <string>

#include "tools/uidata-host/HostWiring.h"

namespace demo {

struct RunOptions {
    std::string modulePath;
    Wiring wiring;
    bool timing = false;
};

// Points the module's diagnostic channel at a file of its own (relayed into
// the trace as "note:" lines), loads the module at `options.modulePath` with
// the platform loader, calls `create`, refuses a custom plug-in module that
// the manager loaded but that was built for the other C++ ABI
// (SubPluginAbi.h), sets a send function, creates and attaches the wiring's
// children, subscribes its sub-plugins, builds the routes, then hands every
// request line of `requests` (JSON lines; blank lines are skipped, lines
// starting with '#' are echoed as comments) to the entry function, printing
// a trace on standard output; with `options.timing`, each request's and each
// handler's time, and a table at the end. A bad line is reported on standard
// error with its number and skipped. Returns kExitOk, kExitProblems when a
// line was bad, or kExitCannotRun when a module cannot be used.
int RunRequests(const RunOptions& options, std::istream& requests);

}  // namespace demo

#endif
