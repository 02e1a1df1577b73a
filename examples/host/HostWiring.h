#ifndef UIDATA_EXAMPLES_HOST_HOSTWIRING_H
#define UIDATA_EXAMPLES_HOST_HOSTWIRING_H

// What uidata-host attaches to the manager, shared by the request run and by
// --check, which shows the routes this wiring gets.

#include <set>
#include <string>
#include <vector>

namespace demo {

// Exit statuses of uidata-host.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;   // a bad request line, or --check found something dropped
constexpr int kExitCannotRun = 2;  // a usage error, or a module or file that cannot be used

// The configuration script, relative to the host application's directory.
constexpr char kConfigurationScript[] = "LuaInterface/plugin/uidataplugins.lua";

// The module of the example child plug-ins, next to uidata-host.
constexpr char kChildModule[] = "example_panels";

// One plug-in that uidata-host wires up: a child plug-in created from
// kChildModule and attached to the manager, or a custom sub-plugin that the
// host subscribes itself (sub-plugins have no AttachHost of their own).
// Either way it is subscribed to `methods` plus the four standard methods.
struct WiredPlugin {
    std::string name;
    bool child;
    std::set<std::string> methods;
};

const std::vector<WiredPlugin>& Wiring();

// The file of module `name` in the directory of uidata-host.
std::string ModuleNextToHost(const std::string& name);

// "a, b, c"; "(none)" for an empty list.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace demo

#endif
