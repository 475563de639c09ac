// The interactive form: reading the field tree (nested names, widgets that
// repeat their field's type, loops, malformed entries), finding fields by
// name and by dictionary, generated names, resets by name or reference
// anywhere in the tree, and what a save writes into the catalog.
#include "forms/form_test_document.h"

#include "annots/AnnotationsManager.h"
#include "base/Core_Exception.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Limits.h"
#include "forms/ChoiceFormField.h"
#include "forms/TextFormField.h"
#include "forms/TextWidgetAnnotation.h"
#include "forms/WidgetAnnotation.h"
#include "navigation/PDF_Root.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

using namespace Core;
using formstest::FormDocument;
using formstest::TerminalFields;

namespace {

// person (plain) > name (Tx), address (plain) > zip (Tx); size (Btn) with
// two widgets that repeat /FT; a direct dictionary in /Fields; a field of an
// unknown type.
FormDocument NestedForm(const std::string& name)
{
    // The last argument lists the four widget objects. 10, 12, 20 and 30 are left out because they
    // are field nodes with no /Subtype/Widget; 11 and 13 are field and widget in one dictionary.
    return FormDocument(name,
        "<</Fields[10 0 R 20 0 R <</T(direct)/FT/Tx>> 30 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)"
        "/NeedAppearances 1>>",
        {
            {10, "<</T(person)/Kids[11 0 R 12 0 R]>>"},
            {11, "<</T(name)/FT/Tx/V(Ann)/Parent 10 0 R/Type/Annot/Subtype/Widget/Rect[0 0 100 20]/P 3 0 R>>"},
            {12, "<</T(address)/Kids[13 0 R]/Parent 10 0 R>>"},
            {13, "<</T(zip)/FT/Tx/DV(69001)/Parent 12 0 R/Type/Annot/Subtype/Widget/Rect[0 30 100 50]>>"},
            {20, "<</T(size)/FT/Btn/Ff 49152/V/large/Kids[21 0 R 22 0 R]>>"},
            {21, "<</FT/Btn/Parent 20 0 R/Type/Annot/Subtype/Widget/Rect[0 60 10 70]/AS/Off>>"},
            {22, "<</FT/Btn/Parent 20 0 R/Type/Annot/Subtype/Widget/Rect[20 60 30 70]/AS/large>>"},
            {30, "<</T(odd)/FT/Xx>>"},
        },
        "[11 0 R 13 0 R 21 0 R 22 0 R]");
}

} // namespace

TEST(AcroForm, ReadsTheTreeWithFullNamesAndValues)
{
    FormDocument form = NestedForm("acroform_nested");
    // zip has a /DV but no /V, and its default is read as its value. The direct dictionary and the
    // field of type /Xx are missing from the text, and neither stops the fields around them from
    // being read.
    EXPECT_EQ(TerminalFields(form.Form()), "person.name=Ann;person.address.zip=69001;size=large;");
    // NeedAppearances given as a number is not read.
    EXPECT_FALSE(form.Form().GetNeedAppearances());
    std::shared_ptr<FormField> size = form.Field(u"size");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->GetKind(), kFieldButton);
    // Objects 21 and 22 stand in /Kids and repeat /FT, but they are widgets without /T, so they do
    // not become child fields of size.
    EXPECT_TRUE(size->GetKids().empty());
}

