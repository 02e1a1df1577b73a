// Fuzzes routing against a model of its rules. The input is a program:
// configurations of five names (loaded through real scripts, the custom
// plug-ins from the recorder fixture module beside this program), then
// operations on a host plug-in: loads, registrations, subscriptions, route
// builds, requests by name and by method, and reactions that registered
// handlers run when they are delivered to (post a request, route their own
// request again, rebuild, reload, register, subscribe). The program runs on
// the real framework and on the model below; after every operation both must
// have made the same deliveries, in the same order, to the same names with
// the same contexts and handlers. A difference is a finding.
//
// The model's rules: a named request goes to the name's sub-plugin handler,
// else to its registered handler with its context; a registered name without
// a context takes it nowhere, any other name lets it go by its method. A
// request by method goes along the route it found when it started, whatever
// its handlers rebuild. Routes are the subscribers in ascending order index,
// built anew. Only enabled names register; a reload keeps the contexts of the
// names it enables again. Nesting stops at uidata::kMaxRoutingDepth levels and
// an outermost request at uidata::kMaxRoutedDeliveries names handed to.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Platform.h"
#include "uidata_plugin/PluginBase.h"
#include "uidata_plugin/PluginKeys.h"

namespace {

constexpr int kNames = 5;
constexpr int kContexts = 4;
constexpr int kConfigs = 4;
constexpr int kOperations = 32;
constexpr int kReactionsPerContext = 3;
constexpr int kAlways = -1;  // a reaction that runs at every delivery

const char* const kName[kNames] = {"n0", "n1", "n2", "n3", "n4"};
// What requests name: the five, one that nobody has, and none.
const char* const kSpecified[] = {"n0", "n1", "n2", "n3", "n4", "zz", ""};
// Subscriptions add the four standard methods themselves.
const char* const kOwnMethods[] = {"m0", "m1"};
const char* const kRequestMethods[] = {"m0", "m1", "method-response", "x", ""};

// One configuration: per name, its default entry (absent, true, false),
// whether it is a custom plug-in, and its order index (absent: INT_MIN); a
// missing function leaves its list as it was.
struct Config {
    int defaults[kNames];
    bool custom[kNames];
    int order[kNames];
    bool missing[3];
};

struct Request {
    std::string specified;
    std::string method;
};

enum class Kind { kPost, kRouteAgain, kRebuild, kReload, kRegister, kSubscribe };

struct Action {
    Kind kind;
    Request request;    // kPost
    int config = 0;     // kReload
    int name = 0;       // kRegister, kSubscribe
    int context = -1;   // kRegister; -1 is null
    char variant = 'A'; // kRegister: which of the two handlers
    int methods = 0;    // kSubscribe: a mask over kOwnMethods
};

struct Reaction {
    Action action;
    int times;  // or kAlways
};

enum class Top { kLoad, kRegister, kSubscribe, kBuild, kRequest, kReact };

struct Operation {
    Top top;
    Action action;       // kLoad (config), kRegister, kSubscribe, kRequest (request)
    int context = 0;     // kReact
    Reaction reaction;   // kReact
};

struct Program {
    Config configs[kConfigs];
    std::vector<Operation> operations;
};

Request DecodeRequest(FuzzedDataProvider& input) {
    return {input.PickValueInArray(kSpecified), input.PickValueInArray(kRequestMethods)};
}

Action DecodeAction(FuzzedDataProvider& input, Kind kind) {
    Action action{kind, {}, 0, 0, -1, 'A', 0};
    switch (kind) {
        case Kind::kPost:
            action.request = DecodeRequest(input);
            break;
        case Kind::kReload:
            action.config = input.ConsumeIntegralInRange(0, kConfigs - 1);
            break;
        case Kind::kRegister:
            action.name = input.ConsumeIntegralInRange(0, kNames - 1);
            action.context = input.ConsumeIntegralInRange(-1, kContexts - 1);
            action.variant = input.ConsumeBool() ? 'A' : 'B';
            break;
        case Kind::kSubscribe:
            action.name = input.ConsumeIntegralInRange(0, kNames - 1);
            action.methods = input.ConsumeIntegralInRange(0, 3);
            break;
        case Kind::kRouteAgain:
        case Kind::kRebuild:
            break;
    }
    return action;
}

Program Decode(FuzzedDataProvider& input) {
    Program program;
    for (Config& config : program.configs) {
        for (int i = 0; i < kNames; ++i) {
            config.defaults[i] = input.ConsumeIntegralInRange(0, 2);
            config.custom[i] = input.ConsumeIntegralInRange(0, 3) == 0;
            const int order = input.ConsumeIntegralInRange(-1, 5);
            config.order[i] = order == 5 ? INT_MIN : order;
        }
        const uint8_t missing = input.ConsumeIntegral<uint8_t>();
        for (int f = 0; f < 3; ++f) config.missing[f] = (missing >> (2 * f) & 3) == 3;
    }
    while (input.remaining_bytes() > 0 && program.operations.size() < static_cast<size_t>(kOperations)) {
        Operation operation{};
        operation.top = static_cast<Top>(input.ConsumeIntegralInRange(0, 5));
        switch (operation.top) {
            case Top::kLoad:
                operation.action = DecodeAction(input, Kind::kReload);
                break;
            case Top::kRegister:
                operation.action = DecodeAction(input, Kind::kRegister);
                break;
            case Top::kSubscribe:
                operation.action = DecodeAction(input, Kind::kSubscribe);
                break;
            case Top::kRequest:
                operation.action.request = DecodeRequest(input);
                break;
            case Top::kBuild:
                break;
            case Top::kReact: {
                operation.context = input.ConsumeIntegralInRange(0, kContexts - 1);
                const Kind kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, 5));
                operation.reaction.action = DecodeAction(input, kind);
                // Posts may run at every delivery, which makes the fan-out; the
                // rest a few times, so that an input stays quick.
                const int times = input.ConsumeIntegralInRange(1, 4);
                operation.reaction.times = kind == Kind::kPost && times == 4 ? kAlways : times;
                break;
            }
        }
        program.operations.push_back(operation);
    }
    return program;
}

