// The forms table (AcroFormHFT) through the service: form-level lists and
// calculation order, field tree, names, values and actions, the creators'
// unique names, text widgets, widget appearance characteristics and the
// signature entries, on a small form.
#include "DocgraphTestSupport.h"

#include <ZURA/AcroFormHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Asks for the table by its service name on each call and keeps no pointer here. The tests pass
// the result to HFT_ACRO_FORM together with the entry's name.
HFTTable F()
{
    return Table(ZURA::kAcroFormServiceName);
}

// Builds the body of one stream object. /Length counts the data alone, not the line breaks around
// it: "0 g 2 2 11 11 re f" gives 18, and empty data gives 0 with a blank line between the
// keywords.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page; /AcroForm with /DR (unless `withDR` is false) and /CO [text].
// Fields: text "name" (MaxLen 5, V abcde, DV dflt), check box "check"
// (states Off and Yes), radio group "radio" (kids with states A and B),
// plain "group" with the text kid "group.kid", signature "sig" whose
// /V carries `byteRange` when given, list box "list" (four options, Banana
// selected, room for about two) and combo box "combo" (One, Two).
void WriteForm(const std::filesystem::path& path, bool withDR = true, const std::string& byteRange = "")
{
    // The two appearances are shared by the check box and both radio kids: "on" fills a square,
    // "off" draws nothing. They become objects 13 and 14 below.
    const std::string on = Stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 g 2 2 11 11 re f");
    const std::string off = Stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "");
    // When withDR is false the whole key is left out, not written as an empty dictionary. The
    // widget creators are tested against exactly that difference.
    const std::string dr = withDR ? "/DR << /Font << /Helv 5 0 R >> >> " : "";
    // Without a byte range the field gets no /V and counts as blank. Object 17 is written either
    // way, so the object numbers are the same in both variants.
    const std::string signature = byteRange.empty() ? "" : "/V 17 0 R ";
    // References such as "6 0 R" rely on position: the first entry is object 1, the catalog, and
    // the last is object 19, the combo box. An entry inserted in the middle shifts all later
    // numbers, so append new objects at the end. Two orders matter to the tests as well: /Fields
    // puts "group" at index 3, and /Annots ends with the note, object 16. The radio flags 49152
    // are 32768 + 16384, Radio plus NoToggleToOff.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 9 0 R 10 0 R 12 0 R 15 0 R 18 0 R "
        "19 0 R 16 0 R] >>",
        "<< /Fields [6 0 R 7 0 R 8 0 R 11 0 R 12 0 R 18 0 R 19 0 R] " + dr + "/DA (/Helv 0 Tf 0 g) /CO [6 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (abcde) /DV (dflt) /MaxLen 5 /Rect [20 250 200 270] "
        "/P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (check) /V /Off /AS /Off /Rect [20 220 35 235] /P 3 0 R "
        "/AP << /N << /Yes 13 0 R /Off 14 0 R >> >> >>",
        "<< /FT /Btn /Ff 49152 /T (radio) /V /A /Kids [9 0 R 10 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /AS /A /Rect [20 190 35 205] /P 3 0 R "
        "/AP << /N << /A 13 0 R /Off 14 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /AS /Off /Rect [40 190 55 205] /P 3 0 R "
        "/AP << /N << /B 13 0 R /Off 14 0 R >> >> >>",
        "<< /T (group) /Kids [15 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) " + signature + "/Rect [0 0 0 0] /P 3 0 R >>",
        on,
        off,
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (kid) /Parent 11 0 R /V (x) /Rect [100 100 150 120] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] /Contents (note) >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange "
            + (byteRange.empty() ? std::string("[]") : byteRange) + " /Contents <3082> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /T (list) /Opt [[(a) (Apple)] [(b) (Banana)] [(c) (Cherry)] "
        "[(d) (Date)]] /V (Banana) /Rect [150 100 250 126] /P 3 0 R /DA (/Helv 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (combo) /Opt [(One) (Two)] /V (One) "
        "/Rect [100 200 300 220] /P 3 0 R /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 1] >> >>",
    };
    WriteObjects(path, objects);
}

// Turns a name into its atom, so that results can be compared with names. The start value -1 is
// the one StateOf reads as "no atom".
int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Gives each test its own folder and a freshly opened copy of the form. Documents and handles
// obtained through the helpers are collected and given back in TearDown, so a test that stops at a
// failed ASSERT still cleans up.
class FormEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library must be up before Open below makes its first call into a table.
        InitLibrary();
        // The folder is named after the running test, so the files that different tests write
        // under equal names, such as form.pdf, do not collide.
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteForm(folder_ / "form.pdf");
        doc_ = Open(folder_ / "form.pdf");
    }
    void TearDown() override
    {
        // Handles go before documents, while the documents they were taken from are still open.
        // The list mixes fields, annotations, actions and field lists; the one release entry
        // serves them all.
        for (void* handle : handles_) {
            HFT_ACRO_FORM(F(), HFTHandleRelease)(handle);
        }
        for (PDDoc doc : docs_) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
        }
    }

    // Opens a file and records the document for closing in TearDown, so callers must not close it
    // themselves. doc_ goes through here too and is closed from docs_ like the others.
    PDDoc Open(const std::filesystem::path& path)
    {
        PDDoc doc = nullptr;
        EXPECT_EQ(PD_OK, OpenFile(path, &doc));
        docs_.push_back(doc);
        // The page's annotation list links the widgets to their fields.
        PDPage page = nullptr;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page));
        // The number is thrown away; the call is made for its effect. Without it a widget would
        // not yet be tied to its field when a test asks for it.
        int32_t count = 0;
        HFT_DOCGRAPH(Docgraph(), PDPageGetAnnotCount)(page, &count);
        HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page);
        return doc;
    }
    // Registers a handle for release and passes it on, so it can wrap an argument in the middle of
    // a call. Null is passed on but not stored, which lets lookups that find nothing go through
    // unchanged. Keep a given handle once only, since TearDown releases each stored entry. Handle
    // has to be a pointer type, as the list holds void*.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    // Looks a field up by its full dotted name, in doc_ unless another document is given. A name
    // that is not found also answers PD_OK with a null field, so this helper reports no failure
    // for it; tests that depend on the field check for null.
    AFPDField Field(const char16_t* name, PDDoc doc = nullptr)
    {
        AFPDField field = nullptr;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetFieldByName)(doc ? doc : doc_, name, &field));
        return Keep(field);
    }
    // Index 0 is the first widget of the field. For "radio" that is the kid with state A, the one
    // switched on.
    PDAnnot Widget(AFPDField field, uint32_t index = 0)
    {
        PDAnnot widget = nullptr;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetWidget)(field, index, &widget));
        return Keep(widget);
    }
    // Reads the partial name, so "group.kid" gives "kid". The string is built from the reported
    // count and does not depend on a terminating zero. More than 64 characters would not fit.
    std::u16string Name(AFPDField field)
    {
        char16_t buffer[64];
        uint32_t count = 0;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetName)(field, buffer, 64, &count));
        return std::u16string(buffer, count);
    }
    // Reads the value held by the field. It can differ from the text in the field's widget, which
    // WidgetText reads, until AFPDFieldApplyValue is called.
    std::u16string Value(AFPDField field)
    {
        char16_t buffer[64];
        uint32_t count = 0;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetValue)(field, buffer, 64, &count));
        return std::u16string(buffer, count);
    }
    // Reads the text as the widget currently holds it, including edits not yet applied to the
    // field.
    std::u16string WidgetText(PDAnnot widget)
    {
        char16_t buffer[64];
        uint32_t count = 0;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetText)(widget, buffer, 64, &count));
        return std::u16string(buffer, count);
    }
    // Creates a text field with flags 0 and lets the library choose the name. Passing a parent
    // does not list the field among the parent's kids; AFPDFieldAddKid does that.
    AFPDField CreateText(PDDoc doc, AFPDField parent = nullptr)
    {
        AFPDField field = nullptr;
        EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocCreateTextField)(doc, parent, 0, &field));
        return Keep(field);
    }
    // Writes the document to a new path. The ASSERT inside ends only this helper, so after a
    // failed save the calling test runs on.
    void Save(PDDoc doc, const std::filesystem::path& path)
    {
        // Needs a name of its own: params holds only a pointer into this string, and a temporary
        // would be gone before the save runs.
        const std::u16string out = Wide(path.string());
        // The record starts with its own size.
        const _PDDocSaveParamsRec params{
            sizeof(_PDDocSaveParamsRec), 0u, nullptr, out.c_str(), nullptr, nullptr, nullptr};
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params));
    }

    // Scratch folder of the running test; both inputs and outputs go here.
    std::filesystem::path folder_;
    PDDoc doc_ = nullptr;
    // Every document to close, doc_ included.
    std::vector<PDDoc> docs_;
    // Handles to release, stored without their type. Null is never stored.
    std::vector<void*> handles_;
};

