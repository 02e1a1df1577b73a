/*
 * Rewrites messages so that they name the author's files. The constructor prepares an ordered list
 * of text pairs once: the script's path as formed here, its shortened forms and, in a staged run,
 * the folder itself. Fix passes a message through that list, each pair working on the result of
 * the one before.
 */
#include "tools/uidata-host/ScriptPath.h"

#include <filesystem>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "tools/uidata-host/HostWiring.h"
#include "tools/uidata-host/Stage.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// Lua 5.1 shows a file name longer than its room as "..." and the name's last
// bytes: LUA_IDSIZE - 8 of them where it names a running function's source,
// MAXSRC - 8 in a syntax error.
constexpr size_t kLuaShownPathBytes[] = {60 - 8, 80 - 8};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty text is found at every position, so the loop would insert without end.
    if (from.empty()) return;
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

PathsInMessages::PathsInMessages() : m_script(ConfigurationScriptIn(AuthorsHostFolder())) {
    const std::string used =
        GetHostDirectory() + platform::kPathSeparator + platform::NativeRelativePath(kModuleConfigurationScript);
    m_replacements.emplace_back(used, m_script);
    // A path of 65 bytes gets one shortened form, with its last 52 bytes; one of 100 bytes gets
    // two, with 52 and 72.
    for (const size_t shown : kLuaShownPathBytes)
        if (used.size() > shown) m_replacements.emplace_back("..." + used.substr(used.size() - shown), m_script);
    // The folder comes last: replaced earlier, it could change the script's path so that the pairs
    // above no longer match.
    if (Staged()) {
        const std::string separator(1, platform::kPathSeparator);
        m_replacements.emplace_back(platform::PathForMessages(GetHostDirectory()) + separator,
                                    platform::PathForMessages(AuthorsHostFolder()) + separator);
    }
}

std::string PathsInMessages::Fix(std::string message) const {
    for (const auto& replacement : m_replacements) ReplaceAll(message, replacement.first, replacement.second);
    return message;
}

std::string ConfigurationScriptIn(const std::string& directory) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(directory, error);
    // Without a canonical path the directory is made absolute as given, its links unresolved.
    if (error) folder = fs::absolute(directory, error);
    return (folder / kConfigurationScript).lexically_normal().make_preferred().string();
}

}  // namespace demo
