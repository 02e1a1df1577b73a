// Fuzzes the configuration loaders: the input, behind the sandbox line, is
// the configuration script that LoadPluginConfig reads; the fixture modules
// lie next to this program, so a script can name them ("./fixture_recorder.so").
// Findings: crashes, Lua errors outside protected mode, and an order that
// holds a name that neither list entered.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "uidata_plugin/PluginBase.h"

namespace {

class FuzzHost : public CPluginBase {
public:
    std::string GetPluginName() override { return "fuzz-host"; }

    // Every ordered name is an enabled default or a custom plug-in, and
    // every handler belongs to a custom plug-in.
    bool Consistent() const {
        for (const auto& entry : m_mapPluginOrder) {
            if (m_mapPluginContext.count(entry.second) == 0 && m_mapCustomPlugins.count(entry.second) == 0)
                return false;
        }
        for (const auto& entry : m_mapSubPluginHandler) {
            if (m_mapCustomPlugins.count(entry.first) == 0 || entry.second == nullptr) return false;
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::RunBesideFixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzsupport::ScratchFile config("uidataplugins.lua");
    config.Write(fuzzsupport::kSandbox + std::string(reinterpret_cast<const char*>(data), size));
    FuzzHost host;
    try {
        host.LoadPluginConfig(config.RelativePath(), nullptr);
    } catch (const std::exception&) {
        return 0;  // a fixture module's creation call may throw; that passes to the caller
    }
    if (!host.Consistent()) {
        std::fprintf(stderr, "the loaders left an inconsistent registry\n");
        std::abort();
    }
    return 0;
}
