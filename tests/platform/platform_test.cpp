// The platform layer against the real system: the path the system gives for
// the running program, and loading the fixture modules with the system
// loader. Where the platforms differ (separators, the text of a failure),
// each case states what its platform must give.

#include <cstdio>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::BuiltModule;
using testsupport::JoinPath;
using testsupport::ModuleFileName;

// The reason a platform gives for each kind of failure. Windows gives a code,
// which the layer puts first, then the system's text for it (its wording
// differs between Windows versions and Wine); the POSIX loader gives text.
struct Reasons {
    std::string missingFile;
    std::string missingDependency;
    std::string notAModule;
    std::string noSuchExport;
};
#if defined(_WIN32)
const Reasons kReasons = {
    "error 126",  // ERROR_MOD_NOT_FOUND
    "error 126",  // ... for a DLL that the module imports from, too
    "error 193",  // ERROR_BAD_EXE_FORMAT
    "error 127",  // ERROR_PROC_NOT_FOUND
};
// A module of the system, which its search finds under a bare name.
const char kSystemModule[] = "kernel32.dll";
#else
const Reasons kReasons = {
    "No such file or directory",
    "undefined symbol: uidata_fixture_symbol_nobody_defines",
    "invalid ELF header",
    "undefined symbol: createsubplugin",
};
const char kSystemModule[] = "libc.so.6";
#endif

TEST(ExecutablePathTest, NamesThisProgramByItsFullPath) {
    const std::string path = platform::ExecutablePath();
    ASSERT_THAT(path, Not(IsEmpty()));
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_EQ(fs::path(path).filename().string(), std::string("platform_test") + platform::kExecutableSuffix);
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
#if defined(_WIN32)
    // The loader's own form, with backslashes only, whatever form started it.
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
#else
    // Symbolic links resolved: the directory is the real file's.
    EXPECT_EQ(fs::canonical(path).string(), path);
#endif
}

#if !defined(_WIN32)
constexpr char kPrintVariable[] = "UIDATA_TEST_PRINT_EXECUTABLE_PATH";

// Run by the test below in a copy of this program: prints what it finds.
TEST(ExecutablePathTest, PrintedForTheTestBelow) {
    if (platform::EnvironmentValue(kPrintVariable).empty()) GTEST_SKIP() << "only in the copy";
    std::printf("executable path: [%s]\n", platform::ExecutablePath().c_str());
}

// At the buffer's limit: the longest path Linux names, one byte less than
// the buffer, comes back whole; one byte longer, which Linux no longer
// names, none comes back rather than a cut one. A copy of this program runs
// from a directory of the right depth.
TEST(ExecutablePathTest, APathAtTheLimitWholeOrNotAtAll) {
    const testsupport::TempDirectory root;
    const std::string self = platform::ExecutablePath();
    const testsupport::ScopedEnvironment print(kPrintVariable, "1");
    for (const std::size_t length : {platform::kMaxPath - 1, platform::kMaxPath}) {
        SCOPED_TRACE(length);
        std::string directory = fs::canonical(root.Path()).string();
        const std::string level(200, 'd');
        while (directory.size() + 1 + level.size() + 1 + 50 < length) directory += "/" + level;
        fs::create_directories(directory);
        const std::string name(length - directory.size() - 1, 'x');
        const std::string copy = directory + "/" + name;
        ASSERT_EQ(copy.size(), length);
        // Made from inside its directory: the system takes no longer path.
        const fs::path before = fs::current_path();
        fs::current_path(directory);
        fs::copy_file(self, name);
        fs::permissions(name, fs::perms::owner_all);
        fs::current_path(before);
        const testsupport::ProcessResult result =
            testsupport::RunProcess("./" + name, {"--gtest_filter=ExecutablePathTest.PrintedForTheTestBelow"}, directory);
        const std::string expected = length < platform::kMaxPath ? copy : "";
        EXPECT_THAT(result.output, HasSubstr("executable path: [" + expected + "]\n"));
    }
}
#endif

