#include "platform/Platform.h"

#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <vector>

#include "platform/PeImports.h"

namespace platform {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the `length` bytes at `name` spell `word` (upper case), in any case.
bool SpellsIgnoringCase(const char* name, std::size_t length, const char* word) {
    std::size_t at = 0;
    for (; at < length && word[at] != '\0'; ++at)
        if (UpperCase(name[at]) != word[at]) return false;
    return at == length && word[at] == '\0';
}

// Replaces each insert of a system text ("%1", "%2") with `subject`.
std::string FillInserts(const std::string& text, const std::string& subject) {
    std::string filled;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '%' && at + 1 < text.size() && IsDigit(text[at + 1]) && text[at + 1] != '0') {
            at += 2;
            while (at < text.size() && IsDigit(text[at])) ++at;
            filled += subject;
        } else {
            filled += text[at++];
        }
    }
    return filled;
}

// The system's text for `code`, without the trailing line break. Some texts
// have inserts ("%1 is not a valid Win32 application."), for which the caller
// has no arguments: FormatMessage leaves them as they are, and each then
// names `subject`, what the failed call was about.
std::string SystemMessage(DWORD code, const std::string& subject) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + FillInserts(message, subject));
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file that LoadLibraryA takes `path` for where that is plain: the path
// itself, or a bare name in the executable's folder, where the DLL search
// begins; either with ".dll" too, which the loader adds to a name without an
// extension. Empty when neither is a file (the search may find one elsewhere).
std::string PlainModuleFile(const std::string& path) {
    const bool bare = path.find_first_of("/\\:") == std::string::npos;
    const std::string executable = bare ? ExecutablePath() : std::string();
    if (bare && executable.empty()) return std::string();
    const std::string file = bare ? DirectoryOf(executable) + kPathSeparator + path : path;
    for (const std::string& candidate : {file, file + kModuleSuffix})
        if (IsFile(candidate)) return candidate;
    return std::string();
}

// ERROR_MOD_NOT_FOUND for a module file that is there: a DLL that the module
// needs is not found, one that it imports or one of theirs. Of its imports,
// those that no module of the process has loaded are the ones to look for
// (the loader takes a DLL of that name that is loaded already).
std::string MissingDependencyHint(const std::string& file) {
    std::vector<PeImport> imports;
    ReadPeImports(file, imports);
    std::string notLoaded;
    for (const PeImport& import : imports)
        if (GetModuleHandleA(import.dll.c_str()) == nullptr) notLoaded += (notLoaded.empty() ? "" : ", ") + import.dll;
    if (notLoaded.empty()) return " (the file is there: a DLL that one of its imports needs is not found)";
    return " (the file is there: a DLL that it needs is not found; of its imports, this process has not loaded " +
           notLoaded + ")";
}

// The file of `module` (null: the executable); empty when the name does not fit.
std::string ModuleFile(HMODULE module) {
    char buffer[kMaxPath];
    const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
    // A result that fills the buffer means the name was truncated.
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

}  // namespace

std::string ExecutablePath() { return ModuleFile(nullptr); }

std::string NativeRelativePath(const std::string& relative) {
    return relative;
}

std::string PathForMessages(const std::string& path) {
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

ModuleHandle LoadModule(const std::string& path, std::string* whyNot) {
    if (path.empty()) {
        if (whyNot != nullptr) *whyNot = "empty module path";
        return nullptr;
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr && whyNot != nullptr) {
        const DWORD code = GetLastError();  // before making the path's text, which may change it
        *whyNot = SystemMessage(code, PathForMessages(path));
        // The system's text says "module not found" also when the module's file is there.
        const std::string file = code == ERROR_MOD_NOT_FOUND ? PlainModuleFile(path) : std::string();
        if (!file.empty()) *whyNot += MissingDependencyHint(file);
    }
    return reinterpret_cast<ModuleHandle>(module);
}

ExportAddress FindExport(ModuleHandle module, const char* name, std::string* whyNot) {
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
    if (address == nullptr && whyNot != nullptr) {
        const DWORD code = GetLastError();
        *whyNot = SystemMessage(code, name);
    }
    return reinterpret_cast<ExportAddress>(address);
}

std::string ModuleFileAt(ExportAddress address) {
    // The system takes a null address for the executable's module.
    if (address == nullptr) return std::string();
    HMODULE module = nullptr;
    // Modules are never unloaded: the handle needs no reference of its own.
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(address), &module)) return std::string();
    return ModuleFile(module);
}

namespace {

// The C runtime's getenv reads a copy made at start-up: a value that the host
// sets later with SetEnvironmentVariable shows only through the system call.
std::string EnvironmentValueOfAnyLength(const char* name) {
    std::string value(64, '\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableA(name, &value[0], static_cast<DWORD>(value.size()));
        // Too small a buffer gives the size needed, terminator included.
        if (length < value.size()) {
            value.resize(length);  // 0 also when the variable is not set
            return value;
        }
        value.resize(length);
    }
}

}  // namespace

// Every script call reads its limits here. The ANSI form converts the name
// and the value through buffers on the process heap at each call; the wide
// form on buffers of our own does the same conversions, with the same ANSI
// code page, without them. Longer names and values take the ANSI form.
std::string EnvironmentValue(const char* name) {
    constexpr int kShort = 64;
    wchar_t wideName[kShort];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, kShort) == 0) return EnvironmentValueOfAnyLength(name);
    wchar_t wideValue[kShort];
    const DWORD length = GetEnvironmentVariableW(wideName, wideValue, kShort);
    if (length == 0) return std::string();  // not set, or set to nothing
    if (length >= static_cast<DWORD>(kShort)) return EnvironmentValueOfAnyLength(name);
    char value[3 * kShort];  // the most an ANSI code page (UTF-8 among them) takes for kShort units
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wideValue, static_cast<int>(length), value, sizeof value,
                                          nullptr, nullptr);
    if (bytes == 0) return EnvironmentValueOfAnyLength(name);
    return std::string(value, static_cast<std::size_t>(bytes));
}

bool SetEnvironmentValue(const char* name, const std::string& value) {
    return SetEnvironmentVariableA(name, value.c_str()) != 0;
}

std::FILE* OpenForAppending(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "ab");
    if (stream == nullptr) _close(descriptor);  // closes the handle too
    return stream;
}

bool NamesConsoleOrStandardInput(const char* path) noexcept {
    // The last part of the path (after a drive's "X:"), up to its first dot
    // or colon, without trailing spaces: Windows takes "con.txt",
    // "C:\data\CON " and "CON:" for the device as well.
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '\\' || *at == '/') name = at + 1;
    if (name == path && name[0] != '\0' && name[1] == ':') name += 2;
    std::size_t length = 0;
    while (name[length] != '\0' && name[length] != '.' && name[length] != ':') ++length;
    while (length > 0 && name[length - 1] == ' ') --length;
    for (const char* device : {"CON", "CONIN$", "CONOUT$", "AUX", "PRN"})
        if (SpellsIgnoringCase(name, length, device)) return true;
    return length == 4 && (SpellsIgnoringCase(name, 3, "COM") || SpellsIgnoringCase(name, 3, "LPT")) &&
           name[3] >= '1' && name[3] <= '9';
}

}  // namespace platform
