// Highlight, underline, squiggly and strike-out: the marks drawn for each
// kind, the isolated knockout group a highlight multiplies from, reading
// and writing /QuadPoints in the file's point order, the subject a user
// gave, and new annotations.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"
#include "shape_test_util.h"

#include "annots/TextMarkupAnnotation.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using shapetest::BoxText;
using shapetest::FirstElementOf;
using shapetest::FormOf;
using shapetest::PathText;

namespace {

// The points run upper left, upper right, lower left, lower right: a box 100 wide and 20 high with
// its lower left corner at (100, 100). This is not the order of a walk round the outline, so the
// tests expect the loaded points in a different sequence from the one written here.
constexpr const char* kQuadPoints = "/QuadPoints[100 120 200 120 100 100 200 100]";

// The parsed dictionary is destroyed when this returns, while the tests go on using the
// annotation. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::shared_ptr<TextMarkupAnnotation> LoadMarkup(GraphicsDocument& doc, const std::string& text)
{
    auto dictionary = ParseDictionary(text);
    EXPECT_TRUE(dictionary) << text;
    auto markup = std::make_shared<TextMarkupAnnotation>(&doc.repository());
    EXPECT_TRUE(markup->LoadDictionary(dictionary.get(), nullptr));
    return markup;
}

std::string QuadText(const Math::Tetragon& quad)
{
    std::string text;
    for (const Math::Point* point : {&quad.p0, &quad.p1, &quad.p2, &quad.p3})
        text += (text.empty() ? "" : " ") + shapetest::Number(point->x) + "," + shapetest::Number(point->y);
    return text;
}

} // namespace

// Walks the built appearance from the outside in: the outer form, the element it places, the inner
// group form, then the path. The ASSERTs end the test before a missing level is dereferenced.
TEST(TextMarkupAnnotation, EachKindDrawsItsMarkInAGroup)
{
    struct Case {
        const char* subtype;
        int32_t kind;
        int32_t paint;
        const char* path;
    };
    // Paths are in the form's coordinates, the page's less the rectangle's corner, so (100, 100)
    // becomes (0, 0). The highlight's curves have their control points 2 units outside the
    // quadrilateral, at x = -2 and x = 102. The strike-out runs at half the height, 20 / 2 = 10,
    // and a squiggly mark is expected as the same straight line as an underline.
    const Case cases[] = {
        {"Highlight", TextMarkupAnnotation::Highlight, VectorImage::Fill,
            "m 0 0 c -2 0 -2 20 0 20 l 100 20 c 102 20 102 0 100 0 l 0 0 h"},
        {"Underline", TextMarkupAnnotation::Underline, VectorImage::Stroke, "m 0 0 l 100 0"},
        {"Squiggly", TextMarkupAnnotation::Squiggly, VectorImage::Stroke, "m 0 0 l 100 0"},
        {"StrikeOut", TextMarkupAnnotation::StrikeOut, VectorImage::Stroke, "m 0 10 l 100 10"},
    };
    GraphicsDocument doc("markup_kinds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        auto markup = LoadMarkup(doc,
            std::string("<</Subtype/") + c.subtype + "/Rect[100 100 200 120]/C[1 0.5 0]/CA 0.5" + kQuadPoints + ">>");
        EXPECT_EQ(markup->GetMarkupKind(), c.kind);
        ASSERT_EQ(markup->GetQuadPoints().size(), 1u);
        EXPECT_EQ(QuadText(markup->GetQuadPoints()[0]), "100,100 100,120 200,120 200,100");
        // Without an /AP entry, loading leaves the appearance empty; UpdateAppearance has to build
        // it.
        EXPECT_FALSE(markup->GetAppearance());

        markup->UpdateAppearance();
        const auto outer = FormOf(markup->GetAppearance());
        ASSERT_TRUE(outer);
        EXPECT_EQ(markup->GetAppearanceDictionary().GetNormal(), markup->GetAppearance());
        EXPECT_EQ(BoxText(outer->GetFormBBox()), "0 0 100 20");
        const auto placed = FirstElementOf<RasterImage>(outer);
        ASSERT_TRUE(placed);
        const auto inner = FormOf(placed);
        // In an isolated group the marks are composited without the page behind them, and in a
        // knockout group a later mark replaces an earlier one instead of adding to it. Overlapping
        // marks therefore do not grow denser, and the page is blended in once, with the group as a
        // whole.
        ASSERT_TRUE(inner && inner->GetTransparencyGroup());
        EXPECT_TRUE(inner->GetTransparencyGroup()->isolated);
        EXPECT_TRUE(inner->GetTransparencyGroup()->knockout);
        EXPECT_EQ(BoxText(inner->GetFormBBox()), "0 0 100 20");
        const auto path = FirstElementOf<VectorImage>(inner);
        ASSERT_TRUE(path);
        EXPECT_EQ(PathText(path.get()), c.path);
        EXPECT_EQ(path->paintOperator, c.paint);

        // Opacity, blend mode and colour are read from the element that places the group, not from
        // the path inside it.
        const GraphicsParameters& state = placed->GetGraphicsState();
        EXPECT_FLOAT_EQ(state.fillAlpha, 0.5f);
        EXPECT_FLOAT_EQ(state.strokeAlpha, 0.5f);
        const bool highlight = c.kind == TextMarkupAnnotation::Highlight;
        // A highlight multiplies its colour onto the page: text under it stays dark.
        EXPECT_EQ(state.blendMode, highlight ? 1 : 0);
        // A highlight is filled and the other kinds are stroked, so the colour is looked for on
        // the side that paints.
        const std::shared_ptr<Color>& colour = highlight ? state.fillColor : state.strokeColor;
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->GetComponents(), (std::vector<float>{1, 0.5f, 0}));
        // Building the look of a loaded annotation must not count as a change to it.
        EXPECT_FALSE(markup->IsModified());
    }
}

