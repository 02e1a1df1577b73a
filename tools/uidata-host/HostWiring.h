#ifndef UIDATA_TOOLS_UIDATA_HOST_HOSTWIRING_H
#define UIDATA_TOOLS_UIDATA_HOST_HOSTWIRING_H

// What uidata-host attaches to the manager, shared by the request run and by
// --check, which shows the routes this wiring gets: the author's own, from
// the command line (--wire) or a wiring file (--wiring), or else the example
// plug-ins.
//
// One entry a line, words separated by blanks ("..." holds a word with
// blanks; '#' starts a comment line):
//   child NAME MODULE [METHOD...]     create child NAME with the export
//                                     `create` of MODULE and attach it
//   sub-plugin NAME [METHOD...]       subscribe the custom plug-in NAME
// Each plug-in is subscribed to its METHODs plus the four standard methods.
// MODULE is a file path, relative to the wiring file's folder (to the
// current directory on the command line); a bare name without a dot or a
// separator ("my_panels") means that module in the author's host folder, as a
// bare name in the configuration does, else in the modules directory.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <set>
#include <string>
#include <vector>

namespace demo {

// Exit statuses of uidata-host: kExitCannotRun when it cannot do what it is
// asked, else kExitProblems when its output has a line of failure (a request
// line that failed, a line of --check that starts "dropped: "), else kExitOk.
// Notes never count.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;
constexpr int kExitCannotRun = 2;

// The bounds of what uidata-host reads: a line of a request or wiring file
// (requests are read one line at a time, so their files have no bound of
// their own), and a wiring file.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
constexpr std::uintmax_t kMaxWiringFileBytes = std::uintmax_t{1} << 20;

// The configuration script, relative to the host application's directory;
// and as the module names it.
constexpr char kConfigurationScript[] = "LuaInterface/plugin/uidataplugins.lua";
constexpr char kModuleConfigurationScript[] = "\\LuaInterface\\plugin\\uidataplugins.lua";

// One plug-in that uidata-host wires up: a child plug-in created from
// `module` and attached to the manager, or a custom sub-plugin that the host
// subscribes itself (sub-plugins have no AttachHost of their own).
struct WiredPlugin {
    std::string name;
    bool child = false;
    std::string module;  // children: the module's file
    std::set<std::string> methods;
};

struct Wiring {
    std::vector<WiredPlugin> plugins;
    bool own = false;   // the author's, not the example plug-ins
    bool none = false;  // no plug-in at all: --check of a host folder without the author's wiring
};

// The example plug-ins of examples/plugins, from the modules directory.
Wiring ExampleWiring();

// Parses one entry (see above), resolving a module path against
// `baseDirectory`. False with the reason in `whyNot`.
bool ParseWiringEntry(const std::string& text, const std::string& baseDirectory, WiredPlugin& plugin,
                      std::string& whyNot);

// Adds the entries of the wiring file at `path` to `wiring`. False with
// "PATH: reason" or "PATH:LINE: reason" in `whyNot`.
bool ReadWiringFile(const std::string& path, Wiring& wiring, std::string& whyNot);

// Where bare module names are found: the directory of uidata-host unless
// SetModulesDirectory named another.
const std::string& ModulesDirectory();
void SetModulesDirectory(const std::string& directory);

// The file of module `name` in the modules directory.
std::string ModuleInModulesDirectory(const std::string& name);

// Opens the regular file at `path` for reading; with `maxBytes` not 0, one of
// at most that size. False with the reason in `whyNot`: the system's ("No such
// file or directory", "Is a directory"), or that it is no regular file (a
// FIFO, a device: one that may never end or never come) or too large.
bool OpenTextFile(const std::string& path, std::ifstream& file, std::string& whyNot, std::uintmax_t maxBytes = 0);

enum class LineRead { kLine, kEnd, kTooLong };

// Reads the next line of `input` into `line`, without its end: kEnd when
// there is none, kTooLong (after kMaxLineBytes bytes of it) when it is longer.
LineRead ReadLine(std::istream& input, std::string& line);

// What a line over the bound is called in messages: "longer than 1 MiB".
std::string TooLongLine();

// "a, b, c"; "(none)" for an empty list.
std::string JoinNames(const std::vector<std::string>& names);

// `text` with its control characters escaped as JSON escapes them ("\n",
// "\u001b"), so that a name cannot break or forge a line of a report.
std::string EscapeControls(const std::string& text);

}  // namespace demo

#endif
