#include "platform/Platform.h"

#include <windows.h>

namespace platform {
namespace {

// The system's text for `code`, without the trailing line break.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

void StoreLastError(std::string* whyNot) {
    if (whyNot != nullptr) *whyNot = SystemMessage(GetLastError());
}

}  // namespace

std::string ExecutablePath() {
    char buffer[kMaxPath];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A result that fills the buffer means the name was truncated.
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string NativeRelativePath(const std::string& relative) {
    return relative;
}

ModuleHandle LoadModule(const std::string& path, std::string* whyNot) {
    if (path.empty()) {
        if (whyNot != nullptr) *whyNot = "empty module path";
        return nullptr;
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) StoreLastError(whyNot);
    return reinterpret_cast<ModuleHandle>(module);
}

ExportAddress FindExport(ModuleHandle module, const char* name, std::string* whyNot) {
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
    if (address == nullptr) StoreLastError(whyNot);
    return reinterpret_cast<ExportAddress>(address);
}

// The C runtime's getenv reads a copy made at start-up: a value that the host
// sets later with SetEnvironmentVariable shows only through the system call.
std::string EnvironmentValue(const char* name) {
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

bool SetEnvironmentValue(const char* name, const std::string& value) {
    return SetEnvironmentVariableA(name, value.c_str()) != 0;
}

}  // namespace platform