// The configuration as the script that LoadPluginConfig reads.
std::string ConfigScript(const Config& config, const std::string& recorder) {
    std::string defaults, customs, order;
    for (int i = 0; i < kNames; ++i) {
        if (config.defaults[i] != 0) defaults += std::string(kName[i]) + (config.defaults[i] == 1 ? " = true, " : " = false, ");
        if (config.custom[i]) customs += std::string(kName[i]) + " = '" + recorder + "', ";
        if (config.order[i] != INT_MIN) order += std::string(kName[i]) + " = " + std::to_string(config.order[i]) + ", ";
    }
    std::string script;
    if (!config.missing[0]) script += "function GetDefaultPlugins() return { " + defaults + "} end\n";
    if (!config.missing[1]) script += "function GetCustomPlugins() return { " + customs + "} end\n";
    if (!config.missing[2]) script += "function SetPluginsOrder() return { " + order + "} end\n";
    return script;
}

// What both worlds share: the reactions of each context, counted down as
// they run, and the log of deliveries.
class World {
public:
    explicit World(const Program& program) : m_program(program) {}
    virtual ~World() = default;

    void Run(const Operation& operation) {
        switch (operation.top) {
            case Top::kLoad:
            case Top::kRegister:
            case Top::kSubscribe:
                Act(operation.action, nullptr);
                break;
            case Top::kBuild:
                Build();
                break;
            case Top::kRequest:
                Post(operation.action.request);
                break;
            case Top::kReact:
                if (m_reactions[operation.context].size() == static_cast<size_t>(kReactionsPerContext))
                    m_reactions[operation.context].erase(m_reactions[operation.context].begin());
                m_reactions[operation.context].push_back(operation.reaction);
                break;
        }
    }

    std::vector<std::string> log;

protected:
    virtual void Load(const Config& config, int index) = 0;
    virtual void Register(int name, int context, char variant) = 0;
    virtual void Subscribe(int name, const std::set<std::string>& methods) = 0;
    virtual void Build() = 0;
    virtual void Post(const Request& request) = 0;
    // Routes again the request being delivered; `request` is the world's own.
    virtual void RouteAgain(void* request) = 0;

    // A registered handler was delivered to: log it, then run the context's reactions.
    void Delivered(const std::string& name, int context, char variant, void* request) {
        log.push_back(name + ":c" + std::to_string(context) + "/" + variant);
        for (size_t i = 0; i < m_reactions[context].size(); ++i) {
            Reaction& reaction = m_reactions[context][i];
            if (reaction.times == 0) continue;
            if (reaction.times != kAlways) --reaction.times;
            const Action action = reaction.action;  // the reaction may replace the list's entries
            Act(action, request);
        }
    }

private:
    void Act(const Action& action, void* request) {
        switch (action.kind) {
            case Kind::kPost:
                Post(action.request);
                break;
            case Kind::kRouteAgain:
                if (request != nullptr) RouteAgain(request);
                break;
            case Kind::kRebuild:
                Build();
                break;
            case Kind::kReload:
                Load(m_program.configs[action.config], action.config);
                break;
            case Kind::kRegister:
                Register(action.name, action.context, action.variant);
                break;
            case Kind::kSubscribe: {
                std::set<std::string> methods;
                for (int m = 0; m < 2; ++m)
                    if ((action.methods >> m & 1) != 0) methods.insert(kOwnMethods[m]);
                Subscribe(action.name, methods);
                break;
            }
        }
    }

