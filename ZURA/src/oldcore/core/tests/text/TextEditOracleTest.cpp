// Text edits made by `pdfprobe edittext` on real files, judged by poppler
// and qpdf: the typed text reads back where it was typed, an undone edit
// gives back the page's text and picture, a redone one the edited file, a
// bold style brings a bold face into the file, and long seeded runs of
// edits undo step by step to the text they started from.
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include "loader_test_util.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace oracletest;

namespace {

const std::string kPdfTeX = "/usr/share/doc/r-doc-pdf/manual/R-FAQ.pdf";
const std::string kReportLab = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf";
const std::string kGhostscript = "/usr/share/doc/texlive-doc/latex/anysize/anysize.pdf";
// Justified pdfTeX paragraphs on its page 2.
const std::string kPdfTeXIntro = "/usr/share/doc/r-doc-pdf/manual/R-intro.pdf";

std::string PageText(const std::string& path, int page)
{
    const auto [text, status] = Capture("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " "
        + Quote(path) + " - 2>/dev/null");
    EXPECT_EQ(status, 0) << path;
    return text;
}

// The characters of the text, white space left out, in order: a block
// laid out again may break its lines elsewhere, so that poppler reads other
// line ends and gaps, but the same characters.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

std::multiset<char> Characters(const std::string& text)
{
    const std::string squeezed = Squeezed(text);
    return std::multiset<char>(squeezed.begin(), squeezed.end());
}

// The grey pixels of the page at 100 dpi: width, height, bytes.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;
};

Picture Render(const std::string& path, int page, const std::filesystem::path& dir)
{
    const std::string stem = (dir / "render").string();
    Shell("pdftoppm -r 100 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " "
        + Quote(path) + " " + Quote(stem));
    std::ifstream in(stem + ".pgm", std::ios::binary);
    Picture picture;
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    picture.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return picture;
}

// Pixels that differ by more than a quarter of the grey range, in the rows
// from `first` to `last` (from the top); -1 when the sizes differ.
int DifferingPixelsInRows(const Picture& a, const Picture& b, int first, int last)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int count = 0;
    for (int row = std::max(first, 0); row <= std::min(last, a.height - 1); ++row) {
        for (int column = 0; column < a.width; ++column) {
            const std::size_t i =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(column);
            if (std::abs(static_cast<unsigned char>(a.pixels[i]) - static_cast<unsigned char>(b.pixels[i])) > 64)
                ++count;
        }
    }
    return count;
}

int DifferingPixels(const Picture& a, const Picture& b)
{
    return DifferingPixelsInRows(a, b, 0, a.height - 1);
}

int EditText(const std::string& arguments)
{
    return Shell(Quote(kProbe) + " edittext " + arguments + " >/dev/null");
}

bool Have(const std::string& path)
{
    return std::filesystem::exists(path);
}

