// Damaged files judged by the readers that open them: every fixture of
// recovery/make_damaged.py (a small sound file broken in one place) gives
// `pdfprobe pages` the page count its judge gives, and `--warnings` names
// the damage. The judge is pdfinfo where Poppler opens the file; MuPDF or
// pikepdf's walk of the page tree where Poppler does not (or, for a wrong
// /Count, repeats that count instead of the pages the tree holds); the base
// file's four pages where no reader opens it but the catalog is plain to see.
// Saved copies of damaged files are sound for qpdf and keep the recovered
// stream data.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <string>

using loadertest::TempDir;
using oracletest::Capture;
using oracletest::kProbe;
using oracletest::kPython;
using oracletest::Quote;
using oracletest::Shell;

namespace {

const std::string kScript = std::string(ZURA_TEST_SOURCE_DIR) + "/file/recovery/make_damaged.py";

class RecoveryOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScript) + " " + Quote(Fixtures())), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Fixtures() { return (s_dir->Path() / "damaged").string(); }
    static std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }
    static std::string Out(const std::string& name) { return (s_dir->Path() / name).string(); }

    static TempDir* s_dir;
};

TempDir* RecoveryOracle::s_dir = nullptr;

enum class Judge { Pdfinfo, Mutool, PageTreeWalk, BasePages };

// The page count the judge gives, as "pages N".
std::string Expected(Judge judge, const std::string& path)
{
    switch (judge) {
    case Judge::Pdfinfo: return Capture("pdfinfo " + Quote(path) + " 2>/dev/null | sed -n 's/^Pages: *//p'").first;
    case Judge::Mutool: return Capture("mutool info " + Quote(path) + " 2>/dev/null | sed -n 's/^Pages: *//p'").first;
    case Judge::PageTreeWalk:
        return Capture(kPython + " -c 'import pikepdf,sys; print(len(pikepdf.open(sys.argv[1]).pages))' " + Quote(path)
            + " 2>/dev/null")
            .first;
    case Judge::BasePages: return "4\n";
    }
    return {};
}

} // namespace

