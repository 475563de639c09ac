// The document structures judged by qpdf and poppler: page counts against
// `qpdf --show-npages` and pdfinfo, effective boxes and rotation against
// `pdfinfo -box`, information entries against `pdfinfo -isodates -custom`
// (document/compare_with_tools.py), over fixtures made at test time by
// document/make_fixtures.py and over the loader's fixtures.
#include "base/CoreStrings.h"
#include "oracle_test_util.h"
#include "file/PDFFile.h"
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using loadertest::TempDir;

namespace {

using oracletest::Capture;
using oracletest::Shell;
using oracletest::Quote;
using oracletest::kProbe;
using oracletest::kPython;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/";

class DocumentOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "document/make_fixtures.py") + " " + Quote(Fixtures())), 0);
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "file/loader/make_fixtures.py") + " " + Quote(LoaderFixtures())
                      + " > /dev/null"),
            0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Fixtures() { return (s_dir->Path() / "document").string(); }
    static std::string LoaderFixtures() { return (s_dir->Path() / "loader").string(); }

    static int Compare(const std::string& path, const std::string& options = {})
    {
        return Shell(kPython + " " + Quote(kScripts + "document/compare_with_tools.py") + " " + Quote(kProbe) + " "
            + Quote(path) + options);
    }

    static TempDir* s_dir;
};

TempDir* DocumentOracle::s_dir = nullptr;

} // namespace

TEST_F(DocumentOracle, PagesBoxesRotationAndInfoEqualTheTools)
{
    // Nested nodes with inherited boxes and rotation, /Pages naming a page,
    // no MediaBox anywhere, a wide tree, information in UTF-16 and
    // PDFDocEncoding.
    for (const char* name : {"nested.pdf", "direct_page.pdf", "no_media_box.pdf", "wide_tree.pdf", "info.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Compare(Fixtures() + "/" + name), 0);
    }
}

TEST_F(DocumentOracle, PageCountsOverTheLoaderCorpus)
{
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LoaderFixtures())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        if (name == "damaged_cut_xref.pdf") {
            // No trailer survives: the catalog is found among the objects,
            // as MuPDF finds it (qpdf and Poppler give up on this file).
            const std::string path = Quote(entry.path().string());
            EXPECT_EQ(Capture(Quote(kProbe) + " pages " + path + " | head -1").first,
                Capture("mutool info " + path + " 2>/dev/null | sed -n 's/^Pages: /pages /p'").first);
            continue;
        }
        EXPECT_EQ(Compare(entry.path().string(), " --pages-only"), 0);
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST_F(DocumentOracle, UserPasswordIsNeededAndOpens)
{
    for (const char* name : {"encrypted_rc4.pdf", "encrypted_aes.pdf", "encrypted_aes256.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = Fixtures() + "/" + name;
        EXPECT_EQ(Shell(Quote(kProbe) + " pages " + Quote(path) + " > /dev/null 2>&1"), 1);
        EXPECT_EQ(Shell(Quote(kProbe) + " pages " + Quote(path) + " --password wrong > /dev/null 2>&1"), 1);

        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(path), nullptr);
        if (!file.GetSecurityHandler())
            GTEST_SKIP() << "the file loader builds no security handler yet";
        EXPECT_EQ(Compare(path, " --password user"), 0);
        EXPECT_EQ(Shell(Quote(kProbe) + " pages " + Quote(path) + " --password owner > /dev/null 2>&1"), 0);
    }
}

// A file whose only encrypted data is its attachment, with a crypt filter
// opened on it (/AuthEvent /EFOpen; strings and streams /Identity): the
// document and its page read without a password, the attachment only with
// the user's or the owner's.
TEST_F(DocumentOracle, OnlyTheAttachmentOfAFileEncryptingOnlyAttachmentsNeedsThePassword)
{
    const std::string path = Quote(Fixtures() + "/encrypted_attachments_only.pdf");
    const std::string expected = Quote(Fixtures() + "/encrypted_attachments_only.txt");
    const std::string shown = Capture("qpdf --show-encryption " + path + " 2>&1").first;
    for (const char* line :
        {"R = 6", "stream encryption method: none", "string encryption method: none", "file encryption method: AESv3"})
        EXPECT_NE(shown.find(line), std::string::npos) << "the fixture as qpdf reads it: " << line << "\n" << shown;

    EXPECT_EQ(Capture(Quote(kProbe) + " pages " + path + " | head -1").first, "pages 1\n");
    EXPECT_EQ(Capture(Quote(kProbe) + " text " + path + " 1").first, "Plain page\n");
    EXPECT_EQ(Capture(Quote(kProbe) + " attachments " + path + " | cut -f1").first, "note.txt\n");

    const std::string out = Quote((s_dir->Path() / "note.txt").string());
    const struct {
        const char* password;
        bool opens;
    } cases[] = {{nullptr, false}, {"wrong", false}, {"user", true}, {"owner", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "no password");
        Shell("rm -f " + out);
        const std::string password = c.password ? std::string(" --password ") + c.password : std::string();
        EXPECT_EQ(Shell(Quote(kProbe) + " extract " + path + " note.txt " + out + password + " > /dev/null 2>&1"),
            c.opens ? 0 : 1);
        EXPECT_EQ(Shell("cmp -s " + out + " " + expected), c.opens ? 0 : 2) << "the plain text, or no file";
    }
}
