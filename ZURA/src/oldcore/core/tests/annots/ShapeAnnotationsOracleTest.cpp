// Ink, redact, square and circle annotations written into a file and judged
// by outside tools: qpdf finds the file sound, pikepdf reads back each
// annotation's own entries and its appearance box, and poppler, drawing the
// page with the appearances, paints inside each annotation's rectangle and
// nowhere else.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"
#include "oracle_test_util.h"

#include "annots/BorderEffect.h"
#include "annots/InkAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// One line per annotation other than popups: subtype, rectangle, its own
// entries, the normal appearance's box.
const char* const kListShapes = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def value(x):
    if isinstance(x, pikepdf.Array):
        return '[' + ' '.join(value(e) for e in x) + ']'
    if isinstance(x, pikepdf.Dictionary):
        return '<' + ' '.join(k[1:] + '=' + value(x[k]) for k in sorted(x.keys())) + '>'
    if isinstance(x, pikepdf.Name):
        return str(x)
    try:
        return '%g' % float(x)
    except Exception:
        return str(x)
for a in pdf.pages[0].Annots:
    if a.Subtype == '/Popup':
        continue
    parts = [str(a.Subtype), value(a.Rect)]
    for key in ('/InkList', '/QuadPoints', '/BS', '/IC', '/BE', '/RD', '/Subj', '/OverlayText'):
        if key in a:
            parts.append(key[1:] + '=' + value(a[key]))
    parts.append('BBox=' + value(a.AP.N.BBox))
    print(' '.join(parts))
)";

// Draws the page at one pixel per unit and reports the first dark pixel
// outside every rectangle (grown by a pixel for smoothing) and each
// rectangle in which nothing is drawn.
const char* const kCheckPixels = R"(
import sys, subprocess, pikepdf
path, prefix = sys.argv[1], sys.argv[2]
pdf = pikepdf.open(path)
rects = [[float(v) for v in a.Rect] for a in pdf.pages[0].Annots if a.Subtype != '/Popup']
subprocess.run(['pdftoppm', '-r', '72', '-gray', '-singlefile', path, prefix], check=True)
data = open(prefix + '.pgm', 'rb').read()
head = data.split(maxsplit=4)
w, h = int(head[1]), int(head[2])
pixels = data[len(data) - w * h:]
inked = [0] * len(rects)
stray = []
for row in range(h):
    for col in range(w):
        if pixels[row * w + col] >= 200:
            continue
        x, y = col + 0.5, h - row - 0.5
        inside = False
        for i, r in enumerate(rects):
            if r[0] - 1 <= x <= r[2] + 1 and r[1] - 1 <= y <= r[3] + 1:
                inside = True
                inked[i] += 1
        if not inside:
            stray.append((x, y))
print('stray', stray[:5])
print('empty', [rects[i] for i, n in enumerate(inked) if n == 0])
)";

} // namespace

