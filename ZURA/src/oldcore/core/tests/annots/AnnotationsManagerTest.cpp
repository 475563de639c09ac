// The page's annotation manager over small documents: which /Annots
// elements become model objects and which are kept as they are, the reply
// threads whatever the array order (hostile threads included), and what a
// save writes: nothing for an unchanged page, a rebuilt array in load order
// after an insert or a remove, kept elements untouched.
#include "annots/AnnotationsManager.h"
#include "annots/MarkupAnnotation.h"
#include "annots/TextAnnotation.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "navigation/PDFDate.h"
#include "base/Limits.h"
#include "base/PDFDiagnostics.h"
#include "pages/Page.h"
#include "pages/PDFPage.h"
#include "resources/Repository.h"
#include "doc_test_document.h"
#include "doc_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// A catalog (1), a /Pages node (2) and one page (3) whose /Annots is given;
// the annotation objects are added by the test.
PdfTestWriter OnePage(const std::string& annots)
{
    // Numbers 1 to 3 are taken here, so a test has to number its own objects from 4 upwards.
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    // The text goes in verbatim, so the caller chooses how the array is stored: "9 0 R" makes the
    // page name an array object, "[10 0 R]" puts the array in the page itself. An empty string
    // leaves the key out altogether, which is not the same as an empty array.
    writer.Object(3,
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]" + (annots.empty() ? "" : "/Annots " + annots) + ">>");
    return writer;
}

// A note labelled by its /Contents; extra entries go inside the dictionary.
std::string Note(const std::string& label, const std::string& extra = "")
{
    // The label is written unescaped into a literal string, so it must not hold a backslash or an
    // unbalanced parenthesis. The extra entries begin with a slash, which ends the token before
    // them, so no space is needed in between.
    return "<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(" + label + ")" + extra + ">>";
}

// It has no /Contents, so Describe turns it into "Popup:". That matches what ArrayOrder writes for
// a popup of the model.
std::string Popup(int parent)
{
    return "<</Type/Annot/Subtype/Popup/Rect[40 40 140 100]/Parent " + std::to_string(parent) + " 0 R>>";
}

std::string TempPath(const std::string& name)
{
    // The directory is made on first use, and an existing one is no error. A later run finds the
    // files of an earlier one under the same names and has to overwrite them.
    std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// An /Annots element described so that a renumbering save does not change
// it: "Subtype:Contents" for an annotation, else its PDF syntax.
std::string Describe(Core::PDFFile& file, Core::PDFObject* element)
{
    // The element is resolved before it is looked at, so a reference and a dictionary given in
    // place take the same path. Anything that resolves to something other than a dictionary, such
    // as the integer in Mixed, is returned as its own syntax, "5".
    auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(element, &file));
    if (!dictionary)
        return Text(element);
    std::string text;
    // A missing /Subtype leaves the part before the colon empty: object 16 of Mixed becomes
    // ":nosubtype".
    if (auto* subtype = Core::PDFObjectCast<Core::PDFObjectName>(dictionary->Get("Subtype")))
        text = subtype->GetValue();
    text += ":";
    if (const auto* contents = Core::AsString(dictionary->Get("Contents")))
        text += contents->GetBytes();
    // This tests the element as the array holds it, not the resolved dictionary. A rebuild that
    // turned a direct annotation into an object of its own, or the other way round, therefore
    // shows up in the comparison although subtype and contents stay the same.
    if (!Core::PDFObjectCast<Core::PDFObjectReference>(element))
        text += "(direct)";
    return text;
}

// The page's /Annots as the file stores it.
std::vector<std::string> StoredAnnots(TestDocument& document, int page = 0)
{
    std::vector<std::string> out;
    // A page without /Annots, or an entry that yields no array, gives an empty list and not a
    // failure, so a test sees the difference in its comparison of the lists.
    Core::CPDF_Array* holder = document.GetPageWithoutLoad(page)->GetPageObject()->GetAnnots();
    Core::PDFObjectArray* array = holder ? holder->Get_Array(&document.GetFile()) : nullptr;
    if (!array)
        return out;
    for (size_t i = 0; i < array->GetCount(); ++i)
        out.push_back(Describe(document.GetFile(), array->Get(i)));
    return out;
}

