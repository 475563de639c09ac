// Redact annotations: quadrilaterals read and written in the file's point
// order, the outline and fill appearances, the interior colour, and the
// redaction entries the model does not hold surviving a rewrite.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/RedactAnnotation.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// A missing element and an XObject that is not a form both come back as null, which the two
// helpers below turn into a readable text.
std::shared_ptr<XObjectForm> RedactForm(const std::shared_ptr<RasterImage>& element)
{
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

// Tells two outcomes apart that tests must not mix up: "(no form)" when there is nothing to draw
// with, and an empty string when the form exists but its content draws nothing.
std::string RedactContent(Repository& repository, const std::shared_ptr<RasterImage>& element)
{
    std::shared_ptr<XObjectForm> form = RedactForm(element);
    if (!form)
        return "(no form)";
    CMemory_Output_Buffer out;
    repository.SaveContent(*form->GetContent(), out, form->GetResources());
    return out.TakeString();
}

std::string RedactBox(const std::shared_ptr<RasterImage>& element)
{
    std::shared_ptr<XObjectForm> form = RedactForm(element);
    if (!form)
        return "(no form)";
    // Goes through a PDF array so that the box prints in file syntax, for example "[0 0 40 20]",
    // and can be compared as text.
    PDFObjectArray box(form->GetFormBBox());
    return Written(&box);
}

// Lists the corners in the order the model holds them, p0 to p3, one bracket for each
// quadrilateral; no quadrilaterals give an empty string.
std::string Held(const RedactAnnotation& redact)
{
    std::string text;
    for (const Math::Tetragon& t : redact.GetQuadPoints()) {
        // Large enough for the worst case: a %g number takes at most 13 characters, so eight of
        // them with 14 characters of punctuation and the terminator need 119.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "[(%g %g)(%g %g)(%g %g)(%g %g)]", t.p0.x, t.p0.y, t.p1.x, t.p1.y, t.p2.x,
            t.p2.y, t.p3.x, t.p3.y);
        text += buffer;
    }
    return text;
}

// Loads with no reference, so the annotation is not tied to an object of the file. The parsed
// dictionary dies on return, and what tests read later comes from the annotation. A failed load is
// reported, but the annotation is still returned.
std::shared_ptr<RedactAnnotation> LoadRedact(GraphicsDocument& doc, const std::string& entries)
{
    auto redact = std::make_shared<RedactAnnotation>(&doc.repository());
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<</Subtype/Redact" + entries + ">>");
    EXPECT_TRUE(redact->LoadDictionary(dictionary.get(), nullptr));
    return redact;
}

} // namespace

