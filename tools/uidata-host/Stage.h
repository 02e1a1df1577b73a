#ifndef UIDATA_TOOLS_UIDATA_HOST_STAGE_H
#define UIDATA_TOOLS_UIDATA_HOST_STAGE_H

// --host-dir and --check HOST_DIR: running requests against, or checking, a
// host folder elsewhere. The module reads its configuration under the
// directory of the running executable and finds bare module names there, so
// uidata-host runs again from a private folder that stands in for the host
// folder: a fresh folder in the system's temporary directory holding a copy
// of the uidata-host program and a link to each entry of the host folder
// (LuaInterface/, the host's modules, ...; a copy where the system refuses
// links). The copy finds the libraries of the original through the library
// search path (PATH on Windows, LD_LIBRARY_PATH elsewhere) and the modules
// next to the original through --modules-dir, and the host folder's real
// path through kStagedFromVariable. The folder is removed when the run ends,
// also when an interrupt ends it (POSIX: SIGINT, SIGPIPE, ...), which then
// ends this process too.

#include <string>
#include <vector>

namespace demo {

// Set for the staged run: the host folder it stands in for.
constexpr char kStagedFromVariable[] = "UIDATA_HOST_STAGED_FROM";

// True in a staged run.
bool Staged();

// The host folder that the author named: the one a staged run stands in for,
// else uidata-host's own.
std::string AuthorsHostFolder();

// Runs uidata-host with `arguments` (the command line without the host
// folder) from a folder staged for `hostDirectory`, in the current directory,
// and returns its exit status; kExitCannotRun when the folder cannot be
// staged, or the copy cannot be started or does not exit (it says how it
// ended). Messages start with `option` ("--host-dir"); with `announce` the
// run first prints where it runs from.
int RunInHostDirectory(const std::string& hostDirectory, std::vector<std::string> arguments, const std::string& option,
                       bool announce);

}  // namespace demo

#endif
