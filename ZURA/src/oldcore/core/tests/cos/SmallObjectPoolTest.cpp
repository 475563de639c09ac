// The small-object pool: blocks of every size class never overlap while held,
// come back for reuse once freed, and stay sound when several threads take
// and return blocks at once.
#include "cos/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Core::SmallObjectPool;

struct Held {
    void* block;
    size_t size;
    uint8_t fill;
};

// Takes blocks of sizes 1 .. kLargestBlock + 8 (the last ones from the
// general allocator), fills each with its own byte, frees every other one
// and takes again, then checks every byte of every block still held.
void Churn(int seed, int rounds)
{
    std::vector<Held> held;
    for (int round = 0; round < rounds; ++round) {
        for (size_t size = 1; size <= SmallObjectPool::kLargestBlock + 8; ++size) {
            void* block = SmallObjectPool::Allocate(size);
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % (size >= 8 ? 8 : 1), 0u) << size;
            const auto fill = static_cast<uint8_t>(seed * 31 + round * 7 + size);
            std::memset(block, fill, size);
            held.push_back({block, size, fill});
        }
        for (size_t i = held.size(); i-- > 0;) {
            if (i % 2 == 0) {
                SmallObjectPool::Free(held[i].block, held[i].size);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const Held& h : held) {
        const auto* bytes = static_cast<const uint8_t*>(h.block);
        for (size_t i = 0; i < h.size; ++i)
            ASSERT_EQ(bytes[i], h.fill) << "block of " << h.size << " overwritten";
        SmallObjectPool::Free(h.block, h.size);
    }
}

TEST(SmallObjectPool, BlocksDoNotOverlapAndAreReused)
{
    Churn(1, 200);
    // A block freed is the next one handed out for its size class.
    void* first = SmallObjectPool::Allocate(40);
    SmallObjectPool::Free(first, 40);
    void* again = SmallObjectPool::Allocate(36);
    EXPECT_EQ(again, first);
    SmallObjectPool::Free(again, 36);
}

TEST(SmallObjectPool, ThreadsTakeAndReturnBlocksAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] { Churn(t + 2, 100); });
    for (auto& thread : threads)
        thread.join();
}

} // namespace
