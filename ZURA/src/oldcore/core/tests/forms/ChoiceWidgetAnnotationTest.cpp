// Choice fields and their widgets: the option list as read and written, the
// value matched against display texts, a multiple selection kept through a
// rewrite, the list's visible items, scrolling, highlight and hit tests,
// the automatic size, the drop-down list's rectangle, and the combo box's
// edit text.
#include "forms/form_test_document.h"

#include "content/Phrase.h"
#include "content/TextObject.h"
#include "forms/ChoiceFormField.h"
#include "forms/ChoiceWidgetAnnotation.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Core;
using formstest::FormDocument;

namespace {

const char* kChoiceForm = "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 12 Tf 0 g)>>";

std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> PageChoices(FormDocument& form)
{
    std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets;
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(0);
    EXPECT_TRUE(page);
    for (const auto& widget : page->GetAnnotations().GetWidgets()) {
        if (auto choice = std::dynamic_pointer_cast<ChoiceWidgetAnnotation>(widget))
            widgets.push_back(choice);
    }
    return widgets;
}

std::shared_ptr<ChoiceFormField> ChoiceNamed(FormDocument& form, const char16_t* name)
{
    return std::dynamic_pointer_cast<ChoiceFormField>(form.Field(name));
}

// Options o0 .. o(n-1).
std::string NumberedOptions(int count)
{
    std::string opt = "/Opt[";
    for (int i = 0; i < count; ++i)
        opt += "(o" + std::to_string(i) + ")";
    return opt + "]";
}

// The display texts of the drawn items.
std::string DrawnItems(const ChoiceWidgetAnnotation& widget)
{
    std::string text;
    for (const auto& child : widget.GetListLayout()->GetChildren()) {
        if (auto* phrase = dynamic_cast<const CPhrase*>(child.get()))
            text += (text.empty() ? "" : ",") + WStringToUtf8(phrase->GetUnicodeText());
    }
    return text;
}

// A list box (no border, so an inset of 1) of the options, 100 wide and
// with a content box 100 high.
FormDocument ListBox(const std::string& name, int options, const std::string& entries = "", const char* da = "")
{
    return FormDocument(name, kChoiceForm,
        {{10,
            "<</T(list)/FT/Ch" + NumberedOptions(options) + entries
                + "/Type/Annot/Subtype/Widget/Rect[0 0 100 102]/BS<</W 0>>" + da + ">>"}},
        "[10 0 R]");
}

} // namespace

TEST(ChoiceFormField, OptionsAreReadMatchedAndWritten)
{
    FormDocument form("choice_options", kChoiceForm,
        {{10, "<</T(c)/FT/Ch/Opt[(a)[(x)(Xray)]null]/V(Xray)/Q 0/TI 0/Type/Annot/Subtype/Widget/Rect[0 0 100 20]>>"}},
        "[10 0 R]");
    PageChoices(form);
    std::shared_ptr<ChoiceFormField> field = ChoiceNamed(form, u"c");
    ASSERT_TRUE(field);
    ASSERT_EQ(field->GetOptionCount(), 3u);
    EXPECT_EQ(field->GetOption(0), (ChoiceOption{u"a", u"a"}));
    EXPECT_EQ(field->GetOption(1), (ChoiceOption{u"x", u"Xray"}));
    EXPECT_EQ(field->GetOption(2), (ChoiceOption{}));
    // The value matches display texts, never export values.
    EXPECT_EQ(field->SelectedIndex(), 1);
    field->SetValue(u"x");
    EXPECT_EQ(field->SelectedIndex(), -1);
    EXPECT_EQ(field->OptionFromValue(u"x"), (ChoiceOption{u"x", u"x"}));
    EXPECT_EQ(field->OptionFromValue(u"Xray"), (ChoiceOption{u"x", u"Xray"}));

    field->InsertOption(3, ChoiceOption{u"z", u"Zulu"});
    field->RemoveOption(0);
    field->SetValue(u"Zulu");
    FormDocument::Reopen saved(form.Save("choice_options_out"));
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(saved.Object(10));
    ASSERT_TRUE(dictionary);
    // A zero Q and TI are not written.
    EXPECT_FALSE(dictionary->Get("Q"));
    EXPECT_FALSE(dictionary->Get("TI"));
    auto reread = std::dynamic_pointer_cast<ChoiceFormField>(saved.Field(u"c"));
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->GetOptionCount(), 3u);
    EXPECT_EQ(reread->GetOption(0), (ChoiceOption{u"x", u"Xray"}));
    EXPECT_EQ(reread->GetOption(1), (ChoiceOption{}));
    EXPECT_EQ(reread->GetOption(2), (ChoiceOption{u"z", u"Zulu"}));
    EXPECT_EQ(reread->SelectedIndex(), 2);
    // A pair of equal strings is written as one string.
    auto* opt = PDFObjectCast<PDFObjectArray>(dictionary->Get("Opt"));
    ASSERT_TRUE(opt);
    EXPECT_TRUE(AsString(opt->Get(1)));
    EXPECT_TRUE(PDFObjectCast<PDFObjectArray>(opt->Get(0)));
}

