// Widget annotations: the appearance form for each rotation and the mapping
// onto the page, background and border for each style, the default
// appearance read and written back, and the entries a save writes.
#include "forms/form_test_document.h"

#include "annots/BorderStyle.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "forms/TextFormField.h"
#include "forms/TextWidgetAnnotation.h"
#include "forms/WidgetAnnotation.h"
#include "graphics/Color.h"
#include "graphics/WrittenState.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Core;
using formstest::FormDocument;

namespace {

// A text field merged with its widget, on page 1, with the widget entries
// given.
FormDocument WidgetForm(const std::string& name, const std::string& widgetEntries, const std::string& fieldDa = "")
{
    // Object 10 is field and widget in one dictionary, and the entries are spliced in as raw PDF
    // source. A /DA in widgetEntries and one from fieldDa would therefore land under the same key,
    // so a test gives at most one of them. With neither, only the form's DA is left, whose size is
    // 0.
    return FormDocument(name, "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
        {{10,
            "<</T(w)/FT/Tx/V(v)/Type/Annot/Subtype/Widget/P 3 0 R" + widgetEntries
                + (fieldDa.empty() ? "" : "/DA(" + fieldDa + ")") + ">>"}},
        "[10 0 R]");
}

// Gives null when the page has no widget, so callers assert on the result before using it.
std::shared_ptr<WidgetAnnotation> OnlyWidget(FormDocument& form)
{
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(0);
    EXPECT_TRUE(page);
    const auto& widgets = page->GetAnnotations().GetWidgets();
    EXPECT_EQ(widgets.size(), 1u);
    return widgets.empty() ? nullptr : std::dynamic_pointer_cast<WidgetAnnotation>(widgets[0]);
}

// Writes the content starting from a fresh graphics state stack, so operators that would only
// repeat the initial state do not appear. A border of width 1 in black leaves neither "1 w" nor "0
// G" in the expected strings, while a width of 0 or 2 is written.
std::string Written(PageElementSequence& content, const std::shared_ptr<PageRepository>& resources)
{
    CMemory_Output_Buffer out(1024);
    WrittenStateStack stack;
    content.Save(out, resources, stack, nullptr);
    return out.TakeString();
}

// Null covers both a widget without an appearance and an XObject that is not a form.
std::shared_ptr<XObjectForm> AppearanceForm(WidgetAnnotation& widget)
{
    std::shared_ptr<RasterImage> element = widget.GetAppearance();
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

std::string Numbers(const Math::Matrix& m)
{
    char text[128];
    // Adding 0.0f turns a negative zero into a plain one, which %g would otherwise print as "-0"
    // and fail the comparison with the table.
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g", m.a + 0.0f, m.b + 0.0f, m.c + 0.0f, m.d + 0.0f, m.e + 0.0f,
        m.f + 0.0f);
    return text;
}

} // namespace

TEST(WidgetAnnotation, RotationGivesBBoxAndMatrix)
{
    struct Case {
        int rotation;
        const char* bbox;
        const char* matrix;
    };
    // At 90 and 270 the box swaps its sides, so the content is laid out upright and the matrix
    // turns it. The translation need not bring the box to the origin: at 90, (x, y) goes to (-y, x
    // + 20), so the 20 x 100 box covers x -100 to 0 and y 20 to 40. That is 100 x 20, the size of
    // the Rect, and a viewer fits the transformed box to the Rect.
    const Case cases[] = {
        {0, "0 0 100 20", "1 0 0 1 0 0"},
        {90, "0 0 20 100", "0 1 -1 0 0 20"},
        {180, "0 0 100 20", "-1 0 0 -1 -100 -20"},
        {270, "0 0 20 100", "0 -1 1 0 100 0"},
    };
    for (const Case& c : cases) {
        FormDocument form = WidgetForm("widget_rotation_" + std::to_string(c.rotation),
            "/Rect[50 50 150 70]/MK<</R " + std::to_string(c.rotation) + ">>");
        std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
        ASSERT_TRUE(widget);
        std::shared_ptr<XObjectForm> appearance = AppearanceForm(*widget);
        ASSERT_TRUE(appearance);
        const Math::Rectangle& box = appearance->GetFormBBox();
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %g %g", box.x1, box.y1, box.x2, box.y2);
        // Wrapped in a string so that the characters are compared; a char array against a const
        // char* would compare addresses.
        EXPECT_EQ(std::string(text), c.bbox) << c.rotation;
        EXPECT_EQ(Numbers(appearance->GetMatrix()), c.matrix) << c.rotation;
        // The form's box lands on the widget's rectangle.
        Math::Rectangle placed = box;
        // The untransformed BBox goes in, so this matrix has to contain the rotation as well as
        // the shift to (50, 50).
        widget->GetAppearanceToPageMatrix().TransformRect(placed);
        // A rotation can exchange the corners, so the edges are taken with min and max and the
        // width as an absolute value.
        EXPECT_NEAR(std::min(placed.x1, placed.x2), 50, 1e-3) << c.rotation;
        EXPECT_NEAR(std::max(placed.y1, placed.y2), 70, 1e-3) << c.rotation;
        EXPECT_NEAR(std::fabs(placed.x2 - placed.x1), 100, 1e-3) << c.rotation;
    }
}

