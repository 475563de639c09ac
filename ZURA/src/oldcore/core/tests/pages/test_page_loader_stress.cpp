// Four threads ask a document for pages while its background loader runs;
// built and run under ThreadSanitizer.
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

TEST(PageLoaderStress, FourThreadsCallGetPageWhileTheLoaderRuns)
{
    const int pageCount = 40;
    const std::string path = PdfTestWriter::Flat(pageCount).Write("stress.pdf", "/Root 1 0 R");
    for (int round = 0; round < 5; ++round) {
        TestDocument document;
        ASSERT_TRUE(document.Open(path));
        std::atomic<int> seen{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 random(t + round * 17);
                for (int i = 0; i < 300; ++i) {
                    const int index = static_cast<int>(random() % (pageCount + 2)) - 1;
                    std::shared_ptr<Core::Page> page = document.GetPage(index);
                    if (!page)
                        continue;
                    ++seen;
                    switch (random() % 4) {
                    case 0: page->EnsureLoaded(); break;
                    case 1: page->Unload(); break;
                    case 2: document.PurgePageCaches(); break;
                    default: document.GetPageCount(); break;
                    }
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_GT(seen.load(), 0);
        // The document stops and joins its loader before it goes, with
        // requests possibly still queued.
    }
}
