#ifndef UIDATA_EXAMPLES_HOST_CONFIGCHECK_H
#define UIDATA_EXAMPLES_HOST_CONFIGCHECK_H

// --check: explains what the module makes of the configuration that a host
// application in a given directory would read. The module drops refused input
// silently; this says what was dropped and why.

#include <string>

namespace demo {

// Reads the configuration of a host in `hostDirectory` through the
// framework's own LoadPluginConfig, loads each custom module again to get the
// system's reason for a failure, and prints the enabled default plug-ins, the
// custom plug-ins and their modules, the order and the route each method gets
// with uidata-host's wiring. Every problem is a line starting "dropped: ".
// Returns kExitOk, kExitProblems when anything would be dropped, or
// kExitCannotRun when the directory cannot be used.
int CheckConfiguration(const std::string& hostDirectory);

}  // namespace demo

#endif
