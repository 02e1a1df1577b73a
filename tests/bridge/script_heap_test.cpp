// The memory of a script call's Lua state: blocks keep their bytes through
// every change of size, small ones across their size classes and into large
// ones and back; the limit refuses growth only, a shrinking never fails, and
// what is freed is taken again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Compiler.h"
#include "script/ScriptHeap.h"

namespace {

using script::ScriptHeap;

constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
constexpr std::size_t kSmall = ScriptHeap::kLargestSmall;

void Fill(void* block, std::size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, std::size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    return true;
}

// Each path resizes one block through the sizes given, checking at every
// step that the bytes both sizes share came along.
TEST(ScriptHeapTest, ABlockKeepsItsBytesThroughEveryResize) {
    const struct {
        const char* what;
        std::vector<std::size_t> sizes;
    } kPaths[] = {
        {"within one size class", {1, 3, 8}},
        {"small, growing class by class", {1, 17, 33, 100, 257, kSmall}},
        {"small into large and back", {24, kSmall + 1, 4096, kSmall, 40}},
        {"large, growing and shrinking", {1000, 70000, 1000, 600}},
        {"large straight to the smallest", {100000, 1}},
    };
    for (const auto& path : kPaths) {
        SCOPED_TRACE(path.what);
        ScriptHeap heap(kUnlimited);
        void* block = heap.Resize(nullptr, 0, path.sizes[0]);
        ASSERT_NE(block, nullptr);
        Fill(block, path.sizes[0], 11);
        for (std::size_t step = 1; step < path.sizes.size(); ++step) {
            const std::size_t before = path.sizes[step - 1], after = path.sizes[step];
            block = heap.Resize(block, before, after);
            ASSERT_NE(block, nullptr) << before << " to " << after;
            EXPECT_TRUE(Holds(block, before < after ? before : after, 11)) << before << " to " << after;
            Fill(block, after, 11);
        }
        EXPECT_EQ(heap.Resize(block, path.sizes.back(), 0), nullptr);
        EXPECT_FALSE(heap.Refused());
    }
}

// Blocks taken at once never overlap, whatever their classes.
TEST(ScriptHeapTest, LiveBlocksAreDistinct) {
    ScriptHeap heap(kUnlimited);
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (std::size_t i = 0; i < 5000; ++i) {
        const std::size_t size = 1 + (i * 37) % (2 * kSmall);
        void* block = heap.Resize(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        Fill(block, size, static_cast<unsigned char>(i));
        blocks.emplace_back(block, size);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(Holds(blocks[i].first, blocks[i].second, static_cast<unsigned char>(i))) << "block " << i;
    for (const auto& [block, size] : blocks) heap.Resize(block, size, 0);
}

TEST(ScriptHeapTest, TheLimitRefusesGrowth) {
    ScriptHeap heap(2 * ScriptHeap::kChunkBytes);
    // Small blocks fill the two chunks that the limit admits; the next one is refused.
    std::vector<void*> blocks;
    while (void* block = heap.Resize(nullptr, 0, kSmall)) blocks.push_back(block);
    EXPECT_TRUE(heap.Refused());
    EXPECT_GE(blocks.size() * kSmall, ScriptHeap::kChunkBytes);
    EXPECT_EQ(heap.Resize(nullptr, 0, 2 * kSmall), nullptr);  // nor a large one

    // A freed block is there for the next block of its class, within the limit.
    heap.Resize(blocks.back(), kSmall, 0);
    EXPECT_NE(heap.Resize(nullptr, 0, kSmall), nullptr);
}

// Lua 5.1 relies on a shrinking never failing, also at the limit, and the
// heap never goes beyond its limit: a block that shrinks takes a smaller one
// at hand (a free one of a larger class, up to the largest, gives a large
// block's room back) or stays where it is.
TEST(ScriptHeapTest, ShrinkingAtTheLimitNeverFails) {
    constexpr std::size_t kLarge = 2 * kSmall;
    ScriptHeap heap(ScriptHeap::kChunkBytes + 3 * kLarge);
    void* large[3];
    for (void*& block : large) {
        block = heap.Resize(nullptr, 0, kLarge);
        ASSERT_NE(block, nullptr);
        Fill(block, kLarge, 9);
    }
    void* medium = heap.Resize(nullptr, 0, kSmall);  // the one chunk the limit admits
    void* spare = heap.Resize(nullptr, 0, kSmall);   // of the largest class
    ASSERT_NE(medium, nullptr);
    ASSERT_NE(spare, nullptr);
    while (heap.Resize(nullptr, 0, 1) != nullptr) {
    }
    ASSERT_TRUE(heap.Refused());

    // A small block with no smaller one at hand stays where it is.
    Fill(medium, 1, 5);
    EXPECT_EQ(heap.Resize(medium, kSmall, 1), medium);
    EXPECT_TRUE(Holds(medium, 1, 5));

    // A large one takes a free block of the largest class, and its room comes back.
    heap.Resize(spare, kSmall, 0);
    void* shrunk = heap.Resize(large[0], kLarge, 1);
    EXPECT_EQ(shrunk, spare);
    EXPECT_TRUE(Holds(shrunk, 1, 9));
    void* regrown = heap.Resize(nullptr, 0, kLarge);
    EXPECT_NE(regrown, nullptr);

    // With nothing at hand it stays where it is, a small block from now on;
    // the limit holds.
    EXPECT_EQ(heap.Resize(large[1], kLarge, 1), large[1]);
    EXPECT_TRUE(Holds(large[1], 1, 9));
    EXPECT_EQ(heap.Resize(nullptr, 0, kLarge), nullptr);
    heap.Resize(large[1], 1, 0);
    EXPECT_EQ(heap.Resize(nullptr, 0, 1), large[1]);

    // Large to large shrinks in place or not, keeping the bytes.
    void* smaller = heap.Resize(large[2], kLarge, kSmall + 1);
    ASSERT_NE(smaller, nullptr);
    EXPECT_TRUE(Holds(smaller, kSmall + 1, 9));
    heap.Resize(smaller, kSmall + 1, 0);
    heap.Resize(regrown, kLarge, 0);
}

// Every block is aligned to a granule, which is all Lua needs (see the header).
TEST(ScriptHeapTest, BlocksAreAlignedToAGranule) {
    ScriptHeap heap(kUnlimited);
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (const std::size_t size : {1u, 7u, 8u, 9u, 24u, 100u, 512u, 513u, 1000u, 70000u}) {
        void* block = heap.Resize(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % ScriptHeap::kGranule, 0u) << size;
        EXPECT_GE(ScriptHeap::kGranule, alignof(double));
        blocks.emplace_back(block, size);
    }
    for (const auto& [block, size] : blocks) heap.Resize(block, size, 0);
}

TEST(ScriptHeapTest, FreedLargeBlocksGiveTheirRoomBack) {
    ScriptHeap heap(ScriptHeap::kChunkBytes);
    for (int round = 0; round < 100; ++round) {
        void* block = heap.Resize(nullptr, 0, ScriptHeap::kChunkBytes / 2);
        ASSERT_NE(block, nullptr) << "round " << round;
        block = heap.Resize(block, ScriptHeap::kChunkBytes / 2, ScriptHeap::kChunkBytes);
        ASSERT_NE(block, nullptr) << "round " << round;
        EXPECT_EQ(heap.Resize(block, ScriptHeap::kChunkBytes, ScriptHeap::kChunkBytes + 1), nullptr);
        heap.Resize(block, ScriptHeap::kChunkBytes, 0);
    }
}

#ifdef UIDATA_UNDER_ASAN
// AddressSanitizer sees the heap's blocks as it sees malloc's: a byte past a
// block's size, or of a freed block, is reported.
TEST(ScriptHeapDeathTest, AddressSanitizerSeesTheBlocks) {
    const auto touch = [](std::size_t size, std::size_t offset, bool freeFirst) {
        ScriptHeap heap(kUnlimited);
        auto* block = static_cast<volatile char*>(heap.Resize(nullptr, 0, size));
        if (freeFirst) heap.Resize(const_cast<char*>(block), size, 0);
        block[offset] = 1;
    };
    EXPECT_DEATH(touch(24, 24, false), "use-after-poison");
    EXPECT_DEATH(touch(24, 0, true), "use-after-poison");
    EXPECT_DEATH(touch(kSmall, 8, true), "use-after-poison");
}
#endif

}  // namespace
