#include "platform/ModuleAbi.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The ABI whose C++ runtime ships the DLL `dll` (a lowered file name):
// msvcp140.dll, msvcp140_1.dll, vcruntime140.dll, vcruntime140_1.dll ... for
// Visual C++; libstdc++-6.dll and libgcc_s_dw2-1.dll (or _seh, _sjlj) for
// g++. Not msvcrt.dll, the C runtime that MinGW's modules import too.
CxxAbi RuntimeAbi(const std::string& dll) {
    if (StartsWith(dll, "msvcp") || StartsWith(dll, "vcruntime")) return CxxAbi::kMicrosoft;
    if (StartsWith(dll, "libstdc++") || StartsWith(dll, "libgcc_s_")) return CxxAbi::kMinGW;
    return CxxAbi::kUnknown;
}

// The ABI whose mangling the C++ name `name` has.
CxxAbi ManglingAbi(const std::string& name) {
    if (StartsWith(name, "?")) return CxxAbi::kMicrosoft;
    if (StartsWith(name, "_Z")) return CxxAbi::kMinGW;
    return CxxAbi::kUnknown;
}

}  // namespace

const char* AbiName(CxxAbi abi) {
    switch (abi) {
        case CxxAbi::kMicrosoft: return "Microsoft C++ ABI";
        case CxxAbi::kMinGW: return "MinGW C++ ABI";
        case CxxAbi::kItanium: return "Itanium C++ ABI";
        default: return "unknown C++ ABI";
    }
}

std::string BuildTarget() {
#if defined(_WIN32)
    const char* system = "Windows";
#elif defined(__linux__)
    const char* system = "Linux";
#else
    const char* system = "a POSIX system";
#endif
#if defined(_M_IX86) || defined(__i386__)
    const char* processor = "x86";
#elif defined(_M_X64) || defined(__x86_64__)
    const char* processor = "x86-64";
#elif defined(_M_ARM64) || defined(__aarch64__)
    const char* processor = "ARM64";
#else
    const char* processor = "another processor";
#endif
    return std::to_string(sizeof(void*) * 8) + "-bit " + system + " on " + processor;
}

CxxAbi ImportsAbi(const std::vector<PeImport>& imports) {
    bool microsoft = false;
    bool mingw = false;
    const auto note = [&](CxxAbi abi) {
        microsoft = microsoft || abi == CxxAbi::kMicrosoft;
        mingw = mingw || abi == CxxAbi::kMinGW;
    };
    for (const PeImport& import : imports) {
        const std::string dll = Lowered(import.dll);
        note(RuntimeAbi(dll));
        if (dll == "norvane_base.dll")
            for (const std::string& name : import.names) note(ManglingAbi(name));
    }
    if (microsoft == mingw) return CxxAbi::kUnknown;
    return microsoft ? CxxAbi::kMicrosoft : CxxAbi::kMinGW;
}

CxxAbi ModuleFileAbi(const std::string& path) {
    std::vector<PeImport> imports;
    return ReadPeImports(path, imports) ? ImportsAbi(imports) : CxxAbi::kUnknown;
}

std::string ForeignAbiReason(const std::string& path) {
    constexpr CxxAbi host = BuildAbi();
    if constexpr (host != CxxAbi::kMicrosoft && host != CxxAbi::kMinGW) return std::string();
    const CxxAbi module = ModuleFileAbi(path);
    if (module == CxxAbi::kUnknown || module == host) return std::string();
    return std::string("built for the ") + AbiName(module) + "; this host uses the " + AbiName(host) +
           ": build it with the " + (host == CxxAbi::kMicrosoft ? "win32-msvc" : "win32-mingw") + " kit";
}

}  // namespace platform