TEST(AcroForm, FindsFieldsByName)
{
    // Two top-level fields share the name "a": 10 is a text field with a value, 11 has no type and
    // holds the kids. None of the objects has a /Parent, so the tree is known from /Fields and
    // /Kids alone.
    FormDocument form("acroform_names", "<</Fields[10 0 R 11 0 R 12 0 R]>>",
        {
            {10, "<</T(a)/FT/Tx/V(first)>>"},
            {11, "<</T(a)/Kids[13 0 R]>>"},
            {12, "<</T(b)/FT/Tx>>"},
            {13, "<</FT/Tx/V(unnamed)/Kids[14 0 R]>>"},
            {14, "<</T(deep)/FT/Tx/V(d)>>"},
        });
    struct Case {
        const char16_t* name;
        const char* value; // nullptr: no field
    };
    const Case cases[] = {
        {u"a", nullptr},    // the later "a", a plain field: no value
        {u"a.b", nullptr},  // a top-level "b" does not count
        {u"a.", "unnamed"}, // the kid without a name
        {u"a..deep", "d"},
        {u"a.deep", "d"}, // the kid without a name is looked through
        {u"b", ""},
        {u"c", nullptr},
    };
    // A null value covers two outcomes: "a" must be found and be the plain field 11, not the text
    // field 10, while the other names must find nothing. An empty string, as for "b", means that
    // the field exists and has no value.
    for (const Case& c : cases) {
        std::shared_ptr<FormField> field = form.Field(c.name);
        if (!c.value) {
            if (std::u16string(c.name) == u"a") {
                ASSERT_TRUE(field);
                EXPECT_EQ(field->GetKind(), kFieldPlain);
            } else {
                EXPECT_FALSE(field) << WStringToUtf8(c.name);
            }
            continue;
        }
        ASSERT_TRUE(field) << WStringToUtf8(c.name);
        EXPECT_EQ(WStringToUtf8(field->GetValue()), c.value);
    }
}

namespace {

// A radio widget whose on state is the name given.
std::string RadioWidget(int parent, const std::string& on, const std::string& state, int y)
{
    // Both appearance states point to object 30, so a document using this helper has to define
    // that form. The rectangle is 10 by 10 with its lower edge at y: 20 gives [0 20 10 30].
    return "<</Parent " + std::to_string(parent) + " 0 R/Type/Annot/Subtype/Widget/Rect[0 " + std::to_string(y) + " 10 "
        + std::to_string(y + 10) + "]/AS/" + state + "/AP<</N<</" + on + " 30 0 R/Off 30 0 R>>>>>>";
}

// Looks the widget up on the first page by its object number and reads its current appearance
// state. If nothing matches, a text that is no state name comes back, so a failed comparison shows
// that the widget was missing.
std::string StateOf(FormDocument& form, int number)
{
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(0);
    for (const auto& widget : page->GetAnnotations().GetWidgets()) {
        // The reference is tested before its number is read, so a widget without one is passed
        // over.
        if (widget->GetReference() && widget->GetReference()->GetNumber() == uint32_t(number))
            return widget->GetAppearanceState();
    }
    return "(no widget)";
}

} // namespace

