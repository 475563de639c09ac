// Many threads asking for atoms and singletons at once: every thread sees the
// same atoms, and a contested block is made exactly once.
#include <atom/atom.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_creates{0};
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
            for (int i = 0; i < kNames; ++i) {
                // Each thread walks the names in its own order.
                const int n = (i * 7 + t * 31) % kNames;
                const std::string name = "name-" + std::to_string(n);
                int32_t atom = -1;
                ASSERT_EQ(SLGetAtomFromString(name.c_str(), &atom), 0);
                const char* text = nullptr;
                ASSERT_EQ(SLGetStringFromAtom(atom, &text), 0);
                ASSERT_EQ(name, text);
                seen[t][n] = atom;
            }
            void* data = nullptr;
            if (GetSingletonStaticData(99, 16, &data) == SL_ATOM_NOT_FOUND) {
                ASSERT_EQ(CreateSingletonStaticData(99, 16, CountCreate, nullptr), 0);
                ASSERT_EQ(GetSingletonStaticData(99, 16, &data), 0);
            }
            EXPECT_EQ(*static_cast<int*>(data), 7);
            blocks[t] = data;
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(blocks[t], blocks[0]);
    }
    EXPECT_EQ(g_creates.load(), 1);
}

// Stands for the lock of a library that create callbacks call into (the
// service provider's): it is taken inside a callback, and held by threads
// that use the storage.
std::mutex g_providerLock;

void SL_STDCALL CreateAskingTheProvider(void* data)
{
    std::lock_guard lock(g_providerLock);
    *static_cast<int*>(data) = 1;
}

// Under ThreadSanitizer a callback run inside atom's lock makes the order
// storage -> provider, and the second thread makes provider -> storage: a
// lock-order inversion that TSan reports even when the threads never meet.
TEST(AtomConcurrency, CreateCallbacksRunOutsideTheStorageLock)
{
    std::thread creator([] { EXPECT_EQ(CreateSingletonStaticData(201, 4, CreateAskingTheProvider, nullptr), 0); });
    creator.join();
    std::thread user([] {
        std::lock_guard lock(g_providerLock);
        void* data = nullptr;
        ASSERT_EQ(GetSingletonStaticData(201, 4, &data), 0);
        EXPECT_EQ(*static_cast<int*>(data), 1);
        EXPECT_EQ(CreateSingletonStaticData(202, 4, nullptr, nullptr), 0);
    });
    user.join();
}

// A create callback that waits for another thread using the storage (a
// factory that waits on its worker threads) finishes; the block being built
// is handed to the other threads only once its callback has returned.
std::atomic<bool> g_otherThreadSawUnbuilt{false};
void SL_STDCALL CreateWaitingOnAThread(void* data)
{
    std::thread worker([] {
        void* other = nullptr;
        g_otherThreadSawUnbuilt = GetSingletonStaticData(211, 4, &other) == SL_ATOM_NOT_FOUND;
        EXPECT_EQ(CreateSingletonStaticData(212, 4, nullptr, nullptr), 0);
    });
    worker.join();
    *static_cast<int*>(data) = 5;
}

TEST(AtomConcurrency, ACreateCallbackMayWaitOnThreadsThatUseTheStorage)
{
    auto done = std::async(std::launch::async,
        [] { return CreateSingletonStaticData(211, 4, CreateWaitingOnAThread, nullptr); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "a create callback waiting on a thread hangs\n");
        std::_Exit(1);
    }
    EXPECT_EQ(done.get(), 0);
    EXPECT_TRUE(g_otherThreadSawUnbuilt.load());
    void* data = nullptr;
    ASSERT_EQ(GetSingletonStaticData(211, 4, &data), 0);
    EXPECT_EQ(*static_cast<int*>(data), 5);
}

// Threads that ask for a block while its callback runs wait for it and never
// see it half-built.
std::atomic<bool> g_slowCreateStarted{false};
void SL_STDCALL SlowCreate(void* data)
{
    g_slowCreateStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    *static_cast<int*>(data) = 9;
}

TEST(AtomConcurrency, OtherThreadsWaitForABlockBeingBuilt)
{
    std::thread builder([] { EXPECT_EQ(CreateSingletonStaticData(221, 4, SlowCreate, nullptr), 0); });
    while (!g_slowCreateStarted.load())
        std::this_thread::yield();
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([] {
            void* data = nullptr;
            if (GetSingletonStaticData(221, 4, &data) == SL_ATOM_NOT_FOUND) {
                ASSERT_EQ(CreateSingletonStaticData(221, 4, SlowCreate, nullptr), 0);
                ASSERT_EQ(GetSingletonStaticData(221, 4, &data), 0);
            }
            EXPECT_EQ(*static_cast<int*>(data), 9);
        });
    }
    builder.join();
    for (auto& reader : readers)
        reader.join();
}

} // namespace