// The host directory is the executable's directory; for a program in the
// file system's root that is the root, not "no directory".
TEST(DirectoryOfTest, KeepsTheRootAndDropsTheFileName) {
    const std::string s(1, platform::kPathSeparator);
    const struct {
        std::string path;
        std::string directory;
    } kCases[] = {
        {s + "opt" + s + "client" + s + "host.exe", s + "opt" + s + "client"},
        {s + "host.exe", s},
        {"C:" + s + "host.exe", "C:"},
        {"host.exe", "host.exe"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::DirectoryOf(c.path), c.directory);
    }
}

TEST(NativeRelativePathTest, ScriptPathsInWindowsFormNameTheSameFileEverywhere) {
    const struct {
        std::string relative;
        std::string windows;
        std::string posix;
    } kCases[] = {
        {"\\LuaInterface\\plugin\\uidataplugins.lua", "\\LuaInterface\\plugin\\uidataplugins.lua",
         "/LuaInterface/plugin/uidataplugins.lua"},
        {"mixed/forms\\here", "mixed/forms\\here", "mixed/forms/here"},
        {"plain.lua", "plain.lua", "plain.lua"},
        {"", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.relative);
#if defined(_WIN32)
        EXPECT_EQ(platform::NativeRelativePath(c.relative), c.windows);
#else
        EXPECT_EQ(platform::NativeRelativePath(c.relative), c.posix);
#endif
    }
}

