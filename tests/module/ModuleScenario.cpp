/*
 * Runs the test host as a separate process inside a scratch folder and turns its captured output
 * into lines that tests can search. The constructor copies the host there, so a run needs no
 * further setup; a configuration script is optional and must be written before the run meant to
 * read it. Later runs use the same folder but start a new process, so files carry over and the
 * manager's state does not.
 */
#include "tests/module/ModuleScenario.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/Platform.h"
#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace moduletest {

ModuleScenario::ModuleScenario() {
    // A copy, not a link: the executable's path resolves links, and the manager
    // reads its script next to the real file.
    const fs::path built =
        fs::path(testsupport::ExecutableDirectory()) / (std::string("test_host") + platform::kExecutableSuffix);
    m_host = (fs::path(Directory()) / built.filename()).string();
    fs::copy_file(built, m_host);
#if defined(_WIN32)
    // A Windows executable finds the DLLs it imports in its own folder.
    for (const auto& entry : fs::directory_iterator(built.parent_path()))
        if (entry.path().extension() == ".dll") fs::copy_file(entry.path(), fs::path(Directory()) / entry.path().filename());
#endif
}

void ModuleScenario::WriteConfig(const std::string& lua) const {
    testsupport::WriteFile((fs::path(Directory()) / "LuaInterface" / "plugin" / "uidataplugins.lua").string(), lua);
}

std::vector<std::string> ModuleScenario::Run(const std::vector<std::string>& commands,
                                             const std::string& workingDirectory) {
    std::string script;
    // A command holding a line break would reach the host as two commands.
    for (const std::string& command : commands) script += command + "\n";
    const std::string commandsFile = (fs::path(Directory()) / "commands.txt").string();
    testsupport::WriteFile(commandsFile, script);
    const testsupport::ProcessResult result = testsupport::RunProcess(
        m_host, {testsupport::BuiltModule("uidata_plugin"), commandsFile}, workingDirectory.empty() ? Directory() : workingDirectory);
    // A nonzero code raises nothing here, so callers check LastExitCode themselves.
    m_exitCode = result.exitCode;
    std::vector<std::string> lines;
    std::istringstream output(result.output);
    for (std::string line; std::getline(output, line);) {
        // getline leaves "a\r" from "a\r\n", which would defeat whole-line comparisons. Blank
        // lines are kept.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> matching;
    // A line shorter than the prefix never matches: "chi" is compared whole with "child". An empty
    // prefix matches every line.
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) matching.push_back(line);
    return matching;
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace moduletest
