// CallScriptFunction on a configuration script of 100 lines, and the
// manager's whole construction for configurations of 10 to 10,000 plug-ins,
// each next to two floors.
//
// Lua's own work, which a fresh state per call makes the least any call
// costs: new state, the libraries, load and run the file, call the function,
// close; for the manager that three times, plus one module load (and its
// createsubplugin call) per custom plug-in. The floors' states take their
// memory from a heap of the call's own with the call's limit, as ours do
// (script/ScriptHeap.h); one more floor runs Lua on malloc, through
// luaL_newstate, which shows what the heap itself gains. The libraries are
// the ones every script call gives its script (script/ScriptLibraries.h:
// the standard ones, less what would end the host, lift the time limit,
// reach finalizers or wait on the host's console), and the limits are read
// at every call, since the host may change them between two calls: both are
// part of any call's job, so the floors do them as ours does, by its code.
//
// The data model's work on top of it: for the call, the result read by one
// lua_next walk into its Json::Value; for the manager, that for each of the
// three results, then per list the member map that
// CJsonObject::GetAllJsonObject fills, each member's text as
// CJsonObject::GetValue gives it (key and format by value, numbers printed
// with the loaders' "%.3lf": the order index is what that text begins with,
// so 2.9996 reads 3, and no shorter path gives the same), and the registry
// maps filled in the order the names come.
//
// The two data-model floors, the goals' denominators, run a second time as
// their A/A copies (bench/Benchmarks.h): every helper they call is a template
// over the copy number, so that each copy runs code of its own.
//
// A configuration of P plug-ins has P/5 custom plug-ins (all served by the
// bench's own module) and P - P/5 default plug-ins, all enabled, all in the
// order. Its script has 12 + 2P lines: P = 44 gives the 100-line script.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include <lua.hpp>

#include "bench/Benchmarks.h"
#include "config/SortedMembership.h"
#include "platform/Platform.h"
#include "plugin/UidataPluginMgr.h"
#include "script/ScriptBridge.h"
#include "script/ScriptHeap.h"
#include "script/ScriptLibraries.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCallScriptPlugins = 44;
const int kManagerPlugins[] = {10, 50, 100, 1000, 10000};

const char* const kConfigFunctions[] = {"GetDefaultPlugins", "GetCustomPlugins", "SetPluginsOrder"};

struct PluginCounts {
    int defaults;
    int customs;
};

PluginCounts CountsFor(int plugins) { return {plugins - plugins / 5, plugins / 5}; }

std::string PluginName(const char* kind, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "uidata_plugin_%s_panel_%04d", kind, number);
    return name;
}

std::string ConfigurationScript(int plugins) {
    const PluginCounts counts = CountsFor(plugins);
    std::string script = "function GetDefaultPlugins()\n  return {\n";
    for (int i = 0; i < counts.defaults; ++i) script += "    [\"" + PluginName("quote", i) + "\"] = true,\n";
    script += "  }\nend\nfunction GetCustomPlugins()\n  return {\n";
    for (int i = 0; i < counts.customs; ++i)
        script += "    [\"" + PluginName("custom", i) + "\"] = [[" UIDATA_BENCH_SUBPLUGIN "]],\n";
    script += "  }\nend\nfunction SetPluginsOrder()\n  return {\n";
    int index = 0;
    for (int i = 0; i < counts.defaults; ++i)
        script += "    [\"" + PluginName("quote", i) + "\"] = " + std::to_string(++index) + ",\n";
    for (int i = 0; i < counts.customs; ++i)
        script += "    [\"" + PluginName("custom", i) + "\"] = " + std::to_string(++index) + ",\n";
    script += "  }\nend\n";
    return script;
}

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

fs::path ExecutableDirectory() { return fs::path(platform::ExecutablePath()).parent_path(); }

// Where the manager reads its configuration: next to the bench executable,
// which lives in a folder of its own.
fs::path ManagerConfigurationPath() {
    return ExecutableDirectory() / "LuaInterface" / "plugin" / "uidataplugins.lua";
}

