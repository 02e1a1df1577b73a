// Both conversions build in place, so that a Lua error (which unwinds with
// longjmp) never skips a destructor: a partly built value always hangs off the
// caller's target, never off a local of a frame being unwound.

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "platform/Compiler.h"
#include "script/LuaText.h"
#include "script/ScriptBridge.h"

namespace {

using script::kMaxNestingDepth;

// What one ScriptValueToJson may still build, and its bounds, which the
// refusals name.
struct Allowance {
    explicit Allowance(const script::ConversionBounds& given)
        : values(given.values), textBytes(given.textBytes), bounds(given) {}

    std::size_t values;
    std::size_t textBytes;
    const script::ConversionBounds& bounds;
};

void ConvertValue(lua_State* L, Json::Value& target, int index, int depth, Allowance& left);
void ConvertTable(lua_State* L, Json::Value& target, int index, int depth, Allowance& left);

// The refusal of a value with more than `bound` bytes of text, in MB when
// the bound is a whole number of them.
void RefuseText(lua_State* L, std::size_t bound) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const bool megabytes = bound >= kMegabyte && bound % kMegabyte == 0;
    luaL_error(L, "table expands to more than %d %s of strings and names (a string held in several places counts "
                  "in each)",
               static_cast<int>(megabytes ? bound / kMegabyte : bound), megabytes ? "MB" : "bytes");
}

// `length` more bytes of strings or names copied, or the refusal when the
// conversion may copy no more. A string held in many places is copied for
// each: a 10 MB string held 300 times is 10 MB in Lua and 3 GB in jsoncpp.
void CountText(lua_State* L, std::size_t length, Allowance& left) {
    if (length > left.textBytes) RefuseText(L, left.bounds.textBytes);
    left.textBytes -= length;
}

// `member`, reset to null: of two entries that give one name, the later
// replaces the earlier.
Json::Value* Reset(Json::Value* member) {
    if (!member->isNull()) *member = Json::Value();  // a name met before; new members are null
    return member;
}

// The text of a Lua string up to its first zero byte, which is where the C
// strings of the other side end it; `cut` when it had one.
struct StringText {
    std::string_view text;
    bool cut;
};

// The string at `index`. Lua ends every string with a zero byte of its own,
// so strlen stops at its length at the latest (and on short names costs less
// than memchr).
StringText StringAt(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    const std::size_t upToZero = std::strlen(text);
    return {std::string_view(text, upToZero), upToZero != length};
}

// What a table's entries become, decided by the target and, for a null
// target, by the first entry with a number or string key: a number makes an
// array, which takes every entry that follows in the order of the walk; a
// string makes an object, which takes entries with string or number keys.
// Any other target takes none.
enum class Container { kUndecided, kArray, kObject, kNone };

Container ContainerOf(const Json::Value& target) {
    switch (target.type()) {
        case Json::nullValue: return Container::kUndecided;
        case Json::arrayValue: return Container::kArray;
        case Json::objectValue: return Container::kObject;
        default: return Container::kNone;
    }
}

// The name of the entry whose key is at -2 in an object, up to its first zero
// byte, in `number` when the key is a number; none when the entry has none (a
// key of another type).
std::optional<std::string_view> EntryName(lua_State* L, std::optional<script::LuaNumberText>& number) {
    switch (lua_type(L, -2)) {
        case LUA_TSTRING: return StringAt(L, -2).text;
        case LUA_TNUMBER: return std::string_view(number.emplace(lua_tonumber(L, -2)).text);
        default: return std::nullopt;
    }
}

// The member `name` of `object`, counted.
Json::Value* Member(lua_State* L, Json::Value& object, std::string_view name, Allowance& left) {
    CountText(L, name.size(), left);
    return object.demand(name.data(), name.data() + name.size());
}

// The member named by a number key at -2, reset to null. Apart from
// MemberForEntry, so that the common string keys need no room for its text.
Json::Value* NumberMember(lua_State* L, Json::Value& object, Allowance& left) {
    const script::LuaNumberText number(lua_tonumber(L, -2));
    return Reset(Member(L, object, number.text, left));
}