// The file lists points 1 2 3 4 and the model holds them as 1 4 3 2, so p1 and p3 trade places on
// reading and again on writing. For [1 2 3 4 5 6 7 8] the held corners are (1 2)(7 8)(5 6)(3 4),
// and the save restores the original order.
TEST(RedactAnnotation, QuadPointsAreHeldAsP1P4P3P2AndWrittenInFileOrder)
{
    // The held text is what Held() prints; "(none)" in the last field stands for an entry absent
    // from the written dictionary.
    struct Case {
        const char* quadPoints;
        const char* held;
        const char* written;
    };
    // In the row with 10 0 R the reference counts as one element and resolves to 9, so the fourth
    // point is (9 8) and is held second. Too few numbers, or a value that is no array, leave no
    // quadrilateral, and then the key is not written at all.
    const Case cases[] = {
        {"[1 2 3 4 5 6 7 8]", "[(1 2)(7 8)(5 6)(3 4)]", "[1 2 3 4 5 6 7 8]"},
        // Numbers short of a group of eight are dropped.
        {"[1 2 3 4 5 6 7 8 9 10 11 12]", "[(1 2)(7 8)(5 6)(3 4)]", "[1 2 3 4 5 6 7 8]"},
        {"[1.5 2 3 4 5 6 7 8.25]", "[(1.5 2)(7 8.25)(5 6)(3 4)]", "[1.5 2 3 4 5 6 7 8.25]"},
        // Anything but a number reads as 0; references are followed.
        {"[1 /x 3 4 5 6 10 0 R 8]", "[(1 0)(9 8)(5 6)(3 4)]", "[1 0 3 4 5 6 9 8]"},
        {"[1 2 3]", "", "(none)"},
        {"5", "", "(none)"},
        {"11 0 R", "[(0 0)(0 1)(1 1)(1 0)]", "[0 0 1 0 1 1 0 1]"},
    };
    // Object 10 is a number used inside an array and object 11 a whole array, so references are
    // tried at both levels.
    GraphicsDocument doc("redact_quads", {{10, "9"}, {11, "[0 0 1 0 1 1 0 1]"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quadPoints);
        std::shared_ptr<RedactAnnotation> redact =
            LoadRedact(doc, std::string("/Rect[0 0 20 20]/QuadPoints ") + c.quadPoints);
        EXPECT_EQ(Held(*redact), c.held);
        // Read without /AP: nothing is drawn yet.
        EXPECT_FALSE(redact->GetAppearance());
        // Changes something unrelated to the quadrilaterals before the save, so the written points
        // show the held ones going back out unaltered.
        redact->SetContents(u"x");
        redact->Save(nullptr, nullptr);
        ASSERT_TRUE(redact->GetStoredDictionary());
        EXPECT_EQ(Entry(*redact->GetStoredDictionary(), "QuadPoints"), c.written);
        EXPECT_EQ(Entry(*redact->GetStoredDictionary(), "Subtype"), "/Redact");
    }
}

// The stroke is centred on its path, so insetting by half its width keeps it inside the box. For
// 20 by 10 with width 1 that gives ".5 .5 19 9 re"; for 100 by 3 the width 2 becomes 1.5, half the
// shorter side, and the inset .75.
TEST(RedactAnnotation, OutlineIsInsetByHalfItsClampedWidth)
{
    // The normal appearance carries the outline and the rollover the interior fill. Both texts are
    // searched for within the content, so they need not list every operator.
    struct Case {
        const char* entries;
        const char* normal;
        const char* rollover;
    };
    // With /QuadPoints the path follows the points without an inset: (10 60) less the corner (10
    // 20) becomes "0 40 m". One /IC component selects g and three select rg.
    const Case cases[] = {
        // 100 x 3 with a border of 2: the width is clamped to 1.5.
        {"/Rect[0 0 100 3]/Border[0 0 2]/C[1 0 0]", "1 0 0 RG\n1.5 w\n.75 .75 98.5 1.5 re\nS\n", ""},
        // Without /Border the width is 1; without /C no colour is set.
        {"/Rect[10 10 30 20]", ".5 .5 19 9 re\nS\n", ""},
        {"/Rect[10 10 30 20]/Border[0 0 1 [3 1]]", "[3 1 ]0 d\n.5 .5 19 9 re\nS\n", ""},
        // No border: only the fill is drawn.
        {"/Rect[0 0 100 3]/Border[0 0 0]/IC[0 0 1]", "", "0 0 1 rg\n0 0 100 3 re\nf\n"},
        // The regions, relative to the rectangle's corner, in file order.
        {"/Rect[10 20 50 60]/QuadPoints[10 60 50 60 10 40 50 40]/IC[.5]", "0 40 m\n40 40 l\n0 20 l\n40 20 l\nh\nS\n",
            ".5 g\n0 40 m\n40 40 l\n0 20 l\n40 20 l\nh\nf\n"},
        // A rectangle without area draws nothing.
        {"/Rect[5 5 5 50]/IC[1 0 0]", "", ""},
    };
    GraphicsDocument doc("redact_outline");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::shared_ptr<RedactAnnotation> redact = LoadRedact(doc, c.entries);
        // Needed because these dictionaries have no /AP, and loading alone draws nothing.
        redact->UpdateAppearance();
        const AppearanceDictionary& appearance = redact->GetAppearanceDictionary();
        EXPECT_EQ(redact->GetAppearance(), appearance.GetNormal());
        std::string normal = RedactContent(doc.repository(), appearance.GetNormal());
        EXPECT_NE(normal.find(c.normal), std::string::npos) << normal;
        // Searching for an empty string succeeds in any content, so a row that expects no drawing
        // needs this exact comparison. It also rejects "(no form)": the form must exist and be
        // empty.
        if (c.normal[0] == '\0') {
            EXPECT_EQ(normal, "");
        }
        std::string rollover = RedactContent(doc.repository(), appearance.GetRollover());
        EXPECT_NE(rollover.find(c.rollover), std::string::npos) << rollover;
        if (c.rollover[0] == '\0') {
            EXPECT_EQ(rollover, "");
        }
        // Aimed at rows such as the rectangle of zero width, where a careless division would print
        // "nan" into the content.
        EXPECT_EQ(normal.find("nan"), std::string::npos);
    }
}