// Covers the top-level list, lookup by index, by kid name and by dotted name, and removal. The
// seven entries are those of /Fields; "group.kid" and the two radio kids hang below a parent and
// are not counted.
TEST_F(FormEntriesTest, TopLevelFieldsAndLookups)
{
    int32_t count = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetNumFields)(doc_, &count));
    EXPECT_EQ(7, count);
    AFPDField field = nullptr;
    // The count itself is the first index that is refused: seven fields have the indexes 0 to 6.
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_ACRO_FORM(F(), AFPDDocGetField)(doc_, 7, &field));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetField)(doc_, 3, &field));
    Keep(field);
    EXPECT_EQ(u"group", Name(field));

    AFPDField kid = Field(u"group.kid");
    ASSERT_NE(nullptr, kid);
    EXPECT_EQ(u"kid", Name(kid));
    AFPDField found = nullptr;
    // FindKid takes the kid's partial name with its length and searches below the given field.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldFindKid)(field, u"kid", 3, &found));
    // Two lookups of one field may hand out different handles, so identity is asked of the library
    // instead of comparing pointers.
    EXPECT_TRUE(HFT_ACRO_FORM(F(), HFTHandleEqual)(Keep(found), kid));
    // Kid names are case-sensitive. A miss is no error: the call answers PD_OK and sets the output
    // to null.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldFindKid)(field, u"KID", 3, &found));
    EXPECT_EQ(nullptr, found);

    // Starts from a value that is neither null nor a real handle, so the null seen afterwards must
    // have been written by the call.
    AFPDField none = reinterpret_cast<AFPDField>(1);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetFieldByName)(doc_, u"nope", &none));
    EXPECT_EQ(nullptr, none);
    // "group.kid" exists but has no kid of its own, so a path that goes one step further finds
    // nothing instead of stopping at the last match.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetFieldByName)(doc_, u"group.kid.deeper", &none));
    EXPECT_EQ(nullptr, none);

    // Only a top-level field leaves the list.
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFPDDocRemoveField)(doc_, kid));
    // A null field answers PD_NOT_SUPPORTED here, not the PD_BAD_ARGUMENT that other entries give
    // for null.
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_ACRO_FORM(F(), AFPDDocRemoveField)(doc_, nullptr));
    EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocRemoveField)(doc_, field));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetNumFields)(doc_, &count));
    EXPECT_EQ(6, count);
    // The handle still reaches the removed field.
    EXPECT_EQ(u"group", Name(field));
}

// A field is terminal when no named field lies below it. "radio" has /Kids, but these are widgets
// without a /T, so it still counts as terminal; "group" has the named kid and does not.
TEST_F(FormEntriesTest, FieldTypesAndTerminalFlag)
{
    const struct {
        const char16_t* name;
        const char* type; // null: a plain field leaves the output as it was
        bool terminal;
    } cases[] = {{u"name", "Tx", true}, {u"check", "Btn", true}, {u"radio", "Btn", true}, {u"sig", "Sig", true},
        {u"list", "Ch", true}, {u"group", nullptr, false}};
    for (const auto& c : cases) {
        AFPDField field = Field(c.name);
        ASSERT_NE(nullptr, field);
        // No expected type equals this marker, so the "group" case can show that the output was
        // left untouched although the call succeeded.
        int32_t atom = 12345;
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetType)(field, &atom));
        EXPECT_EQ(c.type ? Atom(c.type) : 12345, atom) << Narrow(c.name);
        // Neither 0 nor 1, so the check also proves that the flag was written.
        PDBool terminal = 9;
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldIsTerminal)(field, &terminal));
        EXPECT_EQ(c.terminal ? 1 : 0, terminal) << Narrow(c.name);
    }
}

// The answers differ by entry when there is no form: counting fields gives 0, reading by index or
// asking for the calculation order misses the part, creating a field or asking for signatures is
// not supported, and a reset with nothing to do succeeds.
TEST_F(FormEntriesTest, DocumentWithoutFormAnswersMissingPart)
{
    WriteNumberedPages(folder_ / "plain.pdf", 1);
    PDDoc plain = Open(folder_ / "plain.pdf");
    int32_t count = -1;
    // The count starts at -1, so the 0 below must come from the call.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetNumFields)(plain, &count));
    EXPECT_EQ(0, count);
    AFPDField field = nullptr;
    EXPECT_EQ(PD_MISSING_PART, HFT_ACRO_FORM(F(), AFPDDocGetField)(plain, 0, &field));
    EXPECT_EQ(PD_MISSING_PART, HFT_ACRO_FORM(F(), AFPDDocGetCalcOrderCount)(plain, &count));
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_ACRO_FORM(F(), AFPDDocCreateTextField)(plain, nullptr, 0, &field));
    PDBool is = 0;
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_ACRO_FORM(F(), AFPDDocIsSigned)(plain, &is));
    EXPECT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocResetFields)(plain, nullptr, 1));
}

