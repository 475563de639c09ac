// Threads read page content while the background loader loads it and while
// a page's content is written back; built and run under ThreadSanitizer.
#include "content/Clip_Objects.h"
#include "content/PageElementSequence.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "doc_test_document.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "loader_test_util.h"
#include "pages/Page.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Core;

namespace {

// count pages, each drawing a square of its own size from a stream of its own.
std::filesystem::path WriteDrawnPages(const loadertest::TempDir& dir, int count)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    std::string kids;
    for (int i = 0; i < count; ++i) {
        const int page = 3 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        writer.Object(page,
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents " + std::to_string(page + 1) + " 0 R>>");
        const std::string content = "q 0 0 1 rg 10 10 " + std::to_string(1 + i) + " 50 re f Q 0 0 m 100 100 l S";
        writer.Object(page + 1, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream");
    }
    writer.Object(2, "<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]>>");
    const std::filesystem::path path = dir.Path() / "drawn.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    return path;
}

std::shared_ptr<VectorImage> Square(float x)
{
    CElement_Graphics_State state;
    state.fillColor = Color::MakeGray(0.5f);
    auto square = std::make_shared<VectorImage>(state);
    square->AppendRect(x, x, 10, 10);
    square->paintOperator = VectorImage::Fill;
    return square;
}

} // namespace

TEST(PageContentStress, FourThreadsReadPagesWhileTheLoaderLoadsThem)
{
    const int pageCount = 200;
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteDrawnPages(dir, pageCount).string()));
    // Every page is asked for in the background first (as a viewer opening
    // the document does); the threads then want pages in random order.
    for (int i = 0; i < pageCount; ++i)
        document.GetPage(i);
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t * 7919 + 1));
            for (int i = 0; i < 150; ++i) {
                std::shared_ptr<Page> page = document.GetPageWithoutLoad(static_cast<int>(random() % pageCount));
                page->EnsureLoaded();
                SequenceReadLock content(page);
                if (!content.Get() || page->GetLoadState() != PageLoadState::Loaded)
                    ++missing;
                else
                    static_cast<void>(content->GetBBox());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < pageCount; ++i)
        document.GetPageWithoutLoad(i)->EnsureLoaded();
    EXPECT_EQ(missing.load(), 0);
    // Each page loaded exactly once, whoever loaded it.
    std::vector<int> loaded = document.LoadedPages();
    std::sort(loaded.begin(), loaded.end());
    std::vector<int> expected(pageCount);
    for (int i = 0; i < pageCount; ++i)
        expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(loaded, expected);
}

// Threads draw pages as their content is read while others load the same
// pages and the loader loads them in the background: each walk hands over
// the page's two elements, its own square first, whether it read them or
// found the page loaded.
TEST(PageContentStress, WalksReadPagesWhileOthersLoadThem)
{
    const int pageCount = 120;
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteDrawnPages(dir, pageCount).string()));
    for (int i = 0; i < pageCount; i += 2)
        document.GetPage(i);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t * 104729 + 3));
            for (int i = 0; i < 120; ++i) {
                const int index = static_cast<int>(random() % pageCount);
                std::shared_ptr<Page> page = document.GetPageWithoutLoad(index);
                if (t % 2 == 1) {
                    page->EnsureLoaded();
                    continue;
                }
                std::vector<Math::Rectangle> boxes;
                page->StreamContent([&](const std::shared_ptr<PageElement>& element) {
                    boxes.push_back(element->GetBBox());
                    return true;
                });
                if (boxes.size() != 2 || std::fabs(std::fabs(boxes[0].x2 - boxes[0].x1) - float(1 + index)) > 0.01f)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A text object writes its children under its own clip for a moment; readers
// of the content must never see that.
TEST(PageContentStress, ReadersWalkATextObjectWhileItsPageIsSaved)
{
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteDrawnPages(dir, 1).string()));
    std::shared_ptr<Page> page = document.GetPageWithoutLoad(0);
    page->EnsureLoaded();
    std::vector<std::shared_ptr<CClipping>> clips;
    {
        SequenceWriteLock content(page);
        ASSERT_TRUE(content.Get());
        auto text = std::make_shared<TextObject>(nullptr);
        for (int i = 0; i < 4; ++i) {
            std::shared_ptr<VectorImage> child = Square(static_cast<float>(10 * i));
            child->ChangeGraphicsState().clip = AddClip(nullptr, std::make_shared<CVector_Clip_Object>(Square(0)));
            clips.push_back(child->GetGraphicsState().clip);
            text->Add(child);
        }
        content->Insert(0, text);
    }
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                SequenceReadLock content(page);
                const auto& text = static_cast<const TextObject&>(*content->GetChildren().front());
                for (size_t i = 0; i < text.GetChildren().size(); ++i) {
                    const auto& child = static_cast<const GraphicsObject&>(*text.GetChildren()[i]);
                    if (child.GetGraphicsState().clip != clips[i])
                        ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        page->SetModified(true);
        page->SaveContent(false);
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}