TEST(RedactAnnotation, NewRedactionOfARectangle)
{
    GraphicsDocument doc("redact_new");
    // The corners span x 10 to 50 and y 20 to 40, so the box has to measure 40 by 20 from its own
    // origin.
    RedactAnnotation redact(&doc.repository(), Math::Rectangle(50, 40, 10, 20), {});
    // Given with its corners swapped, the box is still positive.
    EXPECT_EQ(RedactBox(redact.GetAppearanceDictionary().GetNormal()), "[0 0 40 20]");
    EXPECT_EQ(RedactBox(redact.GetAppearanceDictionary().GetRollover()), "[0 0 40 20]");
    std::shared_ptr<XObjectForm> form = RedactForm(redact.GetAppearance());
    ASSERT_TRUE(form && form->GetTransparencyGroup());
    EXPECT_TRUE(form->GetTransparencyGroup()->isolated);
    EXPECT_TRUE(redact.IsModified());
    ASSERT_TRUE(redact.GetPopup());

    // The interior colour marks the annotation modified and draws the fill,
    // and leaves the date alone.
    redact.Save(nullptr, nullptr);
    // A fixed old date that the current time cannot equal, so any update by the colour setter
    // would show. The modified flag is cleared after the date is set, which leaves
    // SetInteriorColor as the one call that can raise it again.
    redact.SetModificationDate(PDFDate("D:20000101000000Z"));
    redact.SetModified(false);
    redact.SetInteriorColor(Color::MakeRgb(0, 1, 0));
    EXPECT_TRUE(redact.IsModified());
    EXPECT_EQ(redact.GetModificationDate()->ToString(), PDFDate("D:20000101000000Z").ToString());
    // No UpdateAppearance() call comes before this: setting the colour has to redraw the rollover
    // by itself.
    EXPECT_NE(RedactContent(doc.repository(), redact.GetAppearanceDictionary().GetRollover()).find("0 1 0 rg"),
        std::string::npos);
}

TEST(RedactAnnotation, RedrawingReusesTheFormsOfTheFile)
{
    GraphicsDocument doc("redact_reuse", {{10, annotstest::FormStream(10)}});
    std::shared_ptr<RedactAnnotation> redact = LoadRedact(doc, "/Rect[0 0 30 40]/AP<</N 10 0 R>>/IC[1 0 0]");
    std::shared_ptr<XObjectForm> read = RedactForm(redact->GetAppearance());
    ASSERT_TRUE(read);
    // Form and resources are both kept from before the change, so the checks below can tell a
    // redrawn form from a replaced one.
    std::shared_ptr<PageRepository> resources = read->GetResources();
    // Setting the rectangle redraws at once. With the default width of 1, a box of 60 by 40 gives
    // an outline of ".5 .5 59 39 re".
    redact->SetRect(Math::Rectangle(0, 0, 60, 40));
    EXPECT_EQ(RedactForm(redact->GetAppearanceDictionary().GetNormal()), read);
    EXPECT_EQ(read->GetResources(), resources);
    EXPECT_EQ(RedactBox(redact->GetAppearance()), "[0 0 60 40]");
    EXPECT_NE(RedactContent(doc.repository(), redact->GetAppearance()).find(".5 .5 59 39 re"), std::string::npos);
    // The rollover had no form: a new one.
    EXPECT_NE(RedactForm(redact->GetAppearanceDictionary().GetRollover()), read);

    // One stream placed as both appearances: the fill and the outline end
    // up in forms of their own.
    std::shared_ptr<RedactAnnotation> shared = LoadRedact(doc, "/Rect[0 0 30 40]/AP<</N 10 0 R/R 10 0 R>>/IC[1 0 0]");
    shared->UpdateAppearance();
    const AppearanceDictionary& appearance = shared->GetAppearanceDictionary();
    // If both appearances kept the one form, whichever was drawn last would overwrite the other,
    // and either the fill or the outline would be lost.
    EXPECT_NE(RedactForm(appearance.GetNormal()), RedactForm(appearance.GetRollover()));
    EXPECT_NE(RedactContent(doc.repository(), appearance.GetRollover()).find("\nf\n"), std::string::npos);
    EXPECT_NE(RedactContent(doc.repository(), appearance.GetNormal()).find("\nS\n"), std::string::npos);
}

