#ifndef UIDATA_TESTS_SUPPORT_TESTSUPPORT_H
#define UIDATA_TESTS_SUPPORT_TESTSUPPORT_H

// Small helpers for tests that work with real files and real processes.

#include <string>

namespace testsupport {

// Writes `content` to `path`, creating the parent directories.
void WriteFile(const std::string& path, const std::string& content);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Joins two path parts with the platform's separator.
std::string JoinPath(const std::string& directory, const std::string& name);

// The directory of the running test executable.
std::string ExecutableDirectory();

// The file name of the module that the build makes of target `target`.
std::string ModuleFileName(const std::string& target);

// The native path of the module built from target `target`: the build puts
// the module, the fixture modules and the test programs in one folder.
std::string BuiltModule(const std::string& target);

// A fresh, empty directory under the system's temporary directory, removed
// (with its content) when the object is destroyed.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Sets the environment variable `name` to `value` while it lives (for the
// process and the programs it starts), then restores what it held (nothing,
// for a variable that was not set).
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::string m_previous;
};

}  // namespace testsupport

#endif
