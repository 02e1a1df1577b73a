#include "bench/Shapes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

#include <lua.hpp>

#include "bench/MadeOnce.h"

namespace bench {
namespace {

// The tree has treeDepth levels of nodes with treeFanout entries each: 6 and 6 give 6^6 = 46,656
// leaves, 6 and 10 give 1,000,000.
struct Dimensions {
    int arrayLength;
    int objectMembers;
    const char* memberFormat;
    int treeDepth;
    int treeFanout;
};

// With UIDATA_BENCH_QUICK set (the test suite's one brief run, which shows
// only that every benchmark still works) the shapes at scale are made at the
// base sizes, and so are the steps of 10^5. The smaller steps keep their sizes.
const Dimensions& DimensionsOf(ShapeSize size) {
    static const Dimensions base{100000, 10000, "instrument_%05d", 6, 6};
    static const Dimensions million{1000000, 1000000, "instrument_%06d", 6, 10};
    static const Dimensions hundred{100, 100, "instrument_%05d", 2, 10};
    static const Dimensions thousand{1000, 1000, "instrument_%05d", 3, 10};
    static const Dimensions tenThousand{10000, 10000, "instrument_%05d", 4, 10};
    static const Dimensions hundredThousand{100000, 100000, "instrument_%06d", 5, 10};
    static const bool quick = std::getenv("UIDATA_BENCH_QUICK") != nullptr;
    switch (size) {
        case ShapeSize::Hundred: return hundred;
        case ShapeSize::Thousand: return thousand;
        case ShapeSize::TenThousand: return tenThousand;
        case ShapeSize::HundredThousand: return quick ? base : hundredThousand;
        case ShapeSize::Million: return quick ? base : million;
        case ShapeSize::Base: break;
    }
    return base;
}

std::vector<std::string> Names(const char* format, int count) {
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, format, i);
        names.push_back(name);
    }
    return names;
}

// The member names of the object and of the tree's nodes, made on first use
// and kept: the shapes point into them.
const std::vector<std::string>& ShapeNames(const Shape& shape) {
    return MadeOnce(KeyOf(shape), [&shape] {
        const Dimensions& size = DimensionsOf(shape.size);
        return shape.kind == ShapeKind::Tree ? Names("child_%d", size.treeFanout)
                                             : Names(size.memberFormat, size.objectMembers);
    });
}

CNode MakeArray(const Dimensions& size) {
    CNode array;
    // Steps of 0.25 are exact in binary: 100, 100.25, 100.5 and so on.
    for (int i = 0; i < size.arrayLength; ++i) array.numbers.push_back(100.0 + 0.25 * i);
    return array;
}

CNode MakeObject(const std::vector<std::string>& names) {
    CNode object;
    object.isObject = true;
    for (const std::string& name : names) {
        object.names.push_back(&name);
        // The size is read before the push, so the values run 0, 0.5, 1.0, and numbers[i] belongs
        // to names[i].
        object.numbers.push_back(0.5 * static_cast<double>(object.numbers.size()));
    }
    return object;
}

// The leaves count up from `leaf`, so that every leaf differs.
CNode MakeTree(const std::vector<std::string>& names, int levelsBelow, double& leaf) {
    // A node holds either numbers (levelsBelow is 0) or children, never both; BuildJson and
    // PushLuaTable rely on this.
    CNode node;
    node.isObject = true;
    for (const std::string& name : names) {
        node.names.push_back(&name);
        if (levelsBelow == 0) node.numbers.push_back(leaf++);
        else node.children.push_back(MakeTree(names, levelsBelow - 1, leaf));
    }
    return node;
}

CNode MakeShape(const Shape& shape) {
    double leaf = 0;
    switch (shape.kind) {
        case ShapeKind::Array: return MakeArray(DimensionsOf(shape.size));
        case ShapeKind::Object: return MakeObject(ShapeNames(shape));
        // The root is itself a level, hence the depth less one.
        case ShapeKind::Tree: return MakeTree(ShapeNames(shape), DimensionsOf(shape.size).treeDepth - 1, leaf);
    }
    throw std::logic_error("unknown shape");
}

// The shared name string for each name a shape uses.
using NameIndex = std::map<std::string, const std::string*, std::less<>>;

