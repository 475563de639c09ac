// Ink annotations: the rectangle a new one fits around its strokes, the
// stroked path of its appearance, moving and scaling the strokes with the
// rectangle, reading /InkList and /BS, and writing them back.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/BorderStyle.h"
#include "annots/InkAnnotation.h"
#include "base/Limits.h"
#include "base/PDFDiagnostics.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// Follows the appearance dictionary to the form behind the single, unnamed normal appearance. Null
// comes back both when no normal appearance is set and when its XObject is not a form, since
// dynamic_pointer_cast gives null for a failed cast and for a null pointer alike. InkContent and
// InkBox turn that null into "(no form)".
std::shared_ptr<XObjectForm> InkForm(const Annotation& annotation)
{
    std::shared_ptr<RasterImage> element = annotation.GetAppearanceDictionary().GetNormal();
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

// Writes the form's page elements back as content stream operators, so that the tests can search
// for drawing commands. The form's own resources go along because an operator such as gs refers to
// them by name. An empty result means that the form exists but draws nothing, which is not the
// same as "(no form)".
std::string InkContent(Repository& repository, const Annotation& annotation)
{
    std::shared_ptr<XObjectForm> form = InkForm(annotation);
    if (!form)
        return "(no form)";
    CMemory_Output_Buffer out;
    repository.SaveContent(*form->GetContent(), out, form->GetResources());
    return out.TakeString();
}

// The box is in the form's own coordinates, where an ink form starts at 0 0, while InkRect gives
// the rectangle on the page. A page rectangle of [88 288 212 362] goes with a box of [0 0 124 74].
std::string InkBox(const Annotation& annotation)
{
    std::shared_ptr<XObjectForm> form = InkForm(annotation);
    if (!form)
        return "(no form)";
    PDFObjectArray box(form->GetFormBBox());
    return Written(&box);
}

std::string InkRect(const Annotation& annotation)
{
    PDFObjectArray rect(annotation.GetRect());
    return Written(&rect);
}

// An inner {} becomes an empty stroke in the list, not a missing one; the test for empty strokes
// needs that difference.
InkStrokeList Strokes(std::initializer_list<std::initializer_list<Math::Point>> strokes)
{
    InkStrokeList list;
    for (const auto& stroke : strokes)
        list.push_back(std::make_shared<InkStroke>(stroke));
    return list;
}

// Puts one pair of brackets around the points of each stroke, so an empty stroke reads "[]" and an
// empty list gives an empty string. %g drops trailing zeros and keeps six significant digits, so
// smaller differences do not show in a comparison.
std::string StrokesText(const InkStrokeList& strokes)
{
    std::string text;
    for (const auto& stroke : strokes) {
        text += "[";
        for (const Math::Point& p : *stroke) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "(%g %g)", p.x, p.y);
            text += buffer;
        }
        text += "]";
    }
    return text;
}

} // namespace

