// Lines: the rectangle that frames the end points, the open arrow heads,
// the line moving to the centre of a new rectangle, reading /L, /LE, /LL
// and /BS leniently, and rewriting a line without losing the entries the
// model does not hold.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"
#include "shape_test_util.h"

#include "annots/BorderStyle.h"
#include "annots/LineAnnotation.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using shapetest::BoxText;
using shapetest::FirstElementOf;
using shapetest::FormOf;
using shapetest::PathText;

namespace {

// Looks at the first vector element only. That is enough because the shaft and the arrow heads are
// expected in one path, in the order shaft, start head, end head.
std::string DrawnPath(const LineAnnotation& line)
{
    return PathText(FirstElementOf<VectorImage>(FormOf(line.GetAppearance())).get());
}

// Gives the start point and then the end point without sorting them, so the direction of the line
// stays visible: "0 50 100 0" runs downwards.
std::string LineText(const LineAnnotation& line)
{
    const LineAnnotation::EndPoints& points = line.GetEndPoints();
    return shapetest::Number(points.x1) + " " + shapetest::Number(points.y1) + " " + shapetest::Number(points.x2) + " "
        + shapetest::Number(points.y2);
}

// Loads a line that has no object reference. EXPECT is used because gtest's ASSERT macros return
// without a value and so do not compile in a function that returns one; after a failed load the
// line is still returned and the test goes on.
std::shared_ptr<LineAnnotation> LoadLine(GraphicsDocument& doc, const std::string& text)
{
    auto dictionary = ParseDictionary(text);
    EXPECT_TRUE(dictionary) << text;
    auto line = std::make_shared<LineAnnotation>(&doc.repository());
    EXPECT_TRUE(line->LoadDictionary(dictionary.get(), nullptr));
    return line;
}

} // namespace

TEST(LineAnnotation, ANewLineIsFramedByItsLeaderLengthAndBorder)
{
    GraphicsDocument doc("line_new");
    LineAnnotation plain(&doc.repository());
    // A line straight from the constructor runs from 0 0 to 20 20. The frame adds the leader
    // length of 10 and the border width of 1, so 0 - 11 = -11 and 20 + 11 = 31.
    EXPECT_EQ(BoxText(plain.GetRect()), "-11 -11 31 31");
    EXPECT_EQ(plain.GetStartEnding(), "None");

    std::shared_ptr<LineAnnotation> line = LineAnnotation::CreateNew(&doc.repository(), {"OpenArrow", "None"});
    EXPECT_EQ(line->GetSubject(), u"Line");
    ASSERT_TRUE(line->GetBorderStyle() && line->GetInteriorColor());
    // Set before the end points, so that the frame fitted by SetEndPoints sees the width of 3. The
    // line runs downwards, and the frame sorts its corners: 5 - 13 = -8 at the bottom and 20 + 13
    // = 33 at the top.
    line->SetBorderStyle(std::make_shared<BorderStyle>(3.0f));
    line->SetEndPoints(10, 20, 60, 5);
    // Ten for /LL and three for the border on every side.
    EXPECT_EQ(BoxText(line->GetRect()), "-3 -8 73 33");
}

