/*
 * Gives each test its own script folder beside the executable and calls scripts through the
 * module. Write returns the path in the form CallScript takes, and the destructor deletes the
 * folder, so the object must outlive the calls that use its files.
 */
#include "tests/bridge/ScriptFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "script/ScriptBridge.h"
#include "tests/support/TestSupport.h"

namespace bridgetest {

HostScriptFolder::HostScriptFolder() {
    // Null outside a running test, so the object must be created inside one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_name = std::string("scripts-") + test->test_suite_name() + "-" + test->name();
    m_path = testsupport::JoinPath(testsupport::ExecutableDirectory(), m_name);
    std::filesystem::remove_all(m_path);  // left over from a run that crashed
}

HostScriptFolder::~HostScriptFolder() {
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, which would end the process from
    // a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string HostScriptFolder::Write(const std::string& name, const std::string& source) const {
    testsupport::WriteFile(testsupport::JoinPath(m_path, name + ".lua"), source);
    return "\\" + m_name + "\\" + name + ".lua";
}

CallOutcome CallScript(const std::string& path, const std::string& function, const Json::Value& args,
                       bool completePath) {
    CallOutcome outcome;
    outcome.ok = CallScriptFunction(path, function, args, outcome.result, completePath);
    return outcome;
}

}  // namespace bridgetest
