// Handles are counted with atomic operations only: eight threads adding
// and releasing references to one handle through the table's shared
// entries leave it alive until the last release, which destroys it once.
// A document closed while its pages load in the background stops its
// loader before any part of it goes. Threads that take and let go of the
// same pages, each reading their content, always find it whole, whether the
// last handle released it or not.
#include "DocgraphTestSupport.h"
#include "Common/Entries.h"
#include "Common/HFTServer.h"
#include "Common/HandleRecord.h"

#include <ZURA/HFTSlots.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The count covers the whole process and is not reset, so another test destroying a ProbeRec would
// shift the exact 0 and 1 expected below.
std::atomic<int> destroyed{0};

struct ProbeRec final : public Docgraph::RefCounted<ProbeRec> {
    ProbeRec() : RefCounted(this) {}
    ~ProbeRec() override { destroyed.fetch_add(1); }
};

TEST(HandleRefCountStress, EightThreadsAddAndReleaseOneHandleAndTheDestructorRunsOnce)
{
    Docgraph::DocgraphHFTServer server;
    HFTTable table = server.Table();
    // The slot number picks the function and the template argument gives its type, so the two must
    // agree: 62 adds a reference and 63 releases one.
    auto addRef = ZURA::EntryAt<HFTHandleAddRefProc>(table, 62);
    auto release = ZURA::EntryAt<HFTHandleReleaseProc>(table, 63);
    constexpr int kThreads = 8;
    // 1,000,000 / 8 gives 125,000 rounds per thread, so the threads together make a million pairs
    // of calls on one handle.
    constexpr int kRounds = 1'000'000 / kThreads;
    auto* handle = new ProbeRec();
    // Holds back the threads started first until all eight exist, so that their loops overlap
    // instead of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kRounds; ++i) {
                // Each thread adds before it releases, so however the threads interleave the count
                // stays at or above the one reference the handle was created with.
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
    // Gives up the reference from creation, the last one left once the threads are joined. The
    // handle must not be used after this.
    release(handle);
    EXPECT_EQ(1, destroyed.load());
}

std::atomic<int> pagesLoaded{0};

void ZURA_STDCALL CountLoaded(uint32_t, void*)
{
    pagesLoaded.fetch_add(1);
}

TEST(HandleRefCountStress, ClosingADocumentWhilePagesLoadStopsTheLoaderFirst)
{
    const std::filesystem::path folder = docgraphtest::ScratchFolder("closing");
    docgraphtest::WriteNumberedPages(folder / "pages.pdf", 12);
    const std::u16string resources = docgraphtest::Wide(ZURA_RESOURCES_DIR);
    const std::u16string temporary = docgraphtest::Wide(folder.string());
    // The struct takes raw pointers into the strings, so both are named locals that live to the
    // end of the test.
    const ZURAInitData init{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    ASSERT_EQ(PD_OK, Docgraph::PDInit(&init));
    const std::u16string path = docgraphtest::Wide((folder / "pages.pdf").string());
    const _PDDocOpenParamsRec open{
        sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
    // Whether the loader is still busy at the close depends on timing, so the open and close are
    // repeated to meet different moments.
    for (int round = 0; round < 50; ++round) {
        PDDoc doc = nullptr;
        ASSERT_EQ(PD_OK, Docgraph::PDDocOpen(&open, &doc));
        Docgraph::PDDocRegisterPageLoadedCallback(doc, &CountLoaded, nullptr);
        // Pages are taken from index 11 down to 0 and released at once, so the test holds no page
        // handle when the document closes.
        for (int32_t i = 11; i >= 0; --i) {
            PDPage page = nullptr;
            ASSERT_EQ(PD_OK, Docgraph::PDDocGetPage(doc, i, &page));
            Docgraph::HFTHandleRelease(page);
        }
        // Closes without waiting for outstanding loads. No expectation follows, so a failure here
        // would show as a crash or a hang.
        Docgraph::PDDocClose(doc);
    }
    Docgraph::PDDone();
}

TEST(HandleRefCountStress, ThreadsTakingAndReleasingPagesAlwaysReadTheirWholeContent)
{
    const std::filesystem::path folder = docgraphtest::ScratchFolder("releasing");
    docgraphtest::WriteNumberedPages(folder / "pages.pdf", 4);
    const std::u16string resources = docgraphtest::Wide(ZURA_RESOURCES_DIR);
    const std::u16string temporary = docgraphtest::Wide(folder.string());
    const ZURAInitData init{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    ASSERT_EQ(PD_OK, Docgraph::PDInit(&init));
    const std::u16string path = docgraphtest::Wide((folder / "pages.pdf").string());
    const _PDDocOpenParamsRec open{
        sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, Docgraph::PDDocOpen(&open, &doc));
    constexpr int kThreads = 6;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while threads start.
        // The rest is captured by reference, so the threads must be joined before these locals go.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Two threads on each of the pages 1 to 3.
                PDPage page = nullptr;
                // In round 0 threads 0 and 3 take page index 1, threads 1 and 4 index 2, threads 2
                // and 5 index 3; each round moves every thread on by one.
                if (Docgraph::PDDocGetPage(doc, 1 + (t + round) % 3, &page) != PD_OK) {
                    ++wrong;
                    continue;
                }
                PDEContent content = nullptr;
                int32_t count = 0;
                // The calls are chained so that elements are counted only on content that was
                // obtained. A round adds at most one to the failures, and the page is released
                // either way.
                if (Docgraph::PDPageGetReadOnlyContent(page, &content) != PD_OK
                    || Docgraph::PDEContentGetNumElems(content, &count) != PD_OK || count != 1) {
                    ++wrong;
                }
                if (content != nullptr) {
                    Docgraph::HFTHandleRelease(content);
                }
                Docgraph::HFTHandleRelease(page);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    Docgraph::PDDocClose(doc);
    Docgraph::PDDone();
}

} // namespace
