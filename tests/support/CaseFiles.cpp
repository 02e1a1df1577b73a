#include "tests/support/CaseFiles.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace testsupport {

namespace {

// "<suite>.<test>", with the slashes of parameterised names replaced, so that
// it is one folder name.
std::string CurrentTestFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(folder.begin(), folder.end(), '/', '_');
    return folder;
}

}  // namespace

CaseFiles::CaseFiles()
    : m_folder(CurrentTestFolder()),
      m_directory(JoinPath(JoinPath(ExecutableDirectory(), "cases"), m_folder)) {
    std::filesystem::remove_all(m_directory);
    std::filesystem::create_directories(m_directory);
}

CaseFiles::~CaseFiles() {
    // A module loaded from the folder stays open on Windows, and the folder with it.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::string CaseFiles::Write(const std::string& file, const std::string& content) const {
    const std::string path = JoinPath(m_directory, file);
    WriteFile(path, content);
    return path;
}

std::string CaseFiles::Script(const std::string& content, const std::string& file) const {
    Write(file, content);
    return ScriptPath(file);
}

std::string CaseFiles::ScriptPath(const std::string& file) const { return "\\cases\\" + m_folder + "\\" + file; }

}  // namespace testsupport