// The head strokes are as long as the leader length, here 10. At 15 degrees that is 10 * cos =
// 9.659 along the line and 10 * sin = 2.588 across it, so the start head reaches back from x = 100
// to 109.659 and the end head from 200 to 190.341, at y = 102.588 and 97.412.
TEST(LineAnnotation, OpenArrowsAreTwoStrokesAtFifteenDegrees)
{
    struct Case {
        const char* start;
        const char* end;
        const char* path;
    };
    const Case cases[] = {
        {"OpenArrow", "None", "m 100 100 l 200 100 m 109.659 102.588 l 100 100 l 109.659 97.412"},
        {"None", "OpenArrow", "m 100 100 l 200 100 m 190.341 97.412 l 200 100 l 190.341 102.588"},
        {"OpenArrow", "OpenArrow",
            "m 100 100 l 200 100 m 109.659 102.588 l 100 100 l 109.659 97.412 m 190.341 97.412 l 200 100 l "
            "190.341 102.588"},
        // Other endings are kept and draw nothing.
        {"Circle", "ClosedArrow", "m 100 100 l 200 100"},
    };
    GraphicsDocument doc("line_arrows");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        LineAnnotation line(&doc.repository(), {c.start, c.end});
        line.SetEndPoints(100, 100, 200, 100);
        EXPECT_EQ(BoxText(line.GetRect()), "89 89 211 111");
        line.GenerateAppearance();
        // The line already sits at the centre of its rectangle, (150, 100), so the rebuild moves
        // neither of them.
        EXPECT_EQ(BoxText(line.GetRect()), "89 89 211 111");
        EXPECT_EQ(DrawnPath(line), c.path);
        const auto form = FormOf(line.GetAppearance());
        ASSERT_TRUE(form);
        // The form box equals the page rectangle and the matrix is the identity, so the path is in
        // page coordinates. An ink form differs: its box starts at 0 0 and its points are shifted.
        EXPECT_EQ(BoxText(form->GetFormBBox()), "89 89 211 111");
        EXPECT_TRUE(form->GetMatrix().IsIdentity());
        EXPECT_EQ(line.GetAppearanceDictionary().GetNormal(), line.GetAppearance());
        EXPECT_EQ(FirstElementOf<VectorImage>(form)->paintOperator, VectorImage::Stroke);
        EXPECT_TRUE(line.IsModified());
    }
}

TEST(LineAnnotation, ALineWithoutLengthOrHeadDrawsNoNumbersThatAreNotFinite)
{
    GraphicsDocument doc("line_degenerate");
    LineAnnotation point(&doc.repository(), {"OpenArrow", "OpenArrow"});
    // A line without length has no direction to turn a head from, and dividing by its length would
    // give NaN. The frame still gets its margin, 50 - 11 = 39 and 50 + 11 = 61, and the form
    // exists, only without a path.
    point.SetEndPoints(50, 50, 50, 50);
    point.GenerateAppearance();
    EXPECT_EQ(BoxText(point.GetRect()), "39 39 61 61");
    EXPECT_EQ(DrawnPath(point), "(no path)");
    ASSERT_TRUE(FormOf(point.GetAppearance()));

    LineAnnotation headless(&doc.repository(), {"OpenArrow", "OpenArrow"});
    // With a leader length of 0 the heads have no length and are left out, and the frame keeps
    // only the border width of 1. It is set before the end points so that the frame is fitted with
    // it.
    headless.SetLeaderLength(0);
    headless.SetEndPoints(0, 0, 30, 40);
    headless.GenerateAppearance();
    EXPECT_EQ(BoxText(headless.GetRect()), "-1 -1 31 41");
    EXPECT_EQ(DrawnPath(headless), "m 0 0 l 30 40");
}

// GenerateAppearance shifts the line by the distance between its own centre and that of the
// rectangle, and then fits the rectangle to the shifted line. It therefore changes /L and /Rect,
// not just the drawing.
TEST(LineAnnotation, ARebuildMovesTheLineToTheCentreOfItsRectangle)
{
    GraphicsDocument doc("line_recentre");
    // A loaded line not centred in its rectangle.
    auto loaded = LoadLine(doc, "<</Subtype/Line/Rect[90 90 300 110]/L[100 100 200 100]/LL 10/LE[/None/None]>>");
    // The rectangle's centre is (195, 100) and the line's is (150, 100), so both end points move
    // 45 to the right. The new frame is 145 - 11 = 134 to 245 + 11 = 256.
    loaded->GenerateAppearance();
    EXPECT_EQ(LineText(*loaded), "145 100 245 100");
    EXPECT_EQ(BoxText(loaded->GetRect()), "134 89 256 111");

    // A rectangle moved 30 to the right takes the line along, unscaled.
    LineAnnotation line(&doc.repository());
    line.SetEndPoints(100, 100, 200, 150);
    const Math::Rectangle before = line.GetRect();
    // The left edge moves by 30 and the right edge by 60, so the centre moves by 45, from 150 to
    // 195. SetRect alone leaves the end points where they are; the rebuild moves them and brings
    // the rectangle back from a width of 152 to 122.
    line.SetRect(Math::Rectangle(before.x1 + 30, before.y1, before.x2 + 60, before.y2));
    EXPECT_EQ(LineText(line), "100 100 200 150");
    line.GenerateAppearance();
    EXPECT_EQ(LineText(line), "145 100 245 150");
    EXPECT_EQ(BoxText(line.GetRect()), "134 89 256 161");
}