TEST(ChoiceFormField, AMultipleSelectionSurvivesARewrite)
{
    // Ff 2097152: multiple selection; V names two options, I their indices.
    FormDocument form("choice_multi", kChoiceForm,
        {{10,
            "<</T(m)/FT/Ch/Ff 2097152/Opt[(a)(b)(c)]/V[(a)(c)]/I[0 2]/TU(tip)"
            "/Type/Annot/Subtype/Widget/Rect[0 0 100 60]>>"}},
        "[10 0 R]");
    PageChoices(form);
    std::shared_ptr<ChoiceFormField> field = ChoiceNamed(form, u"m");
    ASSERT_TRUE(field);
    EXPECT_EQ(WStringToUtf8(field->GetValue()), "a");
    // Another entry changes; the selection must come through untouched.
    field->SetAlternateName(u"new tip");
    FormDocument::Reopen saved(form.Save("choice_multi_out"));
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(saved.Object(10));
    ASSERT_TRUE(dictionary);
    auto* v = PDFObjectCast<PDFObjectArray>(dictionary->Get("V"));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->GetCount(), 2u);
    EXPECT_EQ(WStringToUtf8(AsString(v->Get(1))->GetTextString()), "c");
    auto* indices = PDFObjectCast<PDFObjectArray>(dictionary->Get("I"));
    ASSERT_TRUE(indices);
    ASSERT_EQ(indices->GetCount(), 2u);
    EXPECT_EQ(GetIntegerValue(indices->Get(1)), 2);

    // A new value replaces the whole selection.
    auto reread = std::dynamic_pointer_cast<ChoiceFormField>(saved.Field(u"m"));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetSelectedValues(), (std::vector<std::u16string>{u"a", u"c"}));
    reread->SetValue(u"b");
    EXPECT_EQ(reread->GetSelectedValues(), std::vector<std::u16string>{u"b"});
}