// The numbers are taken eight at a time, as four points. What is left over, or a group that is not
// all numbers, costs that group and not the ones before or after it.
TEST(TextMarkupAnnotation, QuadPointsAreReadInGroupsOfEight)
{
    struct Case {
        const char* entry;
        size_t count;
        const char* first;
    };
    // In the /x case the first eight entries are skipped as a block and reading resumes at the
    // ninth, 11, so the groups stay aligned. A direct array that is too short gives no
    // quadrilateral, unlike a missing one, which leaves one at zero.
    const Case cases[] = {
        {"/QuadPoints[100 120 200 120 100 100 200 100]", 1, "100,100 100,120 200,120 200,100"},
        {"/QuadPoints[1.5 2 3 4.25 5 6 7 8]", 1, "5,6 1.5,2 3,4.25 7,8"},
        // A tail that fills no group is dropped.
        {"/QuadPoints[1 2 3 4 5 6 7 8 9 10 11 12]", 1, "5,6 1,2 3,4 7,8"},
        {"/QuadPoints[1 2 3]", 0, ""},
        // A group holding anything but numbers is skipped.
        {"/QuadPoints[1 2 3 /x 5 6 7 8 11 12 13 14 15 16 17 18]", 1, "15,16 11,12 13,14 17,18"},
        // Without a direct array the one empty quadrilateral stays.
        {"", 1, "0,0 0,0 0,0 0,0"},
        {"/QuadPoints 7 0 R", 1, "0,0 0,0 0,0 0,0"},
    };
    GraphicsDocument doc("markup_quads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto markup = LoadMarkup(doc, std::string("<</Subtype/Underline/Rect[0 0 10 10]") + c.entry + ">>");
        ASSERT_EQ(markup->GetQuadPoints().size(), c.count);
        // With no quadrilateral there is no element 0 to read.
        if (c.count) {
            EXPECT_EQ(QuadText(markup->GetQuadPoints()[0]), c.first);
        }
    }
}

