#include "examples/host/RequestRun.h"

#include <exception>
#include <iostream>

#include "examples/host/BagJson.h"
#include "examples/host/HostWiring.h"
#include "platform/Platform.h"
#include "pluginbase/PluginBase.h"
#include "pluginbase/PluginKeys.h"

namespace demo {
namespace {

// The shape of `create` in the module and in the child module: (name,
// creation callback, entry variable) returning a plug-in.
using CreateFunc = CPluginBase*(UIDATA_CALL*)(const char*, CreateCallbackFunc, PluginDataFunc*);

void ReportError(const std::string& text) {
    std::cout.flush();  // keep the error in its place among the trace lines
    std::cerr << "uidata-host: " << text << std::endl;
}

// The export `create` of the module at `path`, or null after reporting why.
CreateFunc LoadCreate(const std::string& path) {
    std::string whyNot;
    const platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) {
        ReportError("cannot load the module " + path + ": " + whyNot);
        return nullptr;
    }
    const auto create = reinterpret_cast<CreateFunc>(platform::FindExport(module, "create", &whyNot));
    if (create == nullptr) ReportError("the module " + path + " has no export create: " + whyNot);
    return create;
}

// The application's send function: everything plug-ins send upward ends here.
int UIDATA_CALL PrintSend(const char* pluginName, CUIData* data) {
    PrintLine(std::string("  send from ") + pluginName + ": " + BagToText(*data));
    return 0;
}

// Creates the example children and attaches them, subscribes the custom
// sub-plugins and builds the routes. False when the child module cannot be used.
bool Wire(CPluginBase& manager) {
    const CreateFunc createChild = LoadCreate(ModuleNextToHost(kChildModule));
    if (createChild == nullptr) return false;
    for (const WiredPlugin& plugin : Wiring()) {
        const std::vector<std::string> methods(plugin.methods.begin(), plugin.methods.end());
        if (plugin.child) {
            PluginDataFunc unused = nullptr;
            CPluginBase* child = createChild(plugin.name.c_str(), nullptr, &unused);
            child->AttachHost(&manager, plugin.methods);
            PrintLine("attached child " + plugin.name + ", methods " + JoinNames(methods));
        } else {
            std::set<std::string> subscribed = plugin.methods;
            manager.SubscribeMethods(subscribed, plugin.name);
            PrintLine("subscribed sub-plugin " + plugin.name + ", methods " + JoinNames(methods));
        }
    }
    manager.BuildMethodRoutes();
    PrintLine("routes built (every subscriber also has the four standard methods)");
    return true;
}

// What the request carries after routing: the shared bags that plug-ins write into.
std::string Outcome(const CUIData& request) {
    std::string outcome;
    CUIData bag;
    if (request.GetDataShared(uidata::kTaskItemData, bag)) outcome += ", task " + BagToText(bag);
    if (request.GetDataShared(uidata::kHandleResult, bag)) outcome += ", handle result " + BagToText(bag);
    return outcome;
}

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Hands one request line to the entry function; false when the line is bad.
bool Feed(PluginDataFunc entry, const std::string& line, int number) {
    const std::string where = "line " + std::to_string(number);
    CUIData request;
    std::string whyNot;
    if (!ParseRequest(line, request, whyNot)) {
        ReportError(where + ": " + whyNot);
        return false;
    }
    PrintLine(where + ": " + BagToText(request));
    try {
        const int result = entry(nullptr, &request);
        PrintLine("  => returned " + std::to_string(result) + Outcome(request));
        return true;
    } catch (const std::exception& exception) {
        ReportError(where + ": a plug-in threw: " + exception.what());
    }
    return false;
}

}  // namespace

int RunRequests(const std::string& modulePath, std::istream& requests) {
    const CreateFunc create = LoadCreate(modulePath);
    if (create == nullptr) return kExitCannotRun;
    PluginDataFunc entry = nullptr;
    CPluginBase* manager = create(nullptr, nullptr, &entry);
    PrintLine("loaded " + modulePath + ": manager " + manager->GetPluginName());
    const PluginDataFunc send = &PrintSend;
    manager->SetSendFunction(send);
    if (!Wire(*manager)) return kExitCannotRun;

    int failed = 0;
    int number = 0;
    bool inComment = false;
    for (std::string line; std::getline(requests, line);) {
        ++number;
        const std::string text = Trimmed(line);
        if (text.empty()) continue;
        const bool comment = text[0] == '#';
        if (comment && !inComment) PrintLine("");  // a blank line before each block of comments
        inComment = comment;
        if (comment)
            PrintLine(text);
        else if (!Feed(entry, text, number))
            ++failed;
    }
    if (failed == 0) return kExitOk;
    ReportError(std::to_string(failed) + " request line" + (failed == 1 ? "" : "s") + " failed");
    return kExitProblems;
}

}  // namespace demo
