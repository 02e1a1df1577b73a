#include "tools/uidata-host/HostWiring.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "tools/uidata-host/Stage.h"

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

// The file of `module`: a path, relative to `baseDirectory`; or a bare name
// (no dot, no separator), looked for in the author's host folder first and
// then in the modules directory. False with the reason in `whyNot`.
bool ResolveModule(const std::string& module, const std::string& baseDirectory, std::string& file,
                   std::string& whyNot) {
    if (module.find_first_of("/\\.") != std::string::npos) {
        const fs::path path(module);
        file = (path.is_absolute() || baseDirectory.empty() ? path : fs::path(baseDirectory) / path).string();
        return true;
    }
    const std::string name = module + platform::kModuleSuffix;
    std::vector<std::string> folders = {AuthorsHostFolder()};
    std::error_code error;
    if (!fs::equivalent(folders.front(), ModulesDirectory(), error)) folders.push_back(ModulesDirectory());
    for (const std::string& folder : folders) {
        file = (fs::path(folder) / name).string();
        if (fs::exists(file, error)) return true;
    }
    whyNot = "no module " + name + " in the host folder " + folders.front() +
             (folders.size() > 1 ? " or in the modules directory " + folders.back() : std::string());
    return false;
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
    if (child && !ResolveModule(words[2], baseDirectory, plugin.module, whyNot)) {
        whyNot = "'" + text + "': " + whyNot;
        return false;
    }
    plugin.methods = std::set<std::string>(words.begin() + static_cast<std::ptrdiff_t>(methodsFrom), words.end());
    return true;
}

bool ReadWiringFile(const std::string& path, Wiring& wiring, std::string& whyNot) {
    std::ifstream file;
    if (!OpenTextFile(path, file, whyNot, kMaxWiringFileBytes)) {
        whyNot = path + ": " + whyNot;
        return false;
    }
    const std::string base = fs::path(path).parent_path().string();
    int number = 0;
    std::string line;
    for (LineRead read; (read = ReadLine(file, line)) != LineRead::kEnd;) {
        ++number;
        if (read == LineRead::kTooLong) {
            whyNot = path + ":" + std::to_string(number) + ": " + TooLongLine();
            return false;
        }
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

bool OpenTextFile(const std::string& path, std::ifstream& file, std::string& whyNot, std::uintmax_t maxBytes) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
        whyNot = std::make_error_code(std::errc::is_a_directory).message();
        return false;
    }
    // Opening a FIFO waits for a writer, and a device may never end.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        whyNot = "not a regular file (a FIFO or a device): uidata-host reads regular files only";
        return false;
    }
    if (maxBytes != 0 && fs::exists(status) && fs::file_size(path, error) > maxBytes) {
        whyNot = "larger than " + std::to_string(maxBytes >> 20) + " MiB, more than uidata-host reads from such a file";
        return false;
    }
    errno = 0;
    file.open(path, std::ios::binary);
    if (file) return true;
    whyNot = errno != 0 ? std::generic_category().message(errno) : "cannot be read";
    return false;
}

LineRead ReadLine(std::istream& input, std::string& line) {
    line.clear();
    std::streambuf& buffer = *input.rdbuf();
    for (;;) {
        const int c = buffer.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            input.setstate(std::ios::eofbit);
            return line.empty() ? LineRead::kEnd : LineRead::kLine;
        }
        if (c == '\n') return LineRead::kLine;
        if (line.size() == kMaxLineBytes) return LineRead::kTooLong;
        line += static_cast<char>(c);
    }
}

std::string TooLongLine() {
    return "longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB: not read, nor what follows";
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
