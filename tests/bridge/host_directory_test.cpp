// GetHostDirectory: the directory of the running executable.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"

namespace {

// The build places this test in UIDATA_TEST_BINARY_DIR; the executable's path
// has its symbolic links resolved, so the expected directory is too.
TEST(HostDirectoryTest, IsTheDirectoryOfTheExecutable) {
    const std::string expected = std::filesystem::canonical(UIDATA_TEST_BINARY_DIR).string();
    const std::string found = GetHostDirectory();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(GetHostDirectory(), found);  // kept, and the same the second time
    // No separator at the end: one is put between it and a script's path.
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found.back(), platform::kPathSeparator);
    EXPECT_NE(found.back(), '/');
}

}  // namespace
