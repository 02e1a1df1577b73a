#ifndef UIDATA_PLATFORM_MODULEABI_H
#define UIDATA_PLATFORM_MODULEABI_H

// The C++ ABI of this build and of a module file. CPluginBase, CUIData,
// std::string and exceptions cross between the modules of a process, so all
// of them must be built for one C++ ABI; each kit builds for one. On Windows
// there are two, and a module built with the other kit fails to load (its C++
// runtime's DLL is missing) or loads and misreads every object it is given.
// Its import table tells which ABI it was built for.

#include <string>
#include <vector>

#include "platform/PeImports.h"

namespace platform {

enum class CxxAbi {
    kUnknown,
    kMicrosoft,  // Visual C++'s: the win32-msvc kit
    kMinGW,      // g++'s for Windows: the win32-mingw kit
    kItanium,    // g++'s and clang's on Linux: the linux kit
};

// The ABI this code is compiled for.
constexpr CxxAbi BuildAbi() {
#if defined(_MSC_VER)
    return CxxAbi::kMicrosoft;
#elif defined(__MINGW32__)
    return CxxAbi::kMinGW;
#elif defined(_WIN32)
    return CxxAbi::kUnknown;
#else
    return CxxAbi::kItanium;
#endif
}

// "Microsoft C++ ABI", "MinGW C++ ABI", "Itanium C++ ABI" or "unknown C++ ABI".
const char* AbiName(CxxAbi abi);

// The system, word size and processor this code is compiled for, e.g.
// "32-bit Windows on x86".
std::string BuildTarget();

// The ABI that `imports` (a module's import table) show: the DLLs of the C++
// runtime they name (Visual C++'s msvcp and vcruntime, g++'s libstdc++ and
// libgcc_s) and the mangling of the C++ names imported from norvane_base
// ('?' Microsoft's, "_Z" the Itanium one that MinGW uses). kUnknown when
// they show neither, or both.
CxxAbi ImportsAbi(const std::vector<PeImport>& imports);

// The ABI of the Windows module file at `path`, from its import table;
// kUnknown when the file is no PE module that the reader can read.
CxxAbi ModuleFileAbi(const std::string& path);

// For a module that this build's Windows loader refused or that lacks an
// export: when the file at `path` was built for the other Windows ABI, what
// to tell its author ("built for the MinGW C++ ABI; this host uses the
// Microsoft C++ ABI: build it with the win32-msvc kit"). Empty when it was
// not, when that cannot be told, and on other systems.
std::string ForeignAbiReason(const std::string& path);

}  // namespace platform

#endif
