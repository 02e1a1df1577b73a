#include "tools/uidata-host/RequestRun.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <map>

#include "uidata_plugin/BagJson.h"
#include "tools/uidata-host/HandlerTimes.h"
#include "tools/uidata-host/ModuleReports.h"
#include "tools/uidata-host/OutputCapture.h"
#include "tools/uidata-host/ScriptPath.h"
#include "platform/ModuleAbi.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace demo {
namespace {

// The shape of `create` in the module and in a child module: (name,
// creation callback, entry variable) returning a plug-in.
using CreateFunc = CPluginBase*(UIDATA_CALL*)(const char*, CreateCallbackFunc, PluginDataFunc*);

void ReportError(const std::string& text) {
    std::cout.flush();  // keep the error in its place among the trace lines
    std::cerr << "uidata-host: " << text << std::endl;
}

// The export `create` of the module at `path`, or null after reporting why.
// A module of the other C++ ABI is not even loaded: its create would hand
// over an object that this host misreads.
CreateFunc LoadCreate(const std::string& path) {
    const std::string foreign = platform::ForeignAbiReason(path);
    if (!foreign.empty()) {
        ReportError("cannot use the module " + path + ": " + foreign);
        return nullptr;
    }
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

constexpr char kNotAnException[] = "a value that is not a std::exception";

// What the exception in flight says: "threw: TEXT", or that it is no std::exception.
std::string WhatWasThrown() {
    try {
        throw;
    } catch (const std::exception& exception) {
        return std::string("threw: ") + exception.what();
    } catch (...) {
        return std::string("threw ") + kNotAnException;
    }
}

// Calls `create` into `created`; false after reporting an exception.
bool Create(CreateFunc create, const std::string& name, PluginDataFunc* entry, const std::string& module,
            CPluginBase*& created) {
    try {
        const PluginOutput output;  // what the module's plug-ins print while they are created
        created = create(name.c_str(), nullptr, entry);
        return true;
    } catch (...) {
        ReportError("the export create of " + module + " " + WhatWasThrown());
    }
    return false;
}

// Where plug-ins' output goes while a request runs: the send function prints through it.
PluginOutput* g_pluginOutput = nullptr;
// Why the send function could not print, since the request began: uidata-host's
// own failure, which must not reach the plug-in that sent as its exception.
std::string g_sendFailure;

// The application's send function: everything plug-ins send upward ends here.
int UIDATA_CALL PrintSend(const char* pluginName, CUIData* data) {
    try {
        const std::string line = std::string("  send from ") + pluginName + ": " + support::BagToText(*data);
        if (g_pluginOutput != nullptr)
            g_pluginOutput->Print(line);
        else
            support::PrintLine(line);
    } catch (const std::exception& exception) {
        if (g_sendFailure.empty()) g_sendFailure = std::string("cannot print what was sent: ") + exception.what();
    }
    return 0;
}

class RequestRun {
public:
    explicit RequestRun(const RunOptions& options)
        : m_options(options), m_reports(m_paths) {}

    int Run(std::istream& requests) {
        PluginDataFunc entry = nullptr;
        CPluginBase* manager = LoadManager(entry);
        if (manager == nullptr) return kExitCannotRun;
        const PluginDataFunc send = &PrintSend;
        manager->SetSendFunction(send);
        if (!Wire(*manager)) return kExitCannotRun;
        const int failed = FeedAll(entry, requests);
        if (m_options.timing) m_times.PrintTable();
        if (failed == 0) return kExitOk;
        ReportError(std::to_string(failed) + " request line" + (failed == 1 ? "" : "s") + " failed");
        return kExitProblems;
    }

private:
    // The manager of the uidata_plugin module, or null after saying why the
    // module is not that module.
    CPluginBase* LoadManager(PluginDataFunc& entry) {
        const std::string& path = m_options.modulePath;
        const CreateFunc create = LoadCreate(path);
        if (create == nullptr) return nullptr;
        // A name, not null: the module ignores it, but a child module given
        // by mistake would build a string from it.
        CPluginBase* manager = nullptr;
        if (!Create(create, "uidata-host", &entry, path, manager)) {
            m_reports.Relay();  // why the manager could not be constructed
            return nullptr;
        }
        const char* missing =
            manager == nullptr ? "returned no manager" : entry == nullptr ? "wrote no entry function" : nullptr;
        if (missing == nullptr) support::PrintLine("loaded " + path + ": manager " + manager->GetPluginName());
        m_reports.Relay();  // what the configuration dropped
        if (missing == nullptr) return manager;
        ReportError(path + " is not the uidata_plugin module: its create " + missing);
        return nullptr;
    }

    // Creates and attaches the children, subscribes the sub-plugins and
    // builds the routes. False when a child cannot be created.
    bool Wire(CPluginBase& manager) {
        if (m_options.wiring.none)
            support::PrintLine("no wiring given: no child is attached and no sub-plugin subscribed, so a request by "
                               "method reaches nobody; give the plug-ins with --wire or --wiring");
        for (const WiredPlugin& plugin : m_options.wiring.plugins) {
            const std::vector<std::string> methods(plugin.methods.begin(), plugin.methods.end());
            if (plugin.child) {
                CPluginBase* child = CreateChild(plugin);
                if (child == nullptr) return false;
                child->AttachHost(&manager, plugin.methods);
                support::PrintLine("attached child " + plugin.name + (m_options.wiring.own ? " from " + plugin.module : "") +
                          ", methods " + JoinNames(methods));
            } else {
                std::set<std::string> subscribed = plugin.methods;
                manager.SubscribeMethods(subscribed, plugin.name);
                support::PrintLine("subscribed sub-plugin " + plugin.name + ", methods " + JoinNames(methods));
            }
            m_reports.Relay();
        }
        manager.BuildMethodRoutes();
        support::PrintLine("routes built (every subscriber also has the four standard methods)");
        return true;
    }

    CPluginBase* CreateChild(const WiredPlugin& plugin) {
        CreateFunc& create = m_childCreates[plugin.module];
        if (create == nullptr) create = LoadCreate(plugin.module);
        if (create == nullptr) return nullptr;
        PluginDataFunc unused = nullptr;
        CPluginBase* child = nullptr;
        if (!Create(create, plugin.name, &unused, plugin.module, child)) return nullptr;
        if (child == nullptr) ReportError("the module " + plugin.module + " created no child " + plugin.name);
        return child;
    }

    int FeedAll(PluginDataFunc entry, std::istream& requests) {
        int failed = 0;
        int number = 0;
        bool inComment = false;
        std::string line;
        for (LineRead read; (read = ReadLine(requests, line)) != LineRead::kEnd;) {
            ++number;
            if (read == LineRead::kTooLong) {
                ReportError("line " + std::to_string(number) + ": " + TooLongLine());
                return failed + 1;
            }
            const std::string text = Trimmed(line);
            if (text.empty()) continue;
            const bool comment = text[0] == '#';
            if (comment && !inComment) support::PrintLine("");  // a blank line before each block of comments
            inComment = comment;
            if (comment)
                support::PrintLine(text);
            else if (!FeedOrFail(entry, text, number))
                ++failed;
        }
        return failed;
    }

    // Feed, reporting uidata-host's own failure (no memory to print a bag) as its own.
    bool FeedOrFail(PluginDataFunc entry, const std::string& line, int number) {
        g_sendFailure.clear();
        try {
            if (!Feed(entry, line, number)) return false;
        } catch (const std::exception& exception) {
            g_sendFailure = exception.what();
        }
        if (g_sendFailure.empty()) return true;
        ReportError("line " + std::to_string(number) + ": uidata-host failed, not a plug-in: " + g_sendFailure);
        return false;
    }

    // Hands one request line to the entry function; false when the line is bad.
    bool Feed(PluginDataFunc entry, const std::string& line, int number) {
        const std::string where = "line " + std::to_string(number);
        CUIData request;
        std::string whyNot;
        if (!support::ParseRequest(line, request, whyNot)) {
            ReportError(where + ": " + whyNot);
            return false;
        }
        support::PrintLine(where + ": " + support::BagToText(request));
        const auto start = std::chrono::steady_clock::now();
        int result = 0;
        std::string thrown;
        {
            PluginOutput output;
            g_pluginOutput = &output;
            try {
                result = entry(nullptr, &request);
            } catch (...) {
                thrown = WhatWasThrown();
            }
            g_pluginOutput = nullptr;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        const RelayedReports reports = m_reports.Relay();
        if (!thrown.empty()) {
            ReportError(where + ": " + Thrower(reports) + " " + thrown);
            return false;
        }
        support::PrintLine("  => returned " + std::to_string(result) + Outcome(request));
        if (m_options.timing)
            m_times.AddRequest(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(), reports.times);
        return true;
    }

    // Who let the exception out: the innermost handler that an exception left.
    static std::string Thrower(const RelayedReports& reports) {
        if (reports.throws.empty()) return "a plug-in";
        const HandlerThrow& first = reports.throws.front();
        return "plug-in '" + EscapeControls(first.plugin) + "' (its handler of method '" +
               EscapeControls(first.method) + "')";
    }

    // What the request carries after routing: the shared bags that plug-ins write into.
    static std::string Outcome(const CUIData& request) {
        std::string outcome;
        CUIData bag;
        if (request.GetDataShared(uidata::kTaskItemData, bag)) outcome += ", task " + support::BagToText(bag);
        if (request.GetDataShared(uidata::kHandleResult, bag)) outcome += ", handle result " + support::BagToText(bag);
        return outcome;
    }

    static std::string Trimmed(const std::string& line) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    }

    const RunOptions& m_options;
    const PathsInMessages m_paths;
    ModuleReports m_reports;
    HandlerTimes m_times;
    std::map<std::string, CreateFunc> m_childCreates;
};

}  // namespace

int RunRequests(const RunOptions& options, std::istream& requests) {
    RequestRun run(options);
    return run.Run(requests);
}

}  // namespace demo
