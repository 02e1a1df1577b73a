// The two conversions on three shapes (bench/Shapes.h).
//
// ScriptValueToJson next to a lua_next walk that builds nothing and to
// building the same Json::Value from C data (its two floors), and to
// cjson.encode followed by jsoncpp's parse of the text (its peer).
// PushJsonToScript next to building the same Lua tables from C data (its
// floor) and to cjson.decode of the same value's text (its peer).
//
// Every timed iteration builds one whole value and destroys it; Lua garbage
// is collected outside the timed part.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <json/reader.h>
#include <lua.hpp>

#include "bench/Benchmarks.h"
#include "bench/LuaPeer.h"
#include "bench/Shapes.h"
#include "script/ScriptBridge.h"

namespace {

using bench::LuaPeerState;
using bench::ShapeKind;

// A Lua state holding the shape's table at the top of the stack.
struct StateWithTable {
    LuaPeerState state;
    int table;

    explicit StateWithTable(ShapeKind kind) {
        bench::PushLuaTable(state.L(), bench::ShapeData(kind));
        table = lua_gettop(state.L());
    }
};

void CollectUntimed(benchmark::State& state, const LuaPeerState& lua) {
    state.PauseTiming();
    lua.CollectGarbage();
    state.ResumeTiming();
}

void ToJsonOurs(benchmark::State& state, ShapeKind kind) {
    const StateWithTable lua(kind);
    for (auto _ : state) {
        Json::Value target;
        ScriptValueToJson(lua.state.L(), target, lua.table);
        benchmark::DoNotOptimize(target);
    }
}

void ToJsonTraverseFloor(benchmark::State& state, ShapeKind kind) {
    const StateWithTable lua(kind);
    for (auto _ : state) benchmark::DoNotOptimize(bench::TraverseLuaTable(lua.state.L(), lua.table));
}

// From the C data in the order of the table's traversal: a conversion meets
// the entries in that order and inserts them so.
void ToJsonBuildFloor(benchmark::State& state, ShapeKind kind) {
    const StateWithTable lua(kind);
    const bench::CNode data = bench::InTraversalOrder(lua.state.L(), lua.table, kind);
    for (auto _ : state) {
        Json::Value value = bench::BuildJson(data);
        benchmark::DoNotOptimize(value);
    }
}

void ToJsonPeer(benchmark::State& state, ShapeKind kind) {
    const StateWithTable lua(kind);
    lua_State* L = lua.state.L();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    for (auto _ : state) {
        lua_pushvalue(L, LuaPeerState::kEncode);  /* cjson.encode */
        lua_pushvalue(L, lua.table);  /* its argument */
        lua_call(L, 1, 1);  /* the text replaces both */
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        Json::Value value;
        std::string errors;
        benchmark::DoNotOptimize(reader->parse(text, text + length, &value, &errors));
        lua_pop(L, 1);  /* the text */
        CollectUntimed(state, lua.state);
    }
}

void ToLuaOurs(benchmark::State& state, ShapeKind kind) {
    const LuaPeerState lua;
    const Json::Value value = bench::BuildJson(bench::ShapeData(kind));
    for (auto _ : state) {
        PushJsonToScript(lua.L(), value);  /* the table */
        lua_pop(lua.L(), 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

void ToLuaFloor(benchmark::State& state, ShapeKind kind) {
    const LuaPeerState lua;
    const bench::CNode& data = bench::ShapeData(kind);
    for (auto _ : state) {
        bench::PushLuaTable(lua.L(), data);  /* the table */
        lua_pop(lua.L(), 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

void ToLuaPeer(benchmark::State& state, ShapeKind kind) {
    const LuaPeerState lua;
    lua_State* L = lua.L();
    lua_pushvalue(L, LuaPeerState::kEncode);  /* cjson.encode */
    bench::PushLuaTable(L, bench::ShapeData(kind));  /* its argument */
    lua_call(L, 1, 1);  /* the shape's text replaces both */
    const int text = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, LuaPeerState::kDecode);  /* cjson.decode */
        lua_pushvalue(L, text);  /* its argument */
        lua_call(L, 1, 1);  /* the table replaces both */
        lua_pop(L, 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

}  // namespace

namespace bench {

void RegisterConversionBenchmarks() {
    const struct {
        const char* group;
        const char* contender;
        void (*run)(benchmark::State&, ShapeKind);
    } contenders[] = {
        {"tojson", "ours", &ToJsonOurs},
        {"tojson", "floor-traverse", &ToJsonTraverseFloor},
        {"tojson", "floor-build", &ToJsonBuildFloor},
        {"tojson", "peer-cjson", &ToJsonPeer},
        {"tolua", "ours", &ToLuaOurs},
        {"tolua", "floor", &ToLuaFloor},
        {"tolua", "peer-cjson", &ToLuaPeer},
    };
    for (const auto& contender : contenders)
        for (const Shape& shape : Shapes()) {
            const std::string name = std::string(contender.group) + "/" + shape.name + "/" + contender.contender;
            benchmark::RegisterBenchmark(name.c_str(), contender.run, shape.kind)->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace bench
