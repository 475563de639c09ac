// Lines, highlights, polygons and block arrows written into a real file and
// judged by outside tools: qpdf checks the file, pikepdf reads the entries
// back, mutool traces the line's appearance (the arrow head's points), and
// pdftoppm shows that a highlight leaves the text under it dark and that a
// block arrow draws inside its rectangle.
#include "graphics/graphics_test_document.h"
#include "oracle_test_util.h"

#include "annots/LineAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/TextMarkupAnnotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// One line per page annotation with the entries the test checks.
const char* const kListShapes = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def num(x):
    return '%g' % round(float(x), 3)
def value(x):
    if isinstance(x, pikepdf.Array):
        return '[' + ' '.join(value(e) for e in x) + ']'
    if isinstance(x, pikepdf.Name):
        return str(x)
    if isinstance(x, pikepdf.Dictionary):
        return '<<' + ' '.join(k + ' ' + value(x[k]) for k in sorted(x.keys())) + '>>'
    try:
        return num(x)
    except Exception:
        return str(x)
for a in pdf.pages[0].Annots:
    if a.Subtype == '/Popup':
        continue
    parts = [str(a.Subtype), str(a.get('/NM', '-')), 'Rect=' + value(a.Rect)]
    for key in ('/L', '/LE', '/LL', '/LLE', '/IT', '/Measure', '/IC', '/Subj', '/QuadPoints', '/Vertices'):
        if key in a:
            parts.append(key[1:] + '=' + value(a[key]))
    n = a.AP.N
    parts.append('BBox=' + value(n.BBox))
    if '/Group' in n:
        parts.append('Group=' + value(n.Group))
    if str(a.get('/NM', '')) in ('zero', 'flat'):
        parts.append('content=' + n.read_bytes().decode('latin-1').strip())
    print(' '.join(parts))
)";

// The stroked paths of the page as mutool traces them, one line each:
// "m x y l x y ..." with three decimals.
const char* const kTracePaths = R"(
import sys, subprocess, xml.etree.ElementTree as ET
out = subprocess.run(['mutool', 'trace', sys.argv[1], '1'], capture_output=True, text=True, check=True).stdout
root = ET.fromstring(out)
for path in root.iter('stroke_path'):
    ops = []
    for step in path:
        ops.append({'moveto': 'm', 'lineto': 'l'}.get(step.tag, step.tag))
        if 'x' in step.attrib:
            ops.append('%.3f %.3f' % (float(step.attrib['x']), float(step.attrib['y'])))
    print(' '.join(ops))
)";

struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM as pdftoppm writes it (no comments).
Pixmap ReadPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Pixmap pixmap;
    in >> magic >> pixmap.width >> pixmap.height >> maxValue;
    in.get();
    pixmap.rgb.resize(static_cast<size_t>(pixmap.width) * pixmap.height * 3);
    in.read(reinterpret_cast<char*>(pixmap.rgb.data()), static_cast<std::streamsize>(pixmap.rgb.size()));
    EXPECT_EQ(magic, "P6");
    EXPECT_TRUE(in.good() || in.eof());
    return pixmap;
}

bool IsWhite(const unsigned char* pixel)
{
    return pixel[0] > 250 && pixel[1] > 250 && pixel[2] > 250;
}

} // namespace