TEST(TextMarkupAnnotation, NothingIsDrawnWithoutMarksOrArea)
{
    GraphicsDocument doc("markup_empty");
    // In order: no quadrilaterals, a rectangle without width, one without height, a subtype that
    // is no text markup, no colour, and an empty colour array. The fourth is used again by index
    // below, so a new entry must not be put before it.
    const char* const dictionaries[] = {
        "<</Subtype/Highlight/Rect[100 100 200 120]/C[1 1 0]/QuadPoints[]>>",
        "<</Subtype/Highlight/Rect[100 100 100 120]/C[1 1 0]/QuadPoints[100 120 100 120 100 100 100 100]>>",
        "<</Subtype/Underline/Rect[100 100 200 100]/C[1 1 0]/QuadPoints[100 100 200 100 100 100 200 100]>>",
        "<</Subtype/Circle/Rect[100 100 200 120]/C[1 1 0]/QuadPoints[100 120 200 120 100 100 200 100]>>",
        // No colour: transparent, not a black box over the text.
        "<</Subtype/Highlight/Rect[100 100 200 120]/QuadPoints[100 120 200 120 100 100 200 100]>>",
        "<</Subtype/Highlight/Rect[100 100 200 120]/C[]/QuadPoints[100 120 200 120 100 100 200 100]>>",
    };
    for (const char* text : dictionaries) {
        SCOPED_TRACE(text);
        auto markup = LoadMarkup(doc, text);
        markup->UpdateAppearance();
        EXPECT_FALSE(markup->GetAppearance());
    }
    // A kind it does not know is never written.
    auto unknown = LoadMarkup(doc, dictionaries[3]);
    EXPECT_EQ(unknown->GetMarkupKind(), TextMarkupAnnotation::None);
    // The contents are changed first, so that the refusal to save is not just that of an untouched
    // annotation. Save must return null, collect no object and leave the annotation without a
    // reference.
    unknown->SetContents(u"changed");
    PDFObjectArray collector;
    EXPECT_EQ(unknown->Save(&collector, nullptr), nullptr);
    EXPECT_EQ(collector.GetCount(), 0u);
    EXPECT_FALSE(unknown->GetReference());
}

// Uses a strike-out on purpose: one drawn by UpdateAppearance has blend mode 0, while a look
// loaded from /AP gets mode 1 whatever the kind. Both the normal and the down state are checked.
TEST(TextMarkupAnnotation, AnAppearanceFromTheFileIsMultiplied)
{
    GraphicsDocument doc("markup_file_look",
        {{10, annotstest::FormStream(100)},
            {20,
                std::string("<</Type/Annot/Subtype/StrikeOut/Rect[100 100 200 120]/AP<</N 10 0 R/D 10 0 R>>")
                    + kQuadPoints + ">>"}});
    auto markup = std::make_shared<TextMarkupAnnotation>(&doc.repository());
    const PDFObjectReference reference(20, 0);
    ASSERT_TRUE(markup->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(20)), &reference));
    ASSERT_TRUE(markup->GetAppearanceDictionary().GetNormal());
    EXPECT_EQ(markup->GetAppearanceDictionary().GetNormal()->GetGraphicsState().blendMode, 1);
    ASSERT_TRUE(markup->GetAppearanceDictionary().GetDown());
    EXPECT_EQ(markup->GetAppearanceDictionary().GetDown()->GetGraphicsState().blendMode, 1);
}

// Saving has to undo the reordering done on loading. Writing p0 to p3 as they stand would give
// [100 100 100 120 200 120 200 100] for object 20 instead of the order in its file.
TEST(TextMarkupAnnotation, ARewriteKeepsTheUsersSubjectAndTheFilesPointOrder)
{
    GraphicsDocument doc("markup_save",
        {{20,
             std::string("<</Type/Annot/Subtype/Highlight/Rect[100 100 200 120]/Subj(Important)/NM(h20)")
                 + "/QuadPoints[100 120 200 120 100 100 200 100 1 2 3 4]/C[1 1 0]/Foo 5>>"},
            {21, "<</Type/Annot/Subtype/Squiggly/Rect[0 0 10 10]/QuadPoints[0 10 10 10 0 0 10 0]>>"}});
    for (int number : {20, 21}) {
        SCOPED_TRACE(number);
        auto markup = std::make_shared<TextMarkupAnnotation>(&doc.repository());
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        ASSERT_TRUE(markup->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(number)), &reference));
        // The colour change gives the save something to write; 0x00FF00 comes back as [0 1 0], in
        // place of [1 1 0] in object 20 and as a new entry in object 21.
        markup->SetColor(0x00FF00);
        PDFObjectArray collector;
        markup->Save(&collector, nullptr);
        const PDFObjectDictionary& saved = *markup->GetStoredDictionary();
        if (number == 20) {
            EXPECT_EQ(Entry(saved, "Subtype"), "/Highlight");
            EXPECT_EQ(Entry(saved, "Subj"), "(Important)");
            // The four surplus numbers 1 2 3 4 were dropped on loading and do not come back.
            EXPECT_EQ(Entry(saved, "QuadPoints"), "[100 120 200 120 100 100 200 100]");
            EXPECT_EQ(Entry(saved, "Foo"), "5");
        } else {
            EXPECT_EQ(Entry(saved, "Subtype"), "/Squiggly");
            // A loaded annotation without a subject stays without one; the kind's name is not
            // filled in as it is for a new annotation.
            EXPECT_EQ(Entry(saved, "Subj"), "(none)");
            EXPECT_EQ(Entry(saved, "QuadPoints"), "[0 10 10 10 0 0 10 0]");
        }
        EXPECT_EQ(Entry(saved, "C"), "[0 1 0]");
        // Neither source dictionary has /AP or /Popup, so both entries come from the save.
        EXPECT_NE(Entry(saved, "AP"), "(none)");
        EXPECT_NE(Entry(saved, "Popup"), "(none)");
    }
}