// The manager's annotations in array order, described as StoredAnnots does
// (a model object by its stored or new contents).
std::vector<std::string> ArrayOrder(TestDocument& document, Core::AnnotationsManager& annotations)
{
    std::vector<std::string> out;
    // The kept element has to be tested first: when it is set, the annotation is not touched, and
    // when it is null, the annotation is what describes the entry.
    annotations.ForEachInArrayOrder([&](const std::shared_ptr<Core::Annotation>& annotation,
                                        const Core::PDFObject* kept) {
        if (kept) {
            // Describe takes a non-const element and the walk hands out a const one, so it works
            // on a copy that is freed at the end of this step.
            std::unique_ptr<Core::PDFObject> copy(kept->Clone());
            out.push_back(Describe(document.GetFile(), copy.get()));
            return;
        }
        // The contents of a model popup are left out. A popup whose contents appear in a result,
        // such as "Popup:freepopup", has therefore come through the kept branch above.
        if (annotation->GetSubtype() == Core::kAnnotPopup) {
            out.push_back("Popup:");
            return;
        }
        std::string contents;
        // Each UTF-16 unit is cut down to one byte, so labels must stay within ASCII to compare
        // equal with the bytes that Describe reads from a file.
        for (char16_t c : annotation->GetContents())
            contents += static_cast<char>(c);
        const int32_t subtype = annotation->GetSubtype();
        // Just three names are spelled here, and a subtype other than text or link reads "Caret:".
        // An expected "FreeText:free" or "TrapNet:trap" can thus come from nothing but a kept
        // element.
        out.push_back((subtype == Core::kAnnotText          ? "Text:"
                              : subtype == Core::kAnnotLink ? "Link:"
                                                            : "Caret:")
            + contents);
    });
    return out;
}

std::string Label(const std::shared_ptr<Core::Annotation>& annotation)
{
    std::string out;
    for (char16_t c : annotation->GetContents())
        out += static_cast<char>(c);
    return out;
}

// The note is returned without being attached to a page. The tests call InitNew on it first and
// then InsertAnnotation, and after a save it is expected as two entries, its popup followed by the
// note.
std::shared_ptr<Core::TextAnnotation> NewNote(TestDocument& document, const std::u16string& contents)
{
    Core::PDFDate now;
    now.SetToNow();
    return std::make_shared<Core::TextAnnotation>(Math::Rectangle(50, 50, 70, 70), contents, u"", now, u"Tester",
        document.GetRepository().get(), &document.GetPredefinedAppearances());
}

// A mix of everything one /Annots can hold: a note (10) with its popup
// (11), a link, an unknown subtype with its popup, a text markup without
// /Rect, an entry without /Subtype, a note whose /Rect is a reference, an
// integer, a trap network, a direct file attachment and a caret.
PdfTestWriter Mixed()
{
    // The array is an object of its own, number 9, so a test can tell whether the page still names
    // the same array after a save.
    PdfTestWriter writer = OnePage("9 0 R");
    writer.Object(9,
        "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 5 19 0 R "
        "<</Subtype/FileAttachment/Rect[0 0 5 5]/Contents(attachment)>> 20 0 R]");
    // Note and popup name each other, 10 by /Popup and 11 by /Parent. This pair is what makes the
    // popup part of the note and not an element to be kept.
    writer.Object(10, Note("note", "/Popup 11 0 R"));
    writer.Object(11, Popup(10));
    writer.Object(12, "<</Subtype/Link/Rect[0 0 10 10]/Contents(link)>>");
    writer.Object(13, "<</Subtype/FreeText/Rect[0 0 10 10]/Contents(free)>>");
    // Its parent is an annotation of a subtype that gets no markup object, so there is no note to
    // attach the popup to and it is expected among the kept elements.
    writer.Object(14, "<</Subtype/Popup/Rect[0 0 10 10]/Parent 13 0 R/Contents(freepopup)>>");
    writer.Object(15, "<</Subtype/Highlight/Contents(norect)>>");
    writer.Object(16, "<</Rect[0 0 1 1]/Contents(nosubtype)>>");
    writer.Object(17, "<</Subtype/Text/Rect 18 0 R/Contents(refrect)>>");
    // The rectangle itself is well formed and merely stored in object 18. The entry is still
    // expected to be kept and not modelled, because its /Rect is a reference.
    writer.Object(18, "[0 0 1 1]");
    writer.Object(19, "<</Subtype/TrapNet/Rect[0 0 300 300]/Contents(trap)>>");
    writer.Object(20, "<</Subtype/Caret/Rect[5 5 9 9]/Contents(caret)>>");
    return writer;
}

// Places 2 to 10 of the array in Mixed, in file order: the nine elements between the note with its
// popup and the caret. The tests put "Popup:" and "Text:note" before them and "Caret:caret" after
// them, which makes twelve.
const std::vector<std::string> kMixedKept = {"Link:link", "FreeText:free", "Popup:freepopup", "Highlight:norect",
    ":nosubtype", "Text:refrect", "5", "TrapNet:trap", "FileAttachment:attachment(direct)"};

} // namespace