TEST(LineAnnotation, EntriesAreReadLeniently)
{
    struct Case {
        const char* dictionary;
        const char* line;
        const char* endings;
        int32_t leaderLength;
    };
    // A missing entry and an unusable one fall back differently. Without /L the rectangle's
    // diagonal is used, but three numbers leave 0 0 20 20. Without /LE both ends are OpenArrow,
    // but a malformed /LE gives None. An item of /L that is not a number counts as 0. /LL is cut
    // towards zero, 7.9 to 7 and -3.5 to -3, and a reference in its place is not followed.
    const Case cases[] = {
        {"/L[10.0 20.0 30.0 40.0]/LE[/Square/None]/LL 5", "10 20 30 40", "Square None", 5},
        // Files write integers as often as reals; both are read.
        {"/L[10 20 30.5 40]", "10 20 30.5 40", "OpenArrow OpenArrow", 0},
        // Without /L the line crosses the rectangle from upper left to lower right.
        {"", "0 50 100 0", "OpenArrow OpenArrow", 0},
        {"/LL 7.9/LE[/Butt]", "0 50 100 0", "None None", 7},
        {"/LL -3.5/LE[1 /Diamond]", "0 50 100 0", "None Diamond", -3},
        // Wrong kinds and lengths keep the defaults.
        {"/L[1 2 3]/LE/OpenArrow/LL(9)", "0 0 20 20", "None None", 0},
        {"/L[(a) 2 3 4]/LL 4 0 R", "0 2 3 4", "OpenArrow OpenArrow", 0},
    };
    GraphicsDocument doc("line_read");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        auto line = LoadLine(doc, std::string("<</Subtype/Line/Rect[0 0 100 50]") + c.dictionary + ">>");
        EXPECT_EQ(LineText(*line), c.line);
        EXPECT_EQ(line->GetStartEnding() + " " + line->GetEndEnding(), c.endings);
        EXPECT_EQ(line->GetLeaderLength(), c.leaderLength);
        EXPECT_FALSE(line->IsModified());
        // Nothing is drawn while loading.
        EXPECT_FALSE(line->GetAppearance());
    }
}

TEST(LineAnnotation, TheBorderStyleComesFromBSOrFromTheBorder)
{
    struct Case {
        const char* entries;
        float width;
        int32_t style;
    };
    // Without /BS the width is the third item of /Border, and a dash array as its fourth item
    // makes the style dashed. With neither entry the border is solid and 1 wide.
    const Case cases[] = {
        {"/BS<</W 3/S/D/D[2 1]>>", 3, BorderStyle::Dashed},
        {"", 1, BorderStyle::Solid},
        {"/Border[0 0 2 [4 2]]", 2, BorderStyle::Dashed},
        {"/Border[0 0 5]", 5, BorderStyle::Solid},
    };
    GraphicsDocument doc("line_border");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        auto line = LoadLine(doc, std::string("<</Subtype/Line/Rect[0 0 100 50]/L[0 0 10 0]") + c.entries + ">>");
        ASSERT_TRUE(line->GetBorderStyle());
        EXPECT_FLOAT_EQ(line->GetBorderStyle()->width, c.width);
        EXPECT_EQ(line->GetBorderStyle()->style, c.style);
    }
    // A /BS of another kind leaves no style.
    auto odd = LoadLine(doc, "<</Subtype/Line/Rect[0 0 100 50]/BS 5>>");
    // A /BS that is present but unusable does not fall back to the border record as a missing one
    // does, so callers have to check the style for null.
    EXPECT_FALSE(odd->GetBorderStyle());
}