TEST(WidgetAnnotation, BackgroundAndBorderByStyle)
{
    struct Case {
        const char* entries;
        const char* expected; // the appearance's content up to the text
    };
    // A stroked rectangle is inset by half the border width, which keeps the whole line inside the
    // widget: width 1 on 50 x 20 gives .5 .5 49 19. The border of 3 on a height of 4 is held to
    // half the height, 2, and inset by 1, giving 1 1 48 2. The two bevel bands lie between the
    // border's inner edge at 1 and a second one at 2, and meet on the diagonals at the bottom left
    // and top right.
    const Case cases[] = {
        // Border and background: filled and stroked.
        {"/Rect[0 0 50 20]/MK<</BC[0 0 1]/BG[1 1 0]>>/BS<</W 1/S/S>>", "1 1 0 rg\n0 0 1 RG\n.5 .5 49 19 re\nB\n"},
        // No border colour, no background: the path is not painted.
        {"/Rect[0 0 50 20]/MK<<>>", "0 w\n0 0 50 20 re\nn\n"},
        // A border of 3 on a widget 4 high is 2 wide.
        {"/Rect[0 0 50 4]/MK<</BC[0]>>/BS<</W 3>>", "2 w\n1 1 48 2 re\nS\n"},
        // Underline: the rectangle is only filled, a line of width d runs
        // at d/2.
        {"/Rect[0 0 50 20]/MK<</BC[1 0 0]/BG[0 1 0]>>/BS<</W 2/S/U>>",
            "0 1 0 rg\n1 0 0 RG\n0 w\n0 0 50 20 re\nf\n2 w\n0 1 m\n50 1 l\nS\n"},
        // Beveled: the light band runs along the top and left.
        {"/Rect[0 0 50 20]/MK<</BC[0]>>/BS<</W 1/S/B>>",
            ".5 .5 49 19 re\nS\n.75 g\n1 1 m\n1 19 l\n49 19 l\n48 18 l\n2 18 l\n2 2 l\nh\nf\n.5 g\n1 1 m\n49 1 l\n"
            "49 19 l\n48 18 l\n48 2 l\n2 2 l\nh\nf\n"},
        // Dashed.
        {"/Rect[0 0 50 20]/MK<</BC[0]>>/BS<</W 1/S/D/D[2 1]>>", "[2 1 ]0 d\n.5 .5 49 19 re\nS\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        FormDocument form = WidgetForm("widget_border_" + std::to_string(index++), c.entries);
        std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
        ASSERT_TRUE(widget);
        widget->UpdateAppearance();
        std::shared_ptr<XObjectForm> appearance = AppearanceForm(*widget);
        ASSERT_TRUE(appearance);
        const std::string written = Written(*appearance->GetContent(), appearance->GetResources());
        // The text section opens with /Tx BMC. If there is none, find gives npos and the whole
        // content is compared.
        const std::string head = written.substr(0, written.find("/Tx BMC"));
        EXPECT_EQ(head, c.expected) << c.entries;
    }
}

TEST(WidgetAnnotation, DefaultAppearanceFallsBackAndParses)
{
    struct Case {
        const char* widgetDa; // "" none
        const char* fieldDa;  // "" none
        float size;
        const char* colour; // the fill colour's components
    };
    // The last row also changes the colour space: 0 g replaces the three components of rg with a
    // single one, so "0" is expected and not "0 0 0".
    const Case cases[] = {
        {"/Helv 9 Tf 0 0 1 rg", "", 9, "0 0 1"}, {"", "/Helv 7 Tf .5 g", 7, ".5"}, {"", "", 0, "0"}, // the form's DA
        {"/Helv 8 Tf 0 0 1 rg 0 g", "", 8, "0"}, // the last colour wins
    };
    int index = 0;
    for (const Case& c : cases) {
        // An empty column leaves the key out altogether; "/DA()" would be an entry that is present
        // but empty, which is not the fallback being tested.
        const std::string widgetDa = std::string(c.widgetDa).empty() ? "" : std::string("/DA(") + c.widgetDa + ")";
        FormDocument form =
            WidgetForm("widget_da_" + std::to_string(index++), "/Rect[0 0 100 20]" + widgetDa, c.fieldDa);
        std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->IsTextAppearanceLoaded());
        EXPECT_FLOAT_EQ(widget->GetTextState().font.size, c.size) << c.widgetDa;
        EXPECT_TRUE(widget->GetTextFont()) << c.widgetDa;
        const std::shared_ptr<Color>& fill = widget->GetTextGraphicsState().fillColor;
        ASSERT_TRUE(fill);
        std::string components;
        for (float v : fill->GetComponents()) {
            char text[16];
            std::snprintf(text, sizeof text, "%s%g", components.empty() ? "" : " ", v);
            components += text;
        }
        // %g prints "0.5" where the table has ".5". Only a leading zero directly before a point is
        // dropped, so "0" and "0 0 1" stay as they are.
        if (components.size() > 1 && components[0] == '0' && components[1] == '.')
            components.erase(0, 1);
        EXPECT_EQ(components, c.colour) << c.widgetDa;
    }
}

