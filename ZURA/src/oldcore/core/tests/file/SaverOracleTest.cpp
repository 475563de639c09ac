// Saved files judged by qpdf and poppler (saver/check_saves.py): full saves
// of every loader fixture check, render and read as their input and carry
// one classic cross-reference section; incremental updates keep the input
// as a prefix and chain to it; security settings survive a save, new ones
// give the revisions and methods of their kind, and removing them gives a
// plain file. Damaged inputs (saver/damaged_update_oracle.py), edited and
// saved as updates, open in qpdf, pikepdf and mutool with the edit seen.
#include "loader_test_util.h"
#include "oracle_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using loadertest::TempDir;

namespace {

using oracletest::Shell;
using oracletest::Capture;
using oracletest::Quote;
using oracletest::kProbe;
using oracletest::kPython;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/";

class SaverOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "file/loader/make_fixtures.py") + " " + Quote(Loader())), 0);
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "document/make_fixtures.py") + " " + Quote(Document())), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Loader() { return (s_dir->Path() / "loader").string(); }
    static std::string Document() { return (s_dir->Path() / "document").string(); }

    static int Check(const std::string& group)
    {
        return Shell(kPython + " " + Quote(kScripts + "file/saver/check_saves.py") + " " + Quote(kProbe) + " " +
                     Quote((s_dir->Path() / group).string()) + " " + group + " " + Quote(Loader()) + " " +
                     Quote(Document()));
    }

    static TempDir* s_dir;
};

TempDir* SaverOracle::s_dir = nullptr;

TEST_F(SaverOracle, FullSaveOfEveryLoaderFixture)
{
    EXPECT_EQ(Check("full"), 0);
}

TEST_F(SaverOracle, IncrementalUpdateOfTheTitle)
{
    EXPECT_EQ(Check("incremental"), 0);
}

TEST_F(SaverOracle, SecurityOnSave)
{
    EXPECT_EQ(Check("security"), 0);
}

// Bad startxref, garbage before the header, no cross-reference section, a
// /Prev to nothing, entries that miss their objects: a page inserted or the
// title changed, saved as an update, reads back everywhere with the edit.
TEST_F(SaverOracle, UpdatesOfDamagedFilesOpenEverywhere)
{
    EXPECT_EQ(Shell(kPython + " " + Quote(kScripts + "file/saver/damaged_update_oracle.py") + " " + Quote(kProbe) +
                    " " + Quote((s_dir->Path() / "damaged").string())),
        0);
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With PDFPROBE_FIXED_SAVE set the driver's saves are byte-stable: a file
// saved twice, and a document edited and saved twice, give equal bytes, with
// the fixed /ID and dates, and qpdf finds no fault; without it a save gets
// a new /ID.
TEST(FixedSaveOracle, TwoSavesGiveEqualBytes)
{
    TempDir dir;
    const std::string in = (dir.Path() / "in.pdf").string();
    std::ofstream(in, std::ios::binary) << PdfTestWriter::Flat(1).Bytes("/Root 1 0 R");
    const std::string kFixed = "PDFPROBE_FIXED_SAVE=1 ";
    const std::string kId = "/ID[<30313233343536373839616263646566><30313233343536373839616263646566>]";
    for (const std::string& edit : {std::string("save"), std::string("insert-blank")}) {
        SCOPED_TRACE(edit);
        const std::string arguments = edit == "save" ? "" : " 1 300 400";
        std::string saved[3];
        for (int i = 0; i < 3; ++i) {
            const std::string out = (dir.Path() / (edit + std::to_string(i) + ".pdf")).string();
            const std::string command = Quote(kProbe) + " " + edit + " " + Quote(in) + " " + Quote(out) + arguments;
            ASSERT_EQ(Shell((i < 2 ? kFixed : "") + command), 0);
            saved[i] = Bytes(out);
        }
        EXPECT_EQ(saved[0], saved[1]);
        EXPECT_NE(saved[0], saved[2]);
        EXPECT_NE(saved[0].find(kId), std::string::npos);
        EXPECT_EQ(saved[2].find(kId), std::string::npos);
        EXPECT_EQ(Shell("qpdf --check " + Quote((dir.Path() / (edit + "0.pdf")).string()) + " >/dev/null"), 0);
    }
    const auto [info, status] = Capture(Quote(kProbe) + " info " + Quote((dir.Path() / "insert-blank0.pdf").string()));
    EXPECT_EQ(status, 0);
    EXPECT_NE(info.find("CreationDate=D:20000101000000Z\nModDate=D:20000101000000Z\n"), std::string::npos) << info;
}

} // namespace