TEST_F(RecoveryOracle, DamagedFilesOpenWithTheJudgesPageCount)
{
    struct Case {
        const char* fixture;
        Judge judge;
        // What --warnings says of the damage (empty: nothing to say).
        const char* warning;
    } cases[] = {
        {"trailer_stray_paren.pdf", Judge::Pdfinfo, "trailer dictionary damaged (Unknown state); read leniently"},
        {"trailer_stray_braces.pdf", Judge::Pdfinfo, "trailer dictionary damaged (Unknown state); read leniently"},
        {"trailer_high_byte.pdf", Judge::Pdfinfo, "trailer dictionary damaged (Unknown state); read leniently"},
        {"object_stray_paren.pdf", Judge::Pdfinfo, "repaired, object 6, offset 470: Unknown state; read leniently"},
        {"object_stray_braces.pdf", Judge::Pdfinfo, "repaired, object 4, offset 290: Unknown state; read leniently"},
        {"object_high_byte.pdf", Judge::Pdfinfo, "repaired, object 1, offset 15: Unknown state; read leniently"},
        {"dict_extra_end.pdf", Judge::Pdfinfo, ""},
        {"dict_missing_end.pdf", Judge::Pdfinfo, "repaired, object 3, offset 213: Dictionary Name no found"},
        {"dict_nonname_key.pdf", Judge::Pdfinfo, "repaired, object 5, offset 367: Dictionary Name no found"},
        {"dict_unknown_keyword.pdf", Judge::Pdfinfo, "repaired, object 8, offset 676: Unknown Keyword"},
        {"hex_invalid.pdf", Judge::Pdfinfo, "trailer dictionary damaged (Invalid hex string data)"},
        {"name_stray_hash.pdf", Judge::Pdfinfo, ""},
        {"trailer_no_root.pdf", Judge::BasePages, "repaired, object 1: catalog found by looking at the objects"},
        {"trailer_root_not_catalog.pdf", Judge::BasePages, "damaged: the trailer's /Root names no catalog"},
        {"trailer_no_root_scan.pdf", Judge::Mutool, "repaired, object 1: catalog found by looking at the objects"},
        {"catalog_misspelled_type.pdf", Judge::Pdfinfo, "damaged: the catalog's /Type is /Catalgg, not /Catalog"},
        {"catalog_wrong_entries.pdf", Judge::Pdfinfo, "damaged: the catalog's /Outlines is not a dictionary; left out"},
        {"root_direct.pdf", Judge::Mutool, "damaged: the trailer's /Root is written directly, not as a reference"},
        {"empty_object.pdf", Judge::Pdfinfo,
            "damaged, object 12, offset 1038: the object holds no value; read as null"},
        {"zero_pages.pdf", Judge::Mutool, ""},
        {"xref_wrong_ranges.pdf", Judge::Pdfinfo, "repaired: cross-reference table rebuilt by scanning the file"},
        {"xref_prev_loop.pdf", Judge::Pdfinfo, "leads back to a section already read; the chain ends here"},
        {"xrefstm_nowhere.pdf", Judge::Pdfinfo, "offset 999999: /XRefStm names no cross-reference stream"},
        {"objstm_damaged.pdf", Judge::Pdfinfo, "damaged, object 11: cannot be read from object stream 12"},
        {"objstm_self.pdf", Judge::Pdfinfo, "damaged, object 12: cannot be read from object stream 12"},
        {"xref_stream_lost.pdf", Judge::Mutool, "repaired: 6 objects found in object streams after the scan"},
        {"no_endobj.pdf", Judge::Pdfinfo, "repaired, object 6, offset 470: object has no \"endobj\""},
        {"huge_object_number.pdf", Judge::Mutool, "object number 2147483647 is out of range; ignored"},
        {"tree_node_no_type.pdf", Judge::Pdfinfo, ""},
        {"tree_direct_kids.pdf", Judge::Pdfinfo, "a page tree kid written directly in /Kids becomes this object"},
        {"tree_kids_loop.pdf", Judge::Pdfinfo, "repaired, object 2: Page tree node is reached twice"},
        {"tree_deep.pdf", Judge::Pdfinfo, ""},
        {"tree_count_wrong.pdf", Judge::PageTreeWalk, "/Count 3 of the page tree's root; it holds 4 pages"},
        {"stream_length_short.pdf", Judge::Pdfinfo, "stream /Length 37 does not end at \"endstream\""},
        {"stream_length_long.pdf", Judge::Pdfinfo, "stream /Length 77 does not end at \"endstream\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = Fixture(c.fixture);
        const std::string expected = Expected(c.judge, path);
        ASSERT_FALSE(expected.empty()) << "the judge gives no page count";
        const auto [pages, status] = Capture(Quote(kProbe) + " pages " + Quote(path) + " 2>/dev/null | head -1");
        EXPECT_EQ(pages, "pages " + expected);
        // The document's own warnings and those of reading every object.
        const std::string warnings = Capture(Quote(kProbe) + " pages " + Quote(path) + " --warnings 2>&1 >/dev/null; "
            + Quote(kProbe) + " objects " + Quote(path) + " --warnings 2>&1 >/dev/null")
                                         .first;
        if (*c.warning)
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        else
            EXPECT_EQ(warnings, "");
    }
}

TEST_F(RecoveryOracle, UnreadableContentIsLeftOutWithADiagnostic)
{
    // Page 2 of each fixture holds the damage; the other pages, and on page
    // 2 what comes before the damage, are read. What is read is read by
    // pdftotext too.
    const std::string sound = "Hello, recovery\n";
    const struct {
        const char* fixture;
        std::string text;
        const char* warning;
        // Whether pdftotext reads a rewritten copy as it reads the fixture.
        bool copyReadsTheSame;
    } cases[] = {
        {"stream_bad_filter.pdf", sound + sound + sound,
            "damaged, object 12, offset 1075: the content stream cannot be read or decoded; it is left out", true},
        // pdftotext reads the cut-off stream up to the end of the file; the
        // core has no data for it, and a copy holds it empty.
        {"stream_no_endstream.pdf", sound + sound + sound,
            "damaged, object 12, offset 1056: the content stream cannot be read or decoded; it is left out", false},
        // The operand past the limit is left out; what follows it is read.
        {"content_nesting_deep.pdf", sound + "Before\nAfter\n" + sound + sound,
            "damaged, object 12: Content: the nesting limit of 100 levels of arrays and dictionaries is reached: "
            "the operand is skipped",
            true},
        {"forms_nesting_deep.pdf", sound + sound + sound,
            "damaged: resources nest more than 32 levels deep (forms drawing forms, or the like): the nesting limit "
            "is reached and the inner one is left out",
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = Fixture(c.fixture);
        const auto [text, status] = Capture(Quote(kProbe) + " text " + Quote(path) + " all 2>/dev/null");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(text, c.text);
        const std::string poppler = Capture("pdftotext " + Quote(path) + " - 2>/dev/null").first;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_NE(poppler.find(text.substr(start, end - start)), std::string::npos) << poppler;
        const std::string warnings =
            Capture(Quote(kProbe) + " text " + Quote(path) + " all --warnings 2>&1 >/dev/null").first;
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        // Saved with every page rewritten, page 2 keeps the content it was
        // read from instead of what could be read of it: pdftotext reads
        // the same from the copy.
        const std::string saved = Out(std::string("rewritten-") + c.fixture);
        ASSERT_EQ(Shell(Quote(kProbe) + " resave " + Quote(path) + " " + Quote(saved) + " > /dev/null 2>&1"), 0);
        if (c.copyReadsTheSame) {
            EXPECT_EQ(Capture("pdftotext " + Quote(saved) + " - 2>/dev/null").first, poppler);
        }
    }
}

TEST_F(RecoveryOracle, FailuresAreOneReadableLineNamingTheFile)
{
    // What failed and why, in words; the core's own account (source file,
    // function, line, code) only with --verbose.
    const std::pair<const char*, const char*> cases[] = {
        {"fatal_kids_not_array.pdf", "page tree: a /Kids entry is not an array"},
        {"fatal_count_not_number.pdf", "page tree: a /Count entry is not a number"},
        {"fatal_tree_loop.pdf", "page tree: the page tree loops back on itself through /Kids and holds no page"},
        {"fatal_pages_not_dictionary.pdf", "page tree: the page tree's root is not a dictionary"},
        {"fatal_not_pdf.pdf", "file: the structure of the file cannot be read"},
    };
    for (const auto& [fixture, reason] : cases) {
        SCOPED_TRACE(fixture);
        const std::string path = Fixture(fixture);
        for (const char* command : {" pages ", " text ", " objects "}) {
            SCOPED_TRACE(command);
            const std::string tail = std::string(command) == " text " ? " all" : "";
            const auto [stderrText, status] =
                Capture(Quote(kProbe) + command + Quote(path) + tail + " 2>&1 >/dev/null; echo $?");
            if (std::string(command) == " objects " && stderrText == "0\n")
                continue; // the objects themselves read
            EXPECT_EQ(stderrText, "pdfprobe: " + path + ": " + reason + "\n1\n");
        }
        const std::string verbose =
            Capture(Quote(kProbe) + " pages " + Quote(path) + " --verbose 2>&1 >/dev/null").first;
        EXPECT_EQ(verbose.rfind("pdfprobe: " + path + ": " + reason + "\n", 0), 0u) << verbose;
        EXPECT_NE(verbose.find("\nIn function: Core::"), std::string::npos) << verbose;
        EXPECT_NE(verbose.find("\nError code: "), std::string::npos) << verbose;
    }
}

TEST_F(RecoveryOracle, SavedDamagedFilesAreSound)
{
    // A page inserted after the first, so that the document saves itself:
    // what was mended on reading is written mended (a catalog the trailer
    // did not name, a page tree without its loop or direct kid, /Count).
    const char* fixtures[] = {"trailer_stray_paren.pdf", "object_high_byte.pdf", "name_stray_hash.pdf",
        "trailer_root_not_catalog.pdf", "no_endobj.pdf", "tree_direct_kids.pdf", "tree_kids_loop.pdf",
        "tree_count_wrong.pdf", "tree_deep.pdf"};
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        const std::string saved = Out(std::string("saved-") + fixture);
        ASSERT_EQ(Shell(Quote(kProbe) + " insert-blank " + Quote(Fixture(fixture)) + " " + Quote(saved)
                      + " 1 200 200 > /dev/null 2>&1"),
            0);
        EXPECT_EQ(Shell("qpdf --check " + Quote(saved) + " > /dev/null 2>&1"), 0);
        EXPECT_EQ(Capture("qpdf --show-npages " + Quote(saved)).first, "5\n");
    }
    for (const char* fixture : {"stream_length_short.pdf", "stream_length_long.pdf"}) {
        const std::string saved = Out(std::string("saved-") + fixture);
        ASSERT_EQ(Shell(Quote(kProbe) + " save " + Quote(Fixture(fixture)) + " " + Quote(saved) + " > /dev/null 2>&1"),
            0);
        EXPECT_EQ(Shell("qpdf --check " + Quote(saved) + " > /dev/null 2>&1"), 0);
    }
    // Catalogs read leniently, an object without a value and documents
    // without pages save as sound files with the pages they were read with.
    const std::pair<const char*, const char*> resaved[] = {{"catalog_misspelled_type.pdf", "4\n"},
        {"catalog_wrong_entries.pdf", "4\n"}, {"root_direct.pdf", "4\n"}, {"empty_object.pdf", "4\n"},
        {"zero_pages.pdf", "0\n"}, {"zero_pages_no_kids.pdf", "0\n"}};
    for (const auto& [fixture, pages] : resaved) {
        SCOPED_TRACE(fixture);
        const std::string saved = Out(std::string("resaved-") + fixture);
        ASSERT_EQ(Shell(Quote(kProbe) + " resave " + Quote(Fixture(fixture)) + " " + Quote(saved)
                      + " > /dev/null 2>&1"),
            0);
        EXPECT_EQ(Shell("qpdf --check " + Quote(saved) + " > /dev/null 2>&1"), 0);
        EXPECT_EQ(Capture("qpdf --show-npages " + Quote(saved)).first, pages);
    }
    // The data of a stream whose /Length was wrong is saved whole, with its
    // true length.
    const std::string content = "BT /F1 24 Tf 72 700 Td (Hello, recovery) Tj ET\n";
    for (const char* fixture : {"stream_length_short.pdf", "stream_length_long.pdf"}) {
        SCOPED_TRACE(fixture);
        const std::string saved = Out(std::string("saved-") + fixture);
        EXPECT_EQ(Capture("qpdf --show-object=9 --filtered-stream-data " + Quote(saved)).first, content);
    }
    // Names with a stray '#' are kept as written: qpdf reads the same names
    // in the damaged file and in the saved one.
    auto names = [](const std::string& path) {
        return Capture("qpdf --json=1 --json-key=objects " + Quote(path)
            + " 2>/dev/null | grep -o '\"/[^\"]*#[^\"]*\"' | sort -u | tr '\\n' ' '")
            .first;
    };
    const std::string original = names(Fixture("name_stray_hash.pdf"));
    EXPECT_EQ(original, "\"/A#\" \"/F#1\" \"/Im#1\" ");
    EXPECT_EQ(names(Out("saved-name_stray_hash.pdf")), original);
}
