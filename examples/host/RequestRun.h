#ifndef UIDATA_EXAMPLES_HOST_REQUESTRUN_H
#define UIDATA_EXAMPLES_HOST_REQUESTRUN_H

// The demo host's main mode: load the module, wire it up and feed it requests.

#include <istream>
#include <string>

namespace demo {

// Loads the module at `modulePath` with the platform loader, calls `create`,
// sets a send function, attaches the example children (HostWiring.h), builds
// the routes, then hands every request line of `requests` (JSON lines; blank
// lines are skipped, lines starting with '#' are echoed as comments) to the
// entry function, printing a trace on standard output. A bad line is reported
// on standard error with its number and skipped. Returns kExitOk, kExitProblems
// when a line was bad, or kExitCannotRun when a module cannot be used.
int RunRequests(const std::string& modulePath, std::istream& requests);

}  // namespace demo

#endif
