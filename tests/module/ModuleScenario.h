#ifndef UIDATA_TESTS_MODULE_MODULESCENARIO_H
#define UIDATA_TESTS_MODULE_MODULESCENARIO_H

// One run of the real module in a host process of its own: a fresh folder
// holding a copy of test_host and the configuration script under
// LuaInterface/plugin/, the module loaded from the build by path.

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace moduletest {

class ModuleScenario {
public:
    ModuleScenario();

    const std::string& Directory() const { return m_directory.Path(); }

    // Writes the configuration script the manager reads.
    void WriteConfig(const std::string& lua) const;

    // Runs test_host on `commands` (one a line) in `workingDirectory` (the
    // scenario's folder by default) and returns its output lines.
    std::vector<std::string> Run(const std::vector<std::string>& commands,
                                 const std::string& workingDirectory = std::string());

    int LastExitCode() const { return m_exitCode; }

private:
    testsupport::TempDirectory m_directory;
    std::string m_host;
    int m_exitCode = -1;
};

// The lines that begin with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

// How many lines equal `line`.
size_t CountLines(const std::vector<std::string>& lines, const std::string& line);

}  // namespace moduletest

#endif