// Follows the order list through its states: [name] from the file's /CO, then [name, check], then
// [check], then empty.
TEST_F(FormEntriesTest, CalculationOrder)
{
    int32_t count = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetCalcOrderCount)(doc_, &count));
    ASSERT_EQ(1, count);
    AFPDField name = Field(u"name");
    AFPDField check = Field(u"check");
    // A field stands in the order once at most; adding it again is refused and not moved to the
    // end.
    EXPECT_EQ(PD_ALREADY_PRESENT, HFT_ACRO_FORM(F(), AFPDDocAddToCalcOrder)(doc_, name));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocAddToCalcOrder)(doc_, check));
    AFPDField second = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetCalcOrderField)(doc_, 1, &second));
    EXPECT_TRUE(HFT_ACRO_FORM(F(), HFTHandleEqual)(Keep(second), check));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_ACRO_FORM(F(), AFPDDocGetCalcOrderField)(doc_, 2, &second));

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocRemoveFromCalcOrder)(doc_, name));
    // With "name" gone the rest moves up, so "check" is now at index 0 instead of 1.
    AFPDField first = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocGetCalcOrderField)(doc_, 0, &first));
    EXPECT_TRUE(HFT_ACRO_FORM(F(), HFTHandleEqual)(Keep(first), check));
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFPDDocRemoveFromCalcOrder)(doc_, name));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocRemoveFromCalcOrder)(doc_, check));
    // Removing from an order that has become empty answers the same as removing a field that is
    // not in it.
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFPDDocRemoveFromCalcOrder)(doc_, check));
}

// Names are made of the kind and a number. The sequence of text fields here is Text1, renamed to
// Text2, then Text3 and Text4.
TEST_F(FormEntriesTest, CreatorsNameFieldsUniquely)
{
    AFPDField first = CreateText(doc_);
    EXPECT_EQ(u"Text1", Name(first));
    // A field already named Text2 pushes the next name on.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldSetName)(first, u"Text2", 5));
    // Text1 is free again after the rename, yet it is not handed out a second time: the number
    // only moves forward, and Text2 is skipped as taken.
    EXPECT_EQ(u"Text3", Name(CreateText(doc_)));
    // Under a parent the name is unique below the parent: the counter goes
    // on, and the new field is not listed as a kid until AddKid.
    AFPDField group = Field(u"group");
    AFPDField under = CreateText(doc_, group);
    EXPECT_EQ(u"Text4", Name(under));
    int32_t kids = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetNumKids)(group, &kids));
    // Still the one kid from the file, although the new field was created with this parent.
    EXPECT_EQ(1, kids);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldAddKid)(group, under));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetNumKids)(group, &kids));
    EXPECT_EQ(2, kids);
    // Takes the field out of the kid list again. The handle "under" stays registered and is
    // released in TearDown as usual.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldRemoveKid)(group, under));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetNumKids)(group, &kids));
    EXPECT_EQ(1, kids);

    // Each kind counts on its own.
    AFPDField made = nullptr;
    // The creator takes flags but a signature field does not keep them: 77 goes in and 0 is read
    // back. The push button below keeps its 0x10000.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocCreateSignatureField)(doc_, nullptr, 77, &made));
    // Keep returns the handle it was given, so "made" stays usable for the flag check and may be
    // overwritten by the next creator without being lost.
    EXPECT_EQ(u"Signature1", Name(Keep(made)));
    int32_t flags = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetFlags)(made, &flags));
    EXPECT_EQ(0, flags);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocCreateButtonField)(doc_, nullptr, 0x10000, &made));
    EXPECT_EQ(u"Button1", Name(Keep(made)));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetFlags)(made, &flags));
    EXPECT_EQ(0x10000, flags);
    // A missing output pointer is refused.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFPDDocCreateTextField)(doc_, nullptr, 0, nullptr));
}

// Setters take text with an explicit length and refuse length 0 as well as null text. Getters
// write the needed length to the count even when the buffer is too small, which allows asking for
// the size first.
TEST_F(FormEntriesTest, NameSettersAndGettersFollowTheirConventions)
{
    AFPDField field = Field(u"name");
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFPDFieldSetName)(field, u"x", 0));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFPDFieldSetName)(field, nullptr, 3));
    // Neither refused call has touched the name.
    EXPECT_EQ(u"name", Name(field));

    uint32_t count = 0;
    // The usual size question: no buffer, size 0. The answer is an error code, but the count is
    // valid and gives the 4 characters of "name".
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_ACRO_FORM(F(), AFPDFieldGetName)(field, nullptr, 0, &count));
    EXPECT_EQ(4u, count);
    // The alternate name is empty: a null buffer still answers 9 there,
    // and 3 for the mapping name.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_ACRO_FORM(F(), AFPDFieldGetAlternateName)(field, nullptr, 0, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFPDFieldGetMappingName)(field, nullptr, 0, &count));

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldSetAlternateName)(field, u"Your name", 9));
    char16_t buffer[16];
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetAlternateName)(field, buffer, 16, &count));
    EXPECT_EQ(u"Your name", std::u16string(buffer, count));
    // The value "abcde" does not fit in two characters; the count gives the 5 that are needed, not
    // the 2 offered.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_ACRO_FORM(F(), AFPDFieldGetValue)(field, buffer, 2, &count));
    EXPECT_EQ(5u, count);
}

