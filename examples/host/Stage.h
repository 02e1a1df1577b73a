#ifndef UIDATA_EXAMPLES_HOST_STAGE_H
#define UIDATA_EXAMPLES_HOST_STAGE_H

// --host-dir: running requests against a host folder elsewhere. The module
// reads its configuration under the directory of the running executable, so
// uidata-host runs again from a private folder that stands in for the host
// folder: a fresh folder in the system's temporary directory holding a copy
// of the uidata-host program and a link to each entry of the host folder
// (LuaInterface/, the host's modules, ...; a copy where the system refuses
// links). The copy finds the libraries of the original through the library
// search path (PATH on Windows, LD_LIBRARY_PATH elsewhere) and the modules
// next to the original through --modules-dir. The folder is removed when the
// run ends.

#include <string>
#include <vector>

namespace demo {

// Runs uidata-host with `arguments` (the command line without --host-dir)
// from a folder staged for `hostDirectory`, in the current directory, and
// returns its exit status; kExitCannotRun when the folder cannot be staged
// or the copy cannot be started.
int RunInHostDirectory(const std::string& hostDirectory, std::vector<std::string> arguments);

}  // namespace demo

#endif
