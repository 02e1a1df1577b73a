// Fuzzes both conversions from the JSON side: the input is parsed by jsoncpp
// (its exceptions caught), pushed into a fresh Lua state and read back with
// ScriptValueToJson. What comes back must be what the conversion rules say,
// computed here independently: numbers as reals, strings cut at their first
// zero byte, nulls and empty arrays absent from their container, member
// names cut at their first zero byte (of two members that meet so, the later
// one wins, unless it pushes nothing),
// containers left empty read back as null, and values nested deeper than the
// limit refused.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <lua.hpp>

#include "fuzz/FuzzSupport.h"
#include "script/ScriptBridge.h"

namespace {

// What a JSON value becomes in Lua, and read back from there.
struct Expected {
    enum Kind { Nothing, Nil, Value } kind = Nothing;
    Json::Value back;  // for Value
    bool tooDeep = false;
};

// `depth` counts the containers around `value`.
Expected Predict(const Json::Value& value, int depth);

Expected PredictArray(const Json::Value& array, int depth) {
    Expected expected;
    if (array.empty()) return expected;  // pushes nothing
    expected.kind = Expected::Value;
    expected.tooDeep = depth > script::kMaxNestingDepth;
    Json::Value elements(Json::arrayValue);
    for (const Json::Value& element : array) {
        Expected inner = Predict(element, depth);
        expected.tooDeep = expected.tooDeep || inner.tooDeep;
        if (inner.kind == Expected::Value) elements.append(std::move(inner.back));
    }
    // Keys 1..n in index order; holes are skipped; an empty table reads as null.
    if (!elements.empty()) expected.back = std::move(elements);
    return expected;
}

Expected PredictObject(const Json::Value& object, int depth) {
    Expected expected;
    expected.kind = Expected::Value;
    expected.tooDeep = depth > script::kMaxNestingDepth;
    std::map<std::string, Json::Value> fields;
    for (const std::string& name : object.getMemberNames()) {
        Expected inner = Predict(object[name], depth);
        expected.tooDeep = expected.tooDeep || inner.tooDeep;
        const std::string field = name.c_str();  // lua_setfield takes a C string
        if (inner.kind == Expected::Value) {
            fields[field] = std::move(inner.back);
        } else if (inner.kind == Expected::Nil) {
            fields.erase(field);  // storing nil removes the field; pushing nothing stores nothing
        }
    }
    if (!fields.empty()) {
        expected.back = Json::Value(Json::objectValue);
        for (auto& field : fields) expected.back[field.first] = std::move(field.second);
    }
    return expected;
}

Expected Predict(const Json::Value& value, int depth) {
    Expected expected;
    expected.kind = Expected::Value;
    switch (value.type()) {
        case Json::nullValue: expected.kind = Expected::Nil; break;
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue: expected.back = Json::Value(value.asDouble()); break;
        case Json::stringValue: expected.back = Json::Value(value.asCString()); break;
        case Json::booleanValue: expected.back = Json::Value(value.asBool()); break;
        case Json::arrayValue: return PredictArray(value, depth + 1);
        case Json::objectValue: return PredictObject(value, depth + 1);
    }
    return expected;
}

struct RoundTrip {
    const Json::Value* value;
    Json::Value* back;
    int pushed;
};

int PushAndReadBack(lua_State* L) {
    RoundTrip& trip = *static_cast<RoundTrip*>(lua_touserdata(L, 1));
    lua_pop(L, 1);  /* the light userdata */
    trip.pushed = PushJsonToScript(L, *trip.value);
    if (lua_gettop(L) != trip.pushed) {
        std::fprintf(stderr, "PushJsonToScript returned %d but left %d values\n", trip.pushed, lua_gettop(L));
        std::abort();
    }
    if (trip.pushed == 1) {
        ScriptValueToJson(L, *trip.back, -1);
        if (lua_gettop(L) != 1) {
            std::fprintf(stderr, "ScriptValueToJson left %d values instead of 1\n", lua_gettop(L));
            std::abort();
        }
    }
    return 0;
}

void Fail(const char* what, const Json::Value& input, const Json::Value& got, const Json::Value& expected) {
    std::fprintf(stderr, "%s\ninput: %s\ngot: %s\nexpected: %s\n", what, input.toStyledString().c_str(),
                 got.toStyledString().c_str(), expected.toStyledString().c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = 3000;  // past the conversions' limit, to reach their refusal
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value value;
    try {
        if (!reader->parse(text, text + size, &value, nullptr)) return 0;
    } catch (const std::exception&) {
        return 0;  // jsoncpp's own refusal (nesting past its stack limit)
    }

    const Expected expected = Predict(value, 0);
    Json::Value back;
    RoundTrip trip{&value, &back, -1};
    int status = 0;
    {
        const fuzzsupport::BoundedState state;
        if (state.get() == nullptr) return 0;
        status = lua_cpcall(state.get(), &PushAndReadBack, &trip);
    }
    if (status == LUA_ERRMEM) return 0;

    if (expected.tooDeep != (status != 0))
        Fail(status != 0 ? "refused within the nesting limit" : "accepted past the nesting limit", value, back, Json::Value());
    if (status != 0) return 0;
    if (trip.pushed != (expected.kind == Expected::Nothing ? 0 : 1)) Fail("wrong push count", value, back, expected.back);
    if (back != expected.back) Fail("read back differs from the rules", value, back, expected.back);
    return 0;
}
