// GetHostDirectory: the directory of the running executable.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "script/ScriptBridge.h"

namespace {

// The build places this test in UIDATA_TEST_BINARY_DIR; the executable's path
// has its symbolic links resolved, so the expected directory is too.
TEST(HostDirectoryTest, IsTheDirectoryOfTheExecutable) {
    const std::string expected = std::filesystem::canonical(UIDATA_TEST_BINARY_DIR).string();
    EXPECT_EQ(GetHostDirectory(), expected);
    EXPECT_EQ(GetHostDirectory(), expected);  // kept, and the same the second time
    EXPECT_NE(expected.back(), '/');
}

}  // namespace