// In a folder of this process's own (named by the time it first asked), so
// that bench processes running at once do not share the file.
fs::path CallScriptPath() {
    static const std::string folder =
        "uidata_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return fs::temp_directory_path() / folder / "config100.lua";
}

enum class Memory { CallHeap, Malloc };

template <int Copy>
void* AllocateOnHeap(void* heap, void* block, std::size_t oldSize, std::size_t newSize) {
    return static_cast<script::ScriptHeap*>(heap)->Resize(block, oldSize, newSize);
}

// The result table at the top of the stack as the data model holds it, read
// in one lua_next walk: each string key a member, its boolean, number or
// string the member's value. Kept whole (noipa): GCC, having specialised it
// for the callers that pass no result, warns of the null it never reaches
// (clang has no such attribute, nor the warning).
#if defined(__GNUC__) && !defined(__clang__)
#define UIDATA_BENCH_KEPT_WHOLE __attribute__((noipa))
#else
#define UIDATA_BENCH_KEPT_WHOLE
#endif
template <int Copy>
UIDATA_BENCH_KEPT_WHOLE void ReadResult(lua_State* L, Json::Value& result) {
    result = Json::Value(Json::objectValue);
    if (!lua_istable(L, -1)) return;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, -2) != 0) {  /* key at -2, value at -1 */
        if (lua_type(L, -2) == LUA_TSTRING) {
            Json::Value& member = result[lua_tostring(L, -2)];
            if (lua_isboolean(L, -1)) member = lua_toboolean(L, -1) != 0;
            else if (lua_type(L, -1) == LUA_TNUMBER) member = lua_tonumber(L, -1);
            else member = lua_tostring(L, -1);
        }
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
}

// A call's time is bounded too, since a script may loop for ever: the least
// work for that is a count hook that compares the clock with the call's
// deadline, here at once at the longest interval that ours comes to.
constexpr int kClockInterval = 10000;

template <int Copy>
std::chrono::steady_clock::time_point& CallDeadline() {
    static std::chrono::steady_clock::time_point deadline;
    return deadline;
}

template <int Copy>
void LookAtClock(lua_State* L, lua_Debug*) {
    if (std::chrono::steady_clock::now() >= CallDeadline<Copy>()) luaL_error(L, "the call ran out of time");
}

// Lua's own work for one call of `function` in `path`, and with `result` the
// result read into it; false when any step fails.
template <int Copy = bench::kUncopied>
bool CallInFreshState(const char* path, const char* function, Memory memory = Memory::CallHeap,
                      Json::Value* result = nullptr) {
    const script::ScriptLimits limits = script::CurrentScriptLimits();
    CallDeadline<Copy>() = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeLimitMs);
    script::ScriptHeap heap(limits.memoryLimitBytes);  // outlives the state: closing it frees blocks
    lua_State* L = memory == Memory::CallHeap ? lua_newstate(&AllocateOnHeap<Copy>, &heap) : luaL_newstate();
    if (L == nullptr) return false;
    lua_sethook(L, &LookAtClock<Copy>, LUA_MASKCOUNT, kClockInterval);
    script::OpenScriptLibraries(L);
    int status = luaL_loadfile(L, path);  /* the chunk */
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);  /* its results replace it */
    if (status == 0) {
        lua_getfield(L, LUA_GLOBALSINDEX, function);  /* the function */
        status = lua_pcall(L, 0, 1, 0);  /* its result replaces it */
    }
    if (status == 0 && result != nullptr) ReadResult<Copy>(L, *result);
    lua_close(L);
    return status == 0;
}

// The system's work for one custom plug-in: the handler that the module's
// createsubplugin writes, or null when the module fails.
template <int Copy = bench::kUncopied>
PluginDataFunc LoadModuleFloor(const char* path) {
    const platform::ModuleHandle module = platform::LoadModule(path);
    const auto create = reinterpret_cast<CreateSubPluginFunc>(
        module != nullptr ? platform::FindExport(module, "createsubplugin") : nullptr);
    if (create == nullptr) return nullptr;
    PluginDataFunc handler = nullptr;
    create("uidata_plugin_custom_panel", nullptr, &handler);
    return handler;
}

