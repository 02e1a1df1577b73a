#include "platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

void StoreDlError(std::string* whyNot) {
    if (whyNot == nullptr) return;
    const char* text = dlerror();
    *whyNot = text != nullptr ? text : "unknown error";
}

// What dlopen is given for `path`: a bare file name that names a file in the
// executable's directory becomes that file's path, as Windows's search would
// find it there first (see Platform.h); anything else stays as it is.
std::string PathToOpen(const std::string& path) {
    if (path.find('/') != std::string::npos) return path;
    const std::string executable = ExecutablePath();
    if (executable.empty()) return path;
    std::string besideHost = DirectoryOf(executable);
    if (besideHost.back() != kPathSeparator) besideHost += kPathSeparator;  // the root has one already
    besideHost += path;
    return access(besideHost.c_str(), F_OK) == 0 ? besideHost : path;
}

}  // namespace

std::string ExecutablePath() {
    char buffer[kMaxPath];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink does not terminate, and a result that fills the buffer may be cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::string();
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string NativeRelativePath(const std::string& relative) {
    std::string native = relative;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string PathForMessages(const std::string& path) { return path; }

ModuleHandle LoadModule(const std::string& path, std::string* whyNot) {
    if (path.empty()) {  // dlopen("") opens the program itself
        if (whyNot != nullptr) *whyNot = "empty module path";
        return nullptr;
    }
    ModuleHandle module = dlopen(PathToOpen(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) StoreDlError(whyNot);
    return module;
}

ExportAddress FindExport(ModuleHandle module, const char* name, std::string* whyNot) {
    dlerror();  // clear a stale message so that a failure below reports its own
    void* address = dlsym(module, name);
    if (address == nullptr) StoreDlError(whyNot);
    return reinterpret_cast<ExportAddress>(address);
}

std::string ModuleFileAt(ExportAddress address) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fname == nullptr) return std::string();
    return info.dli_fname;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : std::string();
}

bool SetEnvironmentValue(const char* name, const std::string& value) {
    return setenv(name, value.c_str(), 1) == 0;
}

std::FILE* OpenForAppending(const std::string& path) {
    const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0) return nullptr;
    std::FILE* stream = fdopen(file, "ab");
    if (stream == nullptr) close(file);
    return stream;
}

bool NamesConsoleOrStandardInput(const char* path) noexcept {
    struct stat target;
    if (stat(path, &target) != 0) return false;
    struct stat input;
    if ((S_ISFIFO(target.st_mode) || S_ISSOCK(target.st_mode)) && fstat(STDIN_FILENO, &input) == 0)
        return input.st_dev == target.st_dev && input.st_ino == target.st_ino;
    if (!S_ISCHR(target.st_mode)) return false;
    // Only an open descriptor tells a terminal from another device; without
    // blocking, as a serial line's open may wait for its carrier otherwise.
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return false;
    const bool terminal = isatty(file) != 0;
    close(file);
    return terminal;
}

}  // namespace platform