// The margin is 12 on all four sides: x from 100 to 200 becomes 88 to 212, and y from 300 to 350
// becomes 288 to 362. The dot test gets the same 12 with a width of 1 instead of 2, so the margin
// is not expected to grow between these widths.
TEST(InkAnnotation, NewInkFitsItsStrokesWithAMargin)
{
    GraphicsDocument doc("ink_new");
    const InkStrokeList strokes = Strokes({{{100, 300}, {150, 350}, {200, 320}}, {{120, 310}, {130, 330}}});
    InkAnnotation ink(&doc.repository(), strokes, u"Author", 0xFF0000, 2.0f, 0.5f);
    EXPECT_EQ(InkRect(ink), "[88 288 212 362]");
    EXPECT_EQ(InkBox(ink), "[0 0 124 74]");
    // (100, 300) is (12, 12) in the form; the colour, opacity and width are
    // the annotation's.
    const std::string content = InkContent(doc.repository(), ink);
    // A form point is the page point less the corner (88, 288), so (200, 320) becomes (112, 32).
    // Both strokes share one path and a single S; the m that opens the second one keeps it from
    // being joined to the first.
    EXPECT_NE(content.find("12 12 m\n62 62 l\n112 32 l\n32 22 m\n42 42 l\nS"), std::string::npos) << content;
    EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
    EXPECT_NE(content.find("2 w"), std::string::npos) << content;
    // Opacity has no operator of its own in a content stream and goes through a graphics state
    // resource. Only the operator is searched for, so the test does not depend on the name the
    // resource gets.
    EXPECT_NE(content.find(" gs"), std::string::npos) << content;
    EXPECT_EQ(ink.GetAppearance(), ink.GetAppearanceDictionary().GetNormal());
    // The strokes are shared, not copied.
    EXPECT_EQ(ink.GetInkList()[0], strokes[0]);
    EXPECT_TRUE(ink.IsModified());
    EXPECT_EQ(ink.GetSubject(), u"Pencil");
    EXPECT_EQ(ink.GetTitle(), u"Author");
    EXPECT_FLOAT_EQ(ink.GetOpacity(), 0.5f);
    ASSERT_TRUE(ink.GetBorderStyle());
    EXPECT_FLOAT_EQ(ink.GetLineWidth(), 2.0f);
    EXPECT_EQ(ink.GetBorderStyle()->style, BorderStyle::Solid);
    ASSERT_TRUE(ink.GetPopup());

    // Written with its popup: the strokes as reals, the style, the subject.
    PDFObjectArray collector;
    ink.Save(&collector, nullptr);
    ASSERT_TRUE(ink.GetReference());
    // One call to Save lists two objects, the annotation and its popup.
    EXPECT_EQ(collector.GetCount(), 2u);
    const PDFObjectDictionary* written = ink.GetStoredDictionary();
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Ink");
    // /InkList stays in page coordinates; the shift by the rectangle's corner applies to the form
    // content alone.
    EXPECT_EQ(Entry(*written, "InkList"), "[[100 300 150 350 200 320][120 310 130 330]]");
    EXPECT_EQ(Entry(*written, "BS"), "<</D[3]/S/S/W 2>>");
    EXPECT_EQ(Entry(*written, "Subj"), "(Pencil)");
    EXPECT_EQ(Entry(*written, "T"), "(Author)");
    EXPECT_EQ(Entry(*written, "CA"), ".5");
    EXPECT_EQ(Entry(*written, "C"), "[1 0 0]");
    EXPECT_EQ(Entry(*written, "Rect"), "[88 288 212 362]");
}

// A path that only moves to a point paints nothing when stroked, so a small rectangle is added to
// make the point visible. (50, 60) less the corner (38, 48) is (12, 12), and the square of side
// 0.5 runs from 11.5 to 12 both ways, with the point at its upper right corner.
TEST(InkAnnotation, LonePointIsDrawnAsADot)
{
    GraphicsDocument doc("ink_dot");
    InkAnnotation ink(&doc.repository(), Strokes({{{50, 60}}}), u"", 0, 1.0f, 1.0f);
    EXPECT_EQ(InkRect(ink), "[38 48 62 72]");
    const std::string content = InkContent(doc.repository(), ink);
    EXPECT_NE(content.find("12 12 m\n11.5 11.5 .5 .5 re\nS"), std::string::npos) << content;
}

// Two kinds of empty input end differently. Without strokes, both fitting and drawing report
// failure. With an empty first stroke the fit fails too, although the second stroke has a point,
// yet GenerateAppearance returns true and leaves a form without content. A true result is
// therefore no proof that something is drawn.
TEST(InkAnnotation, EmptyStrokesGiveNoRectangleAndNoAppearance)
{
    GraphicsDocument doc("ink_empty");
    InkAnnotation none(&doc.repository(), InkStrokeList{}, u"", 0, 1.0f, 1.0f);
    EXPECT_FALSE(none.FitRectToStrokes());
    EXPECT_FALSE(none.GenerateAppearance());
    EXPECT_FALSE(none.GetAppearanceDictionary().GetNormal());
    InkAnnotation emptyFirst(&doc.repository(), Strokes({{}, {{1, 2}}}), u"", 0, 1.0f, 1.0f);
    EXPECT_FALSE(emptyFirst.FitRectToStrokes());
    EXPECT_EQ(InkRect(emptyFirst), "[0 0 0 0]");
    // A rectangle without area draws nothing; no number is lost to NaN.
    EXPECT_TRUE(emptyFirst.GenerateAppearance());
    EXPECT_EQ(InkContent(doc.repository(), emptyFirst), "");
}

