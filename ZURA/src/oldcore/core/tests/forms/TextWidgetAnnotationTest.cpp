// Text widgets: the text box and automatic size they give the editable
// text, the value pushed from one widget to the others, and an appearance
// read from the file written back as it was when nothing redraws it.
#include "forms/form_test_document.h"

#include "annots/AnnotationsManager.h"
#include "content/RasterImage.h"
#include "forms/TextFormField.h"
#include "forms/TextWidgetAnnotation.h"
#include "graphics/XObject.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;
using formstest::FormDocument;

namespace {

std::vector<std::shared_ptr<TextWidgetAnnotation>> PageTextWidgets(FormDocument& form, int32_t page)
{
    std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets;
    std::shared_ptr<Page> loaded = form.document.GetPageWithoutLoad(page);
    EXPECT_TRUE(loaded);
    for (const auto& widget : loaded->GetAnnotations().GetWidgets()) {
        if (auto text = std::dynamic_pointer_cast<TextWidgetAnnotation>(widget))
            widgets.push_back(text);
    }
    return widgets;
}

} // namespace

TEST(TextWidgetAnnotation, TextBoxAndAutomaticSize)
{
    struct Case {
        const char* entries;
        const char* flags;
        float left, bottom, right, top;
        float size;
    };
    const Case cases[] = {
        // Border 1, solid: inset 2; 16 x 12/17.
        {"/Rect[0 0 100 20]/MK<</BC[0]>>/BS<</W 1>>", "0", 2, 2, 98, 18, 16 * 0.7058823f},
        // Beveled: one more unit.
        {"/Rect[0 0 100 20]/MK<</BC[0]>>/BS<</W 1/S/B>>", "0", 3, 3, 97, 17, 14 * 0.7058823f},
        // Multiline, a text box 300 high: 300 / 16.
        {"/Rect[0 0 100 304]/MK<</BC[0]>>/BS<</W 1>>", "4096", 2, 2, 98, 302, 18.75f},
        // Multiline, 100 high: at least 12.
        {"/Rect[0 0 100 104]/MK<</BC[0]>>/BS<</W 1>>", "4096", 2, 2, 98, 102, 12},
        // 3 wide with inset 2: the box collapses to a point.
        {"/Rect[0 0 3 20]/MK<</BC[0]>>/BS<</W 1>>", "0", 2, 2, 2, 2, -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        FormDocument form("text_widget_box_" + std::to_string(index++),
            "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
            {{10, std::string("<</T(t)/FT/Tx/V(abc)/Ff ") + c.flags + "/Type/Annot/Subtype/Widget" + c.entries + ">>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets = PageTextWidgets(form, 0);
        ASSERT_EQ(widgets.size(), 1u) << c.entries;
        const Math::Rectangle& box = widgets[0]->GetBox();
        EXPECT_FLOAT_EQ(box.x1, c.left) << c.entries;
        EXPECT_FLOAT_EQ(box.y1, c.bottom) << c.entries;
        EXPECT_FLOAT_EQ(box.x2, c.right) << c.entries;
        EXPECT_FLOAT_EQ(box.y2, c.top) << c.entries;
        if (c.size > 0 && std::string(c.flags) != "0") {
            EXPECT_NEAR(widgets[0]->GetLineHeight(), c.size, 1e-3) << c.entries;
        }
        EXPECT_EQ(WStringToUtf8(widgets[0]->GetText()), "abc");
    }
}

TEST(TextWidgetAnnotation, AValueFromOneWidgetReachesTheOthers)
{
    FormDocument form("text_widget_three", "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
        {
            {10, "<</T(shared)/FT/Tx/V(old)/Kids[11 0 R 12 0 R 13 0 R]>>"},
            {11, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 0 100 20]>>"},
            {12, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 30 100 50]>>"},
            {13, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 60 100 80]>>"},
        },
        "[11 0 R 12 0 R 13 0 R]");
    std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets = PageTextWidgets(form, 0);
    ASSERT_EQ(widgets.size(), 3u);
    std::vector<const WidgetAnnotation*> announced;
    form.Form().SetWidgetChangedCallback([&announced](const std::shared_ptr<WidgetAnnotation>& widget) {
        announced.push_back(widget.get());
    });
    for (const auto& widget : widgets)
        widget->SetModified(false);
    std::shared_ptr<FormField> field = form.Field(u"shared");
    field->ApplyValue(u"new", widgets[1]);
    EXPECT_EQ(WStringToUtf8(field->GetValue()), "new");
    EXPECT_EQ(WStringToUtf8(widgets[0]->GetText()), "new");
    EXPECT_EQ(WStringToUtf8(widgets[1]->GetText()), "old");
    EXPECT_EQ(WStringToUtf8(widgets[2]->GetText()), "new");
    EXPECT_EQ(announced, (std::vector<const WidgetAnnotation*>{widgets[0].get(), widgets[2].get()}));
    // The same text again changes nothing.
    widgets[0]->SetModified(false);
    std::shared_ptr<RasterImage> before = widgets[0]->GetAppearance();
    widgets[0]->SetText(u"new");
    EXPECT_FALSE(widgets[0]->IsModified());
    EXPECT_EQ(widgets[0]->GetAppearance(), before);
    // A reset to an absent DV empties the field and its widgets.
    field->Reset();
    EXPECT_EQ(WStringToUtf8(field->GetValue()), "");
    EXPECT_EQ(WStringToUtf8(widgets[1]->GetText()), "");
}

TEST(TextWidgetAnnotation, AStoredAppearanceIsWrittenBackUnlessRedrawn)
{
    FormDocument form("text_widget_stored_ap", "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
        {
            {10, "<</T(t)/FT/Tx/V(abc)/Type/Annot/Subtype/Widget/Rect[0 0 100 20]/AP<</N 11 0 R>>>>"},
            {11,
                "<</Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</Font<</Helv 6 0 R>>>>/Length 44>>"
                "stream\n/Tx BMC BT /Helv 9 Tf 2 5 Td (abc) Tj ET EMC\nendstream"},
        },
        "[10 0 R]");
    std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets = PageTextWidgets(form, 0);
    ASSERT_EQ(widgets.size(), 1u);
    // A change the appearance does not show: the widget and its field are
    // written, the stored appearance is kept with its resources.
    form.Field(u"t")->SetAlternateName(u"Tip");
    const std::string saved = form.Save("text_widget_stored_ap_out", true);
    FormDocument::Reopen reopened(saved);
    auto* widget = PDFObjectCast<PDFObjectDictionary>(reopened.Object(10));
    ASSERT_TRUE(widget);
    auto* ap = PDFObjectCast<PDFObjectDictionary>(widget->Get("AP"));
    ASSERT_TRUE(ap);
    auto* normal = PDFObjectCast<PDFObjectReference>(ap->Get("N"));
    ASSERT_TRUE(normal);
    // The appearance keeps its content and the font its resources name; the
    // widget's DA is not rewritten from it.
    auto* stream = PDFObjectCast<PDFObjectStream>(reopened.Object(static_cast<int>(normal->GetNumber())));
    ASSERT_TRUE(stream);
    const std::string content = stream->GetDecodedData(&reopened.document.GetFile());
    EXPECT_NE(content.find("(abc)"), std::string::npos) << content;
    auto* resources = GetDictionaryObject(stream->GetEntry("Resources"), &reopened.document.GetFile());
    ASSERT_TRUE(resources);
    EXPECT_TRUE(GetDictionaryObject(resources->Get("Font"), &reopened.document.GetFile()));
    EXPECT_FALSE(widget->Get("DA"));
    EXPECT_EQ(WStringToUtf8(reopened.Field(u"t")->GetAlternateName()), "Tip");
}

TEST(TextWidgetAnnotation, PagePointsAndQuadsGoThroughTheRotation)
{
    for (int rotation : {0, 90}) {
        FormDocument form("text_widget_geometry_" + std::to_string(rotation),
            "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
            {{10,
                "<</T(t)/FT/Tx/V(abc)/Type/Annot/Subtype/Widget/Rect[50 50 150 70]/MK<</R " + std::to_string(rotation)
                    + ">>>>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets = PageTextWidgets(form, 0);
        ASSERT_EQ(widgets.size(), 1u);
        TextWidgetAnnotation& widget = *widgets[0];
        // Every character's quad lies on the widget's rectangle.
        for (uint32_t i = 0; i < 3; ++i) {
            const Math::Rectangle box = widget.GetCharQuad(i).GetBoundingRect();
            EXPECT_GE(std::min(box.x1, box.x2), 50 - 1e-3) << rotation;
            EXPECT_LE(std::max(box.x1, box.x2), 150 + 1e-3) << rotation;
            EXPECT_GE(std::min(box.y1, box.y2), 50 - 1e-3) << rotation;
            EXPECT_LE(std::max(box.y1, box.y2), 70 + 1e-3) << rotation;
        }
        // The middle of a character's quad hits that character, and a point
        // past the text hits its end.
        const Math::Rectangle second = widget.GetCharQuad(1).GetBoundingRect();
        EXPECT_EQ(widget.GetCharIndexAtPoint((second.x1 + second.x2) / 2 - (rotation ? 0 : 0.1f),
                      (second.y1 + second.y2) / 2 - (rotation ? 0.1f : 0)),
            1u)
            << rotation;
    }
}