TEST(ChoiceWidgetAnnotation, AListShowsWhatFitsAndScrollsToTheSelection)
{
    FormDocument form = ListBox("choice_list_twenty", 20);
    std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
    ASSERT_EQ(widgets.size(), 1u);
    ChoiceWidgetAnnotation& list = *widgets[0];
    EXPECT_FALSE(list.IsCombo());
    // 100 / 12: 8 whole items, and a ninth cut by the clip.
    EXPECT_EQ(list.GetVisibleItemCount(), 8u);
    EXPECT_EQ(DrawnItems(list), "o0,o1,o2,o3,o4,o5,o6,o7,o8");
    // Nothing selected: no highlight.
    EXPECT_EQ(list.GetHighlight().x2 - list.GetHighlight().x1, 0);

    // Past the end selects the last item and scrolls it to the bottom.
    list.SelectItem(30);
    EXPECT_EQ(list.GetSelectedItem(), 19);
    EXPECT_EQ(list.GetTopItem(), 12);
    EXPECT_EQ(DrawnItems(list), "o12,o13,o14,o15,o16,o17,o18,o19");
    // The highlight spans the text width: 98 less the scroll bar's 12, from
    // the inset on, around the last visible row.
    const Math::Rectangle& highlight = list.GetHighlight();
    EXPECT_FLOAT_EQ(highlight.x1, 1);
    EXPECT_FLOAT_EQ(highlight.x2, 87);
    EXPECT_GT(highlight.y2, 1 + 100 - 8 * 12);
    EXPECT_LT(highlight.y1, 1 + 100 - 7 * 12);
    // Selecting above the first visible item scrolls up to it.
    list.SelectItem(3);
    EXPECT_EQ(list.GetTopItem(), 3);
    list.SelectItem(-1);
    EXPECT_EQ(list.GetSelectedItem(), -1);

    // The point under the second drawn item of a list scrolled to 5.
    list.SetTopItem(5);
    const Math::Rectangle page = list.GetRect();
    EXPECT_EQ(list.GetItemAtPoint(page.x1 + 10, page.y1 + 1 + 100 - 12 - 6), 6);
    EXPECT_EQ(list.GetItemAtPoint(page.x1 + 10, page.y1 + 1 + 100 - 6), 5);
}

