#include "script/ScriptHeap.h"

#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "platform/Compiler.h"

#ifdef UIDATA_UNDER_ASAN
#  include <sanitizer/asan_interface.h>
#endif

namespace script {
namespace {

// Under AddressSanitizer the heap tells it which bytes are Lua's: the blocks
// it has handed out, at their sizes. Free blocks and the unused end of a
// chunk stay poisoned, so that a use after free or a read past a block's end
// is reported as it would be for blocks from malloc.
#ifdef UIDATA_UNDER_ASAN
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
        std::free(m_chunks);
        m_chunks = older;
    }
}

// Lua 5.1 relies on a shrinking or a freeing never failing: only growth is
// refused. A small block that shrinks stays where it is when no block of the
// smaller class is at hand (from then on it counts as one of that class). A
// large block that shrinks into a small one hands more back to the system
// than it keeps: it takes a free block of its class or of any larger one, or
// a new chunk within the limit; with none of these it stays where it is.
void* ScriptHeap::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
    if (block == nullptr) oldSize = 0;
    if (newSize == 0) {
        if (block != nullptr) Free(block, oldSize);
        return nullptr;
    }
    if (block != nullptr && !IsSmall(oldSize) && !IsSmall(newSize)) return ResizeLarge(block, oldSize, newSize);
    if (block != nullptr && IsSmall(oldSize) && IsSmall(newSize) && StaysInPlace(oldSize, newSize)) {
        Withhold(block, ClassOf(oldSize) * kGranule);
        Lend(block, newSize);
        return block;
    }
    // Here a shrinking is one of a large block into a small one.
    const bool shrinking = block != nullptr && newSize < oldSize;
    void* moved = IsSmall(newSize) ? TakeSmall(newSize, shrinking) : TakeLarge(newSize);
    if (moved == nullptr) return shrinking ? KeepAsSmall(block, oldSize, newSize) : nullptr;
    if (block == nullptr) return moved;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    Free(block, oldSize);
    return moved;
}

bool ScriptHeap::StaysInPlace(std::size_t oldSize, std::size_t newSize) const {
    const std::size_t sizeClass = ClassOf(newSize);
    if (sizeClass == ClassOf(oldSize)) return true;  // the block has room for it already
    return newSize < oldSize && m_freeBlocks[sizeClass] == nullptr && !FitsInNewestChunk(sizeClass);
}

bool ScriptHeap::FitsInNewestChunk(std::size_t sizeClass) const {
    return static_cast<std::size_t>(m_chunkEnd - m_cursor) >= sizeClass * kGranule;
}

bool ScriptHeap::Admit(std::size_t bytes) {
    if (Fits(bytes)) return true;
    m_refused = true;
    return false;
}

void* ScriptHeap::TakeSmall(std::size_t size, bool shrinking) {
    const std::size_t sizeClass = ClassOf(size);
    void* block = PopFree(sizeClass);
    // What is left of the newest chunk stays unused: less than a large block.
    if (block == nullptr && !FitsInNewestChunk(sizeClass)) {
        if (shrinking) block = PopFreeAbove(sizeClass);
        if (block == nullptr && !NewChunk(!shrinking)) return nullptr;
    }
    if (block == nullptr) {
        block = m_cursor;
        m_cursor += sizeClass * kGranule;
    }
    Lend(block, size);
    return block;
}

void* ScriptHeap::PopFree(std::size_t sizeClass) {
    void* block = m_freeBlocks[sizeClass];
    if (block == nullptr) return nullptr;
    m_freeBlocks[sizeClass] = NextFree(block);
    Withhold(block, sizeof(void*));
    return block;
}

void* ScriptHeap::PopFreeAbove(std::size_t sizeClass) {
    for (std::size_t larger = sizeClass + 1; larger <= kClasses; ++larger)
        if (void* block = PopFree(larger)) return block;
    return nullptr;
}

bool ScriptHeap::NewChunk(bool growth) {
    if (growth ? !Admit(kChunkBytes) : !Fits(kChunkBytes)) return false;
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

// A large block's header, one granule before it, is unused until the block
// is kept as a small one; then it links the block with the chunks.
namespace {

char* HeaderOf(void* block) { return static_cast<char*>(block) - ScriptHeap::kGranule; }

}  // namespace

void* ScriptHeap::TakeLarge(std::size_t size) {
    if (!Admit(size) || size > static_cast<std::size_t>(-1) - kGranule) return nullptr;
    char* header = static_cast<char*>(std::malloc(kGranule + size));
    if (header == nullptr) return nullptr;
    Withhold(header, kGranule);
    m_held += size;
    return header + kGranule;
}

void* ScriptHeap::ResizeLarge(void* block, std::size_t oldSize, std::size_t newSize) {
    const bool growth = newSize > oldSize;
    if (growth && (!Admit(newSize - oldSize) || newSize > static_cast<std::size_t>(-1) - kGranule)) return nullptr;
    char* header = static_cast<char*>(std::realloc(HeaderOf(block), kGranule + newSize));
    // A shrinking the system refuses keeps the block, still counted at its old size.
    if (header == nullptr) return growth ? nullptr : block;
    Withhold(header, kGranule);
    m_held = m_held - oldSize + newSize;
    return header + kGranule;
}

void* ScriptHeap::KeepAsSmall(void* block, std::size_t oldSize, std::size_t newSize) {
    char* header = HeaderOf(block);
    SetNextFree(header, m_chunks);
    Withhold(header, kGranule);
    m_chunks = header;
    // Its bytes stay counted: the heap holds them until it goes.
    Withhold(static_cast<char*>(block) + newSize, oldSize - newSize);
    return block;
}

void ScriptHeap::Free(void* block, std::size_t size) {
    if (IsSmall(size)) {
        const std::size_t sizeClass = ClassOf(size);
        SetNextFree(block, m_freeBlocks[sizeClass]);
        Withhold(block, sizeClass * kGranule);
        m_freeBlocks[sizeClass] = block;
        return;
    }
    std::free(HeaderOf(block));
    m_held -= size;
}

HeapState::HeapState(std::size_t limitBytes)
    : m_heap(limitBytes), m_state(lua_newstate(&ScriptHeap::Allocate, &m_heap)) {}

HeapState::~HeapState() {
    if (m_state != nullptr) lua_close(m_state);
}

}  // namespace script
