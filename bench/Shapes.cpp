#include "bench/Shapes.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>

#include <lua.hpp>

namespace bench {
namespace {

constexpr int kArrayLength = 100000;
constexpr int kObjectMembers = 10000;
constexpr int kTreeDepth = 6;
constexpr int kTreeFanout = 6;

std::vector<std::string> Names(const char* format, int count) {
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, format, i);
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string>& MemberNames() {
    static const std::vector<std::string> names = Names("instrument_%05d", kObjectMembers);
    return names;
}

const std::vector<std::string>& ChildNames() {
    static const std::vector<std::string> names = Names("child_%d", kTreeFanout);
    return names;
}

CNode MakeArray() {
    CNode array;
    for (int i = 0; i < kArrayLength; ++i) array.numbers.push_back(100.0 + 0.25 * i);
    return array;
}

CNode MakeObject() {
    CNode object;
    object.isObject = true;
    for (const std::string& name : MemberNames()) {
        object.names.push_back(&name);
        object.numbers.push_back(0.5 * static_cast<double>(object.numbers.size()));
    }
    return object;
}

// The leaves count up from `leaf`, so that every leaf differs.
CNode MakeTree(int depth, double& leaf) {
    CNode node;
    node.isObject = true;
    for (const std::string& name : ChildNames()) {
        node.names.push_back(&name);
        if (depth == kTreeDepth) node.numbers.push_back(leaf++);
        else node.children.push_back(MakeTree(depth + 1, leaf));
    }
    return node;
}

CNode MakeShape(ShapeKind kind) {
    double leaf = 0;
    switch (kind) {
        case ShapeKind::Array: return MakeArray();
        case ShapeKind::Object: return MakeObject();
        case ShapeKind::Tree: return MakeTree(1, leaf);
    }
    throw std::logic_error("unknown shape");
}

// The shared name string for each name a shape uses.
using NameIndex = std::map<std::string, const std::string*, std::less<>>;

CNode ReadNode(lua_State* L, int index, const NameIndex& names) {
    CNode node;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        if (lua_type(L, -2) == LUA_TSTRING) {
            node.isObject = true;
            node.names.push_back(names.at(lua_tostring(L, -2)));
        }
        if (lua_istable(L, -1)) node.children.push_back(ReadNode(L, lua_gettop(L), names));
        else node.numbers.push_back(lua_tonumber(L, -1));
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
    return node;
}

double Traverse(lua_State* L, int index) {
    double sum = 0;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        if (lua_type(L, -2) == LUA_TSTRING) sum += static_cast<double>(*lua_tostring(L, -2));
        if (lua_type(L, -1) == LUA_TTABLE) sum += Traverse(L, lua_gettop(L));
        else sum += lua_tonumber(L, -1);
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
    return sum;
}

}  // namespace

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes{
        {ShapeKind::Array, "array"}, {ShapeKind::Object, "object"}, {ShapeKind::Tree, "tree"}};
    return shapes;
}

const CNode& ShapeData(ShapeKind kind) {
    static const CNode array = MakeShape(ShapeKind::Array);
    static const CNode object = MakeShape(ShapeKind::Object);
    static const CNode tree = MakeShape(ShapeKind::Tree);
    return kind == ShapeKind::Array ? array : kind == ShapeKind::Object ? object : tree;
}

CNode InTraversalOrder(lua_State* L, int index, ShapeKind kind) {
    NameIndex names;
    for (const std::string& name : kind == ShapeKind::Tree ? ChildNames() : MemberNames())
        names.emplace(name, &name);
    return ReadNode(L, index, names);
}

Json::Value BuildJson(const CNode& node) {
    Json::Value value(node.isObject ? Json::objectValue : Json::arrayValue);
    const size_t count = node.children.empty() ? node.numbers.size() : node.children.size();
    for (size_t i = 0; i < count; ++i) {
        Json::Value entry = node.children.empty() ? Json::Value(node.numbers[i]) : BuildJson(node.children[i]);
        if (node.isObject) value[*node.names[i]] = std::move(entry);
        else value.append(std::move(entry));
    }
    return value;
}

void PushLuaTable(lua_State* L, const CNode& node) {
    const bool leaves = node.children.empty();
    const int count = static_cast<int>(leaves ? node.numbers.size() : node.children.size());
    lua_createtable(L, node.isObject ? 0 : count, node.isObject ? count : 0);  /* the table */
    for (int i = 0; i < count; ++i) {
        if (leaves) lua_pushnumber(L, node.numbers[static_cast<size_t>(i)]);  /* the entry */
        else PushLuaTable(L, node.children[static_cast<size_t>(i)]);  /* the entry */
        if (node.isObject) lua_setfield(L, -2, node.names[static_cast<size_t>(i)]->c_str());  /* t[name] = entry */
        else lua_rawseti(L, -2, i + 1);  /* t[i+1] = entry */
    }
}

double TraverseLuaTable(lua_State* L, int index) { return Traverse(L, index); }

}  // namespace bench