// Runs the same cycle over keystroke, validate, format and calculate: unset, set to a script,
// refuse a link, read the script back, clear.
TEST_F(FormEntriesTest, FieldActionsTakeOnlyJavaScript)
{
    AFPDField field = Field(u"name");
    PDAction script = nullptr;
    // The last argument depends on the action's type: a script is passed as plain text, a link as
    // a record holding the address and its length.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocCreateAction)(doc_, Atom("JavaScript"), &script, u"1+1"));
    PDURIActionParamsRec uri{"http://example.org", 18};
    PDAction link = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocCreateAction)(doc_, Atom("URI"), &link, &uri));
    Keep(script);
    Keep(link);

    using Set = AFPDFieldSetActionProc*;
    using Get = AFPDFieldGetActionProc*;
    const struct {
        Set set;
        Get get;
    } triggers[] = {
        {HFT_ACRO_FORM(F(), AFPDFieldSetKeystrokeAction), HFT_ACRO_FORM(F(), AFPDFieldGetKeystrokeAction)},
        {HFT_ACRO_FORM(F(), AFPDFieldSetValidateAction), HFT_ACRO_FORM(F(), AFPDFieldGetValidateAction)},
        {HFT_ACRO_FORM(F(), AFPDFieldSetFormatAction), HFT_ACRO_FORM(F(), AFPDFieldGetFormatAction)},
        {HFT_ACRO_FORM(F(), AFPDFieldSetCalculateAction), HFT_ACRO_FORM(F(), AFPDFieldGetCalculateAction)},
    };
    for (const auto& trigger : triggers) {
        PDAction got = nullptr;
        ASSERT_EQ(PD_OK, trigger.get(field, &got));
        // A trigger that is not set answers PD_OK with a null action, so callers must test the
        // handle and not only the result.
        EXPECT_EQ(nullptr, got);
        ASSERT_EQ(PD_OK, trigger.set(field, script));
        EXPECT_EQ(PD_WRONG_KIND, trigger.set(field, link));
        // Read again after the refused link: the script set before must still be there.
        ASSERT_EQ(PD_OK, trigger.get(field, &got));
        ASSERT_NE(nullptr, got);
        int32_t type = -1;
        // Each get that finds an action gives the caller a handle to release, hence Keep in every
        // round.
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDActionGetType)(Keep(got), &type));
        EXPECT_EQ(Atom("JavaScript"), type);
        // Setting null clears the trigger; it is not treated as a bad argument.
        ASSERT_EQ(PD_OK, trigger.set(field, nullptr));
        ASSERT_EQ(PD_OK, trigger.get(field, &got));
        EXPECT_EQ(nullptr, got);
    }
}

// Shows that the widget's text and the field's value are separate until applied, and that both
// survive a save and reopen.
TEST_F(FormEntriesTest, TextWidgetReplaceKeepsMaxLenAndTheValueFollowsThroughApply)
{
    AFPDField field = Field(u"name");
    PDAnnot widget = Widget(field);
    int32_t maxLen = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetMaxLen)(widget, &maxLen));
    EXPECT_EQ(5, maxLen);
    EXPECT_EQ(u"abcde", WidgetText(widget));
    // 1 and 2 are the start and the exclusive end of the replaced range, so only "b" goes. Four
    // characters remain and /MaxLen is 5, which leaves room for one of the three new ones: "a" +
    // "X" + "cde".
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetReplaceText)(widget, 1, 2, u"XYZ", 3));
    EXPECT_EQ(u"aXcde", WidgetText(widget));
    // The field keeps its value until the widget's text is applied.
    EXPECT_EQ(u"abcde", Value(field));
    // The widget is named as the source of the value. Callers without one pass null, as the reset
    // test does.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(field, u"aXcde", 5, widget));
    EXPECT_EQ(u"aXcde", Value(field));

    // A widget of another field is no source.
    PDAnnot other = Widget(Field(u"group.kid"));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(field, u"q", 1, other));
    EXPECT_EQ(u"aXcde", Value(field));

    Save(doc_, folder_ / "edited.pdf");
    // Reads from the file, not from memory: this is a second document, and the field is looked up
    // in it by passing it to Field.
    PDDoc reopened = Open(folder_ / "edited.pdf");
    AFPDField again = Field(u"name", reopened);
    EXPECT_EQ(u"aXcde", Value(again));
    EXPECT_EQ(u"aXcde", WidgetText(Widget(again)));
}

// Works on the one-line text "abcde" in the rectangle 20 to 200 by 250 to 270.
TEST_F(FormEntriesTest, TextWidgetLinesAndScrolling)
{
    PDAnnot widget = Widget(Field(u"name"));
    int32_t lines = 0, top = -1, visible = 0, start = -1;
    float height = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetLineCount)(widget, &lines));
    EXPECT_EQ(1, lines);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetLineHeight)(widget, &height));
    EXPECT_GT(height, 0.0f);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetVisibleLineCount)(widget, &visible));
    EXPECT_GE(visible, 1);
    // A line at the count changes nothing.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetSetTopLine)(widget, static_cast<uint32_t>(lines)));
    // "top" started at -1, so 0 shows both that the getter wrote and that the view did not move.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetTopLine)(widget, &top));
    EXPECT_EQ(0, top);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetLineStart)(widget, 1, &start));
    EXPECT_EQ(5, start);

    // The quad of a character lies in the widget's rectangle, and the
    // character index at its centre is that character.
    PDQuadRec quad{};
    // Of the four corners, p[0] is the upper left, p[1] the upper right and p[2] the lower left.
    // Character 2 is the "c".
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetCharQuad)(widget, 2, &quad));
    EXPECT_LT(quad.p[2].y, quad.p[0].y); // lower-left below upper-left
    EXPECT_LT(quad.p[0].x, quad.p[1].x);
    EXPECT_GE(quad.p[0].x, 20.0f);
    EXPECT_LE(quad.p[1].x, 200.0f);
    // Halfway across along the upper edge and halfway down along the left edge, which is the
    // middle as the text is not rotated.
    const PDPointRec centre{(quad.p[0].x + quad.p[1].x) / 2, (quad.p[0].y + quad.p[2].y) / 2};
    int32_t index = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetGetCharIndexAtPoint)(widget, &centre, &index));
    // The middle of a character is the border between the position before and the one after it, so
    // both 2 and 3 are accepted.
    EXPECT_TRUE(index == 2 || index == 3) << index;

    // MaxLen cuts the text.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextWidgetSetMaxLen)(widget, 3));
    EXPECT_EQ(u"abc", WidgetText(widget));
}

// Entries made for one kind answer PD_WRONG_KIND for a handle of another kind, while a null handle
// is PD_BAD_ARGUMENT.
TEST_F(FormEntriesTest, KindSpecificEntriesRefuseOtherKinds)
{
    PDAnnot checkWidget = Widget(Field(u"check"));
    int32_t value = 0;
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFTextWidgetGetMaxLen)(checkWidget, &value));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFTextWidgetReplaceText)(checkWidget, 0, 0, u"x", 1));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFTextFieldGetQuadding)(Field(u"check"), &value));
    // A signature field has no text value to fetch or apply. The kind decides the answer here,
    // although buffer and count are missing too.
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFPDFieldFetchValue)(Field(u"sig"), nullptr, 0, nullptr));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(Field(u"sig"), u"x", 1, nullptr));

    // A note is no widget.
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page));
    int32_t count = 0;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDPageGetAnnotCount)(page, &count));
    PDAnnot note = nullptr;
    // The note is the last of the nine entries in the page's /Annots, so it is found at count - 1.
    // An annotation added behind it in WriteForm would break this test.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDPageGetAnnot)(page, count - 1, &note));
    // The page can be released at once; the annotation handle is used on its own afterwards.
    HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page);
    Keep(note);
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFWidgetGetHighlightMode)(note, &value));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFPDFieldAddWidget)(Field(u"name"), note));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFWidgetGetHighlightMode)(nullptr, &value));
}

