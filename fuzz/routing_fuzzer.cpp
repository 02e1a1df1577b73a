// Fuzzes routing against a model of its rules. The input is a program:
// configurations of five names (loaded through real scripts, the custom
// plug-ins from the recorder fixture module beside this program), then
// operations on a host plug-in: loads, registrations of plain handlers,
// attachments of two child plug-ins built on CPluginBase, subscriptions,
// route builds, requests by name and by method, and reactions that the plain
// handlers and the children's method hooks run when they are delivered to:
// post a request (a child posts a handle result), post one and catch what it
// throws, route their own request again, rewrite its routing keys, throw,
// rebuild, reload, register, attach, subscribe. The program runs on the real
// framework and on the model below; after every operation both must have
// made the same deliveries, in the same order: to the same names with the
// same contexts and handlers, and to the children with the same methods and
// hooks. A difference is a finding.
//
// Watching the real side costs one small log entry per delivery, so that
// inputs that reach the delivery bound many times stay quick. To see the
// sub-plugins' deliveries, the handlers that the recorder module writes into
// the host's registry are replaced after every load by one of this program's
// that logs the name it is called with.
//
// The model's rules: a named request goes to the name's sub-plugin handler,
// else to its registered handler with its context; a name that is enabled
// and has a handler but no context takes it nowhere, any other name lets it
// go by its method. A request by method goes along the route it found when
// it started, whatever its handlers rebuild or rewrite. A child's handler
// dispatches the method the request holds when it is delivered, if any, and
// the four standard methods reach its hooks. A child posts to the host it
// attached to, or to itself (which routes nowhere). Routes are the
// subscribers in ascending order index, built anew. Only enabled names
// register; a reload keeps the contexts of the names it enables again.
// Nesting stops at uidata::kMaxRoutingDepth levels; the requests nested in
// an outermost one stop once the names handed to since it began reach
// uidata::MaxRoutedDeliveries of the longest route walked, while the
// outermost one reaches its whole route. An exception of a handler passes
// through every request to whoever caught it.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr int kContexts = 4;  // of plain registered handlers
constexpr int kChildren = 2;
constexpr int kActors = kContexts + kChildren;  // what reacts: contexts, then children
constexpr int kConfigs = 4;
constexpr int kOperations = 32;
constexpr int kReactionsPerActor = 3;
constexpr int kAlways = -1;  // a reaction that runs at every delivery
// The log entries after which an input's program ends: about four requests
// that reach the delivery bound through the children, which take a second
// each under the sanitizers, so that an input stays well within libFuzzer's
// time limit.
constexpr std::size_t kEntriesPerInput = 500000;

const char* const kName[kNames] = {"n0", "n1", "n2", "n3", "n4"};
// What requests name: the five, one that nobody has, and none.
const char* const kSpecified[] = {"n0", "n1", "n2", "n3", "n4", "zz", ""};
constexpr int kNoName = 6;
// What requests carry: none, own methods, one nobody subscribes to, the
// four standard methods (from kFirstStandard on), which reach the hooks.
const char* const kMethods[] = {"",
                                "m0",
                                "m1",
                                "x",
                                uidata::kMethodResponse,
                                uidata::kMethodPluginInit,
                                uidata::kMethodProcessRequest,
                                uidata::kMethodProcessResponse};
constexpr int kMethodCount = 8;
constexpr int kFirstStandard = 4;
constexpr int kResponse = 4, kPluginInit = 5, kProcessRequest = 6, kProcessResponse = 7;
// Subscriptions add the four standard methods themselves.
const char* const kOwnMethods[] = {"m0", "m1"};

int MethodIndex(const std::string& method) {
    for (int i = 0; i < kMethodCount; ++i)
        if (method == kMethods[i]) return i;
    return -1;
}

int NameIndex(const char* name) {
    for (int i = 0; i < kNames; ++i)
        if (std::strcmp(name, kName[i]) == 0) return i;
    return -1;
}

// One configuration: per name, its default entry (absent, true, false),
// whether it is a custom plug-in, and its order index (absent: INT_MIN); a
// missing function leaves its list as it was.
struct Config {
    int defaults[kNames];
    bool custom[kNames];
    int order[kNames];
    bool missing[3];
};

