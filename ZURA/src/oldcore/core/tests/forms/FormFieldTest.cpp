// Form fields and text fields: the entries read and how a field reads its
// kids, the modification chain, and what a save writes (merged field and
// widget, fields whose page was never opened, password fields, a second
// widget added to a merged field).
#include "forms/form_test_document.h"

#include "annots/AnnotationsManager.h"
#include "forms/TextFormField.h"
#include "forms/TextWidgetAnnotation.h"
#include "forms/WidgetAnnotation.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

using namespace Core;
using formstest::FormDocument;
using formstest::TerminalFields;

namespace {

// Turns one entry into text so a test can compare it in a single line. A string gives its text, a
// name keeps its slash, a number is written as an integer, and anything else, such as an array or
// a dictionary, is only "(other)". "(none)" covers both a missing key and an object that is not a
// dictionary, so a check for absence needs a second entry that is expected to be there.
std::string Entry(PDFObject* dictionary, const char* key)
{
    auto* d = PDFObjectCast<PDFObjectDictionary>(dictionary);
    PDFObject* value = d ? d->Get(key) : nullptr;
    if (!value)
        return "(none)";
    if (const PDFObjectString* text = AsString(value))
        return WStringToUtf8(text->GetTextString());
    if (auto* name = PDFObjectCast<PDFObjectName>(value))
        return "/" + name->GetValue();
    if (value->IsNumber())
        return std::to_string(GetIntegerValue(value));
    return "(other)";
}

// Both fields sit at the top level. The font name in /DA has to match a key of /DR, here Helv.
const char* kMergedForm = "<</Fields[10 0 R 20 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>";

// 10: a text field merged with its widget on page 2; 20: a password field
// merged with its widget on page 1.
FormDocument MergedForm(const std::string& name)
{
    // The last two arguments are the /Annots arrays of page 1 (3 0 R) and page 2 (4 0 R), and they
    // must agree with the /P entries above them. /Ff 8192 is 1 << 13, the password flag. /Zz is a
    // key PDF does not define, so a test can see whether unknown entries survive a save.
    return FormDocument(name, kMergedForm,
        {
            {10,
                "<</T(later)/FT/Tx/V(old)/Type/Annot/Subtype/Widget/Rect[10 10 110 30]/P 4 0 R/F 4"
                "/MK<</BC[0 0 1]>>/AP<</N 11 0 R>>/Zz(kept)>>"},
            {11, "<</Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<<>>/Length 0>>stream\n\nendstream"},
            {20,
                "<</T(pin)/FT/Tx/Ff 8192/V(1234)/DV(0000)/RV(<b>1</b>)/Type/Annot/Subtype/Widget"
                "/Rect[10 40 110 60]/P 3 0 R>>"},
        },
        "[20 0 R]", "[10 0 R]");
}

} // namespace

TEST(FormField, ReadsTextEntries)
{
    FormDocument form("field_text_entries", "<</Fields[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]>>",
        {
            {10, "<</T(dv)/FT/Tx/DV(a)>>"},
            {11, "<</T(both)/FT/Tx/DV(a)/V(b)/MaxLen 4/Q 1/DS<736f6d65>/TU(Alt)>>"},
            // FE FF then UTF-16BE "Ωmega".
            {12, "<</T(hex)/FT/Tx/V<FEFF03A9006D006500670061>>>"},
            {13, "<</T(name)/FT/Tx/V/Yes>>"},
            // A kid of a text field with FT Btn is a text field; one with
            // neither /Kids nor /FT is a widget.
            {14, "<</T(group)/FT/Tx/Kids[15 0 R 16 0 R]>>"},
            {15, "<</T(btn)/FT/Btn/V(v)>>"},
            {16, "<</Type/Annot/Subtype/Widget/Rect[0 0 1 1]/Parent 14 0 R>>"},
        });
    // dv has only a default, which is read as its value; both has the two and /V wins. A name as
    // /V gives a text field an empty value. group is missing because its kid btn is the terminal
    // field, and object 16 adds no entry because it is a widget.
    EXPECT_EQ(TerminalFields(form.Form()), "dv=a;both=b;hex=Ωmega;name=;group.btn=v;");
    auto both = std::dynamic_pointer_cast<TextFormField>(form.Field(u"both"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetMaxLen(), 4);
    EXPECT_EQ(both->GetQuadding(), 1);
    EXPECT_EQ(WStringToUtf8(both->GetAlternateName()), "Alt");
    EXPECT_EQ(form.Field(u"group.btn")->GetKind(), kFieldText);
}

TEST(FormField, TouchMarksTheChainAndLoneWidgets)
{
    FormDocument form("field_touch", "<</Fields[10 0 R]>>",
        {
            {10, "<</T(top)/Kids[11 0 R]>>"},
            {11, "<</T(mid)/FT/Tx/Kids[12 0 R]/Parent 10 0 R>>"},
            {12, "<</T(leaf)/FT/Tx/Parent 11 0 R>>"},
        });
    std::shared_ptr<FormField> leaf = form.Field(u"top.mid.leaf");
    ASSERT_TRUE(leaf);
    EXPECT_FALSE(form.Form().IsModified());
    // An empty partial name is ignored: nothing is marked here, and the full name at the end still
    // ends in leaf.
    leaf->SetPartialName(u"");
    EXPECT_FALSE(form.Form().IsModified());
    // An empty alternate name does count as a change, even though the leaf had no /TU. It marks
    // the leaf and both of its ancestors.
    leaf->SetAlternateName(u"");
    EXPECT_TRUE(leaf->IsModified());
    EXPECT_TRUE(form.Field(u"top.mid")->IsModified());
    EXPECT_TRUE(form.Field(u"top")->IsModified());
    EXPECT_EQ(WStringToUtf8(leaf->GetFullName()), "top.mid.leaf");
}

TEST(FormField, AFieldWhosePageWasNeverOpenedKeepsItsWidget)
{
    FormDocument form = MergedForm("field_unopened_page");
    // The field's widget is on page 2, which this test does not request before saving.
    form.Field(u"later")->ApplyValue(u"new", nullptr);
    const std::string saved = form.Save("field_unopened_page_out", true);
    FormDocument::Reopen reopened(saved);
    EXPECT_EQ(WStringToUtf8(reopened.Field(u"later")->GetValue()), "new");
    PDFObject* widget = reopened.Object(10);
    EXPECT_EQ(Entry(widget, "Subtype"), "/Widget");
    // /P is not a string, name or number, so "(other)" shows that the entry is present but not
    // which page it names.
    EXPECT_EQ(Entry(widget, "P"), "(other)");
    EXPECT_EQ(Entry(widget, "F"), "4");
    EXPECT_EQ(Entry(widget, "Zz"), "kept");
    EXPECT_NE(Entry(widget, "Rect"), "(none)");
    EXPECT_NE(Entry(widget, "AP"), "(none)");
    EXPECT_NE(Entry(widget, "MK"), "(none)");
    // The page still lists it.
    std::shared_ptr<Page> page = reopened.document.GetPageWithoutLoad(1);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetAnnotations().GetWidgets().size(), 1u);
    EXPECT_EQ(page->GetAnnotations().GetWidgets()[0]->GetReference()->GetNumber(), 10u);
}