TEST(WidgetAnnotation, SavedEntries)
{
    // /H/I and the icon fit spell out default values, which the save is expected to drop. /X 42 is
    // not an action: it is reported on loading and missing from the saved AA, while its readable
    // neighbours E and PI survive.
    FormDocument form = WidgetForm("widget_save",
        "/Rect[0 0 100 20]/H/I/MK<</IF<</A[.5 .5]/S/P>>>>/AA<</E<</S/JavaScript/JS(1)>>/PI<</S/JavaScript/JS(2)>>"
        "/X 42>>");
    std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
    ASSERT_TRUE(widget);
    EXPECT_NE(form.Diagnostics().find("additional action cannot be read"), std::string::npos);
    // The source MK has no R, so the one entry counted in the saved MK comes from this call.
    widget->SetRotation(90);
    form.Field(u"w")->ApplyValue(u"x", nullptr);
    const std::string saved = form.Save("widget_save_out");
    FormDocument::Reopen reopened(saved);
    auto* written = PDFObjectCast<PDFObjectDictionary>(reopened.Object(10));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->Get("H"));
    auto* mk = PDFObjectCast<PDFObjectDictionary>(written->Get("MK"));
    ASSERT_TRUE(mk);
    EXPECT_EQ(mk->GetCount(), 1u); // R only: the icon fit holds only defaults
    auto* aa = PDFObjectCast<PDFObjectDictionary>(written->Get("AA"));
    ASSERT_TRUE(aa);
    EXPECT_TRUE(aa->Get("E"));
    EXPECT_TRUE(aa->Get("PI"));
    EXPECT_FALSE(aa->Get("X"));
    // The DA moved to the field (here the merged dictionary) and names a
    // font that /DR lists.
    const PDFObjectString* da = AsString(written->Get("DA"));
    ASSERT_TRUE(da);
    // The space after the name keeps a longer font name that merely begins with Helv from
    // matching.
    EXPECT_NE(da->GetBytes().find("/Helv "), std::string::npos) << da->GetBytes();
}

