// The content parser and the resource repositories judged by pikepdf and
// qpdf: the operators and operand counts of `pdfprobe content` against
// pikepdf.parse_content_stream (content/compare_content.py), and the
// resource names and object numbers of `pdfprobe resources` against
// qpdf --json (content/compare_resources.py), over fixtures made at test
// time by content/make_content_fixtures.py and over Debian's documentation
// files when they are installed.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using loadertest::TempDir;
using oracletest::kProbe;
using oracletest::kPython;
using oracletest::Quote;
using oracletest::Shell;

namespace {

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/content/";

// Real files made by pdfTeX, ReportLab and Ghostscript, where installed.
const char* const kRealFiles[] = {
    "/usr/share/R/doc/manual/R-intro.pdf",
    "/usr/share/R/doc/manual/R-exts.pdf",
    "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf",
    "/usr/share/doc/ghostscript/GS9_Color_Management.pdf",
    "/usr/share/doc/texlive-doc/latex/seminar/semsamp1.pdf",
    "/usr/share/doc/texlive-doc/latex/xcolor/xcolor2.pdf",
};

class ContentOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_content_fixtures.py") + " " + Quote(Fixtures())), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Fixtures() { return s_dir->Path().string(); }

    static std::string FixtureFiles()
    {
        std::string files;
        for (const auto& entry : std::filesystem::directory_iterator(Fixtures())) {
            if (entry.path().extension() == ".pdf")
                files += " " + Quote(entry.path().string());
        }
        return files;
    }
    static std::string RealFiles()
    {
        std::string files;
        for (const char* path : kRealFiles) {
            if (std::filesystem::exists(path))
                files += " " + Quote(path);
        }
        return files;
    }
    static int Run(const std::string& script, const std::string& arguments)
    {
        return Shell(kPython + " " + Quote(kScripts + script) + " " + Quote(kProbe) + arguments);
    }

    static TempDir* s_dir;
};

TempDir* ContentOracle::s_dir = nullptr;

} // namespace

TEST_F(ContentOracle, OperatorsMatchPikepdfOnFixtures)
{
    EXPECT_EQ(Run("compare_content.py", FixtureFiles()), 0);
}

TEST_F(ContentOracle, ResourcesMatchQpdfOnFixtures)
{
    EXPECT_EQ(Run("compare_resources.py", FixtureFiles()), 0);
}

TEST_F(ContentOracle, RealFilesMatchPikepdfAndQpdf)
{
    const std::string files = RealFiles();
    if (files.empty())
        GTEST_SKIP() << "no documentation PDFs installed";
    EXPECT_EQ(Run("compare_content.py", " --pages 6" + files), 0);
    EXPECT_EQ(Run("compare_resources.py", files), 0);
}
