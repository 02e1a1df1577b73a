#ifndef UIDATA_TOOLS_UIDATA_HOST_SUBPLUGINABI_H
#define UIDATA_TOOLS_UIDATA_HOST_SUBPLUGINABI_H

// Custom plug-in modules of the other Windows C++ ABI that loaded anyway.
// The module's loader names the ABI of a module that it cannot use (one that
// fails to load or lacks createsubplugin) and keeps one that it can. But such
// a module loads wherever the system finds what it imports: under Wine a
// Microsoft-ABI module loads into the MinGW host, Wine standing in for the
// norvane_base names that the host's DLL lacks, and the first request that
// reaches its handler ends the process. So uidata-host reads the import table
// of every module whose handler a registry holds, in --check and before a run
// sends its first request.

#include <string>
#include <vector>

class CPluginBase;

namespace demo {

struct ForeignSubPlugin {
    std::string name;    // the custom plug-in
    std::string module;  // its module, as the configuration names it
    std::string reason;  // "built for the Microsoft C++ ABI; this host uses ..." (platform::ForeignAbiReason)
};

// The custom plug-ins with a handler in `plugin`'s registry whose handler lies
// in a module built for the other C++ ABI; none on systems with one ABI.
// `plugin` may be the module's manager: its registry has the layout of the
// kit's header, as every plug-in of this ABI has.
std::vector<ForeignSubPlugin> ForeignSubPlugins(const CPluginBase& plugin);

}  // namespace demo

#endif