TEST(AnnotationsManager, SortsEntriesIntoModelObjectsAndKeptElements)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Mixed().Write("annots_mixed.pdf", "/Root 1 0 R")));
    // Asking for the annotations is enough to read them; the page content is not loaded by this
    // test.
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_TRUE(annotations.IsLoaded());

    // The sizes are asserted and not just expected, because the lines below index into the lists.
    // The popup is not counted here: it is reached through its note.
    ASSERT_EQ(annotations.GetMarkups().size(), 2u);
    EXPECT_EQ(Label(annotations.GetMarkups()[0]), "note");
    EXPECT_EQ(Label(annotations.GetMarkups()[1]), "caret");
    // The list holds plain annotations, so the popup can be reached only after a cast. A null
    // result of the cast ends the test before it is used.
    auto note = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotations.GetMarkups()[0]);
    ASSERT_TRUE(note && note->GetPopup());
    ASSERT_EQ(annotations.GetLinks().size(), 1u);
    EXPECT_EQ(Label(annotations.GetLinks()[0]), "link");
    EXPECT_EQ(annotations.GetLinks()[0]->GetSubtype(), Core::kAnnotLink);
    EXPECT_TRUE(annotations.GetWidgets().empty());
    // FreeText, TrapNet and the direct FileAttachment are read as plain (or
    // trap-network) annotations; the entries that cannot be read are not.
    std::vector<int32_t> others;
    // Being in this list does not exclude being kept: the same three annotations are handed out as
    // kept elements by the walk in array order, which is how their original form survives a
    // rebuild.
    for (const auto& other : annotations.GetOthers())
        others.push_back(other->GetSubtype());
    EXPECT_EQ(others, (std::vector<int32_t>{Core::kAnnotOther, Core::kAnnotTrapNet, Core::kAnnotOther}));

    // The walk yields a popup directly before its note, although the file lists the note at 0 and
    // the popup at 1. Expectations in array order therefore differ from the file at these two
    // places.
    std::vector<std::string> expected = {"Popup:", "Text:note"};
    expected.insert(expected.end(), kMixedKept.begin(), kMixedKept.end());
    expected.push_back("Caret:caret");
    EXPECT_EQ(ArrayOrder(document, annotations), expected);
    // The annotations without a usable /Rect are reported.
    bool reported = false;
    for (const auto& diagnostic : document.GetFile().GetDiagnostics().Get())
        reported = reported || diagnostic.text.find("/Rect") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(AnnotationsManager, LoadedIndexIsThePlaceInTheFilesArray)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Mixed().Write("annots_index.pdf", "/Root 1 0 R")));
    // The lists are filled per kind, so a position in them says nothing about the file. That is
    // the difference this test measures.
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_EQ(annotations.GetMarkups().size(), 2u);
    ASSERT_EQ(annotations.GetLinks().size(), 1u);
    auto note = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotations.GetMarkups()[0]);
    ASSERT_TRUE(note && note->GetPopup());
    // The note, its popup, the link and the caret where the file lists them,
    // whatever the model's lists hold before them.
    EXPECT_EQ(annotations.LoadedIndexOf(*note), 0);
    EXPECT_EQ(annotations.LoadedIndexOf(*note->GetPopup()), 1);
    EXPECT_EQ(annotations.LoadedIndexOf(*annotations.GetLinks()[0]), 2);
    // The caret is second in the list of markups but twelfth in the array: the note, its popup and
    // nine further elements come first, and the integer and the entry without /Subtype count as
    // places too.
    EXPECT_EQ(annotations.LoadedIndexOf(*annotations.GetMarkups()[1]), 11);
    // A new annotation and a removed one are not in the array.
    auto added = NewNote(document, u"added");
    added->InitNew();
    // An index of -1 appends to the list.
    annotations.InsertAnnotation(added, Core::AnnotationList::Markups, -1);
    EXPECT_EQ(annotations.LoadedIndexOf(*added), -1);
    // Removal marks the link as deleted and leaves it in the list, so index 0 still names the same
    // annotation on the next line.
    ASSERT_TRUE(annotations.RemoveAnnotation(annotations.GetLinks()[0]));
    EXPECT_EQ(annotations.LoadedIndexOf(*annotations.GetLinks()[0]), -1);
}