    const Program& m_program;
    std::vector<Reaction> m_reactions[kContexts];
};

// ---- The real framework ----------------------------------------------------

class FuzzHost : public CPluginBase {
public:
    std::string GetPluginName() override { return "fuzz-host"; }
};

class RealWorld;
RealWorld* g_real = nullptr;

struct RealContext {
    int index;
};
RealContext g_contexts[kContexts] = {{0}, {1}, {2}, {3}};

int UIDATA_CALL HandlerA(void* context, const char* name, CUIData* data);
int UIDATA_CALL HandlerB(void* context, const char* name, CUIData* data);

class RealWorld : public World {
public:
    RealWorld(const Program& program, const std::vector<std::string>& scripts)
        : World(program), m_scripts(scripts) {
        g_real = this;
    }
    ~RealWorld() override { g_real = nullptr; }

    void OnHandler(void* context, const char* name, char variant, CUIData* data) {
        FlushSubPlugins();
        Delivered(name, static_cast<RealContext*>(context)->index, variant, data);
    }

protected:
    void Load(const Config&, int index) override {
        const CreateCallbackFunc noCallback = nullptr;
        m_host.LoadPluginConfig(m_scripts[static_cast<size_t>(index)], noCallback);
    }
    void Register(int name, int context, char variant) override {
        const PluginHandlerFunc handler = variant == 'A' ? &HandlerA : &HandlerB;
        m_host.RegisterPlugin(kName[name], handler, context < 0 ? nullptr : &g_contexts[context]);
    }
    void Subscribe(int name, const std::set<std::string>& methods) override {
        std::set<std::string> copy = methods;
        m_host.SubscribeMethods(copy, kName[name]);
    }
    void Build() override { m_host.BuildMethodRoutes(); }
    void Post(const Request& request) override {
        CUIData bag;
        if (!request.specified.empty()) bag.SetData(uidata::kSpecifyPlugin, request.specified);
        if (!request.method.empty()) bag.SetData(uidata::kCallMethod, request.method);
        Route(bag);
    }
    void RouteAgain(void* request) override { Route(*static_cast<CUIData*>(request)); }

private:
    // The recorder's sub-plugin handlers write "<name>@A;" or "<name>@B;" into
    // the request's "trace"; they are logged, in order, before the next
    // registered handler's delivery or the routing's return, whichever comes
    // first: nothing else runs in between.
    void Route(CUIData& bag) {
        auto& watched = m_watched[&bag];
        if (watched.routings++ == 0) watched.consumed = bag.GetDataString("trace").size();
        m_host.HandleRequest(&bag);
        FlushSubPlugins();
        if (--m_watched[&bag].routings == 0) m_watched.erase(&bag);
    }

    void FlushSubPlugins() {
        for (auto& [bag, watched] : m_watched) {
            const std::string trace = bag->GetDataString("trace");
            for (size_t end; (end = trace.find(';', watched.consumed)) != std::string::npos; watched.consumed = end + 1) {
                const std::string entry = trace.substr(watched.consumed, end - watched.consumed);
                log.push_back(entry.substr(0, entry.find('@')) + "@sub");
            }
        }
    }

    struct Watched {
        size_t consumed = 0;
        int routings = 0;
    };

    const std::vector<std::string>& m_scripts;
    FuzzHost m_host;
    std::map<CUIData*, Watched> m_watched;
};

int UIDATA_CALL HandlerA(void* context, const char* name, CUIData* data) {
    g_real->OnHandler(context, name, 'A', data);
    return 0;
}

int UIDATA_CALL HandlerB(void* context, const char* name, CUIData* data) {
    g_real->OnHandler(context, name, 'B', data);
    return 0;
}

// ---- The model -------------------------------------------------------------

