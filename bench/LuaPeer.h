#ifndef UIDATA_BENCH_LUAPEER_H
#define UIDATA_BENCH_LUAPEER_H

// A Lua state with the standard libraries and lua-cjson, the peer of the
// conversions, loaded with require, and the peer's A/A copy: the same
// cjson.so copied into the build tree, loaded from there as a module of its
// own (the same bytes at another address), where it is there (kHasCjson: a
// Linux module, which the Windows builds go without). The garbage collector
// is stopped so that a benchmark collects outside its timed part (CollectGarbage): every
// contender then pays for building its values and none for another's garbage.

struct lua_State;

namespace bench {

class LuaPeerState {
public:
    LuaPeerState();
    ~LuaPeerState();
    LuaPeerState(const LuaPeerState&) = delete;
    LuaPeerState& operator=(const LuaPeerState&) = delete;

    lua_State* L() const { return m_state; }
#if defined(UIDATA_BENCH_CJSON_DIR)
    static constexpr bool kHasCjson = true;
#else
    static constexpr bool kHasCjson = false;
#endif

    // A full collection; the collector stays stopped.
    void CollectGarbage() const;

private:
    lua_State* m_state;
};

// The stack positions of cjson.encode and cjson.decode of copy 0 (the peer)
// or copy 1 (its A/A copy). Variables, not constants, so that the two copies
// of a benchmark are the same code, each reading a variable of its own.
template <int Copy>
inline int g_cjsonEncodeAt = 1 + 2 * Copy;
template <int Copy>
inline int g_cjsonDecodeAt = 2 + 2 * Copy;

}  // namespace bench

#endif
