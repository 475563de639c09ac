// Button fields and their widgets: radio groups and check boxes switching in
// unison, state names and their Windows-1252 bytes, toggling, the per-state
// appearances with their ZapfDingbats marks, push-button captions and the
// rollover and down appearances, and what a save writes.
#include "forms/form_test_document.h"

#include "annots/BorderStyle.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "forms/ButtonFormField.h"
#include "forms/ButtonWidgetAnnotation.h"
#include "graphics/WrittenState.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;
using formstest::FormDocument;

namespace {

const char* kButtonForm = "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>";

std::vector<std::shared_ptr<ButtonWidgetAnnotation>> PageButtons(FormDocument& form)
{
    std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets;
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(0);
    EXPECT_TRUE(page);
    for (const auto& widget : page->GetAnnotations().GetWidgets()) {
        if (auto button = std::dynamic_pointer_cast<ButtonWidgetAnnotation>(widget))
            widgets.push_back(button);
    }
    return widgets;
}

std::string States(const std::vector<std::shared_ptr<ButtonWidgetAnnotation>>& widgets)
{
    std::string text;
    for (const auto& widget : widgets)
        text += (text.empty() ? "" : ",") + widget->GetAppearanceState();
    return text;
}

// The content of an appearance as the file gets it.
std::string ButtonContent(const std::shared_ptr<RasterImage>& element)
{
    auto form = element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
    if (!form || !form->GetContent())
        return "<none>";
    CMemory_Output_Buffer out(1024);
    WrittenStateStack stack;
    form->GetContent()->Save(out, form->GetResources(), stack, nullptr);
    return out.TakeString();
}

// A radio group (Ff 49152) of three widgets whose on states are A, B, C.
FormDocument RadioGroup(const std::string& name, const std::string& fieldEntries = "")
{
    const auto widget = [](int number, const char* state, int x) {
        (void)number;
        return "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[" + std::to_string(x) + " 0 " + std::to_string(x + 10)
            + " 10]/AS/Off/AP<</N<</" + state + " 20 0 R/Off 20 0 R>>>>>>";
    };
    return FormDocument(name, kButtonForm,
        {{10, "<</T(group)/FT/Btn/Ff 49152" + fieldEntries + "/Kids[11 0 R 12 0 R 13 0 R]>>"}, {11, widget(11, "A", 0)},
            {12, widget(12, "B", 20)}, {13, widget(13, "C", 40)},
            {20, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 0>>stream\n\nendstream"}},
        "[11 0 R 12 0 R 13 0 R]");
}

} // namespace

TEST(ButtonFormField, ARadioGroupSwitchesInUnison)
{
    FormDocument form = RadioGroup("button_radio_unison");
    std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[1]->GetOnStateName(), "B");
    std::shared_ptr<FormField> field = form.Field(u"group");
    std::vector<const WidgetAnnotation*> announced;
    form.Form().SetWidgetChangedCallback([&announced](const std::shared_ptr<WidgetAnnotation>& widget) {
        announced.push_back(widget.get());
    });

    field->ApplyValue(u"B", nullptr);
    EXPECT_EQ(States(widgets), "Off,B,Off");
    EXPECT_EQ(announced.size(), 3u);
    // The source widget keeps the state its caller gave it.
    widgets[2]->SetAppearanceState("C");
    field->ApplyValue(u"C", widgets[2]);
    EXPECT_EQ(States(widgets), "Off,Off,C");
    // The comparison is exact: b names no state, so every widget goes off.
    field->ApplyValue(u"b", nullptr);
    EXPECT_EQ(States(widgets), "Off,Off,Off");

    field->ApplyValue(u"A", nullptr);
    FormDocument::Reopen saved(form.Save("button_radio_unison_out"));
    auto* v = PDFObjectCast<PDFObjectName>(PDFObjectCast<PDFObjectDictionary>(saved.Object(10))->Get("V"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetValue(), "A");
    EXPECT_EQ(WStringToUtf8(saved.Field(u"group")->GetValue()), "A");
}

TEST(ButtonFormField, DefaultValueResetAndPushButtons)
{
    // DV as a literal string reads as the state name and is written back as
    // a name; a reset to it turns the matching widget on.
    {
        FormDocument form = RadioGroup("button_dv_string", "/DV(C)/V/A");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        auto field = std::dynamic_pointer_cast<ButtonFormField>(form.Field(u"group"));
        ASSERT_TRUE(field);
        EXPECT_EQ(WStringToUtf8(field->GetDefaultValue()), "C");
        EXPECT_EQ(WStringToUtf8(field->GetValue()), "A");
        field->Reset();
        EXPECT_EQ(States(widgets), "Off,Off,C");
        FormDocument::Reopen saved(form.Save("button_dv_string_out"));
        PDFObjectDictionary* dictionary = PDFObjectCast<PDFObjectDictionary>(saved.Object(10));
        auto* dv = PDFObjectCast<PDFObjectName>(dictionary->Get("DV"));
        ASSERT_TRUE(dv);
        EXPECT_EQ(dv->GetValue(), "C");
    }
    // A reset to an absent default turns every widget off, and the saved
    // field holds no V any more (not the one it was read with).
    {
        FormDocument form = RadioGroup("button_reset_empty", "/V/B");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        form.Field(u"group")->Reset();
        EXPECT_EQ(States(widgets), "Off,Off,Off");
        EXPECT_EQ(WStringToUtf8(form.Field(u"group")->GetValue()), "");
        FormDocument::Reopen saved(form.Save("button_reset_empty_out"));
        PDFObjectDictionary* dictionary = PDFObjectCast<PDFObjectDictionary>(saved.Object(10));
        EXPECT_FALSE(dictionary->Get("V"));
        EXPECT_FALSE(dictionary->Get("DV"));
    }
    // A push button ignores values, resets included.
    {
        FormDocument form("button_push_value", kButtonForm,
            {{10, "<</T(go)/FT/Btn/Ff 65536/DV/X/Type/Annot/Subtype/Widget/Rect[0 0 40 20]/MK<</CA(Go)>>>>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        ASSERT_EQ(widgets.size(), 1u);
        std::shared_ptr<FormField> field = form.Field(u"go");
        const std::u16string before = field->GetValue();
        field->ApplyValue(u"Y", nullptr);
        field->Reset();
        EXPECT_EQ(field->GetValue(), before);
        EXPECT_EQ(widgets[0]->GetAppearanceState(), "");
        EXPECT_EQ(widgets[0]->GetStateNames(), std::set<std::string>{""});
    }
}

TEST(ButtonFormField, StateNamesGoThroughWindows1252BothWays)
{
    // /Caf#E9 and /#80uro: bytes E9 and 80 are é and € in Windows-1252,
    // whatever the locale.
    FormDocument form("button_state_bytes", kButtonForm,
        {{10, "<</T(cafe)/FT/Btn/V/Caf#E9/Kids[11 0 R 12 0 R]>>"},
            {11, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 0 10 10]/AS/Off/AP<</N<</Caf#E9 20 0 R>>>>>>"},
            {12, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[20 0 30 10]/AS/Off/AP<</N<</#80uro 20 0 R>>>>>>"},
            {20, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 0>>stream\n\nendstream"}},
        "[11 0 R 12 0 R]");
    std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
    ASSERT_EQ(widgets.size(), 2u);
    std::shared_ptr<FormField> field = form.Field(u"cafe");
    EXPECT_EQ(field->GetValue(), u"Caf\u00E9");
    field->ApplyValue(u"\u20ACuro", nullptr);
    EXPECT_EQ(States(widgets), "Off,\x80uro");
    FormDocument::Reopen saved(form.Save("button_state_bytes_out"));
    auto* v = PDFObjectCast<PDFObjectName>(PDFObjectCast<PDFObjectDictionary>(saved.Object(10))->Get("V"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetValue(), "\x80uro");
}

TEST(ButtonWidgetAnnotation, ToggleMovesBetweenStates)
{
    struct Case {
        const char* flags;
        const char* ap; // the /N states, empty for none
        const char* as;
        const char* afterOne;
        const char* afterTwo;
    };
    const Case cases[] = {
        // A check box cycles between Off and its on state.
        {"0", "/Yes 20 0 R/Off 20 0 R", "Off", "Yes", "Off"},
        // No toggle to off, and radio buttons: once on, stay on.
        {"16384", "/Yes 20 0 R/Off 20 0 R", "Off", "Yes", "Yes"},
        {"49152", "/Yes 20 0 R/Off 20 0 R", "Off", "Yes", "Yes"},
        // A radio button whose only state is Off keeps its /AS (the search
        // for a state other than Off ends).
        {"49152", "/Off 20 0 R", "Off", "Off", "Off"},
        // A push button keeps its /AS.
        {"65536", "", "", "", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string ap = *c.ap ? std::string("/AP<</N<<") + c.ap + ">>>>" : std::string();
        const std::string as = *c.as ? std::string("/AS/") + c.as : std::string();
        FormDocument form("button_toggle_" + std::to_string(index++), kButtonForm,
            {{10,
                 std::string("<</T(b)/FT/Btn/Ff ") + c.flags + "/Type/Annot/Subtype/Widget/Rect[0 0 10 10]" + ap + as
                     + ">>"},
                {20, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 0>>stream\n\nendstream"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        ASSERT_EQ(widgets.size(), 1u);
        widgets[0]->Toggle();
        EXPECT_EQ(widgets[0]->GetAppearanceState(), c.afterOne) << c.flags << " " << c.ap;
        widgets[0]->Toggle();
        EXPECT_EQ(widgets[0]->GetAppearanceState(), c.afterTwo) << c.flags << " " << c.ap;
    }
}

TEST(ButtonWidgetAnnotation, GeneratedStatesDrawZapfDingbatsMarks)
{
    struct Case {
        const char* flags;
        const char* mk;
        const char* mark; // the shown string of the on state
    };
    const Case cases[] = {
        {"0", "", "(4)Tj"},                    // check mark
        {"49152", "", "(l)Tj"},                // filled circle
        {"49152", "/MK<</CA(u)>>", "(u)Tj"},   // the caption's first code
        {"0", "/MK<</CA(8)/BC[0]>>", "(8)Tj"}, // a cross
    };
    int index = 0;
    for (const Case& c : cases) {
        FormDocument form("button_marks_" + std::to_string(index++), kButtonForm,
            {{10,
                std::string("<</T(b)/FT/Btn/Ff ") + c.flags + "/Type/Annot/Subtype/Widget/Rect[0 0 20 20]" + c.mk
                    + ">>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        ASSERT_EQ(widgets.size(), 1u);
        EXPECT_EQ(widgets[0]->GetStateNames(), (std::set<std::string>{"Off", "Yes"}));
        EXPECT_EQ(widgets[0]->GetAppearanceState(), "Off");
        const AppearanceDictionary& ap = widgets[0]->GetAppearanceDictionary();
        const std::string on = ButtonContent(ap.GetNormal("Yes"));
        const std::string off = ButtonContent(ap.GetNormal("Off"));
        EXPECT_NE(on.find(c.mark), std::string::npos) << on;
        EXPECT_EQ(off.find("Tj"), std::string::npos) << off;
        EXPECT_EQ(on.find("(8)") == std::string::npos, std::string(c.mark) != "(8)Tj");
        if (std::string(c.flags) == "49152") {
            // A round background: the circle's first arc from the right.
            EXPECT_NE(on.find(" c"), std::string::npos) << on;
        }
    }
}

TEST(ButtonWidgetAnnotation, PushButtonAppearancesByHighlightAndBorder)
{
    struct Case {
        const char* entries;
        bool rollover;
        bool down;
    };
    const Case cases[] = {
        {"/H/P", true, false},
        {"/H/T/BS<</S/B/W 1>>", true, true},
        {"/H/P/BS<</S/I/W 1>>", true, true},
        {"/H/P/BS<</S/S/W 1>>", true, false},
        {"", false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        FormDocument form("button_push_" + std::to_string(index++), kButtonForm,
            {{10,
                std::string("<</T(ok)/FT/Btn/Ff 65536/Type/Annot/Subtype/Widget/Rect[0 0 60 20]/MK<</CA(OK)/BC[0]>>")
                    + c.entries + ">>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        ASSERT_EQ(widgets.size(), 1u);
        const AppearanceDictionary& ap = widgets[0]->GetAppearanceDictionary();
        EXPECT_TRUE(ap.GetNormal(""));
        EXPECT_EQ(ap.GetRollover("") != nullptr, c.rollover) << c.entries;
        EXPECT_EQ(ap.GetDown("") != nullptr, c.down) << c.entries;
        EXPECT_NE(ButtonContent(ap.GetNormal("")).find("(OK)Tj"), std::string::npos);
        if (widgets[0]->GetBorderStyle()) {
            // The down appearance borrows the other bevel only while drawn.
            EXPECT_EQ(widgets[0]->GetBorderStyleKind(),
                std::string(c.entries).find("/S/B") != std::string::npos       ? BorderStyle::Beveled
                    : std::string(c.entries).find("/S/I") != std::string::npos ? BorderStyle::Inset
                                                                               : BorderStyle::Solid);
        }
    }
}

TEST(ButtonWidgetAnnotation, CaptionSizeAndOnStateName)
{
    // An automatic caption size is 0.75 of the content box height: border
    // 1 gives an inset of 2, so 0.75 x 16 = 12 on a 20-high button.
    FormDocument form("button_caption_size", kButtonForm,
        {{10,
             "<</T(ok)/FT/Btn/Ff 65536/Type/Annot/Subtype/Widget/Rect[0 0 200 20]/MK<</CA(abc)/BC[0]>>"
             "/BS<</W 1>>>>"},
            {11, "<</T(c)/FT/Btn/Type/Annot/Subtype/Widget/Rect[0 40 20 60]/AS/Yes>>"}},
        "[10 0 R 11 0 R]");
    std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_NE(ButtonContent(widgets[0]->GetAppearance()).find(" 12 Tf"), std::string::npos)
        << ButtonContent(widgets[0]->GetAppearance());
    widgets[0]->SetModified(false);
    widgets[0]->SetCaption(u"abc");
    EXPECT_FALSE(widgets[0]->IsModified());
    widgets[0]->SetCaption(u"Go");
    EXPECT_TRUE(widgets[0]->IsModified());
    EXPECT_NE(ButtonContent(widgets[0]->GetAppearance()).find("(Go)Tj"), std::string::npos);

    // A new on-state name: an on /AS follows it, an off one stays off.
    widgets[1]->SetOnStateName("On");
    EXPECT_EQ(widgets[1]->GetStateNames(), (std::set<std::string>{"Off", "On"}));
    EXPECT_EQ(widgets[1]->GetAppearanceState(), "On");
    EXPECT_TRUE(widgets[1]->GetAppearanceDictionary().GetNormal("On"));
    widgets[1]->SetAppearanceState("Off");
    widgets[1]->SetOnStateName("Ja");
    EXPECT_EQ(widgets[1]->GetAppearanceState(), "Off");
    EXPECT_EQ(widgets[1]->GetOnStateName(), "Ja");
}

TEST(ButtonWidgetAnnotation, CaptionPositionPlacesIconAndCaption)
{
    // A 100 x 40 push button without a border (inset 1: a content box 98 x
    // 38) and a 10 x 10 icon scaled to fill its box (/SW /A, /S /A).
    struct Case {
        int tp;
        bool caption;
        bool icon;
        float a, d, e, f; // the icon's matrix
    };
    const Case cases[] = {
        {0, true, false, 0, 0, 0, 0},
        {1, false, true, 9.8f, 3.8f, 1, 1},
        // Caption below: the icon takes the top 80%.
        {2, true, true, 9.8f, 3.8f * 0.8f, 1, 1 + 0.2f * 38},
        // Caption left: the icon takes the right 66%.
        {5, true, true, 9.8f * 0.66f, 3.8f, 1 + 0.34f * 98, 1},
        {6, true, true, 9.8f, 3.8f, 1, 1},
        // No such position: nothing drawn.
        {7, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FormDocument form("button_tp_" + std::to_string(c.tp), kButtonForm,
            {{10,
                 "<</T(go)/FT/Btn/Ff 65536/Type/Annot/Subtype/Widget/Rect[0 0 100 40]/MK<</CA(Go)/I 20 0 R/TP "
                     + std::to_string(c.tp) + "/IF<</SW/A/S/A>>>>>>"},
                {20, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 8>>stream\n0 0 m S\nendstream"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ButtonWidgetAnnotation>> widgets = PageButtons(form);
        ASSERT_EQ(widgets.size(), 1u);
        auto appearance = std::dynamic_pointer_cast<XObjectForm>(widgets[0]->GetAppearance()->GetXObject());
        ASSERT_TRUE(appearance);
        const std::string written = ButtonContent(widgets[0]->GetAppearance());
        EXPECT_EQ(written.find("(Go)Tj") != std::string::npos, c.caption) << c.tp << "\n" << written;
        std::vector<Math::Matrix> icons;
        for (const auto& element : appearance->GetContent()->GetChildren()) {
            auto* image = dynamic_cast<const RasterImage*>(element.get());
            if (image && image->GetXObject() && image->GetXObject()->GetXObjectKind() == XObject::Form)
                icons.push_back(image->GetMatrix());
        }
        ASSERT_EQ(icons.size(), c.icon ? 1u : 0u) << c.tp;
        if (c.icon) {
            EXPECT_NEAR(icons[0].a, c.a, 1e-3) << c.tp;
            EXPECT_NEAR(icons[0].d, c.d, 1e-3) << c.tp;
            EXPECT_NEAR(icons[0].e, c.e, 1e-3) << c.tp;
            EXPECT_NEAR(icons[0].f, c.f, 1e-3) << c.tp;
        }
    }
}
