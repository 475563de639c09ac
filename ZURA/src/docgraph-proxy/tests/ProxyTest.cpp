// The client proxies over the document model's tables: pages, their read
// content, and character iterators that clone on copy, on a three-page
// document made with reportlab.
#include <docgraph-proxy/CharIterator.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>

#include <service-common/ServiceObjectException.h>
#include <support-proxy/Charsetkit.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using ZURA::CharIterator;
using ZURA::CharIteratorFactory;
using ZURA::CharIteratorSupport;

// One three-page document serves the whole suite: it is made and opened before the first test and
// closed after the last. The tests only read from it, so none depends on another having run.
class ProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sotest::UseBuildModules();
        ZURA::ProxyTables::Bind();
        const fs::path folder = fs::temp_directory_path() / "docgraph-proxy-test";
        fs::create_directories(folder);
        const std::u16string resources = Charsetkit::Utf8ToUtf16(ZURA_RESOURCES_DIR);
        const std::u16string temporary = Charsetkit::Utf8ToUtf16(folder.string());
        // The path strings are named locals because the record holds bare pointers into them,
        // which must stay valid through the PDInit call.
        const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
        ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDInit)(&data));
        file_ = folder / "three-pages.pdf";
        // The loop draws "Page n" and ends the page for n = 1, 2, 3, so page index 0 reads "Page
        // 1" and index 2 reads "Page 3". Each text is six characters long, the count the tests
        // pass to Read.
        const std::string make =
            "/usr/bin/python3 -c \"import sys; from reportlab.pdfgen import canvas; "
            "c = canvas.Canvas(sys.argv[1]); "
            "[(c.drawString(72, 720, 'Page %d' % n), c.showPage()) for n in (1, 2, 3)]; c.save()\" "
            + file_.string();
        ASSERT_EQ(0, std::system(make.c_str()));
        const std::u16string path = Charsetkit::Utf8ToUtf16(file_.string());
        const _PDDocOpenParamsRec open{
            sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocOpen)(&open, &doc_));
    }
    // Pages and iterators are locals of the test bodies, so their handles are given back before
    // the document closes.
    static void TearDownTestSuite() { ZP_DOCGRAPH(PDDocClose)(doc_); }

    static CharIterator Begin()
    {
        return CharIteratorFactory::CreateBeginOrEndDoc(doc_, ZP_READ(PDPageGetCharIteratorAtBeginDoc));
    }
    static CharIterator End()
    {
        return CharIteratorFactory::CreateBeginOrEndDoc(doc_, ZP_READ(PDPageGetCharIteratorAtEndDoc));
    }
    // Takes the iterator by value: the copy is a clone, so the caller's iterator, even a const
    // one, stays where it was. The low byte of each character is enough for the ASCII page text.
    static std::string Read(CharIterator at, size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i, ++at) {
            text.push_back(static_cast<char>(at.Dereference() & 0xFF));
        }
        return text;
    }

    static inline fs::path file_;
    static inline PDDoc doc_ = nullptr;
};

// Equality goes by position, not by handle: the fresh copy has another handle yet compares equal.
// After one step it reads "age 1" while begin still reads "Page 1". Assignment must clone too;
// with a shared handle, ++assigned would make the last line read from "ge 1".
TEST_F(ProxyTest, ACopiedIteratorMovesOnItsOwn)
{
    const CharIterator begin = Begin();
    CharIterator copy = begin;
    EXPECT_NE(begin.Get(), copy.Get());
    EXPECT_TRUE(copy == begin);
    ++copy;
    EXPECT_FALSE(copy == begin);
    EXPECT_TRUE(begin < copy);
    EXPECT_EQ("Page 1", Read(begin, 6));
    EXPECT_EQ("age 1", Read(copy, 5));
    CharIterator assigned;
    assigned = copy;
    ++assigned;
    EXPECT_EQ("age 1", Read(copy, 5));
}

// An empty iterator has no position to compare, so two empty ones are equal and an empty one
// differs from any placed one. Ordering against it gives false, and copying it yields another
// empty iterator.
TEST_F(ProxyTest, EmptyIteratorsCompareByHandle)
{
    const CharIterator empty, other;
    const CharIterator begin = Begin();
    EXPECT_TRUE(empty == other);
    EXPECT_TRUE(begin == begin);
    EXPECT_FALSE(empty == begin);
    EXPECT_FALSE(begin < empty);
    const CharIterator copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(ProxyTest, PagesOfIteratorsAndTheTextOfPages)
{
    // The end position counts as part of the last page, index 2, not as an index past it.
    EXPECT_EQ(2u, CharIteratorSupport::GetPageIndexByCharIterator(End()));
    EXPECT_EQ(0u, CharIteratorSupport::GetPageIndexByCharIterator(CharIteratorSupport::GoToPageWithText(Begin())));
    ZURA::Page page;
    ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocGetPage)(doc_, 1, page.Receive()));
    const CharIterator second =
        CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(), ZP_READ(PDPageGetCharIteratorAtBeginPage));
    EXPECT_EQ("Page 2", Read(second, 6));
    // A4 is 210 mm wide: 210 / 25.4 * 72 = 595.276 points, inside the tolerance of 0.01.
    const SLRectF box = page.GetCropBox();
    // reportlab pages are A4.
    EXPECT_NEAR(595.28f, box.right - box.left, 0.01f);
    EXPECT_TRUE(page.GetReadContent());
}

TEST_F(ProxyTest, ASharedPageOutlivesTheWrapperItCameFrom)
{
    // The optional lets the first wrapper be destroyed in mid-test. PDDocGetPage hands out one
    // reference and Share adds a second; the move passes the first on to moved, whose Reset
    // releases it, so only the one held by second remains.
    std::optional<ZURA::Page> first(std::in_place);
    ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocGetPage)(doc_, 2, first->Receive()));
    ZURA::Page second = ZURA::Page::Share(first->Get());
    ZURA::Page moved = std::move(*first);
    EXPECT_FALSE(*first);
    first.reset();
    moved.Reset();
    // The share holds a reference of its own.
    EXPECT_NEAR(595.28f, second.GetCropBox().right, 0.01f);
    const CharIterator third =
        CharIteratorFactory::CreateBeginOrEndPageDescriptor(second.Get(), ZP_READ(PDPageGetCharIteratorAtBeginPage));
    EXPECT_EQ("Page 3", Read(third, 6));
}

TEST_F(ProxyTest, AFailingEntryIsRaisedWithItsName)
{
    const ZURA::Page none;
    try {
        none.GetReadContent();
        // FAIL returns from the test body, so the second case runs only if the first one threw.
        FAIL() << "no exception";
    } catch (const ServiceObjectException& error) {
        EXPECT_EQ(PD_BAD_ARGUMENT, error.Code());
        EXPECT_EQ(u"Call PDPageGetReadOnlyContent failed.", error.Message());
        EXPECT_EQ("ZURA::Page::GetReadContent", error.Function());
    }
    try {
        CharIteratorFactory::CreateBeginOrEndDoc(nullptr, ZP_READ(PDPageGetCharIteratorAtEndDoc));
        FAIL() << "no exception";
    } catch (const ServiceObjectException& error) {
        EXPECT_EQ(PD_BAD_ARGUMENT, error.Code());
        // The factory's message names both entries, whichever was passed; here it was the end
        // entry.
        EXPECT_EQ(u"Call PDPageGetCharIteratorAtBeginDoc/PDPageGetCharIteratorAtEndDoc failed.", error.Message());
    }
}

} // namespace
