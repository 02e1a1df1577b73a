#ifndef UIDATA_TESTS_SUPPORT_CASEFILES_H
#define UIDATA_TESTS_SUPPORT_CASEFILES_H

// Files that a test hands to the code under test, in a folder of its own
// under the test executable's directory ("cases/<suite>.<test>"), where the
// module looks for the scripts a configuration names. Test programs run side
// by side; test names differ, so their folders do too.

#include <string>

namespace testsupport {

class CaseFiles {
public:
    // Makes the running test's folder, emptied of what a run that crashed left.
    CaseFiles();
    // Removes the folder with its content. A test has one at a time.
    ~CaseFiles();
    CaseFiles(const CaseFiles&) = delete;
    CaseFiles& operator=(const CaseFiles&) = delete;

    // The folder, as a native absolute path.
    const std::string& Directory() const { return m_directory; }

    // Writes `content` to `file` in the folder; returns its native absolute path.
    std::string Write(const std::string& file, const std::string& content) const;

    // Writes a script and returns the path that configurations and
    // CallScriptFunction take: relative to the executable's directory, in
    // Windows form ("\cases\<folder>\<file>").
    std::string Script(const std::string& content, const std::string& file = "config.lua") const;

    // That path for `file`, whether or not it was written.
    std::string ScriptPath(const std::string& file) const;

private:
    std::string m_folder;
    std::string m_directory;
};

}  // namespace testsupport

#endif
