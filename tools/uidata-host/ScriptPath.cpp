#include "tools/uidata-host/ScriptPath.h"

#include <filesystem>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "tools/uidata-host/HostWiring.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// Lua 5.1 keeps the last LUA_IDSIZE - 8 bytes of a longer file name, behind "...".
constexpr size_t kLuaShownPathBytes = 60 - 8;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

ScriptPathInMessages::ScriptPathInMessages(const std::string& given, const std::string& real)
    : m_used(GetHostDirectory() + platform::kPathSeparator + platform::NativeRelativePath(given)), m_real(real) {
    if (m_used.size() > kLuaShownPathBytes) m_cut = "..." + m_used.substr(m_used.size() - kLuaShownPathBytes);
}

std::string ScriptPathInMessages::Fix(std::string message) const {
    ReplaceAll(message, m_used, m_real);
    if (!m_cut.empty()) ReplaceAll(message, m_cut, m_real);
    return message;
}

std::string ConfigurationScriptIn(const std::string& directory) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(directory, error);
    if (error) folder = fs::absolute(directory, error);
    return (folder / kConfigurationScript).lexically_normal().make_preferred().string();
}

}  // namespace demo