TEST(WidgetAnnotation, NoBorderColourAndNoColourMeansNoBorder)
{
    FormDocument form = WidgetForm("widget_no_border", "/Rect[0 0 100 20]/MK<<>>/Border[0 0 2]");
    std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
    ASSERT_TRUE(widget);
    // /Border asks for a width of 2, but MK has no BC, and without a colour the effective width is
    // 0.
    EXPECT_FLOAT_EQ(widget->GetEffectiveBorderWidth(), 0);
    EXPECT_FALSE(widget->HasBorder());
    // Setting a width also supplies a border colour where none was set; otherwise the border would
    // still count as absent.
    widget->SetBorderWidth(2);
    EXPECT_TRUE(widget->HasBorder());
    EXPECT_TRUE(widget->GetBorderColor());
}

TEST(WidgetAnnotation, ATextColourMovesTheDefaultAppearanceIntoTheField)
{
    // The widget has a DA of its own; its field (merged) has none.
    FormDocument form = WidgetForm("widget_text_colour", "/Rect[0 0 100 20]/DA(/Helv 10 Tf 0 g)");
    std::shared_ptr<WidgetAnnotation> widget = OnlyWidget(form);
    ASSERT_TRUE(widget);
    // The value is 0xRRGGBB, so 0x0000FF is pure blue and appears as "0 0 1 rg".
    widget->SetTextColor(0x0000FF);
    std::shared_ptr<FormField> field = form.Field(u"w");
    const std::string saved = form.Save("widget_text_colour_out");
    // The widget's own DA has to be gone, since it would take precedence over the field's and
    // bring back the old black. Font and size must survive the move, hence the check for /Helv 10
    // Tf.
    EXPECT_EQ(widget->GetOwnDefaultAppearance(), "");
    EXPECT_NE(field->GetDefaultAppearance().find("0 0 1 rg"), std::string::npos) << field->GetDefaultAppearance();
    EXPECT_NE(field->GetDefaultAppearance().find("/Helv 10 Tf"), std::string::npos) << field->GetDefaultAppearance();
    FormDocument::Reopen reopened(saved);
    EXPECT_NE(reopened.Field(u"w")->GetDefaultAppearance().find("0 0 1 rg"), std::string::npos);
}

TEST(WidgetAnnotation, RoundBevelBandsFollowTheEllipse)
{
    auto form = std::make_shared<XObjectForm>();
    form->SetContent(std::make_shared<PageElementSequence>());
    // A 22 x 12 box with a border of 1: radii 10 and 5 around (11, 6).
    WidgetAnnotation::DrawRoundBevel(1, *form, Math::Rectangle(0, 12, 22, 0), CElement_Graphics_State(),
        Color::MakeGray(0.75f), Color::MakeGray(0.5f));
    const std::string written = Written(*form->GetContent(), nullptr);
    // Each band is a half ring between the outer ellipse, radii 10 and 5, and an inner one smaller
    // by the border width, radii 9 and 4. Bezier control points lie at 0.5522848 of the radius: 11
    // + 10 * 0.5522848 = 16.522848 outside, 11 + 9 * 0.5522848 = 15.970563 inside. The light band
    // runs out over the top and back along the inner arc, the dark one does the same below. No h
    // is needed, because f closes an open path.
    EXPECT_EQ(written,
        ".75 g\n21 6 m\n21 8.761424 16.522848 11 11 11 c\n5.477152 11 1 8.761424 1 6 c\n2 6 l\n"
        "2 8.209139 6.029437 10 11 10 c\n15.970563 10 20 8.209139 20 6 c\nf\n"
        ".5 g\n2 6 m\n2 3.790861 6.029437 2 11 2 c\n15.970563 2 20 3.790861 20 6 c\n21 6 l\n"
        "21 3.238576 16.522848 1 11 1 c\n5.477152 1 1 3.238576 1 6 c\nf\n");
}