TEST(TextEditOracle, InsertReadsBackAndUndoAndRedoGiveTheFilesBack)
{
    if (!Have(kPdfTeX))
        GTEST_SKIP() << "no " << kPdfTeX;
    loadertest::TempDir dir;
    const std::string edited = (dir.Path() / "edited.pdf").string();
    const std::string undone = (dir.Path() / "undone.pdf").string();
    const std::string redone = (dir.Path() / "redone.pdf").string();
    // Word 2 of page 3 is "5.1.2", the number of a contents line.
    ASSERT_EQ(EditText(Quote(kPdfTeX) + " " + Quote(edited) + " --page 3 --word 2 --insert ' Hello'"), 0);
    ASSERT_EQ(EditText(Quote(kPdfTeX) + " " + Quote(undone) + " --page 3 --word 2 --insert ' Hello' --undo"), 0);
    ASSERT_EQ(EditText(Quote(kPdfTeX) + " " + Quote(redone) + " --page 3 --word 2 --insert ' Hello' --undo --redo"), 0);
    for (const std::string& file : {edited, undone, redone})
        EXPECT_EQ(Shell("qpdf --check " + Quote(file) + " >/dev/null 2>&1"), 0) << file;

    const std::string text = PageText(edited, 3);
    EXPECT_NE(text.find("5.1.2 Hello"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(PageText(undone, 3), PageText(kPdfTeX, 3));
    EXPECT_EQ(PageText(redone, 3), text);
    const int differing = DifferingPixels(Render(undone, 3, dir.Path()), Render(kPdfTeX, 3, dir.Path()));
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 20) << "an undone edit draws the page as it was";
}

TEST(TextEditOracle, BoldBringsABoldFaceAndKeepsTheText)
{
    if (!Have(kReportLab))
        GTEST_SKIP() << "no " << kReportLab;
    loadertest::TempDir dir;
    const std::string bold = (dir.Path() / "bold.pdf").string();
    // Word 5 of page 2 is "contents", in the regular face.
    ASSERT_EQ(EditText(Quote(kReportLab) + " " + Quote(bold) + " --page 2 --word 5 --style bold"), 0);
    EXPECT_EQ(Shell("qpdf --check " + Quote(bold) + " >/dev/null 2>&1"), 0);
    const auto [fonts, status] = Capture("pdffonts -f 2 -l 2 " + Quote(bold) + " 2>/dev/null");
    EXPECT_EQ(status, 0);
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
    EXPECT_EQ(Squeezed(PageText(bold, 2)), Squeezed(PageText(kReportLab, 2)));
}

// Files of several producers: the first two letters of a word replaced by
// two others read back in place, and the page keeps every other character.
TEST(TextEditOracle, ReplacedWordReadsBackOnPagesOfSeveralProducers)
{
    struct Case {
        std::string path;
        int page;
        int word;
        std::string original;
    };
    const std::vector<Case> cases = {
        {kPdfTeX, 3, 3, "Add-on"},
        {kReportLab, 2, 5, "contents"},
        {kGhostscript, 1, 1, "anysize.sty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!Have(c.path))
            continue;
        loadertest::TempDir dir;
        const std::string out = (dir.Path() / "replaced.pdf").string();
        ASSERT_EQ(EditText(Quote(c.path) + " " + Quote(out) + " --page " + std::to_string(c.page) + " --word "
                      + std::to_string(c.word) + " --replace 2 Qz"),
            0);
        EXPECT_EQ(Shell("qpdf --check " + Quote(out) + " >/dev/null 2>&1"), 0);
        const std::string edited = PageText(out, c.page);
        EXPECT_NE(edited.find("Qz" + c.original.substr(2)), std::string::npos);
        std::multiset<char> expected = Characters(PageText(c.path, c.page));
        expected.erase(expected.find(c.original[0]));
        expected.erase(expected.find(c.original[1]));
        expected.insert('Q');
        expected.insert('z');
        EXPECT_EQ(Characters(edited), expected) << "every other character stays";
    }
}

TEST(TextEditOracle, SeededRunsOfEditsUndoStepByStep)
{
    struct Case {
        std::string path;
        int page;
    };
    const std::vector<Case> cases = {{kPdfTeX, 3}, {kPdfTeX, 7}, {kReportLab, 2}, {kReportLab, 10}, {kGhostscript, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " page " + std::to_string(c.page));
        if (!Have(c.path))
            continue;
        loadertest::TempDir dir;
        const std::string out = (dir.Path() / "random.pdf").string();
        EXPECT_EQ(EditText(Quote(c.path) + " " + Quote(out) + " --page " + std::to_string(c.page)
                      + " --random 200 --seed 7"),
            0);
        EXPECT_EQ(Squeezed(PageText(out, c.page)), Squeezed(PageText(c.path, c.page))) << "every edit undone";
    }
}

// The rows of the picture (from the top) that the K-th word of the page's
// line covers, as `pdfprobe words` gives its box, widened by a few rows for
// the glyphs' anti-aliased edges.
std::pair<int, int> WordLineRows(const std::string& path, int page, int word, int pictureHeight)
{
    const auto [listing, status] = Capture(Quote(kProbe) + " words " + Quote(path) + " " + std::to_string(page));
    EXPECT_EQ(status, 0);
    std::istringstream lines(listing);
    std::string line;
    for (int i = 0; i < word && std::getline(lines, line); ++i) {
    }
    std::istringstream fields(line);
    int pageField = 0, block = 0, lineIndex = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    fields >> pageField >> block >> lineIndex >> x0 >> y0 >> x1 >> y1;
    EXPECT_TRUE(fields) << "no word " << word << " on page " << page;
    const float scale = 100.0f / 72.0f;
    return {static_cast<int>(static_cast<float>(pictureHeight) - y1 * scale) - 3,
        static_cast<int>(static_cast<float>(pictureHeight) - y0 * scale) + 3};
}

// An edit of one word lays its block out again: every line but the edited
// one keeps its place (the page had put the words there, and laying the
// unchanged text out again must give the same places), and undo draws the
// page as it was. An edit that makes a full justified line overflow re-flows
// what follows it; the lines above still stay.
TEST(TextEditOracle, EditKeepsThePageOutsideTheEditedLine)
{
    struct Case {
        std::string path;
        int page;
        int word;
        std::string edit;
        bool reflows;
    };
    const std::vector<Case> cases = {
        // "copyright", inside a justified line, below lines with TeX's
        // copyright sign, whose circle starts left of the letter inside it.
        {kPdfTeXIntro, 2, 60, "--delete 2", false},
        {kPdfTeXIntro, 2, 60, "--replace 2 cc", false},
        // "copies.", the short last line of its paragraph.
        {kPdfTeXIntro, 2, 70, "--insert ' Hello'", false},
        {kPdfTeX, 7, 120, "--delete 2", false},
        {kReportLab, 2, 5, "--delete 2", false},
        {kReportLab, 2, 5, "--replace 2 cc", false},
        {kReportLab, 10, 30, "--delete 2", false},
        {kReportLab, 20, 100, "--delete 2", false},
        {kGhostscript, 1, 40, "--delete 2", false},
        // The justified line overflows.
        {kPdfTeXIntro, 2, 60, "--insert ' Hello'", true},
        // A one-line list item whose block is as wide as its line.
        {kReportLab, 10, 30, "--replace 2 WW", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " page " + std::to_string(c.page) + " word " + std::to_string(c.word) + " " + c.edit);
        if (!Have(c.path))
            continue;
        loadertest::TempDir dir;
        const std::string edited = (dir.Path() / "edited.pdf").string();
        const std::string undone = (dir.Path() / "undone.pdf").string();
        const std::string prefix = Quote(c.path) + " ";
        const std::string rest =
            " --page " + std::to_string(c.page) + " --word " + std::to_string(c.word) + " " + c.edit;
        ASSERT_EQ(EditText(prefix + Quote(edited) + rest), 0);
        ASSERT_EQ(EditText(prefix + Quote(undone) + rest + " --undo"), 0);
        const Picture original = Render(c.path, c.page, dir.Path());
        const Picture after = Render(edited, c.page, dir.Path());
        const Picture back = Render(undone, c.page, dir.Path());
        ASSERT_GT(original.height, 0);
        const auto [top, bottom] = WordLineRows(c.path, c.page, c.word, original.height);
        const int changed = DifferingPixelsInRows(original, after, top, bottom);
        EXPECT_GT(changed, 0) << "the edit shows on its line";
        EXPECT_LE(DifferingPixelsInRows(original, after, 0, top - 1), 4) << "the lines above stay";
        if (!c.reflows) {
            EXPECT_LE(DifferingPixelsInRows(original, after, bottom + 1, original.height - 1), 4)
                << "the lines below stay";
        }
        EXPECT_LE(DifferingPixels(original, back), 4) << "undo draws the page as it was";
    }
}

} // namespace