TEST(AnnotationsManager, UnchangedSaveKeepsTheArrayAndWritesNothing)
{
    TestDocument document;
    const std::string in = Mixed().Write("annots_unchanged.pdf", "/Root 1 0 R");
    ASSERT_TRUE(document.Open(in));
    std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(0);
    // The annotations have to be read before the save. A manager that was never loaded has nothing
    // to write in any case, and the test would then prove nothing about an unchanged one.
    page->GetAnnotations();
    const std::string out = TempPath("annots_unchanged_out.pdf");
    // The second argument asks for an incremental save, which appends to the original bytes. The
    // comparison of file sizes below depends on it.
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
    // The update holds no object but what every save writes (catalog,
    // information): neither the array nor an annotation.
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    // CloneOf hands over a copy that the test has to free, hence the owning pointer. The assertion
    // must come before the cast, which does not check for null.
    std::unique_ptr<Core::PDFObject>
        annots(Core::CloneOf(reopened.GetPageWithoutLoad(0)->GetPageObject()->GetAnnots()->GetReference()));
    ASSERT_TRUE(annots);
    EXPECT_EQ(static_cast<Core::PDFObjectReference*>(annots.get())->GetNumber(), 9u);
    std::string bytes;
    {
        // Binary mode keeps line ends as they are, so that offsets in the string agree with the
        // size the file system reports.
        std::ifstream stream(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(stream), {});
    }
    // The bytes from the length of the input onwards are what the save added. An output shorter
    // than the input would make substr throw.
    const std::string update = bytes.substr(std::filesystem::file_size(in));
    // The leading line break anchors the number: without it, "9 0 obj" would also be found inside
    // "19 0 obj". Number 3 is the page, which would have to be rewritten if its /Annots entry
    // changed.
    for (const char* number : {"\n9 0 obj", "\n10 0 obj", "\n11 0 obj", "\n3 0 obj"})
        EXPECT_EQ(update.find(number), std::string::npos) << number;
}

TEST(AnnotationsManager, RebuiltArrayKeepsLoadOrderAndEveryKeptElement)
{
    // One list of expected entries serves two checks per case: the array as stored in the new
    // file, and the order in which a fresh manager walks it.
    struct Case {
        const char* name;
        std::function<void(TestDocument&, Core::AnnotationsManager&)> edit;
        std::vector<std::string> expected;
    };
    // The note and its popup are left out at the front and the caret is added at the end, which
    // leaves ten of the twelve entries.
    std::vector<std::string> withoutNote = kMixedKept;
    withoutNote.push_back("Caret:caret");
    std::vector<std::string> withNew = {"Popup:", "Text:note"};
    withNew.insert(withNew.end(), kMixedKept.begin(), kMixedKept.end());
    withNew.push_back("Caret:caret");
    // The copy must be taken before the two entries of the new note are appended, since the other
    // cases expect the list without them.
    std::vector<std::string> unchanged = withNew;
    withNew.push_back("Popup:");
    withNew.push_back("Text:added");
    std::vector<std::string> withoutFreeText = unchanged;
    // Offset 3 is "FreeText:free", after "Popup:", "Text:note" and "Link:link". The popup that
    // names it as parent stays in the list, because removing a kept element takes nothing else
    // along.
    withoutFreeText.erase(withoutFreeText.begin() + 3);

    const Case cases[] = {
        {"the note removed (its popup goes with it)",
            [](TestDocument&, Core::AnnotationsManager& annotations) {
                EXPECT_TRUE(annotations.RemoveAnnotation(annotations.GetMarkups()[0]));
            },
            withoutNote},
        {"a new note appended",
            [](TestDocument& document, Core::AnnotationsManager& annotations) {
                auto note = NewNote(document, u"added");
                note->InitNew();
                annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
            },
            withNew},
        {"removed and inserted back before the save",
            [](TestDocument&, Core::AnnotationsManager& annotations) {
                // The pointer is copied, so the note can be named after its removal. Inserting it
                // again revives the entry still in the list and adds no second one, hence the size
                // of 2. The manager still counts as changed and the array is rebuilt, with the
                // popup before the note.
                auto note = annotations.GetMarkups()[0];
                annotations.RemoveAnnotation(note);
                annotations.InsertAnnotation(note, Core::AnnotationList::Markups, 0);
                EXPECT_FALSE(note->IsDeleted());
                EXPECT_EQ(annotations.GetMarkups().size(), 2u);
            },
            unchanged},
        {"a kept element removed",
            [](TestDocument& document, Core::AnnotationsManager& annotations) {
                // RemoveKept wants the very pointer that the walk handed out. It is just noted
                // inside the callback and used afterwards, so the elements are not altered while
                // they are being walked.
                const Core::PDFObject* freeText = nullptr;
                annotations.ForEachInArrayOrder([&](const std::shared_ptr<Core::Annotation>&,
                                                    const Core::PDFObject* kept) {
                    // Kept elements may also be numbers or dictionaries given in place, so the
                    // cast has to succeed before the object number is asked for.
                    auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(kept);
                    if (reference && reference->GetNumber() == 13)
                        freeText = kept;
                });
                EXPECT_TRUE(annotations.RemoveKept(freeText));
            },
            withoutFreeText},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of saving are checked, each on a freshly opened document, because an edit
        // cannot be applied twice to the same model.
        for (bool incremental : {true, false}) {
            TestDocument document;
            ASSERT_TRUE(document.Open(Mixed().Write("annots_rebuild.pdf", "/Root 1 0 R")));
            Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
            c.edit(document, annotations);
            EXPECT_TRUE(annotations.HasUnsavedChanges());
            // The counter gives the eight outputs, four cases saved in two ways, a name each. The
            // input is written anew every time under one name.
            const std::string out = TempPath("annots_rebuild_" + std::to_string(n++) + ".pdf");
            ASSERT_EQ(document.Save(Core::Utf8ToWString(out), incremental, nullptr, {}), Core::Document::SaveOk);
            TestDocument reopened;
            ASSERT_TRUE(reopened.Open(out));
            // Entries are compared by description and not by number, since a full save may
            // renumber objects. The attachment must still read "(direct)" here.
            EXPECT_EQ(StoredAnnots(reopened), c.expected);
            // What the manager reads back agrees with what it wrote.
            EXPECT_EQ(ArrayOrder(reopened, reopened.GetPageWithoutLoad(0)->GetAnnotations()), c.expected);
        }
    }
}

