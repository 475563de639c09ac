// Many threads asking for atoms and singletons at once: every thread sees the
// same atoms, and a contested block is made exactly once.
#include <atom/atom.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_creates{0};
// The counter is atomic because any of the racing threads may trigger this callback; the 7 lets
// each one check that its block was initialised.
void SL_STDCALL CountCreate(void* data)
{
    g_creates.fetch_add(1);
    *static_cast<int*>(data) = 7;
}

TEST(AtomConcurrency, AtomsAndSingletonsAreConsistentAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 500;
    std::vector<std::vector<int32_t>> seen(kThreads, std::vector<int32_t>(kNames));
    std::vector<void*> blocks(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // 7 shares no factor with 500, so each thread visits every name once and fills its
            // whole row; thread 1 starts at 31, 38, 45.
            for (int i = 0; i < kNames; ++i) {
                // Each thread walks the names in its own order.
                const int n = (i * 7 + t * 31) % kNames;
                const std::string name = "name-" + std::to_string(n);
                int32_t atom = -1;
                ASSERT_EQ(SLGetAtomFromString(name.c_str(), &atom), 0);
                const char* text = nullptr;
                ASSERT_EQ(SLGetStringFromAtom(atom, &text), 0);
                ASSERT_EQ(name, text);
                // Indexed by name, not by visit order, so that rows can be compared; each thread
                // writes only its own row and needs no lock.
                seen[t][n] = atom;
            }
            void* data = nullptr;
            // Several threads can get SL_ATOM_NOT_FOUND together, so a create that loses the race
            // must still return 0.
            if (GetSingletonStaticData(99, 16, &data) == SL_ATOM_NOT_FOUND) {
                ASSERT_EQ(CreateSingletonStaticData(99, 16, CountCreate, nullptr), 0);
                ASSERT_EQ(GetSingletonStaticData(99, 16, &data), 0);
            }
            EXPECT_EQ(*static_cast<int*>(data), 7);
            blocks[t] = data;
        });
    }
    go = true;
    // After the joins the plain vectors can be read without a race.
    for (auto& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(blocks[t], blocks[0]);
    }
    EXPECT_EQ(g_creates.load(), 1);
}

} // namespace
