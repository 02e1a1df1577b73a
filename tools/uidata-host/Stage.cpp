#include "tools/uidata-host/Stage.h"

#include <filesystem>
#include <iostream>
#include <random>

#include "uidata_plugin/BagJson.h"
#include "tools/uidata-host/HostWiring.h"
#include "support/ProgramRun.h"
#include "platform/Platform.h"
#include "script/ScriptBridge.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

class Failure {
public:
    explicit Failure(const std::string& option) : m_option(option) {}

    int operator()(const std::string& text) const {
        std::cerr << "uidata-host: " << m_option << ": " << text << "\n";
        return kExitCannotRun;
    }

private:
    const std::string& m_option;
};

// The staged folder, removed again with everything in it (links, not what they point at).
class StagedFolder {
public:
    StagedFolder() {
        std::random_device seed;
        m_path = fs::temp_directory_path() / ("uidata-host-" + std::to_string(seed()));
        fs::create_directories(m_path, m_error);
    }
    ~StagedFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    const std::error_code& Error() const { return m_error; }

private:
    fs::path m_path;
    std::error_code m_error;
};

// Links `entry` into `folder`, or copies it where the system refuses the link
// (or, as Wine does, reports a link made that is not there).
bool Mirror(const fs::directory_entry& entry, const fs::path& folder, std::error_code& error) {
    const fs::path target = folder / entry.path().filename();
    if (entry.is_directory(error))
        fs::create_directory_symlink(entry.path(), target, error);
    else
        fs::create_symlink(entry.path(), target, error);
    if (!error && fs::exists(fs::symlink_status(target, error))) return true;
    error.clear();
    fs::copy(entry.path(), target, fs::copy_options::recursive, error);
    return !error;
}

// The staged program finds the libraries of the real one: beside it in the
// build tree, or where an installed program has them. The list gets no empty
// entry, which the Linux loader reads as the current directory: a module
// there would load in the staged run as in no real host.
void ExtendLibraryPath(const fs::path& programDirectory) {
    const auto folder = [&](const char* relative) { return (programDirectory / relative).lexically_normal().string(); };
    std::string value = folder("");
    if (*platform::kInstalledLibraryFolder != '\0')
        value += platform::kPathListSeparator + folder(platform::kInstalledLibraryFolder);
    const char* const variable = platform::kLibraryPathVariable;
    const std::string inherited = platform::EnvironmentValue(variable);
    if (!inherited.empty()) value += platform::kPathListSeparator + inherited;
    platform::SetEnvironmentValue(variable, value);
}


// Stages the folder and runs the staged uidata-host; the folder is gone when it returns.
int RunStaged(const std::string& hostDirectory, std::vector<std::string> arguments, const Failure& fail,
              bool announce, const support::InterruptDeferral& interrupts) {
    std::error_code error;
    const fs::path directory = fs::canonical(hostDirectory, error);
    if (error || !fs::is_directory(directory))
        return fail(hostDirectory + ": " + (error ? error.message() : "not a directory"));
    const fs::path program = platform::ExecutablePath();
    const StagedFolder stage;
    if (stage.Error()) return fail(stage.Path().string() + ": " + stage.Error().message());
    const fs::path stagedProgram = stage.Path() / program.filename();
    fs::copy_file(program, stagedProgram, error);
    if (error) return fail("cannot copy " + program.string() + ": " + error.message());
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        if (entry.path().filename() == program.filename()) continue;  // the host's own program: ours runs
        if (!Mirror(entry, stage.Path(), error))
            return fail("cannot link or copy " + entry.path().string() + ": " + error.message());
    }
    if (error) return fail(directory.string() + ": " + error.message());
    ExtendLibraryPath(program.parent_path());
    // The staged run names the author's folder in its messages, not the staged one.
    platform::SetEnvironmentValue(kStagedFromVariable, directory.string());
    arguments.insert(arguments.begin(), {"--modules-dir", ModulesDirectory()});  // a later one wins
    if (announce)
        support::PrintLine("host directory " + directory.string() + ": uidata-host runs from " + stage.Path().string());
    if (interrupts.Interrupted()) return kExitCannotRun;
    const support::ProgramEnd end = support::RunProgram(stagedProgram.string(), arguments, std::string(), std::string());
    // Beyond uidata-host's own statuses: the C runtime's abort on Windows, for one.
    if (!end.Exited() || end.exitCode > kExitCannotRun)
        return fail("the staged " + stagedProgram.string() + " " + support::Describe(end));
    return end.exitCode;
}

}  // namespace

bool Staged() { return !platform::EnvironmentValue(kStagedFromVariable).empty(); }

std::string AuthorsHostFolder() {
    const std::string stagedFrom = platform::EnvironmentValue(kStagedFromVariable);
    return stagedFrom.empty() ? GetHostDirectory() : stagedFrom;
}

int RunInHostDirectory(const std::string& hostDirectory, std::vector<std::string> arguments, const std::string& option,
                       bool announce) {
    support::InterruptDeferral interrupts;
    const int status = RunStaged(hostDirectory, std::move(arguments), Failure(option), announce, interrupts);
    interrupts.EndIfInterrupted();  // after the staged folder is removed
    return status;
}

}  // namespace demo