// Messages show paths in one style: Windows's, whichever separators a path
// was given with; on POSIX systems as given, a backslash being a character.
TEST(PathForMessagesTest, OneStylePerPlatform) {
    const struct {
        std::string path;
        std::string windows;
    } kCases[] = {
        {"C:/Host/my_plugin.dll", "C:\\Host\\my_plugin.dll"},
        {"Z:\\tmp/kit\\bin/x.dll", "Z:\\tmp\\kit\\bin\\x.dll"},
        {"/opt/host/x.so", "\\opt\\host\\x.so"},
        {"bare.dll", "bare.dll"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
#if defined(_WIN32)
        EXPECT_EQ(platform::PathForMessages(c.path), c.windows);
#else
        EXPECT_EQ(platform::PathForMessages(c.path), c.path);
#endif
    }
}

TEST(LoadModuleTest, LoadsAModuleByFullPathAndFindsItsExport) {
    std::string whyNot = "untouched";
    const platform::ModuleHandle module = platform::LoadModule(BuiltModule("fixture_recorder"), &whyNot);
    ASSERT_NE(module, nullptr) << whyNot;
    EXPECT_NE(platform::FindExport(module, "createsubplugin", &whyNot), nullptr) << whyNot;
    EXPECT_EQ(whyNot, "untouched");  // success leaves the reason alone
    // A module loaded again is the same module, with the same state.
    EXPECT_EQ(platform::LoadModule(BuiltModule("fixture_recorder")), module);
}

TEST(LoadModuleTest, AFailedLoadGivesThePlatformsReason) {
    const testsupport::TempDirectory directory;
    const std::string notAModule = JoinPath(directory.Path(), ModuleFileName("text"));
    // Longer than any executable header, so that the loader reads it as one.
    testsupport::WriteFile(notAModule, std::string(4096, '#'));
    const struct {
        const char* what;
        std::string path;
        std::string reason;
    } kCases[] = {
        {"missing file", JoinPath(directory.Path(), ModuleFileName("absent")), kReasons.missingFile},
        {"unresolved import", BuiltModule("fixture_unresolved"), kReasons.missingDependency},
        {"not a module", notAModule, kReasons.notAModule},
        // Some loaders take an empty path for the main program.
        {"empty path", "", "empty module path"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        EXPECT_EQ(platform::LoadModule(c.path, &whyNot), nullptr);
        EXPECT_THAT(whyNot, HasSubstr(c.reason));
        // One line, without the line break that system messages end in.
        EXPECT_EQ(whyNot.find_first_of("\r\n"), std::string::npos) << whyNot;
        // No insert of the system's text left unfilled ("%1").
        EXPECT_EQ(whyNot.find('%'), std::string::npos) << whyNot;
        // Without a place for the reason the failure is the same.
        EXPECT_EQ(platform::LoadModule(c.path), nullptr);
    }
}

// The reason names the module as messages show paths, however it was given:
// Windows's text for a file that is not a module has an insert for its name.
TEST(LoadModuleTest, TheReasonNamesTheModuleInThePlatformsStyle) {
    const testsupport::TempDirectory directory;
    testsupport::WriteFile(JoinPath(directory.Path(), ModuleFileName("text")), std::string(4096, '#'));
    const std::string given = directory.Path() + "/" + ModuleFileName("text");
    std::string whyNot;
    ASSERT_EQ(platform::LoadModule(given, &whyNot), nullptr);
    EXPECT_THAT(whyNot, HasSubstr(platform::PathForMessages(given))) << whyNot;
}

// A bare file name is looked for beside the executable first, as Windows
// does, then by the system's search (see Platform.h).
TEST(LoadModuleTest, ABareNameIsLookedForBesideTheExecutableThenByTheSystem) {
    std::string whyNot;
    const platform::ModuleHandle beside = platform::LoadModule(ModuleFileName("fixture_recorder"), &whyNot);
    ASSERT_NE(beside, nullptr) << whyNot;
    EXPECT_EQ(beside, platform::LoadModule(BuiltModule("fixture_recorder")));
    EXPECT_NE(platform::LoadModule(kSystemModule, &whyNot), nullptr) << whyNot;
    EXPECT_EQ(platform::LoadModule(ModuleFileName("uidata_no_such_module"), &whyNot), nullptr);
    EXPECT_THAT(whyNot, HasSubstr(kReasons.missingFile));
}

// The file of the module that a function lies in: the one the loader took
// for the bare name it was given; none for an address of no module.
TEST(ModuleFileAtTest, NamesTheFileOfTheModuleThatHoldsTheFunction) {
    const platform::ModuleHandle module = platform::LoadModule(ModuleFileName("fixture_recorder"));
    ASSERT_NE(module, nullptr);
    const std::string file = platform::ModuleFileAt(platform::FindExport(module, "createsubplugin"));
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(file, BuiltModule("fixture_recorder"), error)) << file << ": " << error.message();
    EXPECT_EQ(platform::ModuleFileAt(nullptr), "");
}

// After a failed load whose reason nobody read, a failed lookup still gives
// its own reason: the export it missed. (glibc resets the pending text at
// every call, so this cannot tell whether the loader clears it first; POSIX
// does not promise that reset, hence the loader's clearing call.)
TEST(FindExportTest, AMissingExportGivesItsOwnReason) {
    const platform::ModuleHandle module = platform::LoadModule(BuiltModule("fixture_noexport"));
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(platform::LoadModule(BuiltModule("fixture_unresolved")), nullptr);
    std::string whyNot;
    EXPECT_EQ(platform::FindExport(module, "createsubplugin", &whyNot), nullptr);
    EXPECT_THAT(whyNot, HasSubstr(kReasons.noSuchExport));
    EXPECT_EQ(whyNot.find_first_of("\r\n"), std::string::npos) << whyNot;
}

// Values of every length come back whole (on Windows through the system's
// variable, which a host may set after the start); unset reads as empty.
// Names and values of 63 to 65 characters straddle the buffers that Windows
// reads short ones into.
TEST(EnvironmentValueTest, ReadsWhatWasSetAndEmptyForUnset) {
    const auto nameOf = [](std::size_t length) {
        const std::string prefix = "UIDATA_PLATFORM_TEST_";
        return prefix + std::string(length - prefix.size(), 'N');
    };
    EXPECT_EQ(platform::EnvironmentValue("UIDATA_PLATFORM_TEST_NEVER_SET"), "");
    EXPECT_EQ(platform::EnvironmentValue(nameOf(100).c_str()), "");
    const std::string values[] = {"a b=c", std::string(63, 'x'), std::string(64, 'x'), std::string(65, 'x'),
                                  std::string(1000, 'x'), std::string()};
    const std::string names[] = {"UIDATA_PLATFORM_TEST_VARIABLE", nameOf(63), nameOf(64), nameOf(100)};
    for (const std::string& name : names) {
        for (const std::string& value : values) {
            ASSERT_TRUE(platform::SetEnvironmentValue(name.c_str(), value));
            EXPECT_EQ(platform::EnvironmentValue(name.c_str()), value) << name.size() << "-character name";
        }
    }
}

}  // namespace
