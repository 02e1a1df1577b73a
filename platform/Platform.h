#ifndef UIDATA_PLATFORM_PLATFORM_H
#define UIDATA_PLATFORM_PLATFORM_H

// The platform seam: the executable's path, path separators, module suffixes,
// the environment and loading library modules. One source file implements it
// per platform (PlatformWindows.cpp, PlatformPosix.cpp).
//
// Paths in configuration scripts are written in Windows form
// ("\LuaInterface\plugin\uidataplugins.lua"). On Windows their bytes are used
// unchanged; on POSIX systems NativeRelativePath turns each backslash into '/'
// so that the same text names the same file on both.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

#if defined(_WIN32)
constexpr std::size_t kMaxPath = 260;  // MAX_PATH, terminator included
constexpr char kPathSeparator = '\\';
constexpr char kModuleSuffix[] = ".dll";  // of a library module's file name
constexpr bool kLoaderAddsModuleSuffix = true;  // to a module name without an extension
constexpr char kExecutableSuffix[] = ".exe";  // of a program's
// The variable of the folders the system searches for a program's libraries,
// the separator of its list, and where, beside a program's own folder, an
// installed program of this project has its libraries ("": DLLs lie beside
// the program).
constexpr char kLibraryPathVariable[] = "PATH";
constexpr char kPathListSeparator = ';';
constexpr char kInstalledLibraryFolder[] = "";
#else
constexpr std::size_t kMaxPath = 4096;  // PATH_MAX, terminator included
constexpr char kPathSeparator = '/';
constexpr char kModuleSuffix[] = ".so";
constexpr bool kLoaderAddsModuleSuffix = false;
constexpr char kExecutableSuffix[] = "";
constexpr char kLibraryPathVariable[] = "LD_LIBRARY_PATH";
constexpr char kPathListSeparator = ':';
constexpr char kInstalledLibraryFolder[] = "../lib";  // found there by the program's RUNPATH
#endif

// The full path of the process's executable (symbolic links resolved on
// POSIX). Empty when the system cannot tell it or the path does not fit in
// kMaxPath bytes: a truncated name would point at the wrong directory.
std::string ExecutablePath();

// The directory part of the file path `path`: everything before its last
// separator, or the root itself ("/") when that separator is the first
// character; a path without a separator is returned whole.
std::string DirectoryOf(const std::string& path);

// `relative` with the platform's separators (see above).
std::string NativeRelativePath(const std::string& relative);

// `path` as messages show it, in one style per platform: on Windows with
// backslashes only (its loader reads '/' as '\'), elsewhere unchanged
// (a backslash is part of a POSIX file name).
std::string PathForMessages(const std::string& path);

using ModuleHandle = void*;
// An exported function; cast it to its real type before calling it.
using ExportAddress = void (*)();

// Loads the library module at `path`, passed to the system loader unchanged,
// so a relative path is found by the system's own module search. An empty
// path is refused: some loaders take it for the main program. All symbols
// are resolved at load: a module with unresolved symbols fails here. Modules
// are never unloaded. Returns null on failure and, when `whyNot` is given,
// stores the system's reason there, its paths as PathForMessages shows them.
// Windows says "module not found" also when the module's file is there and a
// DLL it needs is not: the reason then says so, naming the DLLs it imports
// that the process has not loaded.
//
// A platform decision: a path without a directory part (a bare file name)
// names the same module on every platform. Windows looks for it in the
// executable's directory first, then along its search path; dlopen would look
// only along the library path, so on POSIX systems a bare name that names a
// file in the executable's directory loads that file, and any other goes to
// the system's search.
ModuleHandle LoadModule(const std::string& path, std::string* whyNot = nullptr);

// The export `name` of a loaded module, or null (with the reason in `whyNot`).
ExportAddress FindExport(ModuleHandle module, const char* name, std::string* whyNot = nullptr);

// The file of the loaded module whose code holds `address` (a function that
// a module handed over), as the system holds it; empty when no module holds
// it or, on Windows, when its path does not fit in kMaxPath bytes.
std::string ModuleFileAt(ExportAddress address);

// The value of the process's environment variable `name`, as the system holds
// it now (on Windows also a value set with SetEnvironmentVariable after the
// process started); empty when it is not set or set to nothing.
std::string EnvironmentValue(const char* name);

// Sets the environment variable `name` of the process, which the modules it
// loads and the programs it starts from now on see. False when the system
// refuses.
bool SetEnvironmentValue(const char* name, const std::string& value);

// Opens the file at `path` for appending in binary mode, creating it when
// missing; null on failure. Never waits: on POSIX systems a FIFO without a
// reader fails at once, and writes to a full pipe drop what does not fit
// instead of holding the writer (the file is open without blocking); on
// Windows a named pipe without a server fails at once. On Windows the file is
// shared for deletion as well, as POSIX files always are: a program may
// remove a file that a module keeps open (the module's diagnostic channel
// keeps its file open for good).
std::FILE* OpenForAppending(const std::string& path);

// Whether opening the file `path` would reach the process's console or its
// standard input, where a read waits for a person or another program: on
// POSIX systems a terminal (/dev/tty, /dev/pts/N, a serial line) or the pipe
// or socket that is standard input (/dev/stdin, /proc/self/fd/0), found
// through symbolic links; on Windows a device name (CON, CONIN$, CONOUT$, AUX,
// PRN, COM1 to COM9, LPT1 to LPT9) as the last part of the path, with any
// extension, in any folder. A file that does not exist is none. Allocates
// nothing and never throws, never waits: it may open the file for a moment,
// without blocking.
bool NamesConsoleOrStandardInput(const char* path) noexcept;

}  // namespace platform

#endif
