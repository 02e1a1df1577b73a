#ifndef UIDATA_BENCH_SHAPES_H
#define UIDATA_BENCH_SHAPES_H

// The three value shapes of the conversion benchmarks, held as plain C data
// and made from it in each form the contenders start from or produce: a Lua
// table, a Json::Value (and, through cjson, JSON text).
//
// - array: 100,000 numbers;
// - object: 10,000 members with 16-character names, numbers as values;
// - tree: objects nested 6 deep with 6 members each, numbers at the leaves.

#include <string>
#include <vector>

#include <json/value.h>

struct lua_State;

namespace bench {

enum class ShapeKind { Array, Object, Tree };

struct Shape {
    ShapeKind kind;
    const char* name;
};

const std::vector<Shape>& Shapes();

// A container as C data: its entries in a fixed order, either all numbers or
// all containers. An object names each entry; the names are shared strings.
struct CNode {
    bool isObject = false;
    std::vector<const std::string*> names;
    std::vector<double> numbers;
    std::vector<CNode> children;
};

// The shape with its entries in natural order (ascending names, indices).
const CNode& ShapeData(ShapeKind kind);

// The shape's Lua table at `index` (absolute) read back into C data, entries
// in the order lua_next yields them, which is the order in which any
// conversion of the table meets them.
CNode InTraversalOrder(lua_State* L, int index, ShapeKind kind);

Json::Value BuildJson(const CNode& node);

// Pushes a new Lua table, sized for what it holds.
void PushLuaTable(lua_State* L, const CNode& node);

// Walks the Lua table at `index` (absolute) as a conversion must, reading
// every key and value and building nothing; returns a sum to keep the reads.
double TraverseLuaTable(lua_State* L, int index);

}  // namespace bench

#endif