// The widget of "name" has no /MK entry, so the first reads show what the library answers by
// default. Later steps write each property and read it back.
TEST_F(FormEntriesTest, WidgetAppearanceCharacteristics)
{
    PDAnnot widget = Widget(Field(u"name"));
    int32_t mode = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetHighlightMode)(widget, &mode));
    // The answer when the widget stores no highlight mode.
    EXPECT_EQ(1, mode);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetHighlightMode)(widget, 7));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetHighlightMode)(widget, &mode));
    EXPECT_EQ(7, mode);

    uint32_t color = 0;
    // The two colors differ when unset: a missing border color is an error, a missing background
    // reads as opaque white.
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_ACRO_FORM(F(), AFWidgetGetBorderColor)(widget, &color));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBackgroundColor)(widget, &color));
    EXPECT_EQ(0xFFFFFFFFu, color);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetBackgroundColor)(widget, 0xAA336699u));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBackgroundColor)(widget, &color));
    // The alpha part is not kept. 0xAA336699 goes in and comes back with the same red, green and
    // blue but fully opaque.
    EXPECT_EQ(0xFF336699u, color);
    // A background of 0 removes the color and does not make it black. The getter answers white for
    // a missing color, so the Has entry is needed to see the difference.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetBackgroundColor)(widget, 0));
    PDBool has = 1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetHasBackgroundColor)(widget, &has));
    EXPECT_EQ(0, has);
    // No alpha is given here, yet the color is stored: red comes back as 0xFFFF0000.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetBorderColor)(widget, 0xFF0000u));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBorderColor)(widget, &color));
    EXPECT_EQ(0xFFFF0000u, color);

    // A negative width keeps the new style's default width, not the old one.
    AFBorderStyleRec style{3.0f, 1, 2, {2.0f, 1.0f}};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetBorderStyle)(widget, &style));
    AFBorderStyleRec read{};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBorderStyle)(widget, &read));
    EXPECT_EQ(3.0f, read.width);
    EXPECT_EQ(1, read.style);
    ASSERT_EQ(2u, read.dashCount);
    EXPECT_EQ(1.0f, read.dashes[1]);
    style.width = -2.0f;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetBorderStyle)(widget, &style));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBorderStyle)(widget, &read));
    // Had the old width been kept, this would read 3.
    EXPECT_EQ(1.0f, read.width);

    // A null font means "leave the font alone"; size and color are still replaced. The 0x77 in
    // front of the color is dropped like the alpha above.
    AFTextAppearanceRec text{nullptr, 9.0f, 0x77123456u};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetTextAppearance)(widget, &text));
    AFTextAppearanceRec got{};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetTextAppearance)(widget, &got));
    EXPECT_EQ(0xFF123456u, got.color);
    EXPECT_EQ(9.0f, got.size);
    ASSERT_NE(nullptr, got.font); // the DA's Helvetica stays
    // The getter hands out the font as a handle the caller must release. It is released directly
    // here, so it must not go through Keep as well.
    HFT_ACRO_FORM(F(), HFTHandleRelease)(got.font);

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetRotation)(widget, 90));
    int32_t rotation = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetRotation)(widget, &rotation));
    EXPECT_EQ(90, rotation);

    // Trigger actions: any kind, null clears.
    PDURIActionParamsRec uri{"http://example.org", 18};
    PDAction link = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocCreateAction)(doc_, Atom("URI"), &link, &uri));
    Keep(link);
    // Widget triggers accept a link, which the field triggers refuse with PD_WRONG_KIND.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetFocusAction)(widget, link));
    PDAction got_action = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetFocusAction)(widget, &got_action));
    ASSERT_NE(nullptr, Keep(got_action));
    // Focus and blur are stored apart. The variable still holds the focus action from the call
    // before, so null here was written by this call.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBlurAction)(widget, &got_action));
    EXPECT_EQ(nullptr, got_action);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetSetFocusAction)(widget, nullptr));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetFocusAction)(widget, &got_action));
    EXPECT_EQ(nullptr, got_action);
}

// A text widget needs the form's /DR. The first half creates one on the normal form, the second
// tries the same on a form written without that entry.
TEST_F(FormEntriesTest, WidgetCreatorsNeedDefaultResources)
{
    const AFRectRec rect{200, 40, 100, 20}; // corners in any order
    AFPDField field = CreateText(doc_);
    PDAnnot widget = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFCreateTextWidget)(doc_, field, &rect, &widget));
    Keep(widget);
    SLRectF box{};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDAnnotGetRect)(widget, &box));
    // The given corners run from 200 to 100 in x; the stored rectangle is put in order, with left
    // 100 and right 200.
    EXPECT_EQ(100.0f, box.left);
    EXPECT_EQ(200.0f, box.right);
    AFPDField linked = nullptr;
    // The widget leads back to the field it was created for.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetField)(widget, &linked));
    EXPECT_TRUE(HFT_ACRO_FORM(F(), HFTHandleEqual)(Keep(linked), field));

    // Without /DR nothing is made.
    WriteForm(folder_ / "nodr.pdf", false);
    PDDoc bare = Open(folder_ / "nodr.pdf");
    AFPDField other = CreateText(bare);
    // Cleared first, as it still holds the widget made above. That one is already registered, so
    // nothing is lost.
    widget = nullptr;
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_ACRO_FORM(F(), AFCreateTextWidget)(bare, other, &rect, &widget));
    EXPECT_EQ(nullptr, widget);
    int32_t widgets = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldGetNumWidgets)(other, &widgets));
    // The refused creation has not left a half-made widget attached to the field.
    EXPECT_EQ(0, widgets);
}

