// The two conversions on three shapes in two sizes (bench/Shapes.h).
//
// ScriptValueToJson next to a lua_next walk that builds nothing and to
// building the same Json::Value from C data (its two floors), and to
// cjson.encode followed by jsoncpp's parse of the text (its peer).
// PushJsonToScript next to building the same Lua tables from C data and to a
// walk of the Json::Value that builds nothing (its two floors), and to
// cjson.decode of the same value's text (its peer), and to a one-pass floor:
// one loop over the Json::Value that pushes and stores each element. The
// shapes at scale run against the floors only, the small arrays (10^3 and
// 10^4 numbers) for PushJsonToScript only. Every contender a goal divides
// by runs a second time as its A/A copy, "-copy" (bench/Benchmarks.h): the
// one-pass floors, and the peer on a second copy of cjson.so; walk + build,
// shown beside them and divided by no goal, has none.
//
// ScriptValueToJson also runs next to a one-pass floor of its own, one
// lua_next walk that builds the Json::Value as it goes, and that floor's
// second copy, on every shape from 10^2 to 10^6 elements: only these three
// contenders run on the steps between the two sizes.
//
// Every timed iteration builds one whole value and destroys it; Lua garbage
// is collected outside the timed part. The values converted are made once per
// process and shared by all contenders (bench::MadeOnce).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <json/reader.h>
#include <lua.hpp>

#include "bench/Benchmarks.h"
#include "bench/LuaPeer.h"
#include "bench/MadeOnce.h"
#include "bench/Shapes.h"
#include "script/ScriptBridge.h"

namespace {

using bench::LuaPeerState;
using bench::Shape;

// A Lua state holding the shape's table at the top of the stack.
struct StateWithTable {
    LuaPeerState state;
    int table;