// `index` must be absolute, because the pushed key and value shift relative positions. An empty
// table comes back as an array node, and a string key missing from `names` makes at() throw.
CNode ReadNode(lua_State* L, int index, const NameIndex& names) {
    CNode node;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        // Testing the type first matters: lua_tostring would turn a numeric key into a string in
        // place and confuse lua_next.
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

}  // namespace

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes{
        {ShapeKind::Array, ShapeSize::Base, "array"},
        {ShapeKind::Object, ShapeSize::Base, "object"},
        {ShapeKind::Tree, ShapeSize::Base, "tree"},
        {ShapeKind::Array, ShapeSize::Million, "array-1M"},
        {ShapeKind::Object, ShapeSize::Million, "object-1M"},
        {ShapeKind::Tree, ShapeSize::Million, "tree-1M"},
        {ShapeKind::Array, ShapeSize::Hundred, "array-100"},
        {ShapeKind::Array, ShapeSize::Thousand, "array-1k"},
        {ShapeKind::Array, ShapeSize::TenThousand, "array-10k"},
        {ShapeKind::Object, ShapeSize::Hundred, "object-100"},
        {ShapeKind::Object, ShapeSize::Thousand, "object-1k"},
        {ShapeKind::Object, ShapeSize::HundredThousand, "object-100k"},
        {ShapeKind::Tree, ShapeSize::Hundred, "tree-100"},
        {ShapeKind::Tree, ShapeSize::Thousand, "tree-1k"},
        {ShapeKind::Tree, ShapeSize::TenThousand, "tree-10k"},
        {ShapeKind::Tree, ShapeSize::HundredThousand, "tree-100k"},
    };
    return shapes;
}

const CNode& ShapeData(const Shape& shape) {
    return MadeOnce(KeyOf(shape), [&shape] { return MakeShape(shape); });
}

const Json::Value& ShapeJson(const Shape& shape) {
    return MadeOnce(KeyOf(shape), [&shape] { return BuildJson(ShapeData(shape)); });
}

// The index map is local, but the returned node points at the strings kept by ShapeNames and so
// outlives it.
CNode InTraversalOrder(lua_State* L, int index, const Shape& shape) {
    NameIndex names;
    for (const std::string& name : ShapeNames(shape)) names.emplace_hint(names.end(), name, &name);
    return ReadNode(L, index, names);
}

template <int Copy>
void PushLuaTable(lua_State* L, const CNode& node) {
    const bool leaves = node.children.empty();
    const int count = static_cast<int>(leaves ? node.numbers.size() : node.children.size());
    lua_createtable(L, node.isObject ? 0 : count, node.isObject ? count : 0);  /* the table */
    for (int i = 0; i < count; ++i) {
        if (leaves) lua_pushnumber(L, node.numbers[static_cast<size_t>(i)]);  /* the entry */
        else PushLuaTable<Copy>(L, node.children[static_cast<size_t>(i)]);  /* the entry */
        if (node.isObject) lua_setfield(L, -2, node.names[static_cast<size_t>(i)]->c_str());  /* t[name] = entry */
        else lua_rawseti(L, -2, i + 1);  /* t[i+1] = entry */
    }
}

double TraverseLuaTable(lua_State* L, int index) {
    double sum = 0;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        if (lua_type(L, -2) == LUA_TSTRING) sum += static_cast<double>(*lua_tostring(L, -2));
        if (lua_type(L, -1) == LUA_TTABLE) sum += TraverseLuaTable(L, lua_gettop(L));
        else sum += lua_tonumber(L, -1);
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
    return sum;
}

double TraverseJson(const Json::Value& value) {
    const bool object = value.isObject();
    double sum = 0;
    // end() is taken once: jsoncpp builds a new iterator on every call.
    for (auto it = value.begin(), end = value.end(); it != end; ++it) {
        if (object) {
            const char* nameEnd = nullptr;
            // memberName gives a pointer to the key's characters, whereas name() would build a
            // std::string for each member.
            sum += static_cast<double>(*it.memberName(&nameEnd));
        }
        const Json::Value& element = *it;
        const Json::ValueType type = element.type();
        sum += type == Json::objectValue || type == Json::arrayValue ? TraverseJson(element) : element.asDouble();
    }
    return sum;
}

template void PushLuaTable<0>(lua_State*, const CNode&);
template void PushLuaTable<1>(lua_State*, const CNode&);

}  // namespace bench