// The last argument decides how the list is read: 0 resets only the listed fields, 1 resets all
// but the listed ones. A null list counts as empty, so 0 with null resets nothing.
TEST_F(FormEntriesTest, ResetSelectsTopLevelFieldsByList)
{
    AFPDField name = Field(u"name");
    AFPDField kid = Field(u"group.kid");
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(name, u"typed", 5, nullptr));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(kid, u"typed", 5, nullptr));

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocResetFields)(doc_, nullptr, 0));
    EXPECT_EQ(u"typed", Value(name));

    // A listed kid selects nothing: only top-level names count.
    AFActionFieldsData list = nullptr;
    const AFPDField listed[] = {kid};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFActionFieldsDataCreate)(doc_, listed, 1, &list));
    Keep(list);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocResetFields)(doc_, list, 0));
    EXPECT_EQ(u"typed", Value(kid));

    const AFPDField top[] = {Field(u"group")};
    AFActionFieldsData groupList = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFActionFieldsDataCreate)(doc_, top, 1, &groupList));
    Keep(groupList);
    // Everything but the group: the text field goes back to its DV.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocResetFields)(doc_, groupList, 1));
    EXPECT_EQ(u"dflt", Value(name));
    EXPECT_EQ(u"typed", Value(kid));
    // Selecting the group reaches the kid below it. That kid has no /DV, so a reset leaves it
    // empty and does not bring back the "x" from the file.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocResetFields)(doc_, groupList, 0));
    EXPECT_EQ(u"", Value(kid));

    // A null array is refused when the count says there is one entry.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFActionFieldsDataCreate)(doc_, nullptr, 1, &list));
}

// Writes alignment and default value, then reads them from a saved and reopened copy, so the test
// covers what reaches the file.
TEST_F(FormEntriesTest, TextFieldQuaddingAndDefaultValue)
{
    AFPDField field = Field(u"name");
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextFieldSetQuadding)(field, 2));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextFieldSetDefaultValue)(field, u"zz", 2));
    Save(doc_, folder_ / "q.pdf");
    // The document returned by Open is recorded in docs_, so it stays open for the reads below
    // although nothing here names it.
    AFPDField again = Field(u"name", Open(folder_ / "q.pdf"));
    int32_t quadding = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextFieldGetQuadding)(again, &quadding));
    EXPECT_EQ(2, quadding);
    char16_t buffer[8];
    uint32_t count = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFTextFieldGetDefaultValue)(again, buffer, 8, &count));
    EXPECT_EQ(u"zz", std::u16string(buffer, count));
}

// "sig" has no /V. Questions that make sense without a signature, such as blank, modified, signed
// and revision, are answered; validity and certificate need one and answer PD_WRONG_KIND.
TEST_F(FormEntriesTest, UnsignedSignatureField)
{
    AFPDField sig = Field(u"sig");
    PDBool flag = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFSignatureFieldIsBlank)(sig, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFSignatureFieldIsValid)(sig, &flag));
    // Set to 1 first, so that the 0 below must come from the call.
    flag = 1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFSignatureFieldIsDocumentModified)(sig, &flag));
    EXPECT_EQ(0, flag);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocIsSigned)(doc_, &flag));
    EXPECT_EQ(0, flag);
    uint8_t bytes[4];
    uint32_t count = 0;
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFSignatureFieldGetCertificate)(sig, bytes, 4, &count));
    int32_t revision = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFSignatureFieldGetRevision)(sig, &revision));
    // Revision 0 stands for "no signed revision".
    EXPECT_EQ(0, revision);
    const std::u16string out = Wide((folder_ / "signed.pdf").string());
    EXPECT_EQ(PD_SAVE_WRITE_FAILED, HFT_ACRO_FORM(F(), AFSignatureFieldSaveSignedVersion)(sig, out.c_str()));
    // The refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "signed.pdf"));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFSignatureFieldIsBlank)(Field(u"name"), &flag));
    AFSignerRec signer{};
    // An all-empty signer record is refused before any output path matters; the path is null as
    // well.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFSignatureFieldSign)(sig, &signer, nullptr));
}

// A /ByteRange of any count other than four numbers bounds no signed
// version: the copy answers an error and leaves no file, also for six
// numbers (three ranges), which a looser check would copy.
TEST_F(FormEntriesTest, SignedVersionNeedsFourByteRangeNumbers)
{
    // Numbers the files, so the rounds use 1.pdf and 2.pdf with their own -copy names.
    int round = 0;
    for (const std::string range : {"[0 10 20]", "[0 10 20 30 40 50]"}) {
        const std::string stem = std::to_string(++round);
        const std::filesystem::path in = folder_ / (stem + ".pdf"), out = folder_ / (stem + "-copy.pdf");
        // Passing a range makes WriteForm link /V to object 17, which carries this /ByteRange.
        WriteForm(in, true, range);
        PDDoc doc = Open(in);
        AFPDField sig = Field(u"sig", doc);
        PDBool blank = 1;
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFSignatureFieldIsBlank)(sig, &blank));
        // Blank depends on whether a signature is present, not on whether it is usable: this one
        // has a malformed range and still counts as filled.
        EXPECT_EQ(0, blank) << range;
        const std::u16string path = Wide(out.string());
        EXPECT_EQ(PD_SAVE_WRITE_FAILED, HFT_ACRO_FORM(F(), AFSignatureFieldSaveSignedVersion)(sig, path.c_str()))
            << range;
        EXPECT_FALSE(std::filesystem::exists(out)) << range;
        int32_t revision = -1;
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFSignatureFieldGetRevision)(sig, &revision));
        // A signature whose range cannot be used has no revision either, the same answer as for an
        // unsigned field.
        EXPECT_EQ(0, revision) << range;
    }
}

// Gives the widget's appearance state as text, so that a failed comparison prints a readable name.
std::string StateOf(PDAnnot widget)
{
    int32_t atom = -1;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDAnnotGetAppearanceState)(widget, &atom));
    const char* text = nullptr;
    // The order of the conditions matters: "text" is filled by the second and read by the third.
    // No state, a failed lookup (anything but 0) or a null string all end up as "-".
    return atom != -1 && SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "-";
}

// Covers the three button kinds: a check box alternates, a lit radio button stays lit, and a push
// button has nothing to switch.
TEST_F(FormEntriesTest, ToggleMovesTheStateAsTheButtonKindAllows)
{
    PDAnnot check = Widget(Field(u"check"));
    EXPECT_EQ("Off", StateOf(check));
    // The check box starts at Off, so three toggles give Yes, Off, Yes. The third shows that it
    // can be switched on again after being switched off.
    const char* expected[] = {"Yes", "Off", "Yes"};
    for (const char* state : expected) {
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetToggle)(check));
        EXPECT_EQ(state, StateOf(check));
    }
    // A radio button may not toggle itself off.
    PDAnnot radio = Widget(Field(u"radio"));
    EXPECT_EQ("A", StateOf(radio));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetToggle)(radio));
    EXPECT_EQ("A", StateOf(radio));
    // A push button keeps its state.
    AFPDField push = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocCreateButtonField)(doc_, nullptr, 0x10000, &push));
    Keep(push);
    const AFRectRec rect{10, 10, 60, 30};
    PDAnnot button = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFCreateButtonWidget)(doc_, push, &rect, &button));
    Keep(button);
    // The state itself is not checked, as a push button may have none and then reads "-". Only
    // that it stays the same counts.
    const std::string before = StateOf(button);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetToggle)(button));
    EXPECT_EQ(before, StateOf(button));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFButtonWidgetToggle)(Widget(Field(u"name"))));
}

