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
// come from the C heap one by one. The limit bounds what the heap holds from
// the system, its chunks and its large blocks; only a shrinking may take it
// beyond, by one chunk at most (see Resize).

#include <cstddef>

namespace script {

class ScriptHeap {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kLargestSmall = 512;

    explicit ScriptHeap(std::size_t limitBytes) : m_limit(limitBytes) {}
    ~ScriptHeap();
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    // Lua's allocator for one block (lua_Alloc without its first argument):
    // frees `block` when `newSize` is 0, else gives a block of `newSize` bytes
    // holding the first bytes of `block`. Refuses (null) only a growth that
    // would take the heap beyond its limit, or that the system refuses, and a
    // shrinking with nothing free once the heap is a chunk past its limit.
    void* Resize(void* block, std::size_t oldSize, std::size_t newSize);

    // Whether the limit has refused a growth (or a shrinking past it).
    bool Refused() const { return m_refused; }

private:
    // A block's size class: how many granules it takes.
    static constexpr std::size_t kGranule = 2 * sizeof(void*);
    static constexpr std::size_t kClasses = kLargestSmall / kGranule;
    static bool IsSmall(std::size_t size) { return size <= kLargestSmall; }
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

    // Whether a small block resized to another small size keeps its place.
    bool StaysInPlace(std::size_t oldSize, std::size_t newSize) const;
    // Whether the unused end of the newest chunk holds a block of `sizeClass`.
    bool FitsInNewestChunk(std::size_t sizeClass) const;
    // Whether the heap may take `bytes` more from the system.
    bool Admit(std::size_t bytes);
    // A small block for `size` bytes; `shrinking` for a large block that
    // shrinks, which may also take a free block of a larger class, or a chunk
    // beyond the limit while the heap is not past it.
    void* TakeSmall(std::size_t size, bool shrinking);
    void* PopFree(std::size_t sizeClass);
    // A free block of a class above `sizeClass`, to serve as one of that class.
    void* PopFreeAbove(std::size_t sizeClass);
    bool NewChunk(bool shrinking);
    void* TakeLarge(std::size_t size);
    void* ResizeLarge(void* block, std::size_t oldSize, std::size_t newSize);
    void Free(void* block, std::size_t size);

    std::size_t m_limit;
    std::size_t m_held = 0;                 // chunks and large blocks
    void* m_freeBlocks[kClasses + 1] = {};  // by size class, each linked through its first bytes
    char* m_cursor = nullptr;               // the unused end of the newest chunk
    char* m_chunkEnd = nullptr;
    void* m_chunks = nullptr;               // the newest chunk, linked to the older ones through its first granule
    bool m_refused = false;
};

}  // namespace script

#endif
