// Saved files judged by qpdf and poppler (saver/check_saves.py): full saves
// of every loader fixture check, render and read as their input and carry
// one classic cross-reference section; incremental updates keep the input
// as a prefix and chain to it; security settings survive a save, new ones
// give the revisions and methods of their kind, and removing them gives a
// plain file. Damaged inputs (saver/damaged_update_oracle.py), edited and
// saved as updates, open in qpdf, pikepdf and mutool with the edit seen.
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

} // namespace
