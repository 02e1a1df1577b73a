// A host application for tests: loads uidata_plugin like a real host (with
// the platform loader, by path), then runs the commands of a file, one a
// line, and prints what happens. Usage: test_host MODULE COMMANDS-FILE
//
//   create                  create() with null arguments
//   create-args             create() with non-null first and second arguments
//   create-null-entry       create() without a place for the entry function
//   send | send-null        set the manager's send function, or clear it
//   attach MODULE NAME [METHOD...]   load a child plug-in module, create the
//                           child NAME and attach it to the manager
//   register NAME CONTEXT|null       register a host handler
//   subscribe NAME [METHOD...]
//   build                   BuildMethodRoutes
//   request JSON            hand a request to the entry function
//   request-null            hand the entry function a null request
//   reload SCRIPT           LoadPluginConfig again
//   race THREADS            first calls of create from many threads at once
//   deadline SECONDS        from now on, end the host with exit code 3 after
//                           SECONDS, printing "deadline passed" (a test's
//                           bound on a request that would never return)
//
// Fixture modules find the module through the environment variable
// UIDATA_TEST_MODULE, which the test host sets to MODULE.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"
#include "tests/support/BagText.h"
#include "tests/support/TestSupport.h"

namespace {

using CreateFunc = CPluginBase*(UIDATA_CALL*)(const char*, CreateCallbackFunc, PluginDataFunc*);

void Print(const std::string& line) {
    std::cout << line << std::endl;  // flushed, so lines interleave with the modules' in call order
}

// Stable names for pointers in the output: #1, #2, ...
std::string Id(const void* pointer) {
    static std::map<const void*, int> ids;
    const auto it = ids.emplace(pointer, static_cast<int>(ids.size()) + 1).first;
    return pointer == nullptr ? "null" : "#" + std::to_string(it->second);
}

int UIDATA_CALL RecordSend(const char* pluginName, CUIData* data) {
    Print(std::string("send from=") + pluginName + " data=" + testsupport::BagToText(*data));
    return 0;
}

int UIDATA_CALL HostHandler(void* context, const char* pluginName, CUIData* data) {
    Print(std::string("host handler ") + pluginName + " context=" + *static_cast<std::string*>(context) +
          " method=" + data->GetDataString("_CALL_METHOD"));
    return 0;
}

int UIDATA_CALL TestCallback() { return 7; }

CreateFunc FindCreate(const std::string& path) {
    std::string whyNot;
    platform::ModuleHandle module = platform::LoadModule(path, &whyNot);
    if (module == nullptr) {
        Print("cannot load " + path + ": " + whyNot);
        return nullptr;
    }
    return reinterpret_cast<CreateFunc>(platform::FindExport(module, "create"));
}

class Host {
public:
    explicit Host(CreateFunc create) : m_create(create) {}

    void Run(const std::string& command, std::istringstream& words) {
        if (command == "create" || command == "create-args") {
            Create(command == "create-args");
        } else if (command == "create-null-entry") {
            Print("create without entry manager=" + Id(m_create(nullptr, nullptr, nullptr)));
        } else if (command == "request-null") {
            Print("null request returned " + std::to_string(m_entry(nullptr, nullptr)));
        } else if (command == "send" || command == "send-null") {
            const PluginDataFunc send = command == "send" ? &RecordSend : nullptr;
            m_manager->SetSendFunction(send);
        } else if (command == "attach") {
            Attach(words);
        } else if (command == "register") {
            std::string name, context;
            words >> name >> context;
            const PluginHandlerFunc handler = &HostHandler;
            m_manager->RegisterPlugin(name, handler, context == "null" ? nullptr : &m_contexts.emplace_back(context));
        } else if (command == "subscribe") {
            std::string name;
            words >> name;
            std::set<std::string> methods = Words(words);
            m_manager->SubscribeMethods(methods, name);
        } else if (command == "build") {
            m_manager->BuildMethodRoutes();
        } else if (command == "request") {
            Request(words);
        } else if (command == "reload") {
            std::string script;
            words >> script;
            const CreateCallbackFunc callback = &TestCallback;
            Print(std::string("reload ") + (m_manager->LoadPluginConfig(script, callback) ? "true" : "false"));
        } else if (command == "race") {
            Race(words);
        } else if (command == "deadline") {
            int seconds = 0;
            words >> seconds;
            std::thread([seconds] {
                std::this_thread::sleep_for(std::chrono::seconds(seconds));
                Print("deadline passed");
                std::_Exit(3);
            }).detach();
        } else {
            Print("unknown command " + command);
        }
    }

private:
    static std::set<std::string> Words(std::istringstream& words) {
        std::set<std::string> result;
        for (std::string word; words >> word;) result.insert(word);
        return result;
    }

    void Create(bool withArguments) {
        PluginDataFunc entry = nullptr;
        static const char name[] = "ignored";
        m_manager = withArguments ? m_create(name, &TestCallback, &entry) : m_create(nullptr, nullptr, &entry);
        m_entry = entry;
        // Numbered in this order: the operands of one expression may be evaluated in any.
        const std::string entryId = Id(reinterpret_cast<const void*>(entry));
        const std::string managerId = Id(m_manager);
        Print("create manager=" + managerId + " entry=" + entryId +
              " name=" + (m_manager != nullptr ? m_manager->GetPluginName() : "(none)"));
    }

    void Attach(std::istringstream& words) {
        std::string module, name;
        words >> module >> name;
        const CreateFunc createChild = FindCreate(module);
        if (createChild == nullptr) return;
        PluginDataFunc unused = nullptr;
        CPluginBase* child = createChild(name.c_str(), nullptr, &unused);
        std::set<std::string> methods = Words(words);
        child->AttachHost(m_manager, methods);
        Print("attached " + child->GetPluginName() + " methods=" + std::to_string(methods.size()));
    }

    void Request(std::istringstream& words) {
        std::string json;
        std::getline(words, json);
        CUIData request;
        std::string whyNot;
        if (!support::ParseRequest(json, request, whyNot)) {
            Print("bad request: " + whyNot);
            return;
        }
        const int result = m_entry(nullptr, &request);
        Print("request returned " + std::to_string(result) + " data=" + testsupport::BagToText(request));
    }

    void Race(std::istringstream& words) {
        int count = 0;
        words >> count;
        std::vector<CPluginBase*> managers(static_cast<size_t>(count));
        std::vector<PluginDataFunc> entries(managers.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < managers.size(); ++i)
            threads.emplace_back([this, &managers, &entries, i] { managers[i] = m_create(nullptr, nullptr, &entries[i]); });
        for (std::thread& thread : threads) thread.join();
        Print("race managers=" + std::to_string(std::set<CPluginBase*>(managers.begin(), managers.end()).size()) +
              " entries=" + std::to_string(std::set<PluginDataFunc>(entries.begin(), entries.end()).size()));
        m_manager = managers.front();
        m_entry = entries.front();
    }

    CreateFunc m_create;
    CPluginBase* m_manager = nullptr;
    PluginDataFunc m_entry = nullptr;
    std::list<std::string> m_contexts;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: test_host MODULE COMMANDS-FILE\n";
        return 2;
    }
    const testsupport::ScopedEnvironment module("UIDATA_TEST_MODULE", argv[1]);
    const CreateFunc create = FindCreate(argv[1]);
    if (create == nullptr) return 2;
    std::ifstream commands(argv[2]);
    Host host(create);
    for (std::string line; std::getline(commands, line);) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command)) continue;
        try {
            host.Run(command, words);
        } catch (const std::exception& exception) {
            Print(command + " threw: " + exception.what());
        }
    }
    return 0;
}