TEST(FormField, APasswordFieldNeverWritesItsValue)
{
    FormDocument form = MergedForm("field_password");
    auto pin = std::dynamic_pointer_cast<TextFormField>(form.Field(u"pin"));
    ASSERT_TRUE(pin);
    pin->ApplyValue(u"9999", nullptr);
    const std::string saved = form.Save("field_password_out");
    FormDocument::Reopen reopened(saved);
    PDFObject* written = reopened.Object(20);
    // /DV and /RV can carry field text just as /V does, so all three must be gone, not only the
    // value just applied.
    EXPECT_EQ(Entry(written, "V"), "(none)");
    EXPECT_EQ(Entry(written, "DV"), "(none)");
    EXPECT_EQ(Entry(written, "RV"), "(none)");
    // Shows that object 20 was written as a dictionary, so the "(none)" answers above mean missing
    // keys.
    EXPECT_EQ(Entry(written, "FT"), "/Tx");
    // The source has no /MaxLen; the rewritten field states it as 0.
    EXPECT_EQ(Entry(written, "MaxLen"), "0");
    EXPECT_EQ(WStringToUtf8(reopened.Field(u"pin")->GetValue()), "");
}

TEST(FormField, AnUnchangedSaveWritesNoField)
{
    FormDocument form = MergedForm("field_unchanged");
    std::shared_ptr<FormField> later = form.Field(u"later");
    // Saving an unmodified field returns a reference to the object it already has, and the next
    // check shows that the call itself marks nothing.
    std::unique_ptr<PDFObjectReference> reference = later->Save();
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetNumber(), 10u);
    EXPECT_FALSE(form.Form().IsModified());
    const std::string saved = form.Save("field_unchanged_out", true);
    FormDocument::Reopen reopened(saved);
    // pin keeps 1234 here because an untouched field is not rewritten; the password rule applies
    // only when the field is written.
    EXPECT_EQ(TerminalFields(reopened.Form()), "later=old;pin=1234;");
}

TEST(FormField, ASecondWidgetSeparatesAMergedField)
{
    FormDocument form = MergedForm("field_second_widget");
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(1);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetAnnotations().GetWidgets().size(), 1u);
    std::shared_ptr<FormField> later = form.Field(u"later");
    ASSERT_EQ(later->GetWidgets().size(), 1u);
    auto second = std::make_shared<TextWidgetAnnotation>(form.document.GetRepository().get(), form.document.GetRoot(),
        Math::Rectangle(10, 100, 110, 120));
    // The field and the page keep separate widget lists, so the new widget goes into both. After
    // reopening, /Kids is counted for the first and the page's widgets for the second.
    later->AddWidget(second);
    page->GetAnnotations().InsertAnnotation(second, AnnotationList::Widgets, -1);
    const std::string saved = form.Save("field_second_widget_out");

    FormDocument::Reopen reopened(saved);
    std::shared_ptr<FormField> field = reopened.Field(u"later");
    ASSERT_TRUE(field);
    // The field keeps number 10, so the form's /Fields entry still reaches it, while the widget
    // entries move out to another object.
    EXPECT_EQ(field->GetReference()->GetNumber(), 10u);
    PDFObject* written = reopened.Object(10);
    EXPECT_EQ(Entry(written, "Subtype"), "(none)");
    auto* kids = PDFObjectCast<PDFObjectArray>(PDFObjectCast<PDFObjectDictionary>(written)->Get("Kids"));
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->GetCount(), 2u);
    std::shared_ptr<Page> reread = reopened.document.GetPageWithoutLoad(1);
    const auto& widgets = reread->GetAnnotations().GetWidgets();
    ASSERT_EQ(widgets.size(), 2u);
    for (const auto& widget : widgets) {
        auto* typed = dynamic_cast<WidgetAnnotation*>(widget.get());
        ASSERT_TRUE(typed);
        // Both widgets must lead back to the same field object, not to two fields with equal
        // names.
        EXPECT_EQ(typed->GetField(), field);
        EXPECT_NE(widget->GetReference()->GetNumber(), 10u);
    }
}
