// Stamps and links written into files and read back by outside tools: qpdf
// checks the file, pikepdf reads the entries and follows a new link's URI,
// qpdf flattens the stamp into the page and pdftotext finds its text, author
// and date inside its rectangle; links of real files keep their actions,
// destinations and highlighting modes through a rewrite.
#include "annots_test_util.h"
#include "doc_test_document.h"
#include "font_test_util.h"
#include "oracle_test_util.h"
#include "pdf_test_writer.h"

#include "annots/LinkAnnotation.h"
#include "annots/PredefinedAppStreamsMan.h"
#include "annots/StampAnnotation.h"
#include "annots/AnnotationsManager.h"
#include "pages/Page.h"
#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "navigation/PDFDate.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// The page's annotations: subtype, then the stamp's entries or the link's
// action followed to its URI.
const char* const kListStampAndLink = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    parts = [str(a.Subtype)]
    if a.Subtype == '/Stamp':
        parts += [str(a.Name), str(a.T), str(a.get('/NM', '-')), 'AP=' + str('/N' in a.AP)]
    if a.Subtype == '/Link':
        parts += [str(a.A.S), str(a.A.URI), str(a.H), str(list(a.Rect))]
    if a.Subtype == '/Popup':
        parts += ['parent=' + str(a.Parent.Subtype)]
    print(' '.join(parts))
)py";

// The words pdftotext finds inside the rectangle (PDF coordinates) of a
// page of the given height, in reading order.
const char* const kWordsInside = R"py(
import sys, re, subprocess
path, height, x1, y1, x2, y2 = sys.argv[1], float(sys.argv[2]), *map(float, sys.argv[3:7])
out = subprocess.run(['pdftotext', '-bbox', path, '-'], capture_output=True, text=True, check=True).stdout
words = []
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
    a, b, c, d = map(float, m.groups()[:4])
    if a >= x1 and c <= x2 and height - d >= y1 and height - b <= y2:
        words.append(m.group(5))
print(' '.join(words))
)py";

// For every link of the first pages, in page and /Annots order: /A and
// /Dest followed into their values (pages named by their index) and /H.
const char* const kListLinks = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = {p.objgen: i for i, p in enumerate(pdf.pages)}
def canon(o, depth=0):
    if depth > 8:
        return '...'
    if isinstance(o, pikepdf.Dictionary):
        if o.is_indirect and o.objgen in pages:
            return 'page%d' % pages[o.objgen]
        return '<<' + ' '.join(k + ' ' + canon(o[k], depth + 1) for k in sorted(o.keys()) if k not in ('/P', '/Parent')) + '>>'
    if isinstance(o, pikepdf.Array):
        return '[' + ' '.join(canon(e, depth + 1) for e in o) + ']'
    if isinstance(o, pikepdf.Stream):
        return 'stream'
    if isinstance(o, pikepdf.String):
        return '(' + bytes(o).hex() + ')'
    return str(o)
count = int(sys.argv[2])
for i, page in enumerate(pdf.pages[:count]):
    for j, a in enumerate(page.get('/Annots', [])):
        if a.get('/Subtype') != '/Link':
            continue
        print(i, j, 'A=' + canon(a['/A']) if '/A' in a else '-', 'Dest=' + canon(a['/Dest']) if '/Dest' in a else '-',
            'H=' + str(a['/H']) if '/H' in a else '-')
)py";

// The object numbers of the links of the first pages.
const char* const kLinkObjects = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages[:int(sys.argv[2])]:
    for a in page.get('/Annots', []):
        if a.get('/Subtype') == '/Link' and a.is_indirect:
            print(a.objgen[0])
)py";

// Used both for the new page's MediaBox and for turning pdftotext's coordinates, which count down
// from the top, into PDF ones. The two must agree: a word from 150 to 160 below the top lies at
// 300 - 160 = 140 to 300 - 150 = 150 in the page.
constexpr int kPageHeight = 300;

// Names are given without an extension. No directory is made here, so the files go straight into
// the build directory, which must exist.
std::string OracleOut(const std::string& name)
{
    return std::string(ZURA_TEST_BINARY_DIR) + "/" + name + ".pdf";
}

} // namespace