TEST(RedactAnnotation, RewriteKeepsRedactionEntriesAndTheInteriorColourSpace)
{
    GraphicsDocument doc("redact_rewrite",
        {
            {20, "<</Type/Annot/Subtype/Popup/Rect[0 0 1 1]/Parent 30 0 R>>"},
            {30,
                "<</Type/Annot/Subtype/Redact/Rect[0 0 50 50]/IC[0 1 0 0]/OverlayText(Gone)/RO 40 0 R/Repeat true"
                "/DA(/Helv 12 Tf 0 g)/Q 1/Subj(Removed)/Popup 20 0 R>>"},
            {40, annotstest::FormStream(50)},
        });
    auto redact = std::make_shared<RedactAnnotation>(&doc.repository());
    // Loading with the reference ties the annotation to object 30, which is where the save writes
    // and where the checks read.
    const PDFObjectReference reference(30, 0);
    ASSERT_TRUE(redact->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(30)), &reference));
    ASSERT_TRUE(redact->GetInteriorColor());
    EXPECT_EQ(redact->GetInteriorColor()->GetComponents().size(), 4u);

    // Changes the border colour only, so the interior colour and the overlay entries must come
    // through a rewrite that has no reason to touch them.
    redact->SetColor(0xFF0000);
    redact->Save(nullptr, nullptr);
    // Fetched again from the file after the save instead of reusing the dictionary that was
    // loaded.
    auto* written = PDFObjectCast<PDFObjectDictionary>(doc.Object(30));
    ASSERT_TRUE(written);
    // A CMYK interior stays CMYK, in the file and in memory.
    EXPECT_EQ(Entry(*written, "IC"), "[0 1 0 0]");
    EXPECT_EQ(redact->GetInteriorColor()->GetComponents().size(), 4u);
    EXPECT_EQ(Entry(*written, "OverlayText"), "(Gone)");
    EXPECT_EQ(Entry(*written, "RO"), "40 0 R");
    EXPECT_EQ(Entry(*written, "Repeat"), "true");
    EXPECT_EQ(Entry(*written, "DA"), "(/Helv 12 Tf 0 g)");
    EXPECT_EQ(Entry(*written, "Q"), "1");
    EXPECT_EQ(Entry(*written, "Subj"), "(Removed)");
    // The source had no /QuadPoints, and the rewrite must not add an entry made up from the
    // rectangle.
    EXPECT_EQ(Entry(*written, "QuadPoints"), "(none)");
    EXPECT_EQ(Entry(*written, "C"), "[1 0 0]");
    // The popup keeps its object number, so the link from the annotation still leads to the popup
    // already in the file.
    EXPECT_EQ(Entry(*written, "Popup"), "20 0 R");

    // Taking the interior colour away removes the entry.
    redact->SetInteriorColor(nullptr);
    redact->Save(nullptr, nullptr);
    EXPECT_EQ(Entry(*PDFObjectCast<PDFObjectDictionary>(doc.Object(30)), "IC"), "(none)");
}
