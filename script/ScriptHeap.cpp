#include "script/ScriptHeap.h"

#include <cstdlib>
#include <cstring>

namespace script {
namespace {

void*& Link(void* block) { return *static_cast<void**>(block); }

}  // namespace

ScriptHeap::~ScriptHeap() {
    while (m_chunks != nullptr) {
        void* older = Link(m_chunks);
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
    if (block != nullptr && IsSmall(oldSize) && IsSmall(newSize) && ClassOf(oldSize) == ClassOf(newSize))
        return block;  // the block has room for it already
    void* moved = IsSmall(newSize) ? TakeSmall(ClassOf(newSize), newSize < oldSize) : TakeLarge(newSize);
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

void* ScriptHeap::TakeSmall(std::size_t sizeClass, bool shrinking) {
    if (void* block = m_freeBlocks[sizeClass]) {
        m_freeBlocks[sizeClass] = Link(block);
        return block;
    }
    const std::size_t bytes = sizeClass * kGranule;
    if (static_cast<std::size_t>(m_chunkEnd - m_cursor) < bytes) {
        // What is left of the newest chunk stays unused: less than a large block.
        if (!shrinking && !Admit(kChunkBytes)) return nullptr;
        char* chunk = static_cast<char*>(std::malloc(kChunkBytes));
        if (chunk == nullptr) return nullptr;
        Link(chunk) = m_chunks;
        m_chunks = chunk;
        m_held += kChunkBytes;
        m_cursor = chunk + kGranule;
        m_chunkEnd = chunk + kChunkBytes;
    }
    void* block = m_cursor;
    m_cursor += bytes;
    return block;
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
        Link(block) = m_freeBlocks[sizeClass];
        m_freeBlocks[sizeClass] = block;
        return;
    }
    std::free(block);
    m_held -= size;
}

}  // namespace script
