/*
 * Helpers over std::filesystem and the platform layer: whole-file reading and writing, paths
 * beside the test executable, and two objects that undo their effect when destroyed.
 */
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace testsupport {

void WriteFile(const std::string& path, const std::string& content) {
    const fs::path target(path);
    // A bare file name has no parent path, and so no directory to create.
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    // Binary mode keeps line ends as given, also on Windows; old content is discarded.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory + platform::kPathSeparator + name;
}

std::string ExecutableDirectory() {
    return fs::path(platform::ExecutablePath()).parent_path().string();
}

std::string ModuleFileName(const std::string& target) { return target + platform::kModuleSuffix; }

std::string BuiltModule(const std::string& target) { return JoinPath(ExecutableDirectory(), ModuleFileName(target)); }

TempDirectory::TempDirectory() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() / ("uidata-test-" + std::to_string(random()));
        // False means that the directory already exists, perhaps from another test, so the next
        // random number is tried. Other errors, such as a missing temporary directory, throw and
        // end the loop.
        if (fs::create_directory(candidate)) {
            m_path = candidate.string();
            return;
        }
    }
}

TempDirectory::~TempDirectory() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

// The old value is read before the body overwrites it, and through m_name, since `name` has been
// moved from by then; m_name must therefore stay declared before m_previous.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : m_name(std::move(name)), m_previous(platform::EnvironmentValue(m_name.c_str())) {
    platform::SetEnvironmentValue(m_name.c_str(), value);
}

// A variable that was not set is left set to nothing, which every reader of
// the project takes for not set.
ScopedEnvironment::~ScopedEnvironment() { platform::SetEnvironmentValue(m_name.c_str(), m_previous); }

}  // namespace testsupport
