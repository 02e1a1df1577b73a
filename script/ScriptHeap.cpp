#include "script/ScriptHeap.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#  define UIDATA_HEAP_UNDER_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define UIDATA_HEAP_UNDER_ASAN 1
#  endif
#endif
#ifdef UIDATA_HEAP_UNDER_ASAN
#  include <sanitizer/asan_interface.h>
#endif

namespace script {
namespace {

// Under AddressSanitizer the heap tells it which bytes are Lua's: the blocks
// it has handed out, at their sizes. Free blocks and the unused end of a
// chunk stay poisoned, so that a use after free or a read past a block's end
// is reported as it would be for blocks from malloc.
#ifdef UIDATA_HEAP_UNDER_ASAN
void Lend(void* bytes, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(bytes, size); }
void Withhold(void* bytes, std::size_t size) { ASAN_POISON_MEMORY_REGION(bytes, size); }
#else
void Lend(void*, std::size_t) {}
void Withhold(void*, std::size_t) {}
#endif

// A free block holds the next free block of its class; the heap reads and
// writes it only while the block is withheld from Lua.
void* NextFree(void* block) {
    Lend(block, sizeof(void*));
    return *static_cast<void**>(block);
}

void SetNextFree(void* block, void* next) {
    Lend(block, sizeof(void*));
    *static_cast<void**>(block) = next;
}

}  // namespace

ScriptHeap::~ScriptHeap() {
    while (m_chunks != nullptr) {
        void* older = NextFree(m_chunks);
        Lend(m_chunks, kChunkBytes);
        std::free(m_chunks);
        m_chunks = older;
    }
}

// Lua 5.1 relies on a shrinking or a freeing never failing: only growth is
// refused. A shrinking that finds no room takes a chunk beyond the limit; it
// hands back at least as much as it keeps.
void* ScriptHeap::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
    if (block == nullptr) oldSize = 0;
    if (newSize == 0) {
        if (block != nullptr) Free(block, oldSize);
        return nullptr;
    }
    if (block != nullptr && !IsSmall(oldSize) && !IsSmall(newSize)) return ResizeLarge(block, oldSize, newSize);
    if (block != nullptr && IsSmall(oldSize) && IsSmall(newSize) && ClassOf(oldSize) == ClassOf(newSize)) {
        Withhold(block, ClassOf(oldSize) * kGranule);
        Lend(block, newSize);
        return block;  // the block has room for it already
    }
    void* moved = IsSmall(newSize) ? TakeSmall(newSize, newSize < oldSize) : TakeLarge(newSize);
    if (moved == nullptr || block == nullptr) return moved;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    Free(block, oldSize);
    return moved;
}

bool ScriptHeap::Admit(std::size_t bytes) {
    if (m_held <= m_limit && bytes <= m_limit - m_held) return true;
    m_refused = true;
    return false;
}

void* ScriptHeap::TakeSmall(std::size_t size, bool shrinking) {
    const std::size_t sizeClass = ClassOf(size);
    void* block = m_freeBlocks[sizeClass];
    if (block != nullptr) {
        m_freeBlocks[sizeClass] = NextFree(block);
        Withhold(block, sizeof(void*));
    } else {
        const std::size_t bytes = sizeClass * kGranule;
        // What is left of the newest chunk stays unused: less than a large block.
        if (static_cast<std::size_t>(m_chunkEnd - m_cursor) < bytes && !NewChunk(shrinking)) return nullptr;
        block = m_cursor;
        m_cursor += bytes;
    }
    Lend(block, size);
    return block;
}

bool ScriptHeap::NewChunk(bool shrinking) {
    if (!shrinking && !Admit(kChunkBytes)) return false;
    char* chunk = static_cast<char*>(std::malloc(kChunkBytes));
    if (chunk == nullptr) return false;
    SetNextFree(chunk, m_chunks);  // the first granule links the chunks
    Withhold(chunk + kGranule, kChunkBytes - kGranule);
    m_chunks = chunk;
    m_held += kChunkBytes;
    m_cursor = chunk + kGranule;
    m_chunkEnd = chunk + kChunkBytes;
    return true;
}

void* ScriptHeap::TakeLarge(std::size_t size) {
    if (!Admit(size)) return nullptr;
    void* block = std::malloc(size);
    if (block != nullptr) m_held += size;
    return block;
}

void* ScriptHeap::ResizeLarge(void* block, std::size_t oldSize, std::size_t newSize) {
    if (newSize > oldSize && !Admit(newSize - oldSize)) return nullptr;
    void* resized = std::realloc(block, newSize);
    if (resized != nullptr) m_held = m_held - oldSize + newSize;
    return resized;
}

void ScriptHeap::Free(void* block, std::size_t size) {
    if (IsSmall(size)) {
        const std::size_t sizeClass = ClassOf(size);
        SetNextFree(block, m_freeBlocks[sizeClass]);
        Withhold(block, sizeClass * kGranule);
        m_freeBlocks[sizeClass] = block;
        return;
    }
    std::free(block);
    m_held -= size;
}

}  // namespace script
