// The page count of documents whose page tree's /Count entries are true or
// lie (pages/make_count_fixtures.py, made at test time with pikepdf), judged
// by pikepdf's walk of the tree. A document opened to show a page gives the
// count its /Count entries declare when they agree with one another, without
// reading the pages; when they disagree, or once the tree has been read, the
// count is that of the pages the tree holds, every one of them can be had,
// and the diagnostics name a root /Count that differs from them.
#include "doc_test_document.h"
#include "loader_test_util.h"
#include "oracle_test_util.h"
#include "pages/PDFPage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using oracletest::kPython;
using oracletest::Quote;

bool Mentions(const Core::PDFDiagnostics& diagnostics, const std::string& text)
{
    for (const Core::PDFDiagnostic& diagnostic : diagnostics.Get()) {
        if (diagnostic.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(PageCountOracle, DeclaredCountsAreCheckedAgainstTheTree)
{
    loadertest::TempDir dir;
    const std::string fixtures = (dir.Path() / "count").string();
    ASSERT_EQ(oracletest::Shell(kPython + " "
                  + Quote(std::string(ZURA_TEST_SOURCE_DIR) + "/pages/make_count_fixtures.py") + " " + Quote(fixtures)),
        0);
    const struct {
        const char* fixture;
        // The count given before the tree is read: the root's /Count when
        // the nodes agree with it, else the pages the tree holds.
        int32_t first;
    } cases[] = {
        {"sound.pdf", 12},
        {"root_too_high.pdf", 12},
        {"node_too_high.pdf", 12},
        // The node's /Count is the length of its /Kids: taken at its word
        // until the tree is read.
        {"node_too_low.pdf", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = fixtures + "/" + c.fixture;
        const auto [judged, status] = oracletest::Capture(kPython
            + " -c 'import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
              "print(len(p.pages), int(p.Root.Pages.Count), "
              "p.pages[-1].objgen[0])' "
            + Quote(path));
        ASSERT_EQ(status, 0);
        int32_t pages = 0, declared = 0;
        uint32_t last = 0;
        ASSERT_EQ(std::sscanf(judged.c_str(), "%d %d %u", &pages, &declared, &last), 3) << judged;

        TestDocument document;
        ASSERT_TRUE(document.Open(path));
        EXPECT_EQ(document.GetPageCount(), c.first);
        // Every page the tree holds, the last one included, and none after.
        std::shared_ptr<Core::Page> final = document.GetPageWithoutLoad(pages - 1);
        ASSERT_TRUE(final && final->GetPageObject());
        EXPECT_EQ(final->GetPageObject()->GetReference().GetNumber(), last);
        EXPECT_FALSE(document.GetPageWithoutLoad(pages));
        EXPECT_EQ(document.GetPageCount(), pages);
        const std::string report = "/Count " + std::to_string(declared) + " of the page tree's root; it holds "
            + std::to_string(pages) + " pages";
        EXPECT_EQ(Mentions(document.GetFile().GetDiagnostics(), report), declared != pages);
    }
}