TEST(ChoiceWidgetAnnotation, ListsThatFitAutomaticSizeAndEmptyLists)
{
    // Everything fits: shown from the first item whatever the top item was.
    {
        FormDocument form = ListBox("choice_list_fits", 5, "/TI 3");
        std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
        ASSERT_EQ(widgets.size(), 1u);
        widgets[0]->SetTopItem(3);
        EXPECT_EQ(widgets[0]->GetTopItem(), 0);
        EXPECT_EQ(widgets[0]->GetVisibleItemCount(), 5u);
        EXPECT_EQ(DrawnItems(*widgets[0]), "o0,o1,o2,o3,o4");
    }
    // Automatic size: items of 10 until the widest does not fit the text
    // width, then the list is built again at the size that makes it fit.
    {
        FormDocument form("choice_list_auto", kChoiceForm,
            {{10,
                "<</T(list)/FT/Ch/Opt[(WWWWWWWWWWWWWWW)(i)]/DA(/Helv 0 Tf 0 g)"
                "/Type/Annot/Subtype/Widget/Rect[0 0 102 102]/BS<</W 0>>>>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
        ASSERT_EQ(widgets.size(), 1u);
        const auto& lines = widgets[0]->GetListLayout()->GetChildren();
        ASSERT_EQ(lines.size(), 2u);
        auto* first = dynamic_cast<const CPhrase*>(lines[0].get());
        ASSERT_TRUE(first);
        const Math::Rectangle box = first->GetLocalBBox();
        // Helvetica's W is 944/1000: 15 of them at 10 are 141.6 wide.
        EXPECT_NEAR(first->GetTextState().font.size, 10 * 100 / 141.6f, 0.01f);
        EXPECT_NEAR(box.x2 - box.x1, 100, 0.01f);
    }
    // No options: nothing to select, the top item stays.
    {
        FormDocument form = ListBox("choice_list_empty", 0);
        std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
        ASSERT_EQ(widgets.size(), 1u);
        widgets[0]->SelectItem(2);
        EXPECT_EQ(widgets[0]->GetSelectedItem(), -1);
        EXPECT_EQ(widgets[0]->GetTopItem(), 0);
        EXPECT_EQ(widgets[0]->GetItemAtPoint(5, 50), -1);
    }
}

TEST(ChoiceWidgetAnnotation, TheDropDownListSizesToItsItems)
{
    struct Case {
        int options;
        float height; // without the insets
    };
    const Case cases[] = {{3, 30}, {50, 100}, {0, 5}};
    for (const Case& c : cases) {
        // A combo box (Ff 131072) at y 200..220, border 1: inset 2.
        FormDocument form("choice_drop_down_" + std::to_string(c.options), kChoiceForm,
            {{10,
                "<</T(combo)/FT/Ch/Ff 131072" + NumberedOptions(c.options)
                    + "/DA(/Helv 10 Tf 0 g)/Type/Annot/Subtype/Widget/Rect[10 200 110 220]/MK<</BC[0]>>"
                      "/BS<</W 1>>>>"}},
            "[10 0 R]");
        std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
        ASSERT_EQ(widgets.size(), 1u);
        ASSERT_TRUE(widgets[0]->IsCombo());
        ChoiceWidgetAnnotation dropDown(*widgets[0], true);
        EXPECT_FALSE(dropDown.IsCombo());
        dropDown.GenerateAppearance();
        const Math::Rectangle rect = dropDown.GetRect();
        EXPECT_FLOAT_EQ(rect.y2, 220) << c.options;
        EXPECT_FLOAT_EQ(rect.y2 - rect.y1, c.height + 4) << c.options;
        EXPECT_FLOAT_EQ(rect.x1, 10);
        EXPECT_FLOAT_EQ(rect.x2, 110);
    }
}

TEST(ChoiceWidgetAnnotation, ComboBoxesShowTheValue)
{
    FormDocument form("choice_combo_value", kChoiceForm,
        {{10, "<</T(combo)/FT/Ch/Ff 131072/Opt[[(x)(Xray)](Yankee)]/V(Yankee)/DV(Xray)/Kids[11 0 R 12 0 R]>>"},
            {11, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 0 100 20]>>"},
            {12, "<</Type/Annot/Subtype/Widget/Parent 10 0 R/Rect[0 40 100 60]>>"}},
        "[11 0 R 12 0 R]");
    std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(WStringToUtf8(widgets[0]->GetText()), "Yankee");
    std::shared_ptr<ChoiceFormField> field = ChoiceNamed(form, u"combo");
    // A text that matches no option is shown as it is.
    field->ApplyValue(u"Zulu", widgets[0]);
    EXPECT_EQ(WStringToUtf8(widgets[0]->GetText()), "Yankee");
    EXPECT_EQ(WStringToUtf8(widgets[1]->GetText()), "Zulu");
    // The combo's text box leaves room for the drop-down button: 100 less
    // 12, less the inset of 2 (the default border of 1, plus 1).
    EXPECT_FLOAT_EQ(widgets[1]->GetBox().x2, 86);
    // Selecting by a value that matches nothing leaves the widget unmodified.
    widgets[1]->SetModified(false);
    widgets[1]->SelectByValue(u"Other");
    EXPECT_EQ(WStringToUtf8(widgets[1]->GetText()), "Other");
    EXPECT_FALSE(widgets[1]->IsModified());
    // A reset shows the default's display text.
    field->Reset();
    EXPECT_EQ(WStringToUtf8(widgets[0]->GetText()), "Xray");
    EXPECT_EQ(WStringToUtf8(field->GetValue()), "Xray");
}

TEST(ChoiceFormField, ResetToAnEmptyDefaultClearsAListSelection)
{
    FormDocument form = ListBox("choice_list_reset", 4, "/V(o2)");
    std::vector<std::shared_ptr<ChoiceWidgetAnnotation>> widgets = PageChoices(form);
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0]->GetSelectedItem(), 2);
    ChoiceNamed(form, u"list")->Reset();
    EXPECT_EQ(widgets[0]->GetSelectedItem(), -1);
    EXPECT_EQ(WStringToUtf8(ChoiceNamed(form, u"list")->GetValue()), "");
    FormDocument::Reopen saved(form.Save("choice_list_reset_out"));
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(saved.Object(10));
    ASSERT_TRUE(dictionary);
    EXPECT_FALSE(dictionary->Get("V"));
}
