// Fuzzes ScriptHeap on its own: the input is a sequence of resizes of up to
// 64 live blocks, each to a size of every kind (zero, small, across the size
// classes, large), under a limit the input chooses. Findings: two live blocks
// that overlap, a block not aligned to a granule, bytes lost in a resize, a
// shrinking or freeing that failed, a growth refused below the limit, and
// (under AddressSanitizer) any touch of memory the heap has not lent.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/ScriptHeap.h"

namespace {

using script::ScriptHeap;

constexpr std::size_t kSlots = 64;

struct Block {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    unsigned char seed = 0;
};

[[noreturn]] void Fail(const char* what, std::size_t oldSize, std::size_t newSize) {
    std::fprintf(stderr, "%s (resize from %zu to %zu bytes)\n", what, oldSize, newSize);
    std::abort();
}

unsigned char ByteAt(const Block& block, std::size_t i) { return static_cast<unsigned char>(block.seed + i * 31); }

// The bytes of a block that are written and checked: all of a small one; of
// a large one its first and last 512 and every 61st between, so that an
// input of thousands of resizes stays quick.
template <typename Visit>
bool Sample(std::size_t size, Visit visit) {
    const std::size_t ends = 512;
    for (std::size_t i = 0; i < size; i += (i < ends || size - i <= ends) ? 1 : 61)
        if (!visit(i)) return false;
    return true;
}

void Fill(Block& block) {
    Sample(block.size, [&block](std::size_t i) {
        block.bytes[i] = ByteAt(block, i);
        return true;
    });
}

// Whether the bytes Fill wrote below `size` are there still.
bool Holds(const Block& block, std::size_t size) {
    return Sample(block.size, [&block, size](std::size_t i) { return i >= size || block.bytes[i] == ByteAt(block, i); });
}

// A size from two input bytes: mostly small ones, around the largest small
// size, and large ones up to a chunk.
std::size_t SizeFrom(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 8) {
        case 0: return 0;
        case 1: return value % 17;
        case 2:
        case 3: return value;
        case 4: return ScriptHeap::kLargestSmall - 8 + value % 16;
        case 5: return value * 8u;
        case 6: return ScriptHeap::kLargestSmall + value * 64u;
        default: return value * 256u;
    }
}

bool Overlap(const Block& one, const Block& other) {
    if (one.bytes == nullptr || other.bytes == nullptr || one.size == 0 || other.size == 0) return false;
    return one.bytes < other.bytes + other.size && other.bytes < one.bytes + one.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The limit: from one chunk to 64 chunks.
    const std::size_t limit = ScriptHeap::kChunkBytes * (1 + data[0] % 64);
    ScriptHeap heap(limit);
    Block blocks[kSlots];
    for (std::size_t at = 1; at + 3 <= size; at += 3) {
        Block& block = blocks[data[at] % kSlots];
        const std::size_t oldSize = block.size;
        const std::size_t newSize = SizeFrom(data[at + 1], data[at + 2]);
        if (block.bytes == nullptr && newSize == 0) continue;
        void* resized = heap.Resize(block.bytes, oldSize, newSize);
        if (newSize == 0) {
            if (resized != nullptr) Fail("a freeing returned a block", oldSize, newSize);
            block = Block();
            continue;
        }
        if (resized == nullptr) {
            if (block.bytes != nullptr && newSize <= oldSize) Fail("a shrinking failed", oldSize, newSize);
            if (!heap.Refused()) Fail("a growth refused without a refusal of the limit", oldSize, newSize);
            continue;
        }
        if (reinterpret_cast<std::uintptr_t>(resized) % ScriptHeap::kGranule != 0)
            Fail("a block not aligned to a granule", oldSize, newSize);
        block.bytes = static_cast<unsigned char*>(resized);
        if (!Holds(block, oldSize < newSize ? oldSize : newSize)) Fail("bytes lost in a resize", oldSize, newSize);
        block.size = newSize;
        block.seed = static_cast<unsigned char>(data[at] + at);
        Fill(block);
        for (const Block& other : blocks)
            if (&other != &block && Overlap(block, other)) Fail("two live blocks overlap", oldSize, newSize);
    }
    for (const Block& block : blocks)
        if (!Holds(block, block.size)) Fail("a live block lost its bytes", block.size, block.size);
    for (Block& block : blocks)
        if (block.bytes != nullptr) heap.Resize(block.bytes, block.size, 0);
    return 0;
}