// The object a table's walk fills, and whether a member it demands may be
// one met before. A table's keys differ, but two of them name one member when
// a number key's text equals a string key or a string is cut at a zero byte.
// So in an object that was empty before the walk, every member demanded until
// the first number key or cut string is new, and needs no reset (which asks
// jsoncpp for the member's type, a call per member).
struct ObjectWalk {
    Json::Value& object;
    bool namesMayRepeat;  // from the start when the object had members before the walk
};

// Where the entry whose key is at -2 goes in an object, or null to drop it.
Json::Value* MemberForEntry(lua_State* L, ObjectWalk& walk, Allowance& left) {
    switch (lua_type(L, -2)) {
        case LUA_TSTRING: {
            const StringText name = StringAt(L, -2);
            walk.namesMayRepeat = walk.namesMayRepeat || name.cut;
            Json::Value* member = Member(L, walk.object, name.text, left);
            return walk.namesMayRepeat ? Reset(member) : member;
        }
        case LUA_TNUMBER: walk.namesMayRepeat = true; return NumberMember(L, walk.object, left);
        default: return nullptr;
    }
}

// jsoncpp keeps an object's members in a balanced tree. Inserted in the
// order of the walk, each insertion searches the tree along a new path, which
// misses the cache once the tree outgrows it; in ascending order of the names
// the searches follow the path of the one before. So the members of an
// object beyond its first kSortedInsertionFrom are made in that order ahead
// of the walk that fills them, where that pays. Whole objects sorted against
// in the walk's order, the sort and the second walk included, names of 16 and
// 17 characters, numbers as values (2027-01, g++ 12, -O3, shared machine, the
// range of two or three runs): on Linux x86-64 1.07-1.12 at 10^4 members,
// 1.03-1.08 at 3*10^4, 0.89-1.37 at 10^5 (even, within the noise), 0.65-0.74
// at 3*10^5, 0.58-0.75 at 10^6. On the 32-bit Windows builds under Wine,
// sorted beyond 100,000 members against not at all: 1.05-1.30 at 2*10^5 and
// 3*10^5, 0.83-0.94 (MinGW) and 0.78-0.95 (Microsoft C++ ABI) at 10^6; with
// no size measured where it starts to pay, and on Wine's heap rather than
// Windows', it stays off there.
#if defined(__linux__) && defined(__x86_64__)
constexpr bool kSortsBigObjects = true;
#else
constexpr bool kSortsBigObjects = false;
#endif
constexpr std::size_t kSortedInsertionFrom = 100000;