TEST_F(FormEntriesTest, ButtonWidgetCaptionStatesAndIconFit)
{
    PDAnnot check = Widget(Field(u"check"));
    int32_t atom = -1;
    // The check box is Off at this point, so "Yes" cannot come from the current state. It is the
    // key beside /Off in the widget's /AP /N.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetOnStateName)(check, &atom));
    EXPECT_EQ(Atom("Yes"), atom);
    // Switched on before the rename, because only then does the current state have to change along
    // with the name.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetToggle)(check));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetSetOnStateName)(check, Atom("On")));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetOnStateName)(check, &atom));
    EXPECT_EQ(Atom("On"), atom);
    EXPECT_EQ("On", StateOf(check)); // an on state follows the new name

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetSetCaption)(check, u"Go", 2));
    char16_t buffer[8];
    uint32_t count = 0;
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_ACRO_FORM(F(), AFButtonWidgetGetCaption)(check, nullptr, 0, &count));
    EXPECT_EQ(2u, count);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetCaption)(check, buffer, 8, &count));
    EXPECT_EQ(u"Go", std::u16string(buffer, count));
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFButtonWidgetSetCaption)(Widget(Field(u"name")), u"x", 1));

    AFIconFitRec fit{};
    // The check box has no icon fit stored, so these are the library's defaults: 'N', 'P' and a
    // left share of 0.5.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetIconFit)(check, &fit));
    EXPECT_EQ('N', fit.scaleWhen);
    EXPECT_EQ('P', fit.scaleType);
    EXPECT_EQ(0.5f, fit.left);
    const AFIconFitRec wanted{'A', 'A', 0.0f, 1.0f, 1};
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetSetIconFit)(check, &wanted));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetIconFit)(check, &fit));
    EXPECT_EQ('A', fit.scaleType);
    EXPECT_EQ(1.0f, fit.bottom);
    EXPECT_EQ(1, fit.fitBounds);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetSetCaptionPosition)(check, 3));
    int32_t position = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonWidgetGetCaptionPosition)(check, &position));
    EXPECT_EQ(3, position);

    // The default state through atoms.
    AFPDField field = Field(u"check");
    // The default state is set on the field, not the widget, and is read back as given, although
    // the widget's on state is called "On" by now.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonFieldSetDefaultState)(field, Atom("Yes")));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFButtonFieldGetDefaultState)(field, &atom));
    EXPECT_EQ(Atom("Yes"), atom);
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFButtonFieldGetDefaultState)(Field(u"name"), &atom));
}

// Each option in the list's /Opt is a pair of value and shown text, for example (b) and (Banana).
// The test searches by both, then edits the list: 4 options, 5 after Fig, 6 after Akee, 5 after a
// removal, 0 after clearing.
TEST_F(FormEntriesTest, ChoiceFieldOptions)
{
    AFPDField list = Field(u"list");
    int32_t count = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetNumOptions)(list, &count));
    EXPECT_EQ(4, count);
    uint32_t index = 99;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldFindOptionByText)(list, u"Cherry", 6, &index));
    EXPECT_EQ(2u, index);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldFindOptionByValue)(list, u"d", 1, &index));
    EXPECT_EQ(3u, index);
    // Both searches want an exact match: "cherry" fails on case, and "Cherry" is a text and not a
    // value, so the search by value misses it.
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFChoiceFieldFindOptionByText)(list, u"cherry", 6, &index));
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFChoiceFieldFindOptionByValue)(list, u"Cherry", 6, &index));

    char16_t buffer[16];
    uint32_t length = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetOptionValue)(list, 1, buffer, 16, &length));
    EXPECT_EQ(u"b", std::u16string(buffer, length));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_ACRO_FORM(F(), AFChoiceFieldGetOptionText)(list, 4, buffer, 16, &length));

    // An index past the end appends; removing at the count is refused.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldInsertOption)(list, 40, u"Fig", 3, u"f", 1));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetOptionText)(list, 4, buffer, 16, &length));
    EXPECT_EQ(u"Fig", std::u16string(buffer, length));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldInsertOption)(list, 0, u"Akee", 4, u"k", 1));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetOptionText)(list, 1, buffer, 16, &length));
    // Inserting at 0 moves the others back by one, so Apple goes from 0 to 1.
    EXPECT_EQ(u"Apple", std::u16string(buffer, length));
    // Inserting accepts an index beyond the end but removing does not: with six options, 6 is
    // already out of range.
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_ACRO_FORM(F(), AFChoiceFieldRemoveOption)(list, 6));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldRemoveOption)(list, 0));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetNumOptions)(list, &count));
    EXPECT_EQ(5, count);
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_ACRO_FORM(F(), AFChoiceFieldInsertOption)(list, 0, nullptr, 3, u"x", 1));

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldSetDefaultValue)(list, u"Date", 4));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetDefaultValue)(list, buffer, 16, &length));
    EXPECT_EQ(u"Date", std::u16string(buffer, length));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldClearOptions)(list));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceFieldGetNumOptions)(list, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFChoiceFieldGetNumOptions)(Field(u"name"), &count));
}

// Selecting in the widget scrolls the view so that the item can be seen but does not touch the
// field's value, in the same way that editing a text widget does not.
TEST_F(FormEntriesTest, ListWidgetSelectionScrollsAndLeavesTheValue)
{
    AFPDField field = Field(u"list");
    PDAnnot list = Widget(field);
    int32_t items = 0, visible = 0, selected = -2, top = -1;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetItemCount)(list, &items));
    EXPECT_EQ(4, items);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetVisibleItemCount)(list, &visible));
    ASSERT_GE(visible, 1);
    // The list must be too short for all four items, otherwise selecting the last one would not
    // scroll and the check on the top item would mean nothing.
    ASSERT_LT(visible, 4);
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_ACRO_FORM(F(), AFChoiceWidgetSelectItem)(list, 4));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetSelectItem)(list, 3));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetSelectedItem)(list, &selected));
    EXPECT_EQ(3, selected);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetTopItem)(list, &top));
    // The selected item becomes the last visible one. With two visible items, selecting 3 puts
    // item 2 at the top.
    EXPECT_EQ(3 - visible + 1, top);
    EXPECT_EQ(u"Banana", Value(field));

    // The item under a point of the first visible line is the top item.
    SLRectF rect{};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDAnnotGetRect)(list, &rect));
    // (the widget is 26 high with 10-point lines below a one-unit border).
    int32_t hit = -1;
    // Three heights within the first line, at y 121, 119 and 117 for the upper edge 126, must all
    // hit the same item. The larger of top and bottom is taken as the upper edge, whichever way
    // round the rectangle is stored.
    for (float below : {5.0f, 7.0f, 9.0f}) {
        const PDPointRec high{(rect.left + rect.right) / 2, std::max(rect.top, rect.bottom) - below};
        ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetItemAtPoint)(list, &high, &hit)) << below;
        EXPECT_EQ(top, hit) << below;
    }
    // 20 units above the widget, where there is no item.
    const PDPointRec outside{(rect.left + rect.right) / 2, std::max(rect.top, rect.bottom) + 20};
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFChoiceWidgetGetItemAtPoint)(list, &outside, &hit));

    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetSetTopItem)(list, 0));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetTopItem)(list, &top));
    EXPECT_EQ(0, top);
    // An index equal to the count is accepted but ignored, unlike in AFChoiceWidgetSelectItem,
    // which refuses it.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetSetTopItem)(list, 4)); // not below the count
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetTopItem)(list, &top));
    EXPECT_EQ(0, top);
    PDAnnot dropDown = nullptr;
    // Only a combo box can open a drop-down list; a list box shows its items itself.
    EXPECT_EQ(PD_WRONG_KIND, HFT_ACRO_FORM(F(), AFChoiceWidgetCreateDropDownList)(list, &dropDown));
}

