#ifndef UIDATA_BENCH_SHAPES_H
#define UIDATA_BENCH_SHAPES_H

// The value shapes of the conversion benchmarks, held as plain C data and
// made from it in each form the contenders start from or produce: a Lua
// table, a Json::Value (and, through cjson, JSON text).
//
// Each shape comes in two sizes:
// - array: 100,000 numbers; at scale 1,000,000;
// - object: 10,000 members with 16-character names, numbers as values; at
//   scale 1,000,000 members with 17-character names;
// - tree: objects nested 6 deep with 6 members each, numbers at the leaves;
//   at scale 10 members each, 1,000,000 leaves.
// and in the steps from 10^2 to 10^6 elements that the goals at every size
// need, where the two above do not give the size already:
// - "array-100", "array-1k", "array-10k": 100, 1,000 and 10,000 numbers;
// - "object-100", "object-1k", "object-100k": that many members, names of
//   16 characters ("instrument_00042"), 17 for 100,000;
// - "tree-100", "tree-1k", "tree-10k", "tree-100k": objects of 10 members
//   each nested 2, 3, 4 and 5 deep, that many leaves.
// ("array" is the array at 10^5, "object" the object at 10^4.)

#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

struct lua_State;

namespace bench {

enum class ShapeKind { Array, Object, Tree };
// Base and Million are the two sizes; the others are the steps between.
enum class ShapeSize { Base, Million, Hundred, Thousand, TenThousand, HundredThousand };

struct Shape {
    ShapeKind kind;
    ShapeSize size;
    const char* name;  // "array", ..., "array-1M", ... at scale, "array-100", ... in steps
};

// Every shape, the base sizes first, then those at scale, then the steps.
const std::vector<Shape>& Shapes();

// A container as C data: its entries in a fixed order, either all numbers or
// all containers. An object names each entry; the names are shared strings.
struct CNode {
    bool isObject = false;
    std::vector<const std::string*> names;
    std::vector<double> numbers;
    std::vector<CNode> children;
};

// Tells the shapes apart, for bench::MadeOnce.
inline std::pair<ShapeKind, ShapeSize> KeyOf(const Shape& shape) { return {shape.kind, shape.size}; }

// The shape with its entries in natural order (ascending names, indices), and
// the same as a Json::Value; both made once (bench/MadeOnce.h).
const CNode& ShapeData(const Shape& shape);
const Json::Value& ShapeJson(const Shape& shape);

// The shape's Lua table at `index` (absolute) read back into C data, entries
// in the order lua_next yields them, which is the order in which any
// conversion of the table meets them.
CNode InTraversalOrder(lua_State* L, int index, const Shape& shape);

// The node as a Json::Value, entries inserted in their order.
inline Json::Value BuildJson(const CNode& node) {
    Json::Value value(node.isObject ? Json::objectValue : Json::arrayValue);
    const size_t count = node.children.empty() ? node.numbers.size() : node.children.size();
    for (size_t i = 0; i < count; ++i) {
        Json::Value entry = node.children.empty() ? Json::Value(node.numbers[i]) : BuildJson(node.children[i]);
        if (node.isObject) value[*node.names[i]] = std::move(entry);
        else value.append(std::move(entry));
    }
    return value;
}

// Pushes a new Lua table, sized for what it holds. A template only so that
// the peer's A/A copy, which makes its input with it, calls a copy of its own
// (bench/Benchmarks.h); instantiated for copies 0 and 1 (Shapes.cpp).
template <int Copy = 0>
void PushLuaTable(lua_State* L, const CNode& node);

// Walks the Lua table at `index` (absolute) as a conversion must, reading
// every key and value and building nothing; returns a sum to keep the reads.
double TraverseLuaTable(lua_State* L, int index);

// Walks `value` as a conversion to Lua must, reading the type and number of
// every element and the name of every member, and building nothing; returns
// a sum to keep the reads.
double TraverseJson(const Json::Value& value);

}  // namespace bench

#endif