void CallScriptOurs(benchmark::State& state) {
    const fs::path path = CallScriptPath();
    WriteFile(path, ConfigurationScript(kCallScriptPlugins));
    const Json::Value noArguments;
    for (auto _ : state) {
        Json::Value result;
        if (!CallScriptFunction(path.string(), kConfigFunctions[0], noArguments, result, true))
            state.SkipWithError(result.asCString());
        benchmark::DoNotOptimize(result);
    }
    fs::remove_all(path.parent_path());
}

void CallScriptFloor(benchmark::State& state, Memory memory) {
    const fs::path path = CallScriptPath();
    const std::string file = path.string();
    WriteFile(path, ConfigurationScript(kCallScriptPlugins));
    for (auto _ : state)
        if (!CallInFreshState(file.c_str(), kConfigFunctions[0], memory)) state.SkipWithError("the script call failed");
    fs::remove_all(path.parent_path());
}

template <int Copy>
void CallScriptFloorWithResult(benchmark::State& state) {
    const fs::path path = CallScriptPath();
    const std::string file = path.string();
    WriteFile(path, ConfigurationScript(kCallScriptPlugins));
    Json::Value probe;
    if (!CallInFreshState<Copy>(file.c_str(), kConfigFunctions[0], Memory::CallHeap, &probe) ||
        probe.size() != static_cast<Json::ArrayIndex>(CountsFor(kCallScriptPlugins).defaults))
        state.SkipWithError("the script's result is not the list of default plug-ins");
    for (auto _ : state) {
        Json::Value result;
        if (!CallInFreshState<Copy>(file.c_str(), kConfigFunctions[0], Memory::CallHeap, &result))
            state.SkipWithError("the script call failed");
        benchmark::DoNotOptimize(result);
    }
    fs::remove_all(path.parent_path());
}

// A manager that tells whether it read the whole configuration: a failing
// script would leave a fast, empty manager.
class ProbedManager : public SP_UidataPluginMgr {
public:
    bool ReadAll(int plugins) const {
        return m_mapPluginOrder.size() == static_cast<size_t>(plugins) &&
               m_mapSubPluginHandler.size() == static_cast<size_t>(CountsFor(plugins).customs);
    }
};

void ConstructManagerOurs(benchmark::State& state, int plugins) {
    WriteFile(ManagerConfigurationPath(), ConfigurationScript(plugins));
    if (!ProbedManager().ReadAll(plugins)) state.SkipWithError("the manager did not read the configuration");
    for (auto _ : state) {
        SP_UidataPluginMgr manager;
        benchmark::DoNotOptimize(&manager);
    }
}

void ConstructManagerFloor(benchmark::State& state, int plugins) {
    const fs::path path = ManagerConfigurationPath();
    const std::string file = path.string();
    WriteFile(path, ConfigurationScript(plugins));
    const int customs = CountsFor(plugins).customs;
    for (auto _ : state) {
        bool ok = true;
        for (const char* function : kConfigFunctions) ok = CallInFreshState(file.c_str(), function) && ok;
        for (int i = 0; i < customs; ++i) ok = LoadModuleFloor(UIDATA_BENCH_SUBPLUGIN) != nullptr && ok;
        if (!ok) state.SkipWithError("the configuration or the module failed");
    }
}

constexpr char kNumberFormat[] = "%.3lf";  // the loaders' format for numbers

// A member's text as CJsonObject::GetValue gives it, taking the key and the
// format by value as it does.
template <int Copy>
std::string MemberText(const Json::Value& list, std::string key, std::string format) {
    const Json::Value* member = list.find(key.data(), key.data() + key.size());
    if (member == nullptr) return std::string();
    if (member->isString()) return member->asString();
    if (member->isBool()) return member->asBool() ? "true" : "false";
    char text[64];
    const int length = std::snprintf(text, sizeof text, format.c_str(), member->asDouble());
    return std::string(text, static_cast<size_t>(length));
}