// A new annotation needs no UpdateAppearance call: the constructor leaves it with a popup, a
// subject and a finished look.
TEST(TextMarkupAnnotation, ANewAnnotationIsFramedAndNamedAfterItsKind)
{
    GraphicsDocument doc("markup_new");
    Math::Tetragon quad;
    quad.p0 = {100, 100};
    quad.p1 = {100, 120};
    quad.p2 = {200, 120};
    quad.p3 = {200, 100};
    TextMarkupAnnotation highlight(TextMarkupAnnotation::Highlight, Math::Rectangle(100, 100, 200, 120), u"note", u"h1",
        u"me", 0xFFFF00, {quad}, &doc.repository());
    // Grown by 2 on each side: 100 - 2 = 98, 200 + 2 = 202, 120 + 2 = 122. That leaves room for
    // the curved ends of the highlight.
    EXPECT_EQ(BoxText(highlight.GetRect()), "98 98 202 122");
    ASSERT_TRUE(highlight.GetPopup());
    // The popup is 180 by 120. It starts 50 to the right of the grown rectangle, 202 + 50 = 252,
    // and its top is 50 below it, 98 - 50 = 48, so its bottom may fall below zero.
    EXPECT_EQ(BoxText(highlight.GetPopup()->GetRect()), "252 -72 432 48");
    EXPECT_EQ(highlight.GetSubject(), u"Highlight");
    EXPECT_EQ(highlight.GetName(), u"h1");
    EXPECT_EQ(highlight.GetContents(), u"note");
    EXPECT_EQ(highlight.GetTitle(), u"me");
    EXPECT_TRUE(highlight.IsModified());
    // Drawn relative to the grown rectangle's corner.
    const auto outer = FormOf(highlight.GetAppearance());
    ASSERT_TRUE(outer);
    EXPECT_EQ(BoxText(outer->GetFormBBox()), "0 0 104 24");
    // The quadrilateral's corner lands at 100 - 98 = 2, and the curves' control points reach x = 0
    // and x = 104, the very edges of the form's box.
    EXPECT_EQ(PathText(FirstElementOf<VectorImage>(FormOf(FirstElementOf<RasterImage>(outer))).get()),
        "m 2 2 c 0 2 0 22 2 22 l 102 22 c 104 22 104 2 102 2 l 2 2 h");

    PDFObjectArray collector;
    highlight.Save(&collector, nullptr);
    const PDFObjectDictionary& saved = *highlight.GetStoredDictionary();
    EXPECT_EQ(Entry(saved, "Subtype"), "/Highlight");
    EXPECT_EQ(Entry(saved, "Subj"), "(Highlight)");
    // Written as p1, p2, p0, p3, the file's point order, although the quadrilateral was given in
    // outline order.
    EXPECT_EQ(Entry(saved, "QuadPoints"), "[100 120 200 120 100 100 200 100]");
    EXPECT_EQ(Entry(saved, "C"), "[1 1 0]");
}