TEST(StampLinkOracle, NewStampAndLinkAreReadAndFlattened)
{
    fonttest::UseBuildResources();
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    // The page names its /Annots as object 9, an empty array at first, so the list can be
    // exchanged later by updating that one object and leaving the page alone.
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 " + std::to_string(kPageHeight) + "]/Annots 9 0 R>>");
    writer.Object(9, "[]");
    const std::string source = writer.Write("stamp_link_oracle.pdf", "/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(source));
    Repository& repository = *document.GetRepository();
    PredefinedAppStreamsMan streams;
    // The stream manager gets its repository before it is handed to the new stamp, which has its
    // appearance built through it.
    streams.SetRepository(&repository);

    auto stamp = StampAnnotation::CreateNew(&repository, &streams, Math::Rectangle(100, 100, 300, 160), u"APPROVED",
        u"Alice", 0xCC0000, u"Approved");
    // A given date makes the expected text predictable. It is drawn into the appearance, so the
    // appearance is rebuilt after the date is set: D:20240531140709Z becomes 2024.05.31 14:07:09
    // in the words found at the end.
    stamp->SetCreationDate(PDFDate("D:20240531140709Z"));
    stamp->RebuildAppearance();
    auto link = LinkAnnotation::CreateNew(&repository, document.GetRoot(), Math::Rectangle(50, 200, 200, 220),
        LinkAnnotation::MakeUriAction(document.GetRoot(), "https://example.org/approved"));

    // Save writes the annotation's objects and adds their references to the collector. The stamp
    // adds its popup and then itself, the link only itself, which makes three, in the order the
    // page will list them.
    PDFObjectArray collector;
    stamp->Save(&collector, nullptr);
    link->Save(&collector, nullptr);
    ASSERT_EQ(collector.GetCount(), 3u);
    // The file takes a shared owner of the object, while the collector is a local of this test, so
    // a clone is handed over.
    document.GetFile().UpdateObject(9, std::shared_ptr<PDFObject>(collector.Clone()));
    const std::string path = OracleOut("stamp_link_oracle_saved");
    ASSERT_EQ(document.Save(Utf8ToWString(path), false, nullptr, {}), Document::SaveOk);

    // Joining the error stream to the output puts qpdf's messages into the captured text, where
    // WARNING is searched for and which is printed if a check fails.
    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    auto [listed, listStatus] = Capture(oracletest::kPython + " -c " + Quote(kListStampAndLink) + " " + Quote(path));
    ASSERT_EQ(listStatus, 0) << listed;
    // The dash stands for the stamp's absent /NM, and /H is written as /N though the test sets no
    // highlighting mode.
    EXPECT_EQ(listed,
        "/Popup parent=/Stamp\n"
        "/Stamp /Approved Alice - AP=True\n"
        "/Link /URI https://example.org/approved /N [50, 200, 200, 220]\n");

    const std::string flat = OracleOut("stamp_link_oracle_flat");
    // Flattening makes the appearance part of the page's own content, so the words found next were
    // drawn by the stamp and placed by its rectangle.
    auto [flattened, flattenStatus] =
        Capture("qpdf --flatten-annotations=all " + Quote(path) + " " + Quote(flat) + " 2>&1");
    ASSERT_EQ(flattenStatus, 0) << flattened;
    // The page height comes first, then the corners of the stamp's rectangle. Only words lying
    // wholly inside are printed, so text running over the edge would be missing from the result.
    auto [words, wordsStatus] = Capture(oracletest::kPython + " -c " + Quote(kWordsInside) + " " + Quote(flat) + " "
        + std::to_string(kPageHeight) + " 100 100 300 160");
    ASSERT_EQ(wordsStatus, 0) << words;
    EXPECT_EQ(words, "APPROVED Alice 2024.05.31 14:07:09\n");
}