// The members of the rest of a big object's walk, made in ascending order of
// their names; each entry of the walk that follows takes its member in turn.
// Lives in a Lua userdata, so that a Lua error during that walk (a longjmp
// past every C++ frame) leaves its memory to Lua's collector.
class SortedMembers {
public:
    // With the entry at the top (key at -2, value at -1) the first of the
    // rest: makes the members of the rest of the walk of the table at `index`
    // and places the userdata below the entry. Null, and nothing made or
    // placed, when the rest names more members or bytes than the conversion
    // may still build: the walk goes on in its own order, and the bound is
    // refused where it would have been.
    static SortedMembers* Begin(lua_State* L, int index, Json::Value& object, const Allowance& left) {
        luaL_checkstack(L, 4, "converting a big table");  /* the userdata, its metatable, a key and a value */
        void* memory = lua_newuserdata(L, sizeof(SortedMembers));  /* the userdata */
        SortedMembers* sorted = new (memory) SortedMembers();  // owns no memory yet
        if (luaL_newmetatable(L, "uidata.sorted_members") != 0) {  /* the metatable */
            lua_pushcfunction(L, &Destroy);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        lua_insert(L, -3);  /* the userdata below the key and the value */
        if (sorted->Make(L, index, object, left)) return sorted;
        sorted->Release();
        lua_remove(L, -3);  /* the userdata */
        return nullptr;
    }

    // Drops the userdata, at the top once the walk is over.
    void End(lua_State* L) {
        Release();
        lua_pop(L, 1);  /* the userdata */
    }

    // The member of the entry whose key is at -2, reset to null, counted as
    // MemberForEntry counts it; null to drop the entry.
    Json::Value* Next(lua_State* L, Allowance& left) {
        std::optional<script::LuaNumberText> number;
        const std::optional<std::string_view> name = EntryName(L, number);
        if (!name) return nullptr;
        CountText(L, name->size(), left);
        return Reset(members_[next_++]);
    }

private:
    struct Name {
        const char* text;  // null for a number key's until its text is placed
        std::size_t length;
        std::size_t position;  // among the entries with a name, in the walk

        std::string_view View() const { return std::string_view(text, length); }
    };

    static int Destroy(lua_State* L) {
        static_cast<SortedMembers*>(lua_touserdata(L, 1))->~SortedMembers();
        return 0;
    }

    // The walk from the entry at the top to the end: each name, in order.
    // Lua holds the strings of the keys while the table is on the stack; the
    // text of a number key is kept here.
    bool Make(lua_State* L, int index, Json::Value& object, const Allowance& left) {
        std::vector<std::size_t> numberAt;  // for number keys: the offset of the text
        std::string numberTexts;
        std::vector<Name> names;
        std::size_t bytes = 0;
        bool within = AddName(L, names, numberAt, numberTexts, bytes, left);
        lua_pushvalue(L, -2);  /* the entry's key, from which the walk goes on */
        while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
            within = within && AddName(L, names, numberAt, numberTexts, bytes, left);
            lua_pop(L, 1);  /* the value; the key stays for lua_next */
        }
        if (!within) return false;
        std::size_t number = 0;
        for (Name& name : names)
            if (name.text == nullptr) name.text = numberTexts.data() + numberAt[number++];
        // jsoncpp's order of names: bytes compared unsigned, a prefix first.
        std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.View() < b.View(); });
        members_.resize(names.size());
        for (const Name& name : names) members_[name.position] = object.demand(name.text, name.text + name.length);
        return true;
    }

    // Adds the name of the entry whose key is at -2, if it has one; whether
    // the names so far are within what the conversion may still build.
    static bool AddName(lua_State* L, std::vector<Name>& names, std::vector<std::size_t>& numberAt,
                        std::string& numberTexts, std::size_t& bytes, const Allowance& left) {
        std::optional<script::LuaNumberText> number;
        const std::optional<std::string_view> name = EntryName(L, number);
        if (!name) return true;
        bytes += name->size();
        if (bytes > left.textBytes || names.size() >= left.values) return false;
        const char* text = name->data();
        if (number) {
            numberAt.push_back(numberTexts.size());
            numberTexts.append(*name);
            text = nullptr;  // placed once numberTexts has stopped growing
        }
        names.push_back({text, name->size(), names.size()});
        return true;
    }

    void Release() { std::vector<Json::Value*>().swap(members_); }

    std::vector<Json::Value*> members_;  // by position among the entries with a name
    std::size_t next_ = 0;
};

// One more value built, or the refusal when the conversion may build no more.
void CountValue(lua_State* L, Allowance& left) {
    // Nesting alone does not bound the size: t = {t, t} doubles it with every level.
    if (left.values == 0)
        luaL_error(L, "table expands to more than %d JSON values (a table held in several places counts in each)",
                   static_cast<int>(left.bounds.values));
    --left.values;
}

// The string at `index`, up to its first zero byte. Apart from ScalarValue,
// which is then small enough to be inlined into the walks.
Json::Value StringValue(lua_State* L, int index, Allowance& left) {
    const std::string_view text = StringAt(L, index).text;
    CountText(L, text.size(), left);
    return Json::Value(text.data(), text.data() + text.size());
}

