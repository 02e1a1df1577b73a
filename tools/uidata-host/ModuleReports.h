#ifndef UIDATA_TOOLS_UIDATA_HOST_MODULEREPORTS_H
#define UIDATA_TOOLS_UIDATA_HOST_MODULEREPORTS_H

// The diagnostic channel of the modules uidata-host loads, read back into
// the trace: what the module otherwise drops silently, how long each handler
// took and which handler let an exception out.

#include <cstdio>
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

// Where the author's UIDATA_PLUGIN_DIAGNOSTICS, as the environment held it
// when this was made, sends the reports that uidata-host shows: uidata-host
// takes the channel over and writes each report there itself, with the
// author's paths. A file gets the lines appended as the module writes them
// ("uidata: " and the report); "1" and "stderr" send them to standard error;
// "stdout" sends nothing more, since standard output shows them already.
// Handler times and throws go there only when UIDATA_PLUGIN_TIMING was set.
class AuthorsChannel {
public:
    AuthorsChannel();
    ~AuthorsChannel();
    AuthorsChannel(const AuthorsChannel&) = delete;
    AuthorsChannel& operator=(const AuthorsChannel&) = delete;

    // Writes one report, given without "uidata: ".
    void Write(const std::string& report);
    bool WantsTimes() const { return m_times; }

private:
    std::string m_file;  // empty: no file
    std::FILE* m_stream = nullptr;
    bool m_times = false;
};

class ModuleReports {
public:
    // Points the channel of every module loaded from now on at a fresh file
    // of uidata-host's own (UIDATA_PLUGIN_DIAGNOSTICS), with handler times
    // (UIDATA_PLUGIN_TIMING); the author's channel gets what it asked for
    // (AuthorsChannel). Script paths in notes go through `paths`.
    explicit ModuleReports(const PathsInMessages& paths);
    // Removes the file.
    ~ModuleReports();
    ModuleReports(const ModuleReports&) = delete;
    ModuleReports& operator=(const ModuleReports&) = delete;

    // Prints each report that arrived since the last call as a trace line
    // "  note: TEXT", but for handler times and throws, which it returns.
    RelayedReports Relay();

private:
    const PathsInMessages& m_paths;
    AuthorsChannel m_authors;  // read before the environment is changed
    std::string m_path;
    std::streamoff m_read = 0;  // bytes of the file already relayed
};

}  // namespace demo

#endif