// SetRect maps the points from the old rectangle to the new one: the new lower edge plus the
// distance from the old lower edge times the ratio of the sizes, separately for x and y.
TEST(InkAnnotation, SetRectMovesAndScalesTheStrokes)
{
    GraphicsDocument doc("ink_setrect");
    InkAnnotation ink(&doc.repository(), Strokes({{{100, 300}, {200, 350}}}), u"", 0, 1.0f, 1.0f);
    ASSERT_EQ(InkRect(ink), "[88 288 212 362]");

    // The same rectangle: no new date, no new appearance.
    ink.Save(nullptr, nullptr);
    ASSERT_FALSE(ink.IsModified());
    // A date far in the past is sure to differ from a refreshed one, so both the unchanged and the
    // changed case can be told from it.
    ink.SetModificationDate(PDFDate("D:20000101000000Z"));
    // Cleared once more after the date is set, so that a flag found set later can only come from
    // SetRect.
    ink.SetModified(false);
    const std::shared_ptr<RasterImage> before = ink.GetAppearance();
    ink.SetRect(Math::Rectangle(88, 288, 212, 362));
    EXPECT_FALSE(ink.IsModified());
    EXPECT_EQ(ink.GetAppearance(), before);
    EXPECT_EQ(ink.GetModificationDate()->ToString(), PDFDate("D:20000101000000Z").ToString());

    // Twice as wide, the left edge kept, moved up by 10.
    ink.SetRect(Math::Rectangle(88, 298, 336, 372));
    EXPECT_TRUE(ink.IsModified());
    EXPECT_NE(ink.GetModificationDate()->ToString(), PDFDate("D:20000101000000Z").ToString());
    EXPECT_NE(ink.GetAppearance(), before);
    EXPECT_EQ(StrokesText(ink.GetInkList()), "[(112 310)(312 360)]");
    EXPECT_EQ(InkBox(ink), "[0 0 248 74]");

    // From a rectangle without width the strokes only move: nothing turns
    // infinite or NaN.
    ink.SetRect(Math::Rectangle(10, 10, 10, 84));
    EXPECT_EQ(StrokesText(ink.GetInkList()), "[(10 22)(10 72)]");
    // The old width of 0 cannot serve as a divisor, so x is only shifted from 10 to 20. Both
    // points stay on one vertical line although the new rectangle is 40 wide.
    ink.SetRect(Math::Rectangle(20, 10, 60, 84));
    EXPECT_EQ(StrokesText(ink.GetInkList()), "[(20 22)(20 72)]");
    EXPECT_EQ(InkContent(doc.repository(), ink).find("nan"), std::string::npos);
}

