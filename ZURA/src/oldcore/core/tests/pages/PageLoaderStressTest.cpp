// Threads ask a document for pages, or read objects of its file, while its
// background loader runs; built and run under ThreadSanitizer.
#include "doc_test_document.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "loader_test_util.h"
#include "pages/PageLoader.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

// A page-loaded callback runs under the page's load mutex and may ask the
// page list (its lock) for the count; a cache purge holds the page-list lock
// while it unloads pages nobody holds. The purge must not wait for a load
// mutex, or the two threads can deadlock (ThreadSanitizer reports the order).
TEST(PageLoaderStress, CachePurgesRunWhileLoadedCallbacksAskThePageList)
{
    const int pageCount = 40;
    const std::string path = PdfTestWriter::Flat(pageCount).Write("purge.pdf", "/Root 1 0 R");
    for (int round = 0; round < 3; ++round) {
        // Declared first: the loader may call the callback until the document
        // has stopped it.
        std::atomic<int> counted{0};
        TestDocument document;
        document.SetPageLoadedCallback([&](const std::shared_ptr<Core::Page>&) {
            if (document.GetPageCount() == pageCount)
                ++counted;
        });
        ASSERT_TRUE(document.Open(path));
        std::atomic<bool> done{false};
        std::thread purger([&] {
            while (!done.load())
                document.PurgePageCaches();
        });
        for (int pass = 0; pass < 3; ++pass) {
            for (int index = 0; index < pageCount; ++index)
                document.GetPage(index); // queues a load; the handle goes at once
            for (int index = 0; index < pageCount; ++index) {
                if (std::shared_ptr<Core::Page> page = document.GetPage(index))
                    page->EnsureLoaded();
            }
        }
        done = true;
        purger.join();
        EXPECT_GT(counted.load(), 0);
    }
}

namespace {

// A page whose content is a set of integer objects of the file (object n
// holds n * 10), read from their object streams when the page loads.
class ObjectsPage : public Core::Page {
public:
    ObjectsPage(Core::PDFFile& file, std::vector<uint32_t> numbers, std::atomic<int>& wrong)
        : Page(nullptr, nullptr), file_(file), numbers_(std::move(numbers)), wrong_(wrong)
    {
    }

protected:
    void DoLoadContent() override
    {
        for (uint32_t number : numbers_) {
            const auto* value =
                Core::PDFObjectCast<Core::PDFObjectInt>(file_.LoadObjByRef(Core::PDFObjectReference(number, 0)));
            if (!value || value->GetIntValue() != int64_t(number) * 10)
                ++wrong_;
        }
    }

private:
    Core::PDFFile& file_;
    std::vector<uint32_t> numbers_;
    std::atomic<int>& wrong_;
};

} // namespace

// The background loader reads objects from object streams (under the file's
// reader lock) while three other threads read objects of the same streams.
// The file keeps fewer decoded streams than the pages touch, so streams are
// dropped from its cache and decoded again while others read them.
TEST(PageLoaderStress, LoaderAndReadersShareTheDecodedObjectStreams)
{
    const int streamCount = 12;
    const int perStream = 20;
    const uint32_t objectCount = streamCount * perStream;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    for (int s = 0; s < streamCount; ++s) {
        loadertest::ObjectStreamFile::Packed stream;
        stream.number = 1000 + s;
        for (int i = 0; i < perStream; ++i) {
            const int number = 2 + s * perStream + i;
            stream.objects.emplace_back(number, std::to_string(number * 10));
        }
        stream.padding.assign(16 << 10, ' ');
        pdf.streams.push_back(std::move(stream));
    }
    loadertest::TempDir dir;
    const std::u16string path = dir.Write("shared_objstm.pdf", pdf.Build());

    for (int round = 0; round < 4; ++round) {
        Core::PDFFile file;
        file.Load(path, nullptr);
        file.SetObjectStreamCacheLimit(64 << 10);
        std::atomic<int> wrong{0};
        // Page p holds every 24th object from p on: each page touches every
        // stream.
        std::vector<std::shared_ptr<Core::Page>> pages;
        for (uint32_t p = 0; p < 24; ++p) {
            std::vector<uint32_t> numbers;
            for (uint32_t n = 2 + p; n < 2 + objectCount; n += 24)
                numbers.push_back(n);
            pages.push_back(std::make_shared<ObjectsPage>(file, numbers, wrong));
        }
        Core::PageLoader loader(&file);
        for (const auto& page : pages)
            loader.Request(page);
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t) {
            readers.emplace_back([&, t] {
                std::mt19937 random(t + round * 7);
                for (int i = 0; i < 200; ++i) {
                    const uint32_t number = 2 + random() % objectCount;
                    const auto* value =
                        Core::PDFObjectCast<Core::PDFObjectInt>(file.LoadObjByRef(Core::PDFObjectReference(number, 0)));
                    if (!value || value->GetIntValue() != int64_t(number) * 10)
                        ++wrong;
                }
            });
        }
        for (auto& reader : readers)
            reader.join();
        loader.Stop();
        for (const auto& page : pages)
            page->EnsureLoaded();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(file.GetObjectStreamDecodeCount(), size_t(streamCount)) << "streams were decoded again";
    }
}