TEST(AnnotationsManager, DirectArrayAndDirectAnnotations)
{
    // /Annots given in the page, with a note given in place.
    PdfTestWriter writer = OnePage("[" + Note("direct") + " 10 0 R]");
    writer.Object(10, Note("indirect"));
    // The three blocks below open this one file. They save to other paths or not at all, so each
    // starts from the same array.
    const std::string in = writer.Write("annots_direct.pdf", "/Root 1 0 R");
    {
        // An edit of the note given in place makes it an object of its own,
        // which only a new array can list.
        TestDocument document;
        ASSERT_TRUE(document.Open(in));
        Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
        ASSERT_EQ(annotations.GetMarkups().size(), 2u);
        auto direct = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotations.GetMarkups()[0]);
        ASSERT_TRUE(direct);
        EXPECT_FALSE(annotations.HasUnsavedChanges());
        // The list itself does not change here. A changed text alone is enough to make the manager
        // report unsaved changes.
        direct->SetContents(u"edited");
        EXPECT_TRUE(annotations.HasUnsavedChanges());
        const std::string out = TempPath("annots_direct_edited.pdf");
        ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
        TestDocument reopened;
        ASSERT_TRUE(reopened.Open(out));
        // Written, the note gets the popup every note has.
        EXPECT_EQ(StoredAnnots(reopened), (std::vector<std::string>{"Popup:", "Text:edited", "Text:indirect"}));
    }
    {
        // An insertion stores the array as a new object that the page names.
        TestDocument document;
        ASSERT_TRUE(document.Open(in));
        Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
        auto note = NewNote(document, u"added");
        note->InitNew();
        annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
        const std::string out = TempPath("annots_direct_inserted.pdf");
        ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
        TestDocument reopened;
        ASSERT_TRUE(reopened.Open(out));
        // The page held its array in place before the save. A reference here means that the entry
        // in the page was replaced, too.
        EXPECT_TRUE(reopened.GetPageWithoutLoad(0)->GetPageObject()->GetAnnots()->GetReference());
        // The direct note was not edited, so it stays in place inside the new array and gets no
        // popup, unlike in the block above.
        EXPECT_EQ(StoredAnnots(reopened),
            (std::vector<std::string>{"Text:direct(direct)", "Text:indirect", "Popup:", "Text:added"}));
    }
    {
        // Unchanged: the page keeps its entry.
        TestDocument document;
        ASSERT_TRUE(document.Open(in));
        std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(0);
        // A null result of Save stands for "nothing to write".
        EXPECT_EQ(page->GetAnnotations().Save(document.GetRepository().get()), nullptr);
    }
}