TEST(LineMarkupShapesOracle, WrittenShapesAreReadAndDrawnByOtherTools)
{
    // Text under the highlight: "HHHH" in 24-point Helvetica at (10, 40).
    GraphicsDocument doc("line_markup_oracle",
        {
            {5, "<</Length 39>>stream\nBT /F1 24 Tf 10 40 Td (HHHH) Tj ET\n\nendstream"},
            {6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
            {20,
                "<</Type/Annot/Subtype/Polygon/Rect[60 5 95 30]/NM(poly)/Vertices[0 0 10 0 5 10 0 0]/IT/PolygonCloud"
                "/Measure<</Type/Measure/Subtype/RL>>/IC[0.5]>>"},
        },
        "/Contents 5 0 R/Resources<</Font<</F1 6 0 R>>>>");

    auto line = std::make_shared<LineAnnotation>(&doc.repository(), std::make_pair("OpenArrow", "None"));
    line->SetName(u"line");
    line->SetEndPoints(100, 100, 200, 100);
    line->SetColor(0xFF0000);
    line->InitNew();
    line->GenerateAppearance();

    Math::Tetragon quad;
    quad.p0 = {10, 38};
    quad.p1 = {10, 60};
    quad.p2 = {80, 60};
    quad.p3 = {80, 38};
    auto highlight =
        std::make_shared<TextMarkupAnnotation>(TextMarkupAnnotation::Highlight, Math::Rectangle(10, 38, 80, 60), u"",
            u"mark", u"me", 0xFFFF00, std::vector<Math::Tetragon>{quad}, &doc.repository());

    auto polygon = std::make_shared<PolyLineAnnotation>(&doc.repository());
    const PDFObjectReference polygonReference(20, 0);
    ASSERT_TRUE(polygon->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(20)), &polygonReference));
    polygon->SetColor(0x0000FF);

    std::shared_ptr<BlockArrowAnnotation> arrow = BlockArrowAnnotation::CreateNew(&doc.repository(),
        {{0, 10}, {60, 10}, {60, 0}, {100, 20}, {60, 40}, {60, 30}, {0, 30}, {0, 10}});
    arrow->SetName(u"arrow");
    arrow->SetRect(Math::Rectangle(0, 70, 50, 90));
    // The head is 10 long in a box 50 wide: its base at four fifths.
    EXPECT_FLOAT_EQ(arrow->GetVertices()[1].x, 80);
    arrow->SetRect(Math::Rectangle(0, 70, 100, 90));
    arrow->SetColor(0x008000);
    arrow->InitNew();

    // A line without length and a shape without width draw nothing.
    auto point = std::make_shared<LineAnnotation>(&doc.repository(), std::make_pair("OpenArrow", "OpenArrow"));
    point->SetName(u"zero");
    point->SetEndPoints(50, 50, 50, 50);
    point->InitNew();
    point->GenerateAppearance();
    std::shared_ptr<PolyLineAnnotation> flat =
        PolyLineAnnotation::CreateNew(&doc.repository(), {{0, 5}, {10, 5}, {20, 5}});
    flat->SetName(u"flat");
    flat->SetRect(Math::Rectangle(10, 10, 10, 30));
    flat->InitNew();

    PDFObjectArray collector;
    line->Save(&collector, nullptr);
    highlight->Save(&collector, nullptr);
    polygon->Save(&collector, nullptr);
    arrow->Save(&collector, nullptr);
    point->Save(&collector, nullptr);
    flat->Save(&collector, nullptr);
    std::vector<std::unique_ptr<PDFObject>> listed;
    for (size_t i = 0; i < collector.GetCount(); ++i)
        listed.emplace_back(collector.Get(i)->Clone());
    ASSERT_EQ(listed.size(), 12u);
    const std::string path = doc.SaveWith("line_markup_oracle_saved", listed);

    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    auto [lines, listedStatus] = Capture(oracletest::kPython + " -c " + Quote(kListShapes) + " " + Quote(path));
    ASSERT_EQ(listedStatus, 0) << lines;
    EXPECT_EQ(lines,
        "/Line line Rect=[89 89 211 111] L=[100 100 200 100] LE=[/OpenArrow /None] LL=10 BBox=[89 89 211 111]\n"
        "/Highlight mark Rect=[7.8 35.8 82.2 62.2] Subj=Highlight QuadPoints=[10 60 80 60 10 38 80 38] "
        "BBox=[0 0 74.4 26.4]\n"
        "/Polygon poly Rect=[60 5 95 30] IT=/PolygonCloud Measure=<</Subtype /RL /Type /Measure>> IC=[0.5] "
        "Vertices=[0 0 10 0 5 10 0 0] BBox=[60 5 95 30]\n"
        "/PolyLine arrow Rect=[0 70 100 90] Subj=Block Arrow "
        "Vertices=[0 10 90 10 90 0 100 20 90 40 90 30 0 30 0 10] BBox=[0 70 100 90]\n"
        "/Line zero Rect=[39 39 61 61] L=[50 50 50 50] LE=[/OpenArrow /OpenArrow] LL=10 BBox=[39 39 61 61] "
        "content=\n"
        "/PolyLine flat Rect=[10 10 10 30] Subj=Multipoint shape Vertices=[0 5 10 5 20 5] BBox=[10 10 10 30] "
        "content=\n");

    // The line and its open head as mutool draws them from the file.
    auto [paths, traceStatus] = Capture(oracletest::kPython + " -c " + Quote(kTracePaths) + " " + Quote(path));
    ASSERT_EQ(traceStatus, 0) << paths;
    EXPECT_NE(paths.find("m 100.000 100.000 l 200.000 100.000 m 109.659 102.588 l 100.000 100.000 l 109.659 97.412"),
        std::string::npos)
        << paths;
    // The block arrow's outline, inset by its border, head base at nine tenths.
    EXPECT_NE(paths.find("m 1.000 75.500 l 89.200 75.500 l 89.200 71.000 l 99.000 80.000"), std::string::npos) << paths;

    const std::string image = std::string(ZURA_TEST_BINARY_DIR) + "/line_markup_oracle_page";
    auto [render, renderStatus] = Capture("pdftoppm -r 72 -singlefile " + Quote(path) + " " + Quote(image) + " 2>&1");
    ASSERT_EQ(renderStatus, 0) << render;
    const Pixmap page = ReadPpm(image + ".ppm");
    ASSERT_EQ(page.width, 100);
    ASSERT_EQ(page.height, 100);

    // Under the highlight the glyphs stay dark and the paper turns yellow.
    int darkest = 255 * 3;
    int yellow = 0;
    for (int y = 100 - 56; y < 100 - 41; ++y) {
        for (int x = 12; x < 78; ++x) {
            const unsigned char* pixel = page.At(x, y);
            darkest = std::min(darkest, pixel[0] + pixel[1] + pixel[2]);
            if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] < 80)
                ++yellow;
        }
    }
    EXPECT_LT(darkest, 100);
    EXPECT_GT(yellow, 100);

    // Above the highlight only the block arrow draws, inside its rectangle
    // (rows 10 to 30 of the page image); the line's start touches the page's
    // right edge and is left out.
    int drawn = 0;
    std::string outside;
    for (int y = 0; y < 100 - 63; ++y) {
        for (int x = 0; x < 96; ++x) {
            if (IsWhite(page.At(x, y)))
                continue;
            ++drawn;
            if (y < 10 || y >= 30)
                outside += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(outside, "");
}