TEST(AcroForm, NodesWithoutANameArePartsOfTheirField)
{
    // r1 (a radio group) holds one widget itself and two through a node
    // without /T; t (a text field) has a kid that gives only its name.
    FormDocument form("acroform_unnamed_nodes", "<</Fields[10 0 R 20 0 R]/DR<</Font<</Helv 6 0 R>>>>>>",
        {
            {10, "<</T(r1)/FT/Btn/Ff 49152/V/1/Kids[11 0 R 12 0 R]>>"},
            {11, RadioWidget(10, "1", "1", 0)},
            {12, "<</Parent 10 0 R/Kids[13 0 R 14 0 R]>>"},
            {13, RadioWidget(12, "2", "Off", 20)},
            {14, RadioWidget(12, "3", "Off", 40)},
            {20, "<</T(t)/FT/Tx/Ff 4096/V(v)/DV(d)/DA(/Helv 9 Tf 0 g)/Kids[21 0 R 22 0 R]>>"},
            {21, "<</T(inherits)/FT/Tx/Parent 20 0 R>>"},
            {22, "<</T(own)/FT/Tx/Ff 0/V(mine)/DA(/Helv 12 Tf 0 g)/Parent 20 0 R>>"},
            {30, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>/Length 0>>stream\n\nendstream"},
        },
        "[11 0 R 13 0 R 14 0 R]");
    // t itself is not listed, because its kids have names and are fields of their own. The node 12
    // has no /T and adds no entry and no name part to r1.
    EXPECT_EQ(TerminalFields(form.Form()), "r1=1;t.inherits=v;t.own=mine;");
    std::shared_ptr<FormField> group = form.Field(u"r1");
    ASSERT_TRUE(group);
    // Only node 12 counts as a kid; the widget 11, listed beside it in /Kids, does not.
    ASSERT_EQ(group->GetKids().size(), 1u);
    const FormField& node = *group->GetKids()[0];
    // Object 12 holds nothing but /Parent and /Kids, so the name, kind, flags and value checked
    // here all come from object 10.
    EXPECT_EQ(WStringToUtf8(node.GetFullName()), "r1");
    EXPECT_EQ(node.GetKind(), kFieldButton);
    EXPECT_EQ(node.GetFlags(), 49152);
    EXPECT_EQ(WStringToUtf8(node.GetValue()), "1");

    struct Case {
        const char16_t* name;
        int32_t flags;
        const char* value;
        const char* defaultValue;
        const char* appearance;
    };
    // t.inherits gives only its name and type and takes all four properties from t. t.own replaces
    // three of them; its /Ff 0 counts as given, so the flags are 0 and not the parent's 4096,
    // while the missing /DV still comes from t.
    const Case cases[] = {
        {u"t.inherits", 4096, "v", "d", "/Helv 9 Tf 0 g"},
        {u"t.own", 0, "mine", "d", "/Helv 12 Tf 0 g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToUtf8(c.name));
        std::shared_ptr<FormField> field = form.Field(c.name);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->GetFlags(), c.flags);
        EXPECT_EQ(WStringToUtf8(field->GetValue()), c.value);
        EXPECT_EQ(WStringToUtf8(field->GetDefaultValue()), c.defaultValue);
        EXPECT_EQ(field->GetDefaultAppearance(), c.appearance);
    }

    // A value given to the group reaches the widgets below the node.
    EXPECT_EQ(StateOf(form, 11), "1");
    // "2" is the on state of widget 13, which hangs below the unnamed node. Widget 11, directly
    // under the group, has to go off in the same step, or two buttons of one radio group would be
    // on.
    group->ApplyValue(u"2", nullptr);
    EXPECT_EQ(StateOf(form, 11), "Off");
    EXPECT_EQ(StateOf(form, 13), "2");
    EXPECT_EQ(StateOf(form, 14), "Off");
    FormDocument::Reopen reopened(form.Save("acroform_unnamed_nodes_out"));
    EXPECT_EQ(TerminalFields(reopened.Form()), "r1=2;t.inherits=v;t.own=mine;");
    // The group keeps its own object beside its widget and its node.
    std::shared_ptr<FormField> saved = reopened.Field(u"r1");
    ASSERT_TRUE(saved && saved->GetReference());
    EXPECT_EQ(saved->GetReference()->GetNumber(), 10u);
    ASSERT_EQ(saved->GetKids().size(), 1u);
    // The new value is read through the node again after the save, so the link from node 12 to the
    // group has survived the writing.
    EXPECT_EQ(WStringToUtf8(saved->GetKids()[0]->GetValue()), "2");
}

TEST(AcroForm, FindsTheFieldOfAWidgetThroughItsParents)
{
    FormDocument form = NestedForm("acroform_by_dictionary");
    const auto find = [&form](uint32_t number) {
        std::shared_ptr<FormField> field = form.Form().FindFieldByDictionary(PDFObjectReference(number, 0));
        return field ? WStringToUtf8(field->GetFullName()) : std::string("(none)");
    };
    // 13 is field and widget in one. 22 is a bare widget without a name, so its field is found one
    // step up its /Parent, at 20. 12 is a field that has no widget of its own.
    EXPECT_EQ(find(13), "person.address.zip");
    EXPECT_EQ(find(22), "size");
    EXPECT_EQ(find(12), "person.address");
    // The catalog is neither a field nor a widget.
    EXPECT_EQ(find(1), "(none)");
}

TEST(AcroForm, WidgetsJoinTheirFieldWhateverTheirRect)
{
    // One text field, three widgets: /Rect in place, by reference, missing.
    FormDocument form("acroform_widget_rects", "<</Fields[10 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
        {
            {10, "<</T(t)/FT/Tx/V(old)/Kids[11 0 R 12 0 R 13 0 R]>>"},
            {11, "<</Parent 10 0 R/Type/Annot/Subtype/Widget/Rect[0 0 100 20]>>"},
            {12, "<</Parent 10 0 R/Type/Annot/Subtype/Widget/Rect 14 0 R>>"},
            {13, "<</Parent 10 0 R/Type/Annot/Subtype/Widget>>"},
            {14, "[0 30 100 50]"},
        },
        "[11 0 R 12 0 R 13 0 R]");
    std::shared_ptr<Page> page = form.document.GetPageWithoutLoad(0);
    ASSERT_TRUE(page);
    // The list keeps the order of the page's annotations, so index 1 is object 12 and index 2 is
    // object 13 in the checks below.
    const std::vector<std::shared_ptr<Annotation>> widgets = page->GetAnnotations().GetWidgets();
    ASSERT_EQ(widgets.size(), 3u);
    std::shared_ptr<FormField> field = form.Field(u"t");
    ASSERT_TRUE(field);
    ASSERT_EQ(field->GetWidgets().size(), 3u);
    for (const auto& annotation : widgets) {
        auto* widget = dynamic_cast<TextWidgetAnnotation*>(annotation.get());
        ASSERT_TRUE(widget);
        // Compares pointers: each widget has to lead to the very field object the form returns,
        // not to a second one with the same name.
        EXPECT_EQ(widget->GetField(), field);
    }
    const auto corners = [](const Annotation& widget) {
        const Math::Rectangle& r = widget.GetRect();
        return std::to_string(int(r.x1)) + " " + std::to_string(int(r.y1)) + " " + std::to_string(int(r.x2)) + " "
            + std::to_string(int(r.y2));
    };
    // Object 12 takes its corners from the array in object 14. Object 13 has no /Rect and gets an
    // empty rectangle at the origin, yet remains a widget of the field.
    EXPECT_EQ(corners(*widgets[1]), "0 30 100 50");
    EXPECT_EQ(corners(*widgets[2]), "0 0 0 0");

    // A new value reaches every widget, and each is written with it.
    field->ApplyValue(u"new", nullptr);
    for (const auto& annotation : widgets) {
        EXPECT_EQ(WStringToUtf8(dynamic_cast<TextWidgetAnnotation*>(annotation.get())->GetText()), "new");
        // The modified mark is checked on each widget, as a text changed only in memory would not
        // show that the widget is due to be written.
        EXPECT_TRUE(annotation->IsModified());
    }
    FormDocument::Reopen reopened(form.Save("acroform_widget_rects_out"));
    EXPECT_EQ(TerminalFields(reopened.Form()), "t=new;");
    std::shared_ptr<Page> again = reopened.document.GetPageWithoutLoad(0);
    ASSERT_TRUE(again);
    // The widget without a /Rect has to come back as well, so the page and the field are both
    // counted again after the save.
    ASSERT_EQ(again->GetAnnotations().GetWidgets().size(), 3u);
    EXPECT_EQ(reopened.Form().GetFieldByName(u"t")->GetWidgets().size(), 3u);
    for (const auto& annotation : again->GetAnnotations().GetWidgets())
        EXPECT_TRUE(annotation->GetAppearance()) << "a widget was written without its appearance";
}

TEST(AcroForm, AChoiceFieldReadsABoundedNumberOfOptions)
{
    std::string options = "[";
    // The loop runs up to and including the limit, so the array holds one option more than is
    // read. The options are all the same text, and the count below shows that duplicates are not
    // merged.
    for (size_t i = 0; i <= Limits::kMaxChoiceOptions; ++i)
        options += "(o)";
    options += "]";
    FormDocument form("acroform_options_bound", "<</Fields[10 0 R]>>",
        {{10, "<</T(c)/FT/Ch/Ff 131072/V(o)/Opt " + options + ">>"}});
    auto choice = std::dynamic_pointer_cast<ChoiceFormField>(form.Field(u"c"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->GetOptionCount(), Limits::kMaxChoiceOptions);
    EXPECT_EQ(WStringToUtf8(choice->GetValue()), "o");
    // The number is written out in the expected message, not taken from Limits::kMaxChoiceOptions.
    EXPECT_NE(form.Diagnostics().find("options; only the first 65536 are read"), std::string::npos)
        << form.Diagnostics();
}

TEST(AcroForm, LoopsAndMalformedEntriesCostOnlyThemselves)
{
    FormDocument form("acroform_loops", "<</Fields[10 0 R 20 0 R 30 0 R]>>",
        {
            // A /Kids chain back to its root, and a kid listing itself.
            {10, "<</T(loop)/Kids[11 0 R]>>"},
            {11, "<</T(middle)/Kids[10 0 R 11 0 R 12 0 R]>>"},
            {12, "<</T(leaf)/FT/Tx/V(x)>>"},
            // A malformed action and a good one.
            {20, "<</T(bad)/FT/Tx/V(kept)/AA<</K 42/F<</S/JavaScript/JS(1)>>>>>>"},
            {30, "<</T(good)/FT/Tx/V(y)>>"},
            // A widget whose /Parent chain loops.
            {40, "<</Type/Annot/Subtype/Widget/Rect[0 0 1 1]/Parent 41 0 R>>"},
            {41, "<</Parent 40 0 R>>"},
        });
    // Under middle, the entries 10 and 11 lead back to fields already in the tree and are dropped,
    // while leaf, the third entry of the same array, is still read. The field with the malformed
    // action keeps its value.
    EXPECT_EQ(TerminalFields(form.Form()), "loop.middle.leaf=x;bad=kept;good=y;");
    std::shared_ptr<FormField> bad = form.Field(u"bad");
    ASSERT_TRUE(bad);
    // /K is a number, not an action, so the keystroke action is absent; the /F entry beside it in
    // the same /AA is still read.
    EXPECT_FALSE(bad->GetAction(FormField::kKeystroke));
    EXPECT_TRUE(bad->GetAction(FormField::kFormat));
    EXPECT_NE(form.Diagnostics().find("additional action cannot be read"), std::string::npos) << form.Diagnostics();
    EXPECT_NE(form.Diagnostics().find("listed twice"), std::string::npos) << form.Diagnostics();
    // 40 names 41 as its parent and 41 names 40. The climb has to end without a field instead of
    // going round forever.
    EXPECT_FALSE(form.Form().FindFieldByDictionary(PDFObjectReference(40, 0)));
}

TEST(AcroForm, GeneratesUnusedNamesPerKind)
{
    FormDocument form("acroform_generated", "<</Fields[10 0 R]>>", {{10, "<</T(Text1)/FT/Tx>>"}});
    AcroForm& acro = form.Form();
    // Text1 is already taken in the document, so numbering starts at 2. A field created without a
    // parent joins the form at once, which is why the next call gives Text3. The other kinds each
    // begin at 1.
    EXPECT_EQ(WStringToUtf8(acro.CreateTextField(nullptr, 0)->GetPartialName()), "Text2");
    EXPECT_EQ(WStringToUtf8(acro.CreateTextField(nullptr, 0)->GetPartialName()), "Text3");
    EXPECT_EQ(WStringToUtf8(acro.CreateButtonField(nullptr, 0)->GetPartialName()), "Button1");
    EXPECT_EQ(WStringToUtf8(acro.CreateChoiceField(nullptr, 0)->GetPartialName()), "Choice1");
    EXPECT_EQ(WStringToUtf8(acro.CreateSignatureField(nullptr)->GetPartialName()), "Signature1");
    // Under a parent the name is unique among its kids; the caller adds it.
    std::shared_ptr<FormField> parent = form.Field(u"Text2");
    std::shared_ptr<FormField> kid = acro.CreateTextField(parent.get(), 0);
    // The parent has no kids, yet the name is Text4 and not Text1: the numbering does not start
    // again under a parent.
    EXPECT_EQ(WStringToUtf8(kid->GetPartialName()), "Text4");
    EXPECT_TRUE(parent->GetKids().empty());
    // Text1 from the document and the five fields created without a parent make six. Text4 is not
    // counted, because it has not been added to its parent.
    EXPECT_EQ(acro.GetFieldCount(), 6u);
    EXPECT_TRUE(acro.IsModified());
}

TEST(AcroForm, ResetSelectsFieldsAnywhereInTheTree)
{
    // Each call builds its own form and changes both text fields first, so the cases do not affect
    // one another and an untouched field shows as "changed". With include true only the listed
    // fields are reset, with false all but those.
    const auto reset = [](bool include, std::vector<AcroForm::FieldListEntry> list) {
        FormDocument form = NestedForm(include ? "acroform_reset_in" : "acroform_reset_out");
        form.Field(u"person.name")->ApplyValue(u"changed", nullptr);
        form.Field(u"person.address.zip")->ApplyValue(u"changed", nullptr);
        form.Form().ResetFields(list, include);
        return TerminalFields(form.Form());
    };
    const auto byName = [](const char16_t* name) {
        AcroForm::FieldListEntry entry;
        entry.name = name;
        entry.byName = true;
        return entry;
    };
    const auto byReference = [](uint32_t number) {
        AcroForm::FieldListEntry entry;
        entry.reference = std::make_unique<PDFObjectReference>(number, 0);
        return entry;
    };
    std::vector<AcroForm::FieldListEntry> nested;
    nested.push_back(byName(u"person.address.zip"));
    // zip goes back to its /DV, 69001; person.name is not in the list and keeps the changed value.
    EXPECT_EQ(reset(true, std::move(nested)), "person.name=changed;person.address.zip=69001;size=large;");
    std::vector<AcroForm::FieldListEntry> byObject;
    byObject.push_back(byReference(11));
    // Object 11 is person.name. It has no /DV, so the reset leaves it empty and does not bring
    // back the "Ann" the document came with.
    EXPECT_EQ(reset(true, std::move(byObject)), "person.name=;person.address.zip=changed;size=large;");
    // The radio group has no DV: a reset turns it off.
    std::vector<AcroForm::FieldListEntry> except;
    except.push_back(byName(u"person.address.zip"));
    EXPECT_EQ(reset(false, std::move(except)), "person.name=;person.address.zip=changed;size=;");
}

TEST(AcroForm, SaveReplacesTheCatalogsFormAndKeepsItsFields)
{
    FormDocument form = NestedForm("acroform_save");
    form.Field(u"person.name")->ApplyValue(u"Bea", nullptr);
    const std::string saved = form.Save("acroform_save_out", true);
    FormDocument::Reopen reopened(saved);
    // The changed value and the untouched ones are read from the saved file, nested names
    // included, so the tree below /Fields was written with its links intact.
    EXPECT_EQ(TerminalFields(reopened.Form()), "person.name=Bea;person.address.zip=69001;size=large;");
    // The direct dictionary and the unknown type are gone from /Fields,
    // the rest is listed in order; DR and DA stay.
    EXPECT_EQ(reopened.Form().GetDefaultAppearance(), "/Helv 0 Tf 0 g");
    EXPECT_TRUE(reopened.Form().GetDefaultResources()->GetResources());
}

TEST(AcroForm, RemovingTheLastFieldWritesAnEmptyFieldList)
{
    FormDocument form("acroform_remove_last", "<</Fields[10 0 R]>>", {{10, "<</T(only)/FT/Tx/V(v)>>"}});
    // RemoveField takes a plain pointer. The shared pointer returned by Field lives until the
    // whole expression ends, so the field still exists during the call.
    ASSERT_TRUE(form.Form().RemoveField(form.Field(u"only").get()));
    const std::string saved = form.Save("acroform_remove_last_out");
    FormDocument::Reopen reopened(saved);
    // The field would be counted again here if the save had left the old /Fields array in place.
    EXPECT_EQ(reopened.Form().GetFieldCount(), 0u);
}

TEST(AcroForm, AnUnreadableFormIsNeverWrittenOverTheCatalogsEntry)
{
    // /AcroForm names a number: the form cannot be read.
    FormDocument form("acroform_unreadable", "42", {});
    EXPECT_EQ(form.Form().GetFieldCount(), 0u);
    // Adding a field changes the form in memory, so the save has a reason to write it. Without
    // this step the entry could stay as it was merely because nothing had changed.
    form.Form().CreateTextField(nullptr, 0);
    const std::string saved = form.Save("acroform_unreadable_out");
    FormDocument::Reopen reopened(saved);
    EXPECT_EQ(reopened.Form().GetFieldCount(), 0u);
    // The entry is read straight from the catalog, because the count of 0 above would look the
    // same if an empty form had replaced the 42.
    const CPDF_Dictionary* entry = reopened.document.GetRoot()->GetDictionaryEntry(CPDF_Root::AcroForm);
    bool readable = false;
    try {
        // Reading the number as a dictionary may give null or throw. Both leave readable false,
        // which is the expected result, so the exception is swallowed; only a dictionary written
        // over the entry would set it to true.
        readable = entry && entry->Get_Dictionary(&reopened.document.GetFile());
    } catch (const CCore_Exception&) {
    }
    EXPECT_FALSE(readable);
}
