// CallScriptFunction on a configuration script of 100 lines, and the
// manager's whole construction for configurations of 10 to 1,000 plug-ins,
// each next to Lua's own work, which a fresh state per call makes the floor:
// new state, standard libraries, load and run the file, call the function,
// close; for the manager that three times, plus one module load (and its
// createsubplugin call) per custom plug-in.
//
// A configuration of P plug-ins has P/5 custom plug-ins (all served by the
// bench's own module) and P - P/5 default plug-ins, all enabled, all in the
// order. Its script has 12 + 2P lines: P = 44 gives the 100-line script.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <lua.hpp>

#include "bench/Benchmarks.h"
#include "plugin/UidataPluginMgr.h"
#include "script/ScriptBridge.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCallScriptPlugins = 44;
const int kManagerPlugins[] = {10, 50, 100, 1000};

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

fs::path ExecutableDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Where the manager reads its configuration: next to the bench executable,
// which lives in a folder of its own.
fs::path ManagerConfigurationPath() {
    return ExecutableDirectory() / "LuaInterface" / "plugin" / "uidataplugins.lua";
}

fs::path CallScriptPath() {
    return fs::temp_directory_path() / ("uidata_bench_" + std::to_string(getpid())) / "config100.lua";
}

// Lua's own work for one call of `function` in `path`; false when any step fails.
bool CallInFreshState(const char* path, const char* function) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int status = luaL_loadfile(L, path);  /* the chunk */
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);  /* its results replace it */
    if (status == 0) {
        lua_getfield(L, LUA_GLOBALSINDEX, function);  /* the function */
        status = lua_pcall(L, 0, 1, 0);  /* its result replaces it */
    }
    lua_close(L);
    return status == 0;
}

// The system's work for one custom plug-in; false when the module fails.
bool LoadModuleFloor(const char* path) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const auto create =
        reinterpret_cast<CreateSubPluginFunc>(module != nullptr ? dlsym(module, "createsubplugin") : nullptr);
    if (create == nullptr) return false;
    PluginDataFunc handler = nullptr;
    create("uidata_plugin_custom_panel", nullptr, &handler);
    benchmark::DoNotOptimize(handler);
    return true;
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

void CallScriptFloor(benchmark::State& state) {
    const fs::path path = CallScriptPath();
    WriteFile(path, ConfigurationScript(kCallScriptPlugins));
    for (auto _ : state)
        if (!CallInFreshState(path.c_str(), kConfigFunctions[0])) state.SkipWithError("the script call failed");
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
    WriteFile(path, ConfigurationScript(plugins));
    const int customs = CountsFor(plugins).customs;
    for (auto _ : state) {
        bool ok = true;
        for (const char* function : kConfigFunctions) ok = CallInFreshState(path.c_str(), function) && ok;
        for (int i = 0; i < customs; ++i) ok = LoadModuleFloor(UIDATA_BENCH_SUBPLUGIN) && ok;
        if (!ok) state.SkipWithError("the configuration or the module failed");
    }
}

}  // namespace

namespace bench {

void RegisterScriptCallBenchmarks() {
    benchmark::RegisterBenchmark("call/100-lines/ours", &CallScriptOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("call/100-lines/floor", &CallScriptFloor)->Unit(benchmark::kMicrosecond);
    for (const int plugins : kManagerPlugins) {
        const std::string prefix = "manager/" + std::to_string(plugins) + "/";
        benchmark::RegisterBenchmark((prefix + "ours").c_str(), &ConstructManagerOurs, plugins)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "floor").c_str(), &ConstructManagerFloor, plugins)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace bench