TEST(AnnotationsManager, NeverLoadedOrWithoutAnnotsSavesNothing)
{
    TestDocument document;
    PdfTestWriter writer = OnePage("");
    ASSERT_TRUE(document.Open(writer.Write("annots_none.pdf", "/Root 1 0 R")));
    // A manager without a page that has never been loaded: Save must return before it needs
    // either.
    Core::AnnotationsManager unloaded;
    EXPECT_EQ(unloaded.Save(document.GetRepository().get()), nullptr);
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    // A page without /Annots counts as loaded with no annotations. "Loaded" means that the page
    // was looked at, not that something was found.
    EXPECT_TRUE(annotations.IsLoaded());
    EXPECT_EQ(annotations.GetCount(), 0u);
    // A first note on a page without /Annots gives it an array.
    auto note = NewNote(document, u"first");
    note->InitNew();
    annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    const std::string out = TempPath("annots_none_out.pdf");
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    EXPECT_EQ(StoredAnnots(reopened), (std::vector<std::string>{"Popup:", "Text:first"}));
}

TEST(AnnotationsManager, ReplyThreadsWhateverTheOrder)
{
    // C answers B, B answers A; listed C, B, A. Group members B2 and C2
    // name A2 (listed after them) as their primary.
    PdfTestWriter writer = OnePage("[12 0 R 11 0 R 10 0 R 21 0 R 22 0 R 20 0 R]");
    writer.Object(10, Note("A"));
    writer.Object(11, Note("B", "/IRT 10 0 R/RT/R"));
    // There is no /RT here, unlike in B. Both are expected as replies, so a missing /RT means the
    // same as /RT/R.
    writer.Object(12, Note("C", "/IRT 11 0 R"));
    writer.Object(20, Note("A2"));
    // A group member differs from a reply in its place in the model: it stays in the top list and
    // points to its primary, while a reply moves into the list of the annotation it answers.
    writer.Object(21, Note("B2", "/IRT 20 0 R/RT/Group"));
    writer.Object(22, Note("C2", "/IRT 20 0 R/RT/Group"));
    const std::string in = writer.Write("annots_replies.pdf", "/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(in));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    std::vector<std::string> top;
    for (const auto& markup : annotations.GetMarkups())
        top.push_back(Label(markup));
    // The array is C, B, A, B2, C2, A2. C and B leave the top list for their threads, and the
    // other four keep their file order.
    EXPECT_EQ(top, (std::vector<std::string>{"A", "B2", "C2", "A2"}));
    auto a = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotations.GetMarkups()[0]);
    ASSERT_EQ(a->GetReplies().size(), 1u);
    EXPECT_EQ(Label(a->GetReplies()[0]), "B");
    ASSERT_EQ(a->GetReplies()[0]->GetReplies().size(), 1u);
    EXPECT_EQ(Label(a->GetReplies()[0]->GetReplies()[0]), "C");
    for (size_t i : {1u, 2u}) {
        auto member = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotations.GetMarkups()[i]);
        ASSERT_TRUE(member->GetPrimary());
        // Pointers are compared, so the primary has to be the listed annotation itself and not a
        // second object read from the same dictionary. Index 3 is A2.
        EXPECT_EQ(member->GetPrimary(), annotations.GetMarkups()[3]);
    }

    // A rebuild keeps every reply at its place with its IRT.
    auto note = NewNote(document, u"added");
    note->InitNew();
    annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    const std::string out = TempPath("annots_replies_out.pdf");
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    // The replies are written where they were read, C and B before A, although the model holds
    // them below A. The unedited notes get no popups.
    EXPECT_EQ(StoredAnnots(reopened),
        (std::vector<std::string>{
            "Text:C", "Text:B", "Text:A", "Text:B2", "Text:C2", "Text:A2", "Popup:", "Text:added"}));
    // Reading the rebuilt file again proves that the links between the notes survived, which the
    // array alone does not show. The variable a2 is the root of the thread A, not the note
    // labelled A2.
    Core::AnnotationsManager& again = reopened.GetPageWithoutLoad(0)->GetAnnotations();
    auto a2 = std::dynamic_pointer_cast<Core::MarkupAnnotation>(again.GetMarkups()[0]);
    ASSERT_EQ(a2->GetReplies().size(), 1u);
    ASSERT_EQ(a2->GetReplies()[0]->GetReplies().size(), 1u);
    EXPECT_EQ(Label(a2->GetReplies()[0]->GetReplies()[0]), "C");
}