// Calls `visit(name, text)` for each member of `list` in ascending order, by
// way of the member map that CJsonObject::GetAllJsonObject fills.
template <int Copy, typename Visit>
void VisitMembers(const Json::Value& list, Visit visit) {
    std::map<std::string, const Json::Value*> members;
    for (auto it = list.begin(), end = list.end(); it != end; ++it)
        members.emplace_hint(members.end(), it.name(), &*it);
    for (const auto& member : members) visit(member.first, MemberText<Copy>(list, member.first, kNumberFormat));
}

// The registry maps of the data-model floor.
template <int Copy>
struct FloorRegistry {
    std::map<std::string, void*> contexts;
    std::map<std::string, std::string> customs;
    std::map<std::string, PluginDataFunc> subPlugins;
    std::map<int, std::string> order;

    void Fill(const Json::Value (&lists)[3]) {
        VisitMembers<Copy>(lists[0], [this](const std::string& name, const std::string& text) {
            if (text == "true") contexts.emplace_hint(contexts.end(), name, nullptr);
        });
        VisitMembers<Copy>(lists[1], [this](const std::string& name, std::string text) {
            const auto custom = customs.emplace_hint(customs.end(), name, std::move(text));
            if (const PluginDataFunc handler = LoadModuleFloor<Copy>(custom->second.c_str()))
                subPlugins.emplace_hint(subPlugins.end(), name, handler);
        });
        config::SortedMembership enabled(contexts);
        config::SortedMembership custom(customs);
        VisitMembers<Copy>(lists[2], [&](const std::string& name, const std::string& text) {
            if (enabled.Contains(name) || custom.Contains(name))
                order[static_cast<int>(std::strtol(text.c_str(), nullptr, 10))] = name;
        });
    }
};

// Lua's work and the data model's: the three calls, their results read, and
// the registry filled from them.
template <int Copy>
void ConstructManagerModelFloor(benchmark::State& state, int plugins) {
    const fs::path path = ManagerConfigurationPath();
    const std::string file = path.string();
    WriteFile(path, ConfigurationScript(plugins));
    const auto fill = [&file](FloorRegistry<Copy>& registry) {
        bool ok = true;
        Json::Value lists[3];
        for (int i = 0; i < 3; ++i)
            ok = CallInFreshState<Copy>(file.c_str(), kConfigFunctions[i], Memory::CallHeap, &lists[i]) && ok;
        registry.Fill(lists);
        return ok;
    };
    FloorRegistry<Copy> probe;
    if (!fill(probe) || probe.order.size() != static_cast<size_t>(plugins) ||
        probe.subPlugins.size() != static_cast<size_t>(CountsFor(plugins).customs))
        state.SkipWithError("the floor did not read the configuration");
    for (auto _ : state) {
        FloorRegistry<Copy> registry;
        if (!fill(registry)) state.SkipWithError("the configuration failed");
        benchmark::DoNotOptimize(&registry);
    }
}

}  // namespace

namespace bench {

void RegisterScriptCallBenchmarks() {
    benchmark::RegisterBenchmark("call/100-lines/ours", &CallScriptOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("call/100-lines/floor", &CallScriptFloor, Memory::CallHeap)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("call/100-lines/floor-malloc", &CallScriptFloor, Memory::Malloc)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("call/100-lines/floor-json", &CallScriptFloorWithResult<kFloor>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("call/100-lines/floor-json-copy", &CallScriptFloorWithResult<kControl>)
        ->Unit(benchmark::kMicrosecond);
    for (const int plugins : kManagerPlugins) {
        const std::string prefix = "manager/" + std::to_string(plugins) + "/";
        benchmark::RegisterBenchmark((prefix + "ours").c_str(), &ConstructManagerOurs, plugins)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "floor").c_str(), &ConstructManagerFloor, plugins)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "floor-model").c_str(), &ConstructManagerModelFloor<kFloor>, plugins)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "floor-model-copy").c_str(), &ConstructManagerModelFloor<kControl>, plugins)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace bench
