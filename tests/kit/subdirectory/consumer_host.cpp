// The consumer project's host: loads the module beside it by its bare file
// name, makes the manager (which loads the configured sub-plugin) and sends
// one request by name through the entry function.

#include <cstdio>
#include <string>

#include "norvane_base/UIData.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

using CreateFunc = CPluginBase*(UIDATA_CALL*)(const char*, CreateCallbackFunc, PluginDataFunc*);

int main() {
    std::string whyNot;
    const platform::ModuleHandle module = platform::LoadModule(std::string("uidata_plugin") + platform::kModuleSuffix, &whyNot);
    const auto create = module == nullptr ? nullptr
                                          : reinterpret_cast<CreateFunc>(platform::FindExport(module, "create", &whyNot));
    if (create == nullptr) {
        std::printf("consumer: %s\n", whyNot.c_str());
        return 1;
    }
    PluginDataFunc entry = nullptr;
    CPluginBase* manager = create(nullptr, nullptr, &entry);
    if (manager == nullptr || entry == nullptr) return 1;
    std::printf("consumer: %s made\n", manager->GetPluginName().c_str());
    std::fflush(stdout);
    CUIData request;
    request.SetData(uidata::kSpecifyPlugin, "consumer_subplugin");
    request.SetData(uidata::kCallMethod, "method-consumer");
    entry(nullptr, &request);
    return 0;
}
