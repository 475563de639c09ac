// Handles are counted with atomic operations only: eight threads adding
// and releasing references to one handle through the table's shared
// entries leave it alive until the last release, which destroys it once.
#include "HFTServer.h"
#include "HandleRecord.h"

#include <ZURA/HFTSlots.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> destroyed{0};

struct ProbeRec final : public Docgraph::RefCounted<ProbeRec> {
    ProbeRec() : RefCounted(this) {}
    ~ProbeRec() override { destroyed.fetch_add(1); }
};

TEST(HandleRefCountStress, EightThreadsAddAndReleaseOneHandleAndTheDestructorRunsOnce)
{
    Docgraph::DocgraphHFTServer server;
    HFTTable table = server.Table();
    auto addRef = ZURA::EntryAt<HFTHandleAddRefProc>(table, 62);
    auto release = ZURA::EntryAt<HFTHandleReleaseProc>(table, 63);
    constexpr int kThreads = 8;
    constexpr int kRounds = 1'000'000 / kThreads;
    auto* handle = new ProbeRec();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kRounds; ++i) {
                addRef(handle);
                release(handle);
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, destroyed.load());
    release(handle);
    EXPECT_EQ(1, destroyed.load());
}

} // namespace