// A combo box shows one text that can be edited. Its items appear in a separate list widget, whose
// place and colors are derived from the box.
TEST_F(FormEntriesTest, ComboWidgetEditTextAndDropDownList)
{
    PDAnnot combo = Widget(Field(u"combo"));
    const PDPointRec inside{150, 210};
    int32_t hit = -1;
    // The point lies inside the box, yet there is no item under it, as the box itself lists none.
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFChoiceWidgetGetItemAtPoint)(combo, &inside, &hit));
    char16_t buffer[16];
    uint32_t count = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetText)(combo, buffer, 16, &count));
    EXPECT_EQ(u"One", std::u16string(buffer, count));
    // Start 1 and exclusive end 3, as in the text widget: "ne" is replaced by "ld", so "One"
    // becomes "Old".
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetReplaceText)(combo, 1, 3, u"ld", 2));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetGetText)(combo, buffer, 16, &count));
    EXPECT_EQ(u"Old", std::u16string(buffer, count));

    // An unrotated combo box over {100 200 300 220}: the list hangs from
    // its lower edge, as wide as the box, as high as its items need.
    PDAnnot dropDown = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFChoiceWidgetCreateDropDownList)(combo, &dropDown));
    Keep(dropDown);
    SLRectF rect{};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDAnnotGetRect)(dropDown, &rect));
    EXPECT_EQ(100.0f, rect.left);
    EXPECT_EQ(300.0f, rect.right);
    EXPECT_EQ(200.0f, std::max(rect.top, rect.bottom));
    EXPECT_LE(std::min(rect.top, rect.bottom), 200.0f - 2 * 10.0f); // room for One and Two
    uint32_t color = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBorderColor)(dropDown, &color));
    // Blue, taken from the combo box's own /BC [0 0 1].
    EXPECT_EQ(0xFF0000FFu, color);
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetGetBackgroundColor)(dropDown, &color));
    EXPECT_EQ(0xFFFFFFFFu, color);
    // The color getter answers white even when no background is set, so this second question shows
    // that the list really has one. The combo box has no background entry itself.
    PDBool has = 0;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFWidgetHasBackgroundColor)(dropDown, &has));
    EXPECT_EQ(1, has);
}

// The flag works as in the reset: 1 with a null list exports everything, and 0 exports only the
// listed fields.
TEST_F(FormEntriesTest, FdfExportAndImportReportWhatHappened)
{
    const std::filesystem::path fdf = folder_ / "all.fdf";
    const std::u16string path = Wide(fdf.string());
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocExportFDF)(doc_, nullptr, 1, path.c_str()));
    // The file is read back with pikepdf, so the export is checked by a second library and not by
    // the importer under test. The machine needs python3 with that module. Error output is joined
    // in, so a failing script shows up in the test's message.
    const std::string text = Output("/usr/bin/python3 -c \"import sys,pikepdf;"
                                    "d=pikepdf.open(sys.argv[1]);"
                                    "[print(str(f.T), str(f.get('/V',''))) for f in d.Root.FDF.Fields]\" "
        + fdf.string() + " 2>&1");
    EXPECT_NE(std::string::npos, text.find("name abcde")) << text;
    EXPECT_EQ(std::string::npos, text.find("sig")) << text; // signature fields stay out

    // Into a fresh copy: the value comes back.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(Field(u"name"), u"zzz", 3, nullptr));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocImportFDF)(doc_, path.c_str()));
    EXPECT_EQ(u"abcde", Value(Field(u"name")));

    const std::u16string missing = Wide((folder_ / "none.fdf").string());
    EXPECT_EQ(PD_NOT_FOUND, HFT_ACRO_FORM(F(), AFPDDocImportFDF)(doc_, missing.c_str()));
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the import reads it.
    std::ofstream(folder_ / "bad.fdf") << "not an fdf";
    const std::u16string bad = Wide((folder_ / "bad.fdf").string());
    EXPECT_EQ(PD_FAILED, HFT_ACRO_FORM(F(), AFPDDocImportFDF)(doc_, bad.c_str()));
    // Points into a folder that was not created, so the file cannot be opened for writing.
    const std::u16string unwritable = Wide((folder_ / "no-such-folder" / "x.fdf").string());
    EXPECT_EQ(PD_FAILED, HFT_ACRO_FORM(F(), AFPDDocExportFDF)(doc_, nullptr, 1, unwritable.c_str()));

    // An empty Required field: no file, and its own answer.
    AFPDField name = Field(u"name");
    // Flag 0x2 is Required. Together with the empty value set next, it makes the field block an
    // export that includes it.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldSetFlags)(name, 0x2));
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDFieldApplyValue)(name, u"", 0, nullptr));
    const std::u16string required = Wide((folder_ / "required.fdf").string());
    EXPECT_EQ(PD_MISSING_PART, HFT_ACRO_FORM(F(), AFPDDocExportFDF)(doc_, nullptr, 1, required.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "required.fdf"));
    // Listing only another field leaves the empty one out.
    const AFPDField only[] = {Field(u"check")};
    AFActionFieldsData list = nullptr;
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFActionFieldsDataCreate)(doc_, only, 1, &list));
    Keep(list);
    // Uses the path that stayed without a file above, so its existence now proves that this call
    // wrote it.
    ASSERT_EQ(PD_OK, HFT_ACRO_FORM(F(), AFPDDocExportFDF)(doc_, list, 0, required.c_str()));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "required.fdf"));
}

} // namespace