TEST(AnnotationsManager, HostileThreadsEndAndKeepTheirElements)
{
    struct Case {
        const char* name;
        const char* annots;
        // The number of entries expected in the rebuilt array. It differs from the entries in the
        // file where an object is listed repeatedly: three times object 10 gives 1.
        size_t elements;
        std::map<int, std::string> objects;
        // Labels in the top list. A reply whose chain never reaches a top annotation is missing
        // here and counted under kept instead, as in the case "self": no label, one kept. A group
        // member stays in the list even when its primary is refused.
        std::vector<std::string> top;
        // Replies that no annotation takes are kept as they were read.
        size_t kept;
    };
    const Case cases[] = {
        {"a reply to itself", "[10 0 R]", 1, {{10, Note("self", "/IRT 10 0 R")}}, {}, 1},
        {"two replies to each other", "[10 0 R 11 0 R]", 2,
            {{10, Note("a", "/IRT 11 0 R")}, {11, Note("b", "/IRT 10 0 R")}}, {}, 2},
        {"a group cycle", "[10 0 R 11 0 R]", 2,
            {{10, Note("a", "/IRT 11 0 R/RT/Group")}, {11, Note("b", "/IRT 10 0 R/RT/Group")}}, {"a", "b"}, 0},
        {"a group member that is its own primary", "[10 0 R]", 1, {{10, Note("a", "/IRT 10 0 R/RT/Group")}}, {"a"}, 0},
        {"a reply to an object that is no annotation", "[10 0 R]", 1, {{10, Note("a", "/IRT 3 0 R")}}, {}, 1},
        // The same annotation, listed once by a rebuilt array.
        {"one object listed three times", "[10 0 R 10 0 R 10 0 R]", 1, {{10, Note("a")}}, {"a"}, 0},
        {"two notes naming one popup", "[10 0 R 11 0 R 12 0 R]", 3,
            {{10, Note("a", "/Popup 12 0 R")}, {11, Note("b", "/Popup 12 0 R")}, {12, Popup(10)}}, {"a", "b"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTestWriter writer = OnePage(c.annots);
        for (const auto& [number, body] : c.objects)
            writer.Object(number, body);
        TestDocument document;
        ASSERT_TRUE(document.Open(writer.Write("annots_hostile.pdf", "/Root 1 0 R")));
        Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
        std::vector<std::string> top;
        for (const auto& markup : annotations.GetMarkups())
            top.push_back(Label(markup));
        EXPECT_EQ(top, c.top);
        size_t kept = 0;
        annotations.ForEachInArrayOrder([&](const std::shared_ptr<Core::Annotation>&, const Core::PDFObject* element) {
            // The walk passes a null element for an annotation that the model writes, so this
            // counts just those written back as read.
            kept += element ? 1 : 0;
        });
        EXPECT_EQ(kept, c.kept);
        // A group cycle is refused: no member follows itself round a loop.
        for (const auto& markup : annotations.GetMarkups()) {
            auto member = std::dynamic_pointer_cast<Core::MarkupAnnotation>(markup);
            // One comparison covers both loops in the table. For a and b naming each other, b's
            // primary must not be a; for a note naming itself, the primary's primary would be the
            // note again.
            if (auto primary = member->GetPrimary()) {
                EXPECT_NE(primary->GetPrimary(), member);
            }
        }
        // A rebuild writes every element once, in its place.
        annotations.InsertAnnotation(std::make_shared<Core::Annotation>(document.GetRepository().get(),
                                         Core::kAnnotOther),
            Core::AnnotationList::Others, -1);
        const std::string out = TempPath("annots_hostile_out.pdf");
        ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
        TestDocument reopened;
        ASSERT_TRUE(reopened.Open(out));
        EXPECT_EQ(StoredAnnots(reopened).size(), c.elements);
    }
}

TEST(AnnotationsManager, APageModelsABoundedNumberOfAnnotations)
{
    // Elements up to the bound are kept (here nulls, kept as they are);
    // the note past it is left out, with one diagnostic.
    std::string annots = "[";
    // The note behind these nulls sits exactly at index kMaxPageAnnotations, the first place past
    // the bound, so a limit that is off by one would let it in. The trailing space separates each
    // null from the next token.
    for (size_t i = 0; i < Core::Limits::kMaxPageAnnotations; ++i)
        annots += "null ";
    annots += "10 0 R]";
    PdfTestWriter writer = OnePage(annots);
    writer.Object(10, Note("late"));
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("annots_bound.pdf", "/Root 1 0 R")));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    // Nulls never become model objects, so a single markup here could only be the late note.
    EXPECT_TRUE(annotations.GetMarkups().empty());
    size_t elements = 0;
    annotations.ForEachInArrayOrder([&](const std::shared_ptr<Core::Annotation>&, const Core::PDFObject*) {
        ++elements;
    });
    EXPECT_EQ(elements, Core::Limits::kMaxPageAnnotations);
    size_t reported = 0;
    // A match adds one per diagnostic, so the sum also catches a message that is repeated.
    for (const auto& diagnostic : document.GetFile().GetDiagnostics().Get())
        reported += Core::FormatDiagnostic(diagnostic).find("the rest are left out") != std::string::npos;
    EXPECT_EQ(reported, 1u);
}