// A request's routing keys, as indices into kSpecified and kMethods.
struct Keys {
    int specified = kNoName;
    int method = 0;
};

enum class Kind { kPost, kGuardedPost, kRouteAgain, kRewrite, kThrow, kRebuild, kReload, kRegister, kSubscribe, kAttach };
constexpr int kKinds = 10;

struct Action {
    Kind kind = Kind::kPost;
    Keys keys;               // kPost, kGuardedPost, kRewrite
    int config = 0;          // kReload
    int name = 0;            // kRegister, kSubscribe, kAttach
    int context = -1;        // kRegister; -1 is null
    char variant = 'A';      // kRegister: which of the two handlers
    int methods = 0;         // kSubscribe, kAttach: a mask over kOwnMethods
    int child = 0;           // kAttach
    bool nullHost = false;   // kAttach
};

struct Reaction {
    Action action;
    int times;  // or kAlways
};

enum class Top { kLoad, kRegister, kSubscribe, kAttach, kBuild, kRequest, kReact };

struct Operation {
    Top top;
    Action action;      // kLoad (config), kRegister, kSubscribe, kAttach, kRequest (keys)
    int actor = 0;      // kReact
    Reaction reaction;  // kReact
};

struct Program {
    Config configs[kConfigs];
    std::vector<Operation> operations;
};

// What one delivery was, as both worlds log it: a plain handler called
// (name, context, variant), a sub-plugin handler called (name), a child's
// DispatchMethod (actor, method) and a child's hook (actor, its method).
struct Entry {
    enum Kind : std::uint8_t { kPlain, kSubPlugin, kDispatch, kHook } kind;
    std::int8_t name;
    std::int8_t actor;
    std::int8_t detail;  // the variant, or the method index

    bool operator==(const Entry& other) const {
        return kind == other.kind && name == other.name && actor == other.actor && detail == other.detail;
    }
    bool operator!=(const Entry& other) const { return !(*this == other); }
};

std::string Describe(const Entry& entry) {
    switch (entry.kind) {
        case Entry::kPlain:
            return std::string(kName[entry.name]) + ":c" + std::to_string(entry.actor) + "/" + static_cast<char>(entry.detail);
        case Entry::kSubPlugin: return std::string(entry.name >= 0 ? kName[entry.name] : "?") + "@sub";
        case Entry::kDispatch:
            return "child" + std::to_string(entry.actor - kContexts) + " dispatch " +
                   (entry.detail >= 0 ? kMethods[entry.detail] : "?");
        case Entry::kHook: return "child" + std::to_string(entry.actor - kContexts) + " hook " + kMethods[entry.detail];
    }
    return "?";
}

Keys DecodeKeys(FuzzedDataProvider& input) {
    Keys keys;
    keys.specified = input.ConsumeIntegralInRange(0, kNoName);
    keys.method = input.ConsumeIntegralInRange(0, kMethodCount - 1);
    return keys;
}