TEST(InkAnnotation, StrokeWidthAndDashComeFromTheBorderStyleOnly)
{
    struct Case {
        const char* entries;
        const char* expected; // in the content
        const char* absent;   // not in the content
        float lineWidth;
    };
    // The default dash is [3], so a "[3" in the content would mean that the array read was added
    // to the default instead of replacing it. With the solid style /D must not lead to a d
    // operator at all.
    const Case cases[] = {
        // Without /BS the stroke is 1 wide (the default, no operator) while
        // the line width reported is the /Border one.
        {"/Border[0 0 3]", "S", " w\n", 3.0f},
        {"/BS<</W 4/S/D/D[4 2]>>", "[4 2 ]0 d", "[3", 4.0f},
        {"/BS<</W 4/S/S/D[4 2]>>", "4 w", " d\n", 4.0f},
        // A /BS of another kind is ignored.
        {"/BS 5/Border[0 0 2]", "S", " w\n", 2.0f},
    };
    GraphicsDocument doc("ink_style");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        // A fresh annotation for each row keeps a style read in one row from showing up in the
        // next.
        InkAnnotation ink(&doc.repository());
        std::unique_ptr<PDFObjectDictionary> dictionary =
            ParseDictionary(std::string("<</Subtype/Ink/Rect[0 0 100 100]/InkList[[10 10 20 20]]") + c.entries + ">>");
        ASSERT_TRUE(ink.LoadDictionary(dictionary.get(), nullptr));
        const std::string content = InkContent(doc.repository(), ink);
        EXPECT_NE(content.find(c.expected), std::string::npos) << content;
        EXPECT_EQ(content.find(c.absent), std::string::npos) << content;
        EXPECT_FLOAT_EQ(ink.GetLineWidth(), c.lineWidth);
    }
}

TEST(InkAnnotation, LoadReadsIntegerAndRealStrokes)
{
    struct Case {
        const char* inkList;
        bool loads;
        // Compared only in rows that load; for the others the loop checks nothing but the return
        // value.
        const char* strokes;
    };
    // An odd number at the end of a stroke is dropped, so [1 2 3] gives (1 2), while an item of
    // another kind, inside a stroke or between strokes, makes the load fail. An empty list fails,
    // but a list with one empty stroke loads. References are followed for the whole list as well
    // as for a single stroke.
    const Case cases[] = {
        {"[[1 2 3.5 4][5 6]]", true, "[(1 2)(3.5 4)][(5 6)]"},
        {"[[1 2 3]]", true, "[(1 2)]"},
        {"[[1 2 3 /x]]", false, "[]"},
        {"[[1 2]/x]", false, "[(1 2)]"},
        {"[[1 (a)]]", false, ""},
        {"12", false, ""},
        {"[]", false, ""},
        {"[[]]", true, "[]"},
        {"10 0 R", true, "[(1 2)(3 4)]"},
        {"[11 0 R]", true, "[(5 6)]"},
    };
    GraphicsDocument doc("ink_load", {{10, "[[1 2 3 4]]"}, {11, "[5 6]"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inkList);
        InkAnnotation ink(&doc.repository());
        std::unique_ptr<PDFObjectDictionary> dictionary =
            ParseDictionary(std::string("<</Subtype/Ink/Rect[0 0 10 10]/InkList ") + c.inkList + ">>");
        EXPECT_EQ(ink.LoadDictionary(dictionary.get(), nullptr), c.loads);
        if (c.loads) {
            EXPECT_EQ(StrokesText(ink.GetInkList()), c.strokes);
            // Read without /AP: the appearance is drawn.
            EXPECT_TRUE(ink.GetAppearance());
            // Drawing during the load must not count as a change, or merely opening and saving a
            // file would rewrite the annotation.
            EXPECT_FALSE(ink.IsModified());
        }
    }
    // No /InkList at all.
    InkAnnotation ink(&doc.repository());
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<</Subtype/Ink/Rect[0 0 10 10]>>");
    EXPECT_FALSE(ink.LoadDictionary(dictionary.get(), nullptr));
}

TEST(InkAnnotation, AnOversizedInkListIsReadUpToItsBound)
{
    // One stroke past the bound: the strokes past it are left out, and the
    // file's diagnostics say so.
    std::string inkList = "[";
    for (size_t i = 0; i <= Limits::kMaxInkStrokes; ++i)
        inkList += "[1 2]";
    inkList += "]";
    GraphicsDocument doc("ink_bound", {{10, "<</Subtype/Ink/Rect[0 0 10 10]/InkList " + inkList + ">>"}});
    InkAnnotation ink(&doc.repository());
    const PDFObjectReference reference(10, 0);
    // A list that is too long is cut, not refused: the load still returns true, and the diagnostic
    // checked below is what tells of the loss.
    ASSERT_TRUE(ink.LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(10)), &reference));
    EXPECT_EQ(ink.GetInkList().size(), Limits::kMaxInkStrokes);
    std::string diagnostics;
    for (const auto& diagnostic : doc.file().GetDiagnostics().Get())
        diagnostics += FormatDiagnostic(diagnostic) + "\n";
    // The bound stands here in digits, so a change to Limits::kMaxInkStrokes means looking at this
    // text too.
    EXPECT_NE(diagnostics.find("only the first 10000 strokes are read"), std::string::npos) << diagnostics;
}