TEST(AnnotationsManager, UnloadKeepsUnsavedAnnotations)
{
    PdfTestWriter writer = OnePage("[10 0 R]");
    writer.Object(10, Note("a"));
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("annots_unload.pdf", "/Root 1 0 R")));
    std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(0);
    page->EnsureLoaded();
    // The pointer is held by value, which keeps the old annotation alive across Unload. If it were
    // freed, the one read next could get the same address and the comparison below would fail by
    // chance.
    const std::shared_ptr<Core::Annotation> first = page->GetAnnotations().GetMarkups().at(0);
    // Without changes the annotations go with the content and are read
    // again on the next access.
    page->Unload();
    EXPECT_NE(page->GetAnnotations().GetMarkups().at(0), first);

    // The page is loaded again so that the second Unload has content to drop, this time with an
    // unsaved note in the manager.
    page->EnsureLoaded();
    auto note = NewNote(document, u"new");
    note->InitNew();
    page->GetAnnotations().InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    page->Unload();
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    ASSERT_EQ(annotations.GetMarkups().size(), 2u);
    // The same pointer comes back, so the note was held in memory and not read from anywhere: the
    // file does not contain it.
    EXPECT_EQ(annotations.GetMarkups()[1], note);
}

TEST(AnnotationsManager, InsertRemoveAndSignals)
{
    Core::AnnotationsManager annotations;
    // This manager has no page to read from, so the loaded state is set by hand and the lists are
    // filled by the test alone.
    annotations.SetLoaded(true);
    auto a = std::make_shared<Core::Annotation>(nullptr, Core::kAnnotOther);
    auto b = std::make_shared<Core::Annotation>(nullptr, Core::kAnnotOther);
    auto c = std::make_shared<Core::Annotation>(nullptr, Core::kAnnotOther);
    // The three insertions show how the index is read: -1 appends and gives a, 100 lies past the
    // end and appends too, giving a, b, and 0 goes to the front, giving c, a, b.
    annotations.InsertAnnotation(a, Core::AnnotationList::Links, -1);
    annotations.InsertAnnotation(b, Core::AnnotationList::Links, 100);
    annotations.InsertAnnotation(c, Core::AnnotationList::Links, 0);
    EXPECT_EQ(annotations.GetLinks(), (std::vector<std::shared_ptr<Core::Annotation>>{c, a, b}));
    EXPECT_TRUE(annotations.IsModified());
    EXPECT_TRUE(annotations.RemoveAnnotation(a));
    EXPECT_TRUE(a->IsDeleted());
    // The deleted annotation still counts, because it stays in its list with a mark. That is why
    // it can come back at its old place below.
    EXPECT_EQ(annotations.GetCount(), 3u);
    // An annotation that was never inserted is refused with false.
    EXPECT_FALSE(annotations.RemoveAnnotation(std::make_shared<Core::Annotation>(nullptr, Core::kAnnotOther)));
    // A deleted annotation inserted again comes back in its place.
    annotations.InsertAnnotation(a, Core::AnnotationList::Links, 0);
    EXPECT_FALSE(a->IsDeleted());
    EXPECT_EQ(annotations.GetLinks(), (std::vector<std::shared_ptr<Core::Annotation>>{c, a, b}));
    // After the revival a is at index 1 again; the index 0 given to InsertAnnotation was ignored.
    // An index equal to the count, here 3, gives null and no exception.
    EXPECT_EQ(annotations.GetAt(1), a);
    EXPECT_EQ(annotations.GetAt(3), nullptr);

    // A listener connected during Fire must wait for the next one. The first Fire adds 1 and
    // connects a listener worth 10; the second adds 1 and 10 and connects another that never runs,
    // which makes 12.
    int fired = 0;
    annotations.linksChanged.Connect([&] { ++fired; });
    annotations.linksChanged.Connect([&] { annotations.linksChanged.Connect([&] { fired += 10; }); });
    annotations.linksChanged.Fire();
    annotations.linksChanged.Fire();
    EXPECT_EQ(fired, 12);
    // Clear takes back the loaded state as well as the lists, so the manager is as it was before
    // SetLoaded.
    annotations.Clear();
    EXPECT_FALSE(annotations.IsLoaded());
    EXPECT_EQ(annotations.GetCount(), 0u);
}
