// Outline, attachments and optional content judged by qpdf, poppler and
// pikepdf (navigation/compare_with_tools.py) over fixtures made at test time
// by navigation/make_fixtures.py.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

using loadertest::TempDir;

namespace {

using oracletest::Shell;
using oracletest::Quote;
using oracletest::kProbe;
using oracletest::kPython;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/navigation/";

class NavigationOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_fixtures.py") + " " + Quote(Dir())), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Dir() { return s_dir->Path().string(); }
    static int Compare(const std::string& mode, const std::string& name)
    {
        return Shell(kPython + " " + Quote(kScripts + "compare_with_tools.py") + " " + Quote(kProbe) + " " + mode + " "
            + Quote(Dir() + "/" + name) + " " + Quote(Dir()));
    }

    static TempDir* s_dir;
};

TempDir* NavigationOracle::s_dir = nullptr;

} // namespace

// Titles, nesting, open state and target pages (explicit destinations, a
// name in /Dests, a string in the name tree, a GoTo action) equal qpdf's.
TEST_F(NavigationOracle, OutlineEqualsQpdf) { EXPECT_EQ(Compare("outline", "outline.pdf"), 0); }

// Names and sizes equal pdfdetach -list and -saveall; extracted bytes equal
// what pdfdetach saves (Flate with a PNG predictor, a two-filter chain).
TEST_F(NavigationOracle, AttachmentsEqualPdfdetach)
{
    EXPECT_EQ(Compare("attachments", "attachments.pdf"), 0);
    EXPECT_EQ(Compare("attachments", "attachments_aes256.pdf"), 0);
}

// Two groups, one OFF in the default configuration: the states read equal
// the file's and what pdftoppm draws.
TEST_F(NavigationOracle, OptionalContentStatesEqualWhatIsDrawn) { EXPECT_EQ(Compare("ocgs", "ocgs.pdf"), 0); }
