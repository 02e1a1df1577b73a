/*
 * Gives the running test a freshly emptied folder beside the executable and turns Lua table
 * entries into scripts there that a plug-in can load. The constructor fixes the folder name, and
 * later writes depend on it. Load chains the rest: ConfigScript builds the text, Script saves it
 * and returns the loader's path, and LoadPluginConfig reads it.
 */
#include "tests/framework/CaseFiles.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace frameworktest {

namespace {

// "<suite>.<test>", with the slashes of parameterised names replaced, so that
// it is one folder name.
std::string CurrentTestFolder() {
    // Null when no test is running, so a CaseFiles must be built inside a test or as a member of
    // its fixture.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(info->test_suite_name()) + "." + info->name();
    // "Lists/LoadTest.Reads/0" becomes "Lists_LoadTest.Reads_0"; a slash left in would make nested
    // folders.
    std::replace(folder.begin(), folder.end(), '/', '_');
    return folder;
}

}  // namespace

CaseFiles::CaseFiles()
    : m_folder(CurrentTestFolder()),
      m_directory(testsupport::JoinPath(testsupport::JoinPath(testsupport::ExecutableDirectory(), "cases"), m_folder)) {
    // A missing folder is no error here. A second CaseFiles in the same test deletes what the
    // first one wrote.
    std::filesystem::remove_all(m_directory);
    std::filesystem::create_directories(m_directory);
}

std::string CaseFiles::Write(const std::string& file, const std::string& content) const {
    const std::string path = testsupport::JoinPath(m_directory, file);
    testsupport::WriteFile(path, content);
    return path;
}

std::string CaseFiles::Script(const std::string& content, const std::string& file) const {
    Write(file, content);
    // Must name the same place as m_directory, so "cases" here and in the constructor change
    // together.
    return "\\cases\\" + m_folder + "\\" + file;
}

bool CaseFiles::Load(CPluginBase& plugin, const std::string& defaults, const std::string& customs,
                     const std::string& order, const std::string& file) const {
    return plugin.LoadPluginConfig(Script(ConfigScript(defaults, customs, order), file), kNoCallback);
}

std::string LuaFunction(const std::string& name, const std::string& entries) {
    return "function " + name + "() return { " + entries + " } end\n";
}

std::string ConfigScript(const std::string& defaults, const std::string& customs, const std::string& order) {
    return LuaFunction("GetDefaultPlugins", defaults) + LuaFunction("GetCustomPlugins", customs) +
           LuaFunction("SetPluginsOrder", order);
}

// Quotes, backslashes and "]]" need no escaping at this bracket level, but the text must not
// contain "]==]".
std::string LuaString(const std::string& text) { return "[==[" + text + "]==]"; }

std::string FixturePath(const std::string& target) {
    return testsupport::JoinPath(testsupport::ExecutableDirectory(), target + UIDATA_MODULE_SUFFIX);
}

std::string CaptureOutput(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

}  // namespace frameworktest