TEST(LineAnnotation, ARewriteKeepsTheEntriesTheModelDoesNotHold)
{
    // The rectangle's centre, (150, 100), is also the centre of the line. That is why /L comes out
    // unchanged after the redraw; with a rectangle off centre the line would move.
    GraphicsDocument doc("line_save",
        {{20,
             "<</Type/Annot/Subtype/Line/Rect[80 80 220 120]/L[100 100 200 100]/LE[/OpenArrow/Foo]/LL 10"
             "/LLE 4/LLO 2/Cap true/IT/LineDimension/CO[0 5]/Measure<</Type/Measure/Subtype/RL>>"
             "/IC[0.5]/Subj(Measured)/NM(l20)/Popup 21 0 R>>"},
            {21, "<</Type/Annot/Subtype/Popup/Rect[0 0 10 10]/Parent 20 0 R>>"}});
    auto line = std::make_shared<LineAnnotation>(&doc.repository());
    const PDFObjectReference reference(20, 0);
    ASSERT_TRUE(line->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(20)), &reference));
    ASSERT_TRUE(line->GetInteriorColor());

    // Unchanged, it is not rewritten.
    PDFObjectArray collector;
    line->Save(&collector, nullptr);
    EXPECT_EQ(line->GetStoredDictionary()->Get("L")->GetType(), EPOT_Array);
    EXPECT_EQ(Entry(*line->GetStoredDictionary(), "Subtype"), "/Line");
    // Neither loading nor saving an unchanged line adds a /BS; it appears only with the rewrite
    // below.
    EXPECT_EQ(Entry(*line->GetStoredDictionary(), "BS"), "(none)");

    line->SetColor(0xFF0000);
    line->Save(&collector, nullptr);
    // Taken after the save, since the rewrite may have put another dictionary in place of the one
    // read before.
    const PDFObjectDictionary& saved = *line->GetStoredDictionary();
    EXPECT_EQ(Entry(saved, "L"), "[100 100 200 100]");
    EXPECT_EQ(Entry(saved, "LE"), "[/OpenArrow/Foo]");
    EXPECT_EQ(Entry(saved, "LL"), "10");
    // An interior colour of one component is written back as one and is not widened to three.
    EXPECT_EQ(Entry(saved, "IC"), "[.5]");
    EXPECT_EQ(Entry(saved, "Subj"), "(Measured)");
    // Without /BS the style comes from the border record (here the default).
    EXPECT_EQ(Entry(saved, "BS"), "<</D[]/S/S/W 1>>");
    // Only the presence of these entries is checked, not their values.
    for (const char* key : {"LLE", "LLO", "Cap", "IT", "CO", "Measure"})
        EXPECT_NE(Entry(saved, key), "(none)") << key;
    // The source has no /AP and the test does not call GenerateAppearance, so changing and saving
    // the line is enough to have it drawn.
    EXPECT_NE(Entry(saved, "AP"), "(none)");
}

TEST(LineAnnotation, ANewLineWritesItsEntries)
{
    GraphicsDocument doc("line_save_new");
    std::shared_ptr<LineAnnotation> line = LineAnnotation::CreateNew(&doc.repository());
    line->SetEndPoints(10, 10, 40, 50);
    line->SetColor(0x0000FF);
    line->InitNew();
    line->GenerateAppearance();
    PDFObjectArray collector;
    line->Save(&collector, nullptr);
    ASSERT_TRUE(line->GetReference());
    EXPECT_EQ(collector.GetCount(), 2u);
    const PDFObjectDictionary& saved = *line->GetStoredDictionary();
    EXPECT_EQ(Entry(saved, "Subtype"), "/Line");
    EXPECT_EQ(Entry(saved, "L"), "[10 10 40 50]");
    EXPECT_EQ(Entry(saved, "LE"), "[/None/None]");
    EXPECT_EQ(Entry(saved, "LL"), "10");
    // The test sets only the line's own colour, so this is the interior colour that a new line
    // starts with.
    EXPECT_EQ(Entry(saved, "IC"), "[.301 .509 .721]");
    EXPECT_EQ(Entry(saved, "Subj"), "(Line)");
    // The save clears the flag, so a further save without a change has nothing to rewrite.
    EXPECT_FALSE(line->IsModified());
}
