#include <exception>
#include <filesystem>
#include <system_error>

#include "config/PluginConfig.h"
#include "diagnostics/Diagnostics.h"
#include "platform/ModuleAbi.h"
#include "platform/Platform.h"
#include "script/ScriptBridge.h"

namespace config {
namespace {

bool IsBareName(const std::string& path) {
#if defined(_WIN32)
    return path.find_first_of("/\\:") == std::string::npos;
#else
    return path.find('/') == std::string::npos;
#endif
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(path), ignored);
}

// The file beside the host executable that the bare name `path` means: the
// name itself, else the name with the module suffix, which Windows's loader
// adds to a name without an extension. Empty when neither is there.
std::string BesideHost(const std::string& path) {
    const std::string file = GetHostDirectory() + platform::kPathSeparator + path;
    for (const std::string& candidate : {file, file + platform::kModuleSuffix})
        if (FileExists(candidate)) return candidate;
    return std::string();
}

// The file that the loader took for `path`, to read its import table: a
// bare name is looked for beside the host executable first
// (platform::LoadModule), so that is where its file is read, not in the
// current directory.
std::string LoadedFile(const std::string& path) {
    if (!IsBareName(path)) return path;
    const std::string beside = BesideHost(path);
    return beside.empty() ? path : beside;
}

// Why the module at `path` did not load, in one text for every reader of the
// report: a file that is not there is named so (on Windows a missing file and
// a missing library that the module needs give the same error), and the
// system's reason loses the path in front of it, which the report names
// already. A bare name is looked for beside the host executable first
// (platform::LoadModule), then by the system's search; a name that lacks the
// module suffix, which only Windows's loader adds, is told where the file
// with it is.
std::string NotLoadedReason(const std::string& path, const std::string& whyNot) {
    const std::string prefix = platform::PathForMessages(path) + ": ";
    const std::string reason = whyNot.compare(0, prefix.size(), prefix) == 0 ? whyNot.substr(prefix.size()) : whyNot;
    if (!IsBareName(path)) return FileExists(path) ? reason : "file not found";
    const std::string named = GetHostDirectory() + platform::kPathSeparator + path;
    const std::string beside = BesideHost(path);
    if (beside == named || (!beside.empty() && platform::kLoaderAddsModuleSuffix)) return reason;
    const std::string notFound = "file not found beside the host executable (" + platform::PathForMessages(named) + ")";
    if (!beside.empty())
        return notFound + ", but " + platform::PathForMessages(beside) + " is there: name the module with its suffix, " +
               path + platform::kModuleSuffix;
    return notFound + ", nor by the system's search (" + reason + ")";
}

// Why a module failed the loader, for its report: a module built for the
// other C++ ABI cannot work here whatever the system's reason, so that goes
// first; otherwise the system's reason and `likeliest`, what most often
// causes it.
std::string Reason(const std::string& path, const std::string& whyNot, const std::string& likeliest = std::string()) {
    const std::string foreign = platform::ForeignAbiReason(LoadedFile(path));
    if (!foreign.empty()) return foreign + " (" + whyNot + ")";
    return likeliest.empty() ? whyNot : whyNot + " (" + likeliest + ")";
}

}  // namespace

void LoadSubPlugin(const std::string& name, const CustomPlugins& custom, const CreateCallbackFunc& callback,
                   SubPluginHandlers& handlers) {
    const auto entry = custom.find(name);
    if (entry == custom.end()) return;
    const std::string& path = entry->second;
    std::string whyNot;  // filled only on failure
    // The handle is dropped on purpose: sub-plugin modules stay loaded for good.
    const platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) {
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kModuleNotLoaded, name, path,
                              Reason(path, NotLoadedReason(path, whyNot)));
        return;
    }
    const auto create = reinterpret_cast<CreateSubPluginFunc>(platform::FindExport(module, "createsubplugin", &whyNot));
    if (create == nullptr) {
        // Without the export macro the function is there but not exported: the likeliest mistake.
        if (diagnostics::On())
            diagnostics::Send(diagnostics::Event::kNoExport, name, path,
                              Reason(path, whyNot, "a module exports it when it is declared with UIDATA_EXPORT"));
        return;
    }
    PluginDataFunc handler = nullptr;
    try {
        create(name.c_str(), callback, &handler);
    } catch (const std::exception& exception) {
        if (diagnostics::On()) diagnostics::Send(diagnostics::Event::kCreateThrew, name, path, exception.what());
        throw;
    }
    // A module that wrote no handler gets no entry: a null handler is never called.
    if (handler != nullptr)
        handlers[name] = handler;
    else if (diagnostics::On())
        diagnostics::Send(diagnostics::Event::kNoHandler, name, path);
}

}  // namespace config