// Both dictionaries have the same empty /InkList, and the /AP alone decides. With a normal
// appearance there is something to show; without one there are no strokes to draw it from either,
// as in the "[]" row of the load table.
TEST(InkAnnotation, EmptyInkListLoadsOnlyWithAnAppearanceOfItsOwn)
{
    GraphicsDocument doc("ink_ap", {{10, annotstest::FormStream(10)}});
    InkAnnotation withAp(&doc.repository());
    std::unique_ptr<PDFObjectDictionary> dictionary =
        ParseDictionary("<</Subtype/Ink/Rect[0 0 10 10]/InkList[]/AP<</N 10 0 R>>>>");
    EXPECT_TRUE(withAp.LoadDictionary(dictionary.get(), nullptr));
    InkAnnotation without(&doc.repository());
    dictionary = ParseDictionary("<</Subtype/Ink/Rect[0 0 10 10]/InkList[]>>");
    EXPECT_FALSE(without.LoadDictionary(dictionary.get(), nullptr));
}

TEST(InkAnnotation, RewriteKeepsWhatTheModelDoesNotHold)
{
    GraphicsDocument doc("ink_rewrite",
        {
            {20, "<</Type/Annot/Subtype/Popup/Rect[0 0 1 1]/Parent 30 0 R>>"},
            {30,
                "<</Type/Annot/Subtype/Ink/Rect[0 0 50 50]/InkList[[1 2 3 4]]/Subj(Freehand)/IT/InkFancy"
                "/BS<</W 3/S/D/D[2 1]>>/Popup 20 0 R/NM(i30)>>"},
        });
    InkAnnotation ink(&doc.repository());
    const PDFObjectReference reference(30, 0);
    ASSERT_TRUE(ink.LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(30)), &reference));

    // Unchanged: nothing is written, yet the popup and the annotation are
    // listed, the popup first.
    PDFObject* before = doc.Object(30);
    PDFObjectArray collector;
    // False means that nothing was written, and the unchanged pointer below confirms that object
    // 30 was not replaced.
    EXPECT_FALSE(ink.Save(&collector, nullptr));
    EXPECT_EQ(doc.Object(30), before);
    EXPECT_EQ(Written(&collector), "[20 0 R 30 0 R]");

    // GetInkList hands out the list itself, so the added stroke reaches the saved /InkList without
    // a setter for strokes. The colour set next is the change that goes through a setter.
    ink.GetInkList().push_back(std::make_shared<InkStroke>(InkStroke{{5, 6}}));
    ink.SetColor(0x0000FF);
    ink.Save(nullptr, nullptr);
    // Fetched again from the document, because the rewrite may have replaced the object that was
    // there before.
    auto* written = PDFObjectCast<PDFObjectDictionary>(doc.Object(30));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "InkList"), "[[1 2 3 4][5 6]]");
    // A new ink gets the subject "Pencil", so a default written over the value from the file would
    // show here.
    EXPECT_EQ(Entry(*written, "Subj"), "(Freehand)");
    EXPECT_EQ(Entry(*written, "IT"), "/InkFancy");
    EXPECT_EQ(Entry(*written, "NM"), "(i30)");
    EXPECT_EQ(Entry(*written, "BS"), "<</D[2 1]/S/D/W 3>>");
    EXPECT_EQ(Entry(*written, "Popup"), "20 0 R");
    EXPECT_EQ(Entry(*written, "C"), "[0 0 1]");
}
