// The static part of the Microsoft-ABI runtime (toolchains/msvc/runtime) as a
// module loaded at run time meets it: what Visual C++ would link into the
// fixture DLL, here ours, must behave as Visual C++'s does.
#include <windows.h>

#include <stdint.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"

extern "C" uintptr_t __security_cookie;
char* CopyByTheOldName(const char* text);  // old_names.cpp

namespace {

std::string g_unloadLog;

void __cdecl AppendToLog(const char* what) {
    g_unloadLog += std::string(what) + ";";
}

// The fixture DLL beside this program, loaded for one test.
class RuntimeFixture : public testing::Test {
protected:
    void SetUp() override {
        const std::string path =
            platform::DirectoryOf(platform::ExecutablePath()) + "\\msvc_runtime_fixture.dll";
        module = LoadLibraryA(path.c_str());
        ASSERT_NE(module, nullptr) << path << ": error " << GetLastError();
    }
    void TearDown() override {
        if (module != nullptr) FreeLibrary(module);
    }

    template <class Function>
    Function* Find(const char* name) {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    HMODULE module = nullptr;
};

TEST_F(RuntimeFixture, UnloadingTheDllDestroysItsStaticsNewestFirst) {
    g_unloadLog.clear();
    Find<void(void (*)(const char*))>("SetUnloadLog")(&AppendToLog);
    ASSERT_TRUE(FreeLibrary(module));
    module = nullptr;
    EXPECT_EQ(g_unloadLog, "second;first;");
}

TEST_F(RuntimeFixture, EachThreadHasItsOwnThreadLocals) {
    auto* next = Find<int()>("NextCallOnThisThread");
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    int onOtherThread = 0;
    std::thread([&] { onOtherThread = next(); }).join();
    EXPECT_EQ(onOtherThread, 1);
    EXPECT_EQ(next(), 3);
}

TEST_F(RuntimeFixture, AFunctionLocalStaticIsConstructedOnceWhenThreadsRace) {
    auto* constructions = Find<int()>("ConstructionsOfLocalStatic");
    std::vector<int> seen(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = constructions(); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(seen, std::vector<int>(8, 1));
}

TEST_F(RuntimeFixture, ExceptionsCrossTheRuntimeDllAndTheModule) {
    EXPECT_TRUE(Find<bool()>("CatchesLibraryException")());
    auto* thrower = Find<void(const char*)>("ThrowRuntimeError");
    try {
        thrower("from the fixture");
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "from the fixture");
    }
}

TEST_F(RuntimeFixture, TypeInformationIsTheSameInEveryModule) {
    const std::type_info* fromFixture = Find<const std::type_info*()>("TypeOfString")();
    EXPECT_TRUE(*fromFixture == typeid(std::string));
    EXPECT_EQ(fromFixture->hash_code(), typeid(std::string).hash_code());
    EXPECT_STREQ(fromFixture->name(),
                 "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >");
}

// The /GS checks of a module compare with its own cookie, which the loader
// (or the entry point) set before any of its code ran: not the value the
// image carries, which anyone could read, and not another module's.
TEST_F(RuntimeFixture, EachModuleHasASecurityCookieOfItsOwnForTheRun) {
    constexpr uintptr_t kImagesCookie = 0xBB40E64E;
    const uintptr_t fixtureCookie = Find<uintptr_t()>("SecurityCookie")();
    EXPECT_NE(__security_cookie, kImagesCookie);
    EXPECT_NE(fixtureCookie, kImagesCookie);
    EXPECT_NE(fixtureCookie, __security_cookie);
}

// A default library of every Visual C++ object: the old names.
TEST(RuntimeLibraries, AnOldNameIsTheRuntimeDllsFunction) {
    char* copy = CopyByTheOldName("old name");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "old name");
    std::free(copy);
}

}  // namespace
