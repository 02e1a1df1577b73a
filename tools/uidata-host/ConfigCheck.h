#ifndef UIDATA_TOOLS_UIDATA_HOST_CONFIGCHECK_H
#define UIDATA_TOOLS_UIDATA_HOST_CONFIGCHECK_H

// --check: explains what the module makes of the configuration that a host
// application in the author's host folder reads (uidata-host's own, or the
// one that a staged run stands in for, Stage.h), with a given wiring. The
// module drops refused input silently; this says what was dropped and why.

#include <string>

#include "tools/uidata-host/HostWiring.h"

namespace demo {

enum class CheckFormat { kText, kDot, kJson };

struct CheckOptions {
    Wiring wiring;
    CheckFormat format = CheckFormat::kText;
};

// Reads the configuration under the running program's folder, as the module
// does, through the framework's own LoadPluginConfig, with the framework's
// diagnostic reports sent here (and to the author's channel, AuthorsChannel),
// registers and subscribes the wiring's plug-ins as uidata-host would, and
// prints the enabled default plug-ins, the custom plug-ins and their modules,
// the order and the route each method gets: as text, where every problem is
// a line starting "dropped: ", as a Graphviz graph or as JSON, where every
// problem is an entry of "dropped". Problems of the wiring are dropped lines
// only when the wiring is the author's own; for the example wiring they are
// notes. Returns kExitProblems when anything is dropped, else kExitOk.
int CheckConfiguration(const CheckOptions& options);

}  // namespace demo

#endif