class ModelWorld : public World {
public:
    using World::World;

protected:
    void Load(const Config& config, int) override {
        if (!config.missing[0]) {
            std::map<std::string, int> enabled;
            for (int i = 0; i < kNames; ++i)
                if (config.defaults[i] == 1) enabled[kName[i]] = m_contexts.count(kName[i]) ? m_contexts[kName[i]] : -1;
            m_contexts = enabled;
        }
        if (!config.missing[1]) {
            m_customs.clear();
            for (int i = 0; i < kNames; ++i)
                if (config.custom[i]) m_customs.insert(kName[i]), m_subPlugins.insert(kName[i]);
        }
        if (!config.missing[2]) {
            m_order.clear();
            for (int i = 0; i < kNames; ++i)  // in ascending name order: a tie goes to the later name
                if (config.order[i] != INT_MIN && (m_contexts.count(kName[i]) || m_customs.count(kName[i])))
                    m_order[config.order[i]] = kName[i];
        }
    }
    void Register(int name, int context, char variant) override {
        if (context < 0 || m_contexts.count(kName[name]) == 0) return;
        m_contexts[kName[name]] = context;
        m_handlers[kName[name]] = variant;
    }
    void Subscribe(int name, const std::set<std::string>& methods) override {
        std::set<std::string> all = methods;
        all.insert({uidata::kMethodResponse, uidata::kMethodPluginInit, uidata::kMethodProcessRequest,
                    uidata::kMethodProcessResponse});
        for (const std::string& method : all) m_subscribers[method].insert(kName[name]);
    }
    void Build() override {
        m_routes.clear();
        for (const auto& [method, subscribers] : m_subscribers)
            for (const auto& [index, name] : m_order)
                if (subscribers.count(name)) m_routes[method].push_back(name);
    }
    void Post(const Request& request) override { Route(request); }
    void RouteAgain(void* request) override { Route(*static_cast<const Request*>(request)); }

private:
    void Route(const Request& request) {
        if (++m_depth == 1) m_deliveries = 0;
        if (m_depth <= uidata::kMaxRoutingDepth) Walk(request);
        --m_depth;
    }

    void Walk(const Request& request) {
        if (!request.specified.empty()) {
            if (!MayDeliver() || Deliver(request.specified, request)) return;
            if (m_handlers.count(request.specified)) return;
        }
        const auto found = m_routes.find(request.method);
        if (found == m_routes.end()) return;
        const std::vector<std::string> route = found->second;  // as it stood when the request started
        for (const std::string& name : route) {
            if (!MayDeliver()) return;
            Deliver(name, request);
        }
    }

    bool MayDeliver() { return m_deliveries++ < uidata::kMaxRoutedDeliveries; }

    bool Deliver(const std::string& name, const Request& request) {
        if (m_subPlugins.count(name)) {
            log.push_back(name + "@sub");
            return true;
        }
        const auto handler = m_handlers.find(name);
        const auto context = m_contexts.find(name);
        if (handler == m_handlers.end() || context == m_contexts.end() || context->second < 0) return false;
        Request own = request;
        Delivered(name, context->second, handler->second, &own);
        return true;
    }

    std::map<std::string, int> m_contexts;  // enabled name -> context, -1 for none
    std::set<std::string> m_customs;
    std::set<std::string> m_subPlugins;  // every custom plug-in ever loaded keeps its handler
    std::map<int, std::string> m_order;
    std::map<std::string, char> m_handlers;
    std::map<std::string, std::set<std::string>> m_subscribers;
    std::map<std::string, std::vector<std::string>> m_routes;
    int m_depth = 0;
    long m_deliveries = 0;
};

[[noreturn]] void Disagree(size_t operation, const std::vector<std::string>& real, const std::vector<std::string>& model) {
    size_t at = 0;
    while (at < real.size() && at < model.size() && real[at] == model[at]) ++at;
    std::fprintf(stderr, "operation %zu: the framework and the model disagree at delivery %zu of %zu / %zu\n",
                 operation, at, real.size(), model.size());
    for (size_t i = at > 5 ? at - 5 : 0; i < at + 5 && (i < real.size() || i < model.size()); ++i)
        std::fprintf(stderr, "  %zu: framework %-12s model %s\n", i, i < real.size() ? real[i].c_str() : "-",
                     i < model.size() ? model[i].c_str() : "-");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::RunBesideFixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::unique_ptr<fuzzsupport::ScratchFile>> files = [] {
        std::vector<std::unique_ptr<fuzzsupport::ScratchFile>> made;
        for (int i = 0; i < kConfigs; ++i)
            made.push_back(std::make_unique<fuzzsupport::ScratchFile>("routing-" + std::to_string(i) + ".lua"));
        return made;
    }();
    static const std::string recorder = std::string("./fixture_recorder") + platform::kModuleSuffix;
    FuzzedDataProvider input(data, size);
    const Program program = Decode(input);
    std::vector<std::string> scripts;
    for (int i = 0; i < kConfigs; ++i) {
        files[static_cast<size_t>(i)]->Write(ConfigScript(program.configs[i], recorder));
        scripts.push_back(files[static_cast<size_t>(i)]->RelativePath());
    }
    RealWorld real(program, scripts);
    ModelWorld model(program);
    for (size_t i = 0; i < program.operations.size(); ++i) {
        real.Run(program.operations[i]);
        model.Run(program.operations[i]);
        if (real.log != model.log) Disagree(i, real.log, model.log);
        real.log.clear();
        model.log.clear();
    }
    return 0;
}