// Each installed file is rewritten twice, with the links reached in two ways, and the listing of
// the links is compared before and after. The colour that forces the rewrite is not part of that
// listing, so the two must be equal.
TEST(StampLinkOracle, LinksOfRealFilesKeepTheirTargets)
{
    struct Case {
        const char* path;
        // How many pages from the start are looked at. The same count goes to the managers and to
        // the scripts, so that they cover the same links.
        int pages;
    };
    const Case cases[] = {
        // GoTo actions to named destinations, URI, GoToR and SetOCGState
        // actions, /H /I and /O, border styles.
        {"/usr/share/doc/texlive-doc/latex/microtype/microtype.pdf", 12},
        // Explicit /Dest arrays without /H.
        {"/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf", 30},
        {"/usr/share/doc/r-doc-pdf/manual/R-FAQ.pdf", 10},
    };
    // Counts runs, not files, and numbers the outputs: with all three files installed the first
    // gives 1 and 2, the last 5 and 6.
    int tried = 0;
    for (const Case& c : cases) {
        for (const bool throughPages : {false, true}) {
            SCOPED_TRACE(c.path);
            SCOPED_TRACE(throughPages ? "read by the pages' annotation managers" : "read by object number");
            // An absent file is passed over before it is counted, in both runs.
            if (!std::filesystem::exists(c.path))
                continue;
            ++tried;
            const std::string pages = std::to_string(c.pages);
            TestDocument document;
            ASSERT_TRUE(document.Open(c.path));
            int rewritten = 0;
            if (throughPages) {
                // The managers make the links (without the catalog, so that
                // named destinations stay unresolved in memory).
                for (int i = 0; i < c.pages; ++i) {
                    for (const auto& link : document.GetPageWithoutLoad(i)->GetAnnotations().GetLinks()) {
                        ASSERT_TRUE(std::dynamic_pointer_cast<LinkAnnotation>(link));
                        // The new colour marks the link as changed. It is not saved here: the
                        // page's manager still holds it when the document is saved below.
                        link->SetColor(0x00FF00);
                        ++rewritten;
                    }
                }
            } else {
                // The object numbers come from pikepdf, so this way of finding links does not lean
                // on the code under test. Links written directly in the /Annots array have no
                // number and are left out.
                auto [numbers, numbersStatus] =
                    Capture(oracletest::kPython + " -c " + Quote(kLinkObjects) + " " + Quote(c.path) + " " + pages);
                ASSERT_EQ(numbersStatus, 0) << numbers;
                std::istringstream lines(numbers);
                for (uint32_t number; lines >> number;) {
                    // The script prints only the object number, so the generation is taken as 0.
                    const PDFObjectReference reference(number, 0);
                    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(document.GetFile().LoadObjByRef(reference));
                    ASSERT_TRUE(dictionary) << number;
                    LinkAnnotation link(document.GetRepository().get(), document.GetRoot());
                    // With the reference given, the link knows which object to replace when it is
                    // saved.
                    ASSERT_TRUE(link.LoadDictionary(dictionary, &reference)) << number;
                    // A change of colour rewrites the link.
                    link.SetColor(0x00FF00);
                    // This link is a local that no manager knows, so it must be saved before it
                    // goes out of scope. No collector is needed, since the page's /Annots already
                    // names the object.
                    link.Save(nullptr, nullptr);
                    ++rewritten;
                }
            }
            // Without this a file whose links were not found would pass, having tested nothing.
            EXPECT_GT(rewritten, 0);
            const std::string path = OracleOut("stamp_link_oracle_real_" + std::to_string(tried));
            ASSERT_EQ(document.Save(Utf8ToWString(path), false, nullptr, {}), Document::SaveOk);

            auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
            // The output for a large document can be long, so only its first 2000 characters are
            // shown.
            EXPECT_EQ(status, 0) << check.substr(0, 2000);
            auto [before, beforeStatus] =
                Capture(oracletest::kPython + " -c " + Quote(kListLinks) + " " + Quote(c.path) + " " + pages);
            auto [after, afterStatus] =
                Capture(oracletest::kPython + " -c " + Quote(kListLinks) + " " + Quote(path) + " " + pages);
            ASSERT_EQ(beforeStatus, 0) << before;
            ASSERT_EQ(afterStatus, 0) << after;
            // Two empty listings would also be equal, so the source must give at least one link.
            EXPECT_FALSE(before.empty());
            EXPECT_EQ(after, before);
            // Every rewritten link carries its new colour.
            auto [colours, coloursStatus] = Capture(oracletest::kPython + " -c " + Quote(R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(sorted({str([float(x) for x in a.C]) for p in pdf.pages[:int(sys.argv[2])] for a in p.get('/Annots', [])
    if a.get('/Subtype') == '/Link'}))
)py") + " " + Quote(path)
                + " " + pages);
            ASSERT_EQ(coloursStatus, 0) << colours;
            // The script gathers the colours in a set, so a single entry means that the links on
            // these pages all have it: 0x00FF00 read back as 0, 1, 0. A link left in another
            // colour would add a second entry, and one without /C would make the script fail.
            EXPECT_EQ(colours, "['[0.0, 1.0, 0.0]']\n");
        }
    }
    // Skipped only if none of the files is there; one installed file is enough for a real result.
    if (tried == 0)
        GTEST_SKIP() << "no real file with links is installed";
}
