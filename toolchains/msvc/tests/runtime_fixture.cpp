// A DLL that exercises the static part of the Microsoft-ABI runtime
// (toolchains/msvc/runtime) from inside a module loaded at run time, as the
// plug-in modules are: static objects destroyed at unload, thread_local
// variables, a function-local static, exceptions and type information that
// cross to the program, the module's own /GS cookie.
#include <windows.h>

#include <stdint.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#define FIXTURE_EXPORT extern "C" __declspec(dllexport)

extern "C" uintptr_t __security_cookie;

namespace {

using Log = void (*)(const char* what);
Log g_log = nullptr;

// Reports its destruction to the program's log.
struct Witness {
    explicit Witness(const char* name) : name(name) {}
    ~Witness() {
        if (g_log != nullptr) g_log(name);
    }
    const char* name;
};

Witness g_first("first");
Witness g_second("second");

thread_local int t_calls = 0;

LONG g_localConstructions = 0;

// Slow to construct, so that racing threads meet inside the construction.
struct SlowToConstruct {
    SlowToConstruct() {
        Sleep(50);
        InterlockedIncrement(&g_localConstructions);
    }
};

}  // namespace

FIXTURE_EXPORT void SetUnloadLog(Log log) {
    g_log = log;
}

FIXTURE_EXPORT int NextCallOnThisThread() {
    return ++t_calls;
}

// How many times the function-local static was constructed once it is there.
FIXTURE_EXPORT int ConstructionsOfLocalStatic() {
    static SlowToConstruct local;
    (void)local;
    return static_cast<int>(g_localConstructions);
}

// std::vector::at throws from inside msvcp140.dll.
FIXTURE_EXPORT bool CatchesLibraryException() {
    try {
        (void)std::vector<int>().at(1);
    } catch (const std::out_of_range&) {
        return true;
    }
    return false;
}

FIXTURE_EXPORT void ThrowRuntimeError(const char* message) {
    throw std::runtime_error(message);
}

FIXTURE_EXPORT const std::type_info* TypeOfString() {
    return &typeid(std::string);
}

FIXTURE_EXPORT uintptr_t SecurityCookie() {
    return __security_cookie;
}
