#ifndef UIDATA_SCRIPT_SCRIPTHEAP_H
#define UIDATA_SCRIPT_SCRIPTHEAP_H

// Internal to the script bridge: the memory of the Lua state of one script
// call, within the call's memory limit.
//
// A state makes and frees small blocks by the thousand (strings, table nodes,
// closures) and lives for one call only. So blocks of up to kLargestSmall
// bytes are cut from chunks of kChunkBytes, by size class, and a freed one
// waits on its class's list for the next block of that class; the chunks go
// back to the system with the heap, after the state is closed. Larger blocks
// come from the C heap one by one, each behind a header of one granule. The
// limit bounds what the heap holds from the system: its chunks and the bytes
// of its large blocks (without their headers).
//
// Every block is aligned to a granule, two pointers: 16 bytes in a 64-bit
// process, as malloc aligns; 8 in a 32-bit one, which is all Lua needs there.
// Lua 5.1's strictest type is double (its LUAI_USER_ALIGNMENT_T is a union of
// double, pointer and long), and a userdata's bytes follow a header whose size
// is a multiple of 8, so Lua itself promises its users no more than 8.

#include <cstddef>

struct lua_State;

namespace script {

class ScriptHeap {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kLargestSmall = 512;
    static constexpr std::size_t kGranule = 2 * sizeof(void*);

    explicit ScriptHeap(std::size_t limitBytes) : m_limit(limitBytes) {}
    ~ScriptHeap();
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    // Lua's allocator for one block (lua_Alloc without its first argument):
    // frees `block` when `newSize` is 0, else gives a block of `newSize` bytes
    // holding the first bytes of `block`. Refuses (null) only a growth: one
    // that would take the heap beyond its limit, or that the system refuses.
    // A shrinking or a freeing never fails, as Lua 5.1 requires: with nothing
    // smaller at hand the block stays where it is.
    void* Resize(void* block, std::size_t oldSize, std::size_t newSize);

    // Whether the limit has refused a growth.
    bool Refused() const { return m_refused; }

    // Resize as Lua's allocator (a lua_Alloc), with the heap as its data.
    static void* Allocate(void* heap, void* block, std::size_t oldSize, std::size_t newSize) {
        return static_cast<ScriptHeap*>(heap)->Resize(block, oldSize, newSize);
    }

private:
    // A block's size class: how many granules it takes.
    static constexpr std::size_t kClasses = kLargestSmall / kGranule;
    static bool IsSmall(std::size_t size) { return size <= kLargestSmall; }
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

    // Whether a small block resized to another small size keeps its place.
    bool StaysInPlace(std::size_t oldSize, std::size_t newSize) const;
    // Whether the unused end of the newest chunk holds a block of `sizeClass`.
    bool FitsInNewestChunk(std::size_t sizeClass) const;
    // Whether the heap may take `bytes` more from the system; Admit also
    // records a refusal.
    bool Fits(std::size_t bytes) const { return m_held <= m_limit && bytes <= m_limit - m_held; }
    bool Admit(std::size_t bytes);
    // A small block for `size` bytes, or null. `shrinking`: for a large block
    // that shrinks, which may also take a free block of a larger class, and
    // whose refusal is no refusal of the limit.
    void* TakeSmall(std::size_t size, bool shrinking);
    void* PopFree(std::size_t sizeClass);
    // A free block of a class above `sizeClass`, to serve as one of that class.
    void* PopFreeAbove(std::size_t sizeClass);
    bool NewChunk(bool growth);
    void* TakeLarge(std::size_t size);
    void* ResizeLarge(void* block, std::size_t oldSize, std::size_t newSize);
    // A large block shrunk to a small size where it is: from now on it is a
    // small block, and its memory goes back to the system with the chunks.
    void* KeepAsSmall(void* block, std::size_t oldSize, std::size_t newSize);
    void Free(void* block, std::size_t size);

    std::size_t m_limit;
    std::size_t m_held = 0;                 // chunks and large blocks
    void* m_freeBlocks[kClasses + 1] = {};  // by size class, each linked through its first bytes
    char* m_cursor = nullptr;               // the unused end of the newest chunk
    char* m_chunkEnd = nullptr;
    // The newest chunk, linked to the older ones (and to the large blocks kept
    // as small ones) through its first granule.
    void* m_chunks = nullptr;
    bool m_refused = false;
};

// A Lua state with a heap of its own, for the tests' and fuzzers' states
// (a script call's comes from its budget): closed before the heap goes.
class HeapState {
public:
    explicit HeapState(std::size_t limitBytes);
    ~HeapState();
    HeapState(const HeapState&) = delete;
    HeapState& operator=(const HeapState&) = delete;

    // Null when no state could be made.
    lua_State* get() const { return m_state; }

private:
    ScriptHeap m_heap;
    lua_State* m_state;
};

}  // namespace script

#endif
