#include "tools/uidata-host/HostWiring.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr char kUsageOfEntry[] = "an entry is 'child NAME MODULE [METHOD...]' or 'sub-plugin NAME [METHOD...]'";

std::string& ModulesDirectoryValue() {
    static std::string directory;
    return directory;
}

// Splits an entry into words: blanks separate them, and a word in double
// quotes may hold blanks. False on a quote that is not closed.
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& whyNot) {
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) return true;
        if (text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos) {
                whyNot = "a quote that is not closed";
                return false;
            }
            words.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            const size_t end = text.find_first_of(" \t\r", at);
            words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
    }
}

std::string ResolveModule(const std::string& module, const std::string& baseDirectory) {
    if (module.find_first_of("/\\.") == std::string::npos) return ModuleInModulesDirectory(module);
    const fs::path path(module);
    return (path.is_absolute() || baseDirectory.empty() ? path : fs::path(baseDirectory) / path).string();
}

}  // namespace

Wiring ExampleWiring() {
    const std::string panels = ModuleInModulesDirectory("example_panels");
    return Wiring{{
                      {"quote_panel", true, panels, {"method-quote"}},
                      {"order_panel", true, panels, {"method-order"}},
                      {"audit_log", false, std::string(), {"method-order"}},
                  },
                  false};
}

bool ParseWiringEntry(const std::string& text, const std::string& baseDirectory, WiredPlugin& plugin,
                      std::string& whyNot) {
    std::vector<std::string> words;
    if (!SplitWords(text, words, whyNot)) return false;
    const bool child = !words.empty() && words[0] == "child";
    const size_t methodsFrom = child ? 3 : 2;
    if (words.empty() || (!child && words[0] != "sub-plugin") || words.size() < methodsFrom) {
        whyNot = "'" + text + "': " + kUsageOfEntry;
        return false;
    }
    plugin.name = words[1];
    plugin.child = child;
    plugin.module = child ? ResolveModule(words[2], baseDirectory) : std::string();
    plugin.methods = std::set<std::string>(words.begin() + static_cast<std::ptrdiff_t>(methodsFrom), words.end());
    return true;
}

bool ReadWiringFile(const std::string& path, Wiring& wiring, std::string& whyNot) {
    std::ifstream file;
    if (!OpenTextFile(path, file, whyNot)) {
        whyNot = path + ": " + whyNot;
        return false;
    }
    const std::string base = fs::path(path).parent_path().string();
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        WiredPlugin plugin;
        if (!ParseWiringEntry(line, base, plugin, whyNot)) {
            whyNot = path + ":" + std::to_string(number) + ": " + whyNot;
            return false;
        }
        wiring.plugins.push_back(plugin);
    }
    wiring.own = true;
    return true;
}

const std::string& ModulesDirectory() {
    if (ModulesDirectoryValue().empty()) ModulesDirectoryValue() = GetHostDirectory();
    return ModulesDirectoryValue();
}

void SetModulesDirectory(const std::string& directory) { ModulesDirectoryValue() = directory; }

std::string ModuleInModulesDirectory(const std::string& name) {
    return (fs::path(ModulesDirectory()) / (name + platform::kModuleSuffix)).string();
}

bool OpenTextFile(const std::string& path, std::ifstream& file, std::string& whyNot) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        whyNot = std::make_error_code(std::errc::is_a_directory).message();
        return false;
    }
    errno = 0;
    file.open(path, std::ios::binary);
    if (file) return true;
    whyNot = errno != 0 ? std::generic_category().message(errno) : "cannot be read";
    return false;
}

std::string JoinNames(const std::vector<std::string>& names) {
    if (names.empty()) return "(none)";
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

std::string EscapeControls(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            escaped += c;
            continue;
        }
        static const char kShort[] = "btnvfr";  // \b \t \n (\v) \f \r
        if (byte >= 8 && byte <= 13 && byte != 11) {
            escaped += '\\';
            escaped += kShort[byte - 8];
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", byte);
        escaped += code;
    }
    return escaped;
}

}  // namespace demo