Action DecodeAction(FuzzedDataProvider& input, Kind kind) {
    Action action;
    action.kind = kind;
    switch (kind) {
        case Kind::kPost:
        case Kind::kGuardedPost:
        case Kind::kRewrite:
            action.keys = DecodeKeys(input);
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
        case Kind::kAttach:
            action.child = input.ConsumeIntegralInRange(0, kChildren - 1);
            action.name = input.ConsumeIntegralInRange(0, kNames - 1);
            action.methods = input.ConsumeIntegralInRange(0, 3);
            action.nullHost = input.ConsumeIntegralInRange(0, 7) == 0;
            break;
        case Kind::kRouteAgain:
        case Kind::kThrow:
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
        operation.top = static_cast<Top>(input.ConsumeIntegralInRange(0, 6));
        switch (operation.top) {
            case Top::kLoad: operation.action = DecodeAction(input, Kind::kReload); break;
            case Top::kRegister: operation.action = DecodeAction(input, Kind::kRegister); break;
            case Top::kSubscribe: operation.action = DecodeAction(input, Kind::kSubscribe); break;
            case Top::kAttach: operation.action = DecodeAction(input, Kind::kAttach); break;
            case Top::kRequest: operation.action.keys = DecodeKeys(input); break;
            case Top::kBuild: break;
            case Top::kReact: {
                operation.actor = input.ConsumeIntegralInRange(0, kActors - 1);
                const Kind kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, kKinds - 1));
                operation.reaction.action = DecodeAction(input, kind);
                // Posts may run at every delivery, which makes the fan-out; the
                // rest a few times, so that an input stays quick.
                const int times = input.ConsumeIntegralInRange(1, 4);
                const bool posts = kind == Kind::kPost || kind == Kind::kGuardedPost;
                operation.reaction.times = posts && times == 4 ? kAlways : times;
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

std::set<std::string> OwnMethods(int mask) {
    std::set<std::string> methods;
    for (int m = 0; m < 2; ++m)
        if ((mask >> m & 1) != 0) methods.insert(kOwnMethods[m]);
    return methods;
}

// What a reaction throws; it passes through the framework to the handler
// that posted with a guard, or to the operation.
struct Thrown {};

// What both worlds share: the reactions of each actor, counted down as they
// run, and the log of deliveries.
class World {
public:
    explicit World(const Program& program) : m_program(program) {}
    virtual ~World() = default;

    void Run(const Operation& operation) {
        try {
            switch (operation.top) {
                case Top::kLoad:
                case Top::kRegister:
                case Top::kSubscribe:
                case Top::kAttach:
                    Act(operation.action, -1, nullptr, nullptr);
                    break;
                case Top::kBuild: Build(); break;
                case Top::kRequest: Post(operation.action.keys); break;
                case Top::kReact: {
                    std::vector<Reaction>& reactions = m_reactions[operation.actor];
                    if (reactions.size() == static_cast<size_t>(kReactionsPerActor)) reactions.erase(reactions.begin());
                    reactions.push_back(operation.reaction);
                    break;
                }
            }
        } catch (const Thrown&) {
        }
    }

    std::vector<Entry> log;

protected:
    virtual void Load(int config) = 0;
    virtual void Register(int name, int context, char variant) = 0;
    virtual void Subscribe(int name, const std::set<std::string>& methods) = 0;
    virtual void Attach(int child, int name, const std::set<std::string>& methods, bool nullHost) = 0;
    virtual void Build() = 0;
    // A request from outside or from a plain handler.
    virtual void Post(const Keys& keys) = 0;
    // A child's handle result for `method`, with the task item it was given.
    virtual void PostResult(int child, int method, void* taskItem) = 0;
    // The world's own request being delivered: routed again, or its keys rewritten.
    virtual void RouteAgain(void* request) = 0;
    virtual void Rewrite(void* request, const Keys& keys) = 0;

    // A plain handler or a child's hook was delivered to: run the actor's
    // reactions. A plain handler has the request, a child's hook its task item.
    void React(int actor, void* request, void* taskItem) {
        for (size_t i = 0; i < m_reactions[actor].size(); ++i) {
            Reaction& reaction = m_reactions[actor][i];
            if (reaction.times == 0) continue;
            if (reaction.times != kAlways) --reaction.times;
            const Action action = reaction.action;  // the reaction may replace the list's entries
            Act(action, actor, request, taskItem);
        }
    }

    static bool IsChild(int actor) { return actor >= kContexts; }
    const Config& ConfigOf(int index) const { return m_program.configs[index]; }

private:
    void Act(const Action& action, int actor, void* request, void* taskItem) {
        switch (action.kind) {
            case Kind::kPost: Send(action, actor, taskItem); break;
            case Kind::kGuardedPost:
                try {
                    Send(action, actor, taskItem);
                } catch (const Thrown&) {
                }
                break;
            case Kind::kRouteAgain:
                if (request != nullptr) RouteAgain(request);
                break;
            case Kind::kRewrite:
                if (request != nullptr) Rewrite(request, action.keys);
                break;
            case Kind::kThrow: throw Thrown{};
            case Kind::kRebuild: Build(); break;
            case Kind::kReload: Load(action.config); break;
            case Kind::kRegister: Register(action.name, action.context, action.variant); break;
            case Kind::kSubscribe: Subscribe(action.name, OwnMethods(action.methods)); break;
            case Kind::kAttach: Attach(action.child, action.name, OwnMethods(action.methods), action.nullHost); break;
        }
    }

    void Send(const Action& action, int actor, void* taskItem) {
        if (actor >= 0 && IsChild(actor))
            PostResult(actor - kContexts, action.keys.method, taskItem);
        else
            Post(action.keys);
    }

    const Program& m_program;
    std::vector<Reaction> m_reactions[kActors];
};

// ---- The real framework ----------------------------------------------------

class RealWorld;
RealWorld* g_real = nullptr;

class FuzzHost : public CPluginBase {
public:
    std::string GetPluginName() override { return "fuzz-host"; }

    // Puts `observer` in place of every sub-plugin handler a load wrote.
    void ObserveSubPlugins(PluginDataFunc observer) {
        for (auto& entry : m_mapSubPluginHandler)
            if (entry.second != nullptr) entry.second = observer;
    }
};

class FuzzChild : public CPluginBase {
public:
    explicit FuzzChild(int actor) : m_actor(actor) {}

    void Name(const char* name) { m_name = name; }
    std::string GetPluginName() override { return m_name; }

    bool DispatchMethod(const std::string& method, CQueueTaskItem& taskItem, CUIData& handleResult) override;
    bool OnPluginInit() override;
    void OnMethodResponse(CQueueTaskItem& taskItem) override;
    void OnProcessRequest(CQueueTaskItem& taskItem, CUIData& handleResult) override;
    void OnProcessResponse(CQueueTaskItem& taskItem, CUIData& handleResult) override;

private:
    int m_actor;
    std::string m_name = "unnamed";
};

struct RealContext {
    int index;
};
RealContext g_contexts[kContexts] = {{0}, {1}, {2}, {3}};

int UIDATA_CALL HandlerA(void* context, const char* name, CUIData* data);
int UIDATA_CALL HandlerB(void* context, const char* name, CUIData* data);
int UIDATA_CALL SubPluginDelivered(const char* name, CUIData* data);

class RealWorld : public World {
public:
    RealWorld(const Program& program, const std::vector<std::string>& scripts)
        : World(program), m_scripts(scripts), m_children{FuzzChild(kContexts), FuzzChild(kContexts + 1)} {
        g_real = this;
    }
    ~RealWorld() override { g_real = nullptr; }

    void OnPlain(void* context, const char* name, char variant, CUIData* data) {
        const int index = static_cast<RealContext*>(context)->index;
        log.push_back({Entry::kPlain, static_cast<std::int8_t>(NameIndex(name)), static_cast<std::int8_t>(index),
                       static_cast<std::int8_t>(variant)});
        React(index, data, nullptr);
    }
    void OnSubPlugin(const char* name) {
        log.push_back({Entry::kSubPlugin, static_cast<std::int8_t>(NameIndex(name)), -1, 0});
    }
    void OnDispatch(int actor, const std::string& method) {
        log.push_back({Entry::kDispatch, -1, static_cast<std::int8_t>(actor),
                       static_cast<std::int8_t>(MethodIndex(method))});
    }
    void OnHook(int actor, int method, CQueueTaskItem& taskItem) {
        log.push_back({Entry::kHook, -1, static_cast<std::int8_t>(actor), static_cast<std::int8_t>(method)});
        React(actor, nullptr, &taskItem);
    }

protected:
    void Load(int config) override {
        const CreateCallbackFunc noCallback = nullptr;
        m_host.LoadPluginConfig(m_scripts[static_cast<size_t>(config)], noCallback);
        m_host.ObserveSubPlugins(&SubPluginDelivered);
    }
    void Register(int name, int context, char variant) override {
        const PluginHandlerFunc handler = variant == 'A' ? &HandlerA : &HandlerB;
        m_host.RegisterPlugin(kName[name], handler, context < 0 ? nullptr : &g_contexts[context]);
    }
    void Subscribe(int name, const std::set<std::string>& methods) override {
        std::set<std::string> copy = methods;
        m_host.SubscribeMethods(copy, kName[name]);
    }
    void Attach(int child, int name, const std::set<std::string>& methods, bool nullHost) override {
        FuzzChild& plugin = m_children[child];
        if (!nullHost) plugin.Name(kName[name]);
        plugin.AttachHost(nullHost ? nullptr : &m_host, methods);
    }
    void Build() override { m_host.BuildMethodRoutes(); }
    void Post(const Keys& keys) override {
        CUIData request;
        request.SetData(uidata::kSpecifyPlugin, kSpecified[keys.specified]);
        request.SetData(uidata::kCallMethod, kMethods[keys.method]);
        m_host.HandleRequest(&request);
    }
    void PostResult(int child, int method, void* taskItem) override {
        m_children[child].PostHandleResult(kMethods[method], *static_cast<CQueueTaskItem*>(taskItem));
    }
    void RouteAgain(void* request) override { m_host.HandleRequest(static_cast<CUIData*>(request)); }
    void Rewrite(void* request, const Keys& keys) override {
        CUIData& data = *static_cast<CUIData*>(request);
        data.SetData(uidata::kSpecifyPlugin, kSpecified[keys.specified]);
        data.SetData(uidata::kCallMethod, kMethods[keys.method]);
    }

private:
    const std::vector<std::string>& m_scripts;
    FuzzHost m_host;
    FuzzChild m_children[kChildren];
};

int UIDATA_CALL HandlerA(void* context, const char* name, CUIData* data) {
    g_real->OnPlain(context, name, 'A', data);
    return 0;
}

int UIDATA_CALL HandlerB(void* context, const char* name, CUIData* data) {
    g_real->OnPlain(context, name, 'B', data);
    return 0;
}

int UIDATA_CALL SubPluginDelivered(const char* name, CUIData*) {
    g_real->OnSubPlugin(name);
    return 0;
}

bool FuzzChild::DispatchMethod(const std::string& method, CQueueTaskItem& taskItem, CUIData& handleResult) {
    g_real->OnDispatch(m_actor, method);
    return CPluginBase::DispatchMethod(method, taskItem, handleResult);
}

bool FuzzChild::OnPluginInit() {
    CQueueTaskItem taskItem;  // the hook has none to post with
    g_real->OnHook(m_actor, kPluginInit, taskItem);
    return true;
}

void FuzzChild::OnMethodResponse(CQueueTaskItem& taskItem) { g_real->OnHook(m_actor, kResponse, taskItem); }

void FuzzChild::OnProcessRequest(CQueueTaskItem& taskItem, CUIData&) {
    g_real->OnHook(m_actor, kProcessRequest, taskItem);
}

void FuzzChild::OnProcessResponse(CQueueTaskItem& taskItem, CUIData&) {
    g_real->OnHook(m_actor, kProcessResponse, taskItem);
}

// ---- The model -------------------------------------------------------------

class ModelWorld : public World {
public:
    using World::World;

protected:
    void Load(int index) override {
        const Config& config = ConfigOf(index);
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
    void Attach(int child, int name, const std::set<std::string>& methods, bool nullHost) override {
        if (nullHost) return;
        m_attached[child] = true;  // whether or not the host takes the registration
        Register(name, kContexts + child, 'H');
        Subscribe(name, methods);
    }
    void Build() override {
        m_routes.clear();
        for (const auto& [method, subscribers] : m_subscribers)
            for (const auto& [index, name] : m_order)
                if (subscribers.count(name)) m_routes[method].push_back(name);
    }
    void Post(const Keys& keys) override {
        Keys request = keys;
        Route(request);
    }
    void PostResult(int child, int method, void*) override {
        if (!m_attached[child]) return;  // a child without a host routes to its own empty registry
        Keys request;
        request.method = method;
        Route(request);
    }
    void RouteAgain(void* request) override { Route(*static_cast<Keys*>(request)); }
    void Rewrite(void* request, const Keys& keys) override { *static_cast<Keys*>(request) = keys; }

private:
    // One routing level: nesting and the count of the outermost request.
    class Level {
    public:
        explicit Level(ModelWorld& world) : m_world(world) {
            if (++m_world.m_depth == 1) {
                m_world.m_deliveries = 0;
                m_world.m_longest = 0;
            }
        }
        ~Level() { --m_world.m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        ModelWorld& m_world;
    };

    bool PastTheBound() const {
        return m_depth > 1 && m_deliveries >= uidata::MaxRoutedDeliveries(m_longest);
    }

    bool MayDeliver() {
        if (PastTheBound()) return false;
        ++m_deliveries;
        return true;
    }

    void Route(Keys& request) {
        const Level level(*this);
        if (m_depth > uidata::kMaxRoutingDepth || PastTheBound()) return;
        const Keys keys = request;  // read before any handler runs
        if (keys.specified != kNoName) {
            const std::string name = kSpecified[keys.specified];
            if (!MayDeliver() || Deliver(name, request)) return;
            const auto context = m_contexts.find(name);
            if (context != m_contexts.end() && context->second < 0 && m_handlers.count(name) != 0) return;
        }
        const auto found = m_routes.find(kMethods[keys.method]);
        if (found == m_routes.end()) return;
        const std::vector<std::string> route = found->second;  // as it stood when the request started
        if (route.size() > m_longest) m_longest = route.size();
        for (const std::string& name : route) {
            if (!MayDeliver()) return;
            Deliver(name, request);
        }
    }

    bool Deliver(const std::string& name, Keys& request) {
        if (m_subPlugins.count(name)) {
            log.push_back({Entry::kSubPlugin, static_cast<std::int8_t>(NameIndex(name.c_str())), -1, 0});
            return true;
        }
        const auto handler = m_handlers.find(name);
        const auto context = m_contexts.find(name);
        if (handler == m_handlers.end() || context == m_contexts.end() || context->second < 0) return false;
        const int actor = context->second;
        if (handler->second == 'H') {
            DeliverToChild(actor, request.method);
        } else {
            log.push_back({Entry::kPlain, static_cast<std::int8_t>(NameIndex(name.c_str())),
                           static_cast<std::int8_t>(actor), static_cast<std::int8_t>(handler->second)});
            React(actor, &request, nullptr);
        }
        return true;
    }

    // The child's handler: the method the request holds now.
    void DeliverToChild(int actor, int method) {
        if (method == 0) return;  // no method: no dispatch
        log.push_back({Entry::kDispatch, -1, static_cast<std::int8_t>(actor), static_cast<std::int8_t>(method)});
        if (method < kFirstStandard) return;  // no hook
        log.push_back({Entry::kHook, -1, static_cast<std::int8_t>(actor), static_cast<std::int8_t>(method)});
        React(actor, nullptr, nullptr);
    }

    std::map<std::string, int> m_contexts;  // enabled name -> context or actor, -1 for none
    std::set<std::string> m_customs;
    std::set<std::string> m_subPlugins;  // every custom plug-in ever loaded keeps its handler
    std::map<int, std::string> m_order;
    std::map<std::string, char> m_handlers;  // 'A', 'B', or 'H' for a child's
    std::map<std::string, std::set<std::string>> m_subscribers;
    std::map<std::string, std::vector<std::string>> m_routes;
    bool m_attached[kChildren] = {false, false};
    int m_depth = 0;
    long long m_deliveries = 0;
    std::size_t m_longest = 0;
};

[[noreturn]] void Disagree(size_t operation, const std::vector<Entry>& real, const std::vector<Entry>& model) {
    size_t at = 0;
    while (at < real.size() && at < model.size() && real[at] == model[at]) ++at;
    std::fprintf(stderr, "operation %zu: the framework and the model disagree at delivery %zu of %zu / %zu\n",
                 operation, at, real.size(), model.size());
    for (size_t i = at > 5 ? at - 5 : 0; i < at + 5 && (i < real.size() || i < model.size()); ++i)
        std::fprintf(stderr, "  %zu: framework %-24s model %s\n", i, i < real.size() ? Describe(real[i]).c_str() : "-",
                     i < model.size() ? Describe(model[i]).c_str() : "-");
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
    std::size_t entries = 0;
    for (size_t i = 0; i < program.operations.size() && entries < kEntriesPerInput; ++i) {
        real.Run(program.operations[i]);
        model.Run(program.operations[i]);
        if (real.log != model.log) Disagree(i, real.log, model.log);
        entries += real.log.size();
        real.log.clear();
        model.log.clear();
    }
    return 0;
}