// The JSON form of the value at `index`, of Lua type `type`, when it is no
// table; null for the types without one.
inline Json::Value ScalarValue(lua_State* L, int index, int type, Allowance& left) {
    switch (type) {
        case LUA_TBOOLEAN: return Json::Value(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: return Json::Value(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: return StringValue(L, index, left);
        default: return Json::Value();  // nil; userdata, functions and threads have no JSON form
    }
}

// Appends the entry's value, at the top, to `array`. A scalar goes in whole; a
// table is appended empty and built in place.
void AppendEntry(lua_State* L, Json::Value& array, int depth, Allowance& left) {
    CountValue(L, left);
    const int index = lua_gettop(L);
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE)
        ConvertTable(L, array.append(Json::Value()), index, depth + 1, left);
    else
        array.append(ScalarValue(L, index, type, left));
}

// The array's part of a table's walk, from the entry at the top to the end.
void AppendEntries(lua_State* L, Json::Value& array, int index, int depth, Allowance& left) {
    do {
        AppendEntry(L, array, depth, left);
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    } while (lua_next(L, index) != 0);
}

// The object's part of a table's walk, from the entry at the top to the end.
void SetMembers(lua_State* L, ObjectWalk& walk, int index, int depth, Allowance& left) {
    std::size_t members = 0;  // entries given a member so far
    SortedMembers* sorted = nullptr;
    do {
        if (kSortsBigObjects && members == kSortedInsertionFrom) sorted = SortedMembers::Begin(L, index, walk.object, left);
        Json::Value* member = sorted != nullptr ? sorted->Next(L, left) : MemberForEntry(L, walk, left);
        if (member != nullptr) {
            ++members;
            ConvertValue(L, *member, lua_gettop(L), depth, left);
        }
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    } while (lua_next(L, index) != 0);
    if (sorted != nullptr) sorted->End(L);
}

void ConvertTable(lua_State* L, Json::Value& target, int index, int depth, Allowance& left) {
    // Room first: a key, a value and the error message of a refusal.
    luaL_checkstack(L, 3, "converting a nested table");
    if (depth > kMaxNestingDepth)
        luaL_error(L, "table nested deeper than %d levels (or containing itself)", kMaxNestingDepth);
    Container container = ContainerOf(target);
    const bool wasEmpty = container == Container::kUndecided;
    lua_pushnil(L);  /* first key */
    while (lua_next(L, index) != 0) {  /* key at -2, value at -1 */
        if (container == Container::kUndecided) {
            const int keyType = lua_type(L, -2);
            if (keyType == LUA_TNUMBER) container = Container::kArray;
            if (keyType == LUA_TSTRING) container = Container::kObject;
        }
        // Once decided, the rest of the walk goes to the one container.
        if (container == Container::kArray) {
            AppendEntries(L, target, index, depth, left);
            return;
        }
        if (container == Container::kObject) {
            ObjectWalk walk{target, !wasEmpty};
            SetMembers(L, walk, index, depth, left);
            return;
        }
        lua_pop(L, 1);  /* the value; the key stays for lua_next */
    }
}

// `index` is absolute; `depth` counts the tables around the value;
// `left` is what the conversion may still build. A value without a JSON
// form, or no value, leaves `target` as it was.
void ConvertValue(lua_State* L, Json::Value& target, int index, int depth, Allowance& left) {
    CountValue(L, left);
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE)
        ConvertTable(L, target, index, depth + 1, left);
    else if (type == LUA_TNIL || type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING)
        target = ScalarValue(L, index, type, left);
}

void EnterContainer(lua_State* L, int depth) {
    // Room first: the refusal's error message needs a free slot too.
    luaL_checkstack(L, 2, "pushing a nested JSON value");  /* the table and one element */
    if (depth > kMaxNestingDepth)
        luaL_error(L, "JSON value nested deeper than %d levels", kMaxNestingDepth);
}