// Two ways of arriving in the file are mixed: the ink, square and circle are created here, while
// the redaction is loaded and rewritten. The four rectangles lie apart, for instance the redaction
// ends at x 45 and the circle starts at 55, so drawing that spills over by more than the one-pixel
// allowance lands on blank page and is reported.
TEST(ShapeAnnotationsOracle, WrittenShapesReadBackAndDrawInsideTheirRectangles)
{
    GraphicsDocument doc("shapes_oracle",
        {
            {20, "<</Type/Annot/Subtype/Popup/Rect[0 0 1 1]/Parent 30 0 R>>"},
            // A redaction of the file: its overlay entries and CMYK interior
            // must survive the rewrite.
            {30,
                "<</Type/Annot/Subtype/Redact/Rect[5 5 45 40]/C[0 0 0]/Border[0 0 2]/IC[0 1 1 0]"
                "/OverlayText(Removed)/Repeat true/Popup 20 0 R>>"},
        });
    Repository& repository = doc.repository();

    // The second stroke is a single point, which has no segment to draw but must still be written
    // as its own array in /InkList.
    const InkStrokeList strokes{std::make_shared<InkStroke>(InkStroke{{20, 60}, {30, 80}, {40, 70}}),
        std::make_shared<InkStroke>(InkStroke{{25, 65}})};
    auto ink = std::make_shared<InkAnnotation>(&repository, strokes, u"Ann", 0xFF0000, 2.0f, 1.0f);

    auto redact = std::make_shared<RedactAnnotation>(&repository);
    const PDFObjectReference reference(30, 0);
    ASSERT_TRUE(redact->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(30)), &reference));
    // The same rectangle as in the file. The loaded dictionary has no /AP, yet the listing below
    // reads an appearance box for this annotation, so its appearances have to be built before the
    // file is written.
    redact->SetRect(Math::Rectangle(5, 5, 45, 40));

    std::shared_ptr<SquareAnnotation> square = SquareAnnotation::CreateNew(&repository);
    square->SetRect(Math::Rectangle(55, 55, 95, 95));
    square->SetColor(0x0000FF);
    // Four components, so /IC must come back as [0 0 1 0] and not be converted to RGB.
    square->SetInteriorColor(Color::MakeCmyk(0, 0, 1, 0));
    auto cloudy = std::make_shared<BorderEffect>();
    cloudy->style = BorderEffect::Cloudy;
    cloudy->intensity = 1;
    square->SetBorderEffect(cloudy);
    // Four different values, so that a swapped side would show in the /RD read back.
    square->SetRectDifferences(std::make_shared<Math::Rectangle>(1, 2, 3, 4));
    // Called once the rectangle, colours, effect and differences are all set; the circle below
    // follows the same order.
    square->InitNew();

    // Circles use the same class, told apart by the subtype given here. The default subject is the
    // same too, which is why the listing expects Subj=Rectangle for both.
    std::shared_ptr<SquareAnnotation> circle = SquareAnnotation::CreateNew(&repository, kAnnotCircle);
    circle->SetRect(Math::Rectangle(55, 5, 95, 45));
    circle->SetColor(0x00AA00);
    circle->InitNew();

    // Collects what each save adds to the page's annotation list: the annotation and its popup.
    PDFObjectArray collector;
    for (const std::shared_ptr<MarkupAnnotation>& annotation : std::vector<std::shared_ptr<MarkupAnnotation>>{
             ink, redact, std::static_pointer_cast<MarkupAnnotation>(square), circle}) {
        annotation->Save(&collector, nullptr);
    }
    std::vector<std::unique_ptr<PDFObject>> listed;
    // The collector owns its elements, so SaveWith is given copies that the list can own.
    for (size_t i = 0; i < collector.GetCount(); ++i)
        listed.emplace_back(collector.Get(i)->Clone());
    // Four annotations with a popup each. Both scripts skip the popups, which is why the listing
    // has four lines.
    ASSERT_EQ(listed.size(), 8u);
    const std::string path = doc.SaveWith("shapes_oracle_saved", listed);

    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;
    // Warnings are looked for in the text as well, so a file that is readable but questionable
    // fails too.
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    auto [lines, listStatus] = Capture(oracletest::kPython + " -c " + Quote(kListShapes) + " " + Quote(path));
    ASSERT_EQ(listStatus, 0) << lines;
    // The ink points span x 20 to 40 and y 60 to 80; the rectangle [8 48 52 92] adds 12 on each
    // side, and its appearance box is the same 44 by 44 moved to the origin. The other boxes
    // follow in the same way, as 45 - 5 by 40 - 5 gives [0 0 40 35] for the redaction.
    EXPECT_EQ(lines,
        "/Ink [8 48 52 92] InkList=[[20 60 30 80 40 70] [25 65]] BS=<D=[3] S=/S W=2> Subj=Pencil BBox=[0 0 44 44]\n"
        "/Redact [5 5 45 40] IC=[0 1 1 0] OverlayText=Removed BBox=[0 0 40 35]\n"
        "/Square [55 55 95 95] BS=<D=[3] S=/S W=1> IC=[0 0 1 0] BE=<I=1 S=/C> RD=[1 2 3 4] Subj=Rectangle "
        "BBox=[0 0 40 40]\n"
        "/Circle [55 5 95 45] BS=<D=[3] S=/S W=1> BE=<> Subj=Rectangle BBox=[0 0 40 40]\n");

    // Has no extension, because pdftoppm adds .pgm itself and the script opens the file under that
    // name.
    const std::string prefix = std::string(ZURA_TEST_BINARY_DIR) + "/shapes_oracle_page";
    auto [pixels, pixelStatus] =
        Capture(oracletest::kPython + " -c " + Quote(kCheckPixels) + " " + Quote(path) + " " + Quote(prefix));
    ASSERT_EQ(pixelStatus, 0) << pixels;
    // Both lists must be empty: "stray" would name up to five dark pixels outside the rectangles,
    // and "empty" the rectangles without a dark pixel. The second catches an appearance that is
    // valid but draws nothing.
    EXPECT_EQ(pixels, "stray []\nempty []\n");
}