    explicit StateWithTable(const Shape& shape) {
        bench::PushLuaTable(state.L(), bench::ShapeData(shape));
        table = lua_gettop(state.L());
    }
};

// The shape's table, in a state of its own that the contenders share.
const StateWithTable& TableOf(const Shape& shape) {
    return *bench::MadeOnce(bench::KeyOf(shape), [&shape] { return std::make_unique<StateWithTable>(shape); });
}

// The entries of the shape's table as C data, in the order of its traversal.
const bench::CNode& TraversalOrderOf(const Shape& shape) {
    const StateWithTable& lua = TableOf(shape);
    return bench::MadeOnce(bench::KeyOf(shape),
                           [&lua, &shape] { return bench::InTraversalOrder(lua.state.L(), lua.table, shape); });
}

void CollectUntimed(benchmark::State& state, const LuaPeerState& lua) {
    state.PauseTiming();
    lua.CollectGarbage();
    state.ResumeTiming();
}

void ToJsonOurs(benchmark::State& state, const Shape& shape) {
    const StateWithTable& lua = TableOf(shape);
    for (auto _ : state) {
        Json::Value target;
        ScriptValueToJson(lua.state.L(), target, lua.table);
        benchmark::DoNotOptimize(target);
    }
}

void ToJsonTraverseFloor(benchmark::State& state, const Shape& shape) {
    const StateWithTable& lua = TableOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(bench::TraverseLuaTable(lua.state.L(), lua.table));
}

// From the C data in the order of the table's traversal: a conversion meets
// the entries in that order and inserts them so.
void ToJsonBuildFloor(benchmark::State& state, const Shape& shape) {
    const bench::CNode& data = TraversalOrderOf(shape);
    for (auto _ : state) {
        Json::Value value = bench::BuildJson(data);
        benchmark::DoNotOptimize(value);
    }
}

template <int Copy>
void ToJsonPeer(benchmark::State& state, const Shape& shape) {
    const StateWithTable& lua = TableOf(shape);
    lua_State* L = lua.state.L();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    for (auto _ : state) {
        lua_pushvalue(L, bench::g_cjsonEncodeAt<Copy>);  /* cjson.encode */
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

// Builds the Json::Value of the table at `index` (absolute; numbers and
// tables) into the null `target` in one lua_next walk: each entry is inserted
// as the walk meets it, in the walk's order, a table built in place. Each
// table makes room for its key and value first: a conversion that takes
// tables of any depth cannot rely on the room a C function is given.
template <int Copy>
void BuildInOnePass(lua_State* L, int index, Json::Value& target) {
    luaL_checkstack(L, 2, "converting a nested table");  /* a key and a value */
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        const int value = lua_gettop(L);
        const bool table = lua_type(L, value) == LUA_TTABLE;
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* name = lua_tolstring(L, -2, &length);
            Json::Value& member = *target.demand(name, name + length);
            if (table) BuildInOnePass<Copy>(L, value, member);
            else member = Json::Value(lua_tonumber(L, value));
        } else if (table) {
            BuildInOnePass<Copy>(L, value, target.append(Json::Value()));
        } else {
            target.append(Json::Value(lua_tonumber(L, value)));
        }
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
}

template <int Copy>
void ToJsonOnePassFloor(benchmark::State& state, const Shape& shape) {
    const StateWithTable& lua = TableOf(shape);
    for (auto _ : state) {
        Json::Value target;
        BuildInOnePass<Copy>(lua.state.L(), lua.table, target);
        benchmark::DoNotOptimize(target);
    }
}

void ToLuaOurs(benchmark::State& state, const Shape& shape) {
    const LuaPeerState lua;
    const Json::Value& value = bench::ShapeJson(shape);
    for (auto _ : state) {
        PushJsonToScript(lua.L(), value);  /* the table */
        lua_pop(lua.L(), 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

void ToLuaBuildFloor(benchmark::State& state, const Shape& shape) {
    const LuaPeerState lua;
    const bench::CNode& data = bench::ShapeData(shape);
    for (auto _ : state) {
        bench::PushLuaTable(lua.L(), data);  /* the table */
        lua_pop(lua.L(), 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

// Pushes the shape's Json::Value (numbers and containers) as a new table in
// one walk: each element is pushed and stored as the loop reaches it, asking
// it for its type once. Each container makes room for its table and an
// element first, as any conversion of values of any depth must.
template <int Copy>
void PushInOnePass(lua_State* L, const Json::Value& value) {
    luaL_checkstack(L, 2, "pushing a nested JSON value");  /* the table and one element */
    const bool object = value.isObject();
    const int count = static_cast<int>(value.size());
    lua_createtable(L, object ? 0 : count, object ? count : 0);  /* the table */
    int index = 0;
    // end() is taken once: jsoncpp builds a new iterator on every call.
    for (auto it = value.begin(), end = value.end(); it != end; ++it) {
        const Json::Value& element = *it;
        const Json::ValueType type = element.type();
        if (type == Json::objectValue || type == Json::arrayValue) PushInOnePass<Copy>(L, element);  /* the element */
        else lua_pushnumber(L, element.asDouble());  /* the element */
        if (object) {
            const char* nameEnd = nullptr;
            lua_setfield(L, -2, it.memberName(&nameEnd));  /* t[name] = element; names end with a zero */
        } else {
            lua_rawseti(L, -2, ++index);  /* t[index] = element */
        }
    }
}

template <int Copy>
void ToLuaOnePassFloor(benchmark::State& state, const Shape& shape) {
    const LuaPeerState lua;
    const Json::Value& value = bench::ShapeJson(shape);
    for (auto _ : state) {
        PushInOnePass<Copy>(lua.L(), value);  /* the table */
        lua_pop(lua.L(), 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

void ToLuaTraverseFloor(benchmark::State& state, const Shape& shape) {
    const Json::Value& value = bench::ShapeJson(shape);
    for (auto _ : state) benchmark::DoNotOptimize(bench::TraverseJson(value));
}

template <int Copy>
void ToLuaPeer(benchmark::State& state, const Shape& shape) {
    const LuaPeerState lua;
    lua_State* L = lua.L();
    lua_pushvalue(L, bench::g_cjsonEncodeAt<Copy>);  /* cjson.encode */
    bench::PushLuaTable<Copy>(L, bench::ShapeData(shape));  /* its argument */
    lua_call(L, 1, 1);  /* the shape's text replaces both */
    const int text = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, bench::g_cjsonDecodeAt<Copy>);  /* cjson.decode */
        lua_pushvalue(L, text);  /* its argument */
        lua_call(L, 1, 1);  /* the table replaces both */
        lua_pop(L, 1);  /* the table */
        CollectUntimed(state, lua);
    }
}

// A shape between the two sizes, which only ScriptValueToJson's contenders
// against its one-pass floor and PushJsonToScript's on arrays run on.
bool IsStep(const Shape& shape) { return shape.size != bench::ShapeSize::Base && shape.size != bench::ShapeSize::Million; }

// ScriptValueToJson against its one-pass floor on every shape; ours is
// registered here on the shapes the other contenders leave out.
void RegisterToJsonOnePass() {
    const struct {
        const char* contender;
        void (*run)(benchmark::State&, const Shape&);
        bool stepsOnly;
    } contenders[] = {
        {"ours", &ToJsonOurs, true},
        {"floor-onepass", &ToJsonOnePassFloor<bench::kFloor>, false},
        {"floor-onepass-copy", &ToJsonOnePassFloor<bench::kControl>, false},
    };
    for (const Shape& shape : bench::Shapes())
        for (const auto& contender : contenders) {
            if (contender.stepsOnly && !IsStep(shape)) continue;
            const std::string name = std::string("tojson/") + shape.name + "/" + contender.contender;
            benchmark::RegisterBenchmark(name.c_str(), contender.run, shape)->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace

namespace bench {

void RegisterConversionBenchmarks() {
    const struct {
        const char* group;
        const char* contender;
        void (*run)(benchmark::State&, const Shape&);
        bool atScale;
    } contenders[] = {
        {"tojson", "ours", &ToJsonOurs, true},
        {"tojson", "floor-traverse", &ToJsonTraverseFloor, true},
        {"tojson", "floor-build", &ToJsonBuildFloor, true},
        {"tojson", "peer-cjson", &ToJsonPeer<kFloor>, false},
        {"tojson", "peer-cjson-copy", &ToJsonPeer<kControl>, false},
        {"tolua", "ours", &ToLuaOurs, true},
        {"tolua", "floor-build", &ToLuaBuildFloor, true},
        {"tolua", "floor-traverse", &ToLuaTraverseFloor, true},
        {"tolua", "floor-onepass", &ToLuaOnePassFloor<kFloor>, true},
        {"tolua", "floor-onepass-copy", &ToLuaOnePassFloor<kControl>, true},
        {"tolua", "peer-cjson", &ToLuaPeer<kFloor>, false},
        {"tolua", "peer-cjson-copy", &ToLuaPeer<kControl>, false},
    };
    for (const auto& contender : contenders)
        for (const Shape& shape : Shapes()) {
            if (shape.size != ShapeSize::Base && !contender.atScale) continue;
            if (!LuaPeerState::kHasCjson && std::string(contender.contender).rfind("peer-cjson", 0) == 0) continue;
            const bool smallArray = shape.kind == ShapeKind::Array &&
                                    (shape.size == ShapeSize::Thousand || shape.size == ShapeSize::TenThousand);
            if (IsStep(shape) && !(smallArray && std::string(contender.group) == "tolua")) continue;
            const std::string name = std::string(contender.group) + "/" + shape.name + "/" + contender.contender;
            benchmark::RegisterBenchmark(name.c_str(), contender.run, shape)->Unit(benchmark::kMicrosecond);
        }
    RegisterToJsonOnePass();
    // The inputs, now, while the heap is fresh (bench/MadeOnce.h).
    for (const Shape& shape : Shapes()) {
        TraversalOrderOf(shape);
        bench::ShapeJson(shape);
    }
}

}  // namespace bench