int ClampToInt(Json::ArrayIndex size) {
    return size > static_cast<Json::ArrayIndex>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

int PushNonNumber(lua_State* L, const Json::Value& value, Json::ValueType type, int depth);

// Pushes `value`; whether it pushed one (an empty array pushes none). Numbers,
// most of what the loops over elements and members push, are pushed here,
// inline in those loops and asking the value for its type once; the rest
// goes out of line. The 32-bit Windows builds keep a plain inline function
// out of line, which costs a call, its frame and a second switch on the type
// per element: 5-11% of pushing an array of numbers there.
UIDATA_ALWAYS_INLINE bool PushElement(lua_State* L, const Json::Value& value, int depth) {
    const Json::ValueType type = value.type();
    if (type == Json::intValue || type == Json::uintValue || type == Json::realValue) {
        lua_pushnumber(L, value.asDouble());
        return true;
    }
    return PushNonNumber(L, value, type, depth) != 0;
}

// Stores the elements of `array` into the table at the top, each under its
// index + 1. With kCountPositions the key is the element's position in the
// walk instead, which saves asking each element for its index (a copy of its
// key in jsoncpp) and is right exactly when no index is missing, that is when
// the walk reaches size(); returns whether it did. A template, so that the
// loop of the walk that counts tests nothing per element to choose the key.
template <bool kCountPositions>
bool StoreElements(lua_State* L, const Json::Value& array, int depth) {
    int position = 0;
    // end() is taken once: jsoncpp builds a new iterator on every call.
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        ++position;
        const int key = kCountPositions ? position : static_cast<int>(it.index()) + 1;
        if (PushElement(L, *it, depth)) lua_rawseti(L, -2, key);  /* t[key] = element */
    }
    return static_cast<Json::ArrayIndex>(position) == array.size();
}

int PushArray(lua_State* L, const Json::Value& array, int depth) {
    if (array.empty()) return 0;
    EnterContainer(L, depth);
    // Room for every element in the array part keeps lua_next in index order.
    // Only stored elements are visited: a missing one would store nil anyway.
    lua_createtable(L, ClampToInt(array.size()), 0);  /* the table */
    if (!StoreElements<true>(L, array, depth)) {
        // An array with missing indices: build the table again, element by index.
        lua_pop(L, 1);  /* the table with miscounted keys */
        lua_createtable(L, ClampToInt(array.size()), 0);  /* the table */
        StoreElements<false>(L, array, depth);
    }
    return 1;
}

void PushObject(lua_State* L, const Json::Value& object, int depth) {
    EnterContainer(L, depth);
    lua_createtable(L, 0, ClampToInt(object.size()));
    // Members come in ascending byte order of their names, without copying them.
    // (A raw set with the name pushed first is faster for small objects but a
    // fifth slower for objects of a million members.)
    for (auto it = object.begin(), end = object.end(); it != end; ++it) {
        const char* nameEnd = nullptr;
        const char* name = it.memberName(&nameEnd);  // stored with a terminating zero
        if (PushElement(L, *it, depth)) lua_setfield(L, -2, name);  /* t.name = member */
    }
}

// Pushes `value`, of `type`, which is no number; whether it pushed one.
// `depth` counts the containers around it.
int PushNonNumber(lua_State* L, const Json::Value& value, Json::ValueType type, int depth) {
    switch (type) {
        case Json::stringValue: lua_pushstring(L, value.asCString()); return 1;
        case Json::booleanValue: lua_pushboolean(L, value.asBool()); return 1;
        case Json::arrayValue: return PushArray(L, value, depth + 1);
        case Json::objectValue: PushObject(L, value, depth + 1); return 1;
        default: lua_pushnil(L); return 1;  // null; PushElement pushes the numbers
    }
}

}  // namespace

void ScriptValueToJson(lua_State* L, Json::Value& target, int index, const script::ConversionBounds& bounds) {
    const int absolute = index < 0 ? lua_gettop(L) + index + 1 : index;
    // A relative position below the bottom holds no value, like one above the
    // top; turned absolute it would name no slot (0) or another value (< 0).
    if (absolute < 1) return;
    Allowance left(bounds);
    ConvertValue(L, target, absolute, 0, left);
}

int PushJsonToScript(lua_State* L, const Json::Value& value) {
    return PushElement(L, value, 0) ? 1 : 0;
}
