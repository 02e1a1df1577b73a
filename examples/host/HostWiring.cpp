#include "examples/host/HostWiring.h"

#include <filesystem>

#include "script/ScriptBridge.h"

namespace demo {

const std::vector<WiredPlugin>& Wiring() {
    static const std::vector<WiredPlugin> wiring = {
        {"quote_panel", true, {"method-quote"}},
        {"order_panel", true, {"method-order"}},
        {"audit_log", false, {"method-order"}},
    };
    return wiring;
}

std::string ModuleNextToHost(const std::string& name) {
#if defined(_WIN32)
    const char* suffix = ".dll";
#else
    const char* suffix = ".so";
#endif
    return (std::filesystem::path(GetHostDirectory()) / (name + suffix)).string();
}

std::string JoinNames(const std::vector<std::string>& names) {
    if (names.empty()) return "(none)";
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

}  // namespace demo
