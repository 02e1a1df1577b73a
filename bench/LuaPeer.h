#ifndef UIDATA_BENCH_LUAPEER_H
#define UIDATA_BENCH_LUAPEER_H

// A Lua state with the standard libraries and lua-cjson, the peer of the
// conversions, loaded with require where it is there (kHasCjson: a Linux
// module, which the Windows builds go without). The garbage collector is stopped so that
// a benchmark collects outside its timed part (CollectGarbage): every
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
    // Stack positions of cjson.encode and cjson.decode, with kHasCjson.
    static constexpr int kEncode = 1;
    static constexpr int kDecode = 2;

    // A full collection; the collector stays stopped.
    void CollectGarbage() const;

private:
    lua_State* m_state;
};

}  // namespace bench

#endif
