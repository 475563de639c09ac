// Notes, carets and trap networks: the note's icon size, its predefined
// icons, new notes, and writing notes and carets with their popups into the
// file.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "annots/TextAnnotation.h"
#include "base/Core_Exception.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "navigation/PDFDate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// 10 is a form; 20 a popup of note 40; 30 a caret with its own entries;
// 40 a note with a popup, 41 one without; 42 a trap network.
std::map<int, std::string> Objects()
{
    // Note 40 and caret 30 both name popup 20, but the popup's /Parent names the note. Saving the
    // note can therefore leave the popup as it is, while saving the caret has to change it.
    return {
        {10, annotstest::FormStream(10)},
        {20, "<</Type/Annot/Subtype/Popup/Rect[300 400 500 600]/Parent 40 0 R>>"},
        {30, "<</Type/Annot/Subtype/Caret/Rect[1 2 3 4]/RD[1 1 1 1]/Sy/P/Subj(Insert)/Popup 20 0 R>>"},
        {40,
            "<</Type/Annot/Subtype/Text/Rect[100 100 300 150]/Subj(Comment)/NM(n40)/IRT 41 0 R/Open true"
            "/Popup 20 0 R/P 3 0 R>>"},
        {41, "<</Type/Annot/Subtype/Text/Rect[100 100 110 105]/Contents(alone)>>"},
        {42, "<</Type/Annot/Subtype/TrapNet/Rect[0 0 10 10]/LastModified(D:20200101000000Z)>>"},
    };
}

// A document with its note icons.
struct NoteDocument {
    explicit NoteDocument(const std::string& name) : doc(name, Objects()) { icons.SetRepository(&doc.repository()); }

    // A rewrite puts another dictionary under the same number. Pointers taken before and after a
    // save therefore tell whether the object was written, and the entries must be read from a
    // freshly fetched one.
    PDFObjectDictionary* Dictionary(int number) { return PDFObjectCast<PDFObjectDictionary>(doc.Object(number)); }

    // Loads the note as a page would, with its reference, so that a later Save replaces the same
    // object.
    std::shared_ptr<TextAnnotation> LoadNote(int number)
    {
        auto note = std::make_shared<TextAnnotation>(&doc.repository(), &icons);
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns the note.
        EXPECT_TRUE(note->LoadDictionary(Dictionary(number), &reference));
        return note;
    }

    // Declared before the icons, so it is built first and destroyed last: the icon manager is
    // given a pointer to this document's repository.
    GraphicsDocument doc;
    PredefinedAppStreamsMan icons;
};

// The rectangle as the file's writer prints it, such as "[100 100 120 120]", so it can be compared
// with literals and with written entries.
std::string Rect(const Annotation& annotation)
{
    PDFObjectArray array(annotation.GetRect());
    return Written(&array);
}

// Written like a reference entry, "20 0 R", to be compared directly with what Entry gives. An
// annotation not yet in the file gives "(none)", the same text as an absent entry, so tests assert
// the reference before they compare.
std::string Ref(const Annotation& annotation)
{
    return annotation.GetReference() ? std::to_string(annotation.GetReference()->GetNumber()) + " 0 R" : "(none)";
}

// A note whose popup can be taken away, as no reader or creator leaves it.
class NoteWithoutPopup : public TextAnnotation {
public:
    using TextAnnotation::TextAnnotation;
    void DropPopup() { SetPopup(nullptr); }
};

// The same for a caret, whose Save treats an absent popup differently from a note's.
class CaretWithoutPopup : public CaretAnnotation {
public:
    using CaretAnnotation::CaretAnnotation;
    void DropPopup() { SetPopup(nullptr); }
};

} // namespace

// Reading sorts the corners, keeps the lower left one and cuts width and height to 20 separately.
// [300 150 100 100] becomes [100 100 300 150], whose 200 by 50 shrinks to [100 100 120 120]; [-50
// -50 50 -45] is 100 wide and 5 high, so only its right edge moves, to -30.
TEST(TextAnnotation, NoteIsAnIconOfAtMostTwentyUnits)
{
    struct Case {
        const char* rect;
        const char* loaded;
    };
    const Case cases[] = {
        {"[100 100 300 150]", "[100 100 120 120]"},
        {"[100 100 110 105]", "[100 100 110 105]"},
        {"[300 150 100 100]", "[100 100 120 120]"},
        {"[0 0 20 20]", "[0 0 20 20]"},
        {"[-50 -50 50 -45]", "[-50 -50 -30 -45]"},
    };
    NoteDocument note("note_rect");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        // Neither icons nor a reference are needed to read the rectangle.
        TextAnnotation text(&note.doc.repository(), nullptr);
        std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(std::string("<</Rect") + c.rect + ">>");
        ASSERT_TRUE(text.LoadDictionary(dictionary.get(), nullptr));
        EXPECT_EQ(Rect(text), c.loaded);
    }
    // Without a direct Rect the note is not read.
    TextAnnotation text(&note.doc.repository(), nullptr);
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<</Rect 41 0 R/Open true>>");
    EXPECT_FALSE(text.LoadDictionary(dictionary.get(), nullptr));
    // The dictionary says /Open true, but the failed load has not taken it over.
    EXPECT_FALSE(text.IsOpen());
}

TEST(TextAnnotation, NoteWithoutAppearanceShowsThePredefinedIcons)
{
    NoteDocument note("note_icons");
    std::shared_ptr<TextAnnotation> loaded = note.LoadNote(40);
    EXPECT_TRUE(loaded->IsOpen());
    // The manager hands out the same image each time, so comparing pointers shows that the note
    // holds the manager's own icons.
    const std::shared_ptr<RasterImage> normal = note.icons.GetNoteIconNormal();
    const std::shared_ptr<RasterImage> down = note.icons.GetNoteIconDown();
    ASSERT_TRUE(normal);
    ASSERT_TRUE(down);
    EXPECT_EQ(loaded->GetAppearance(), normal);
    EXPECT_EQ(loaded->GetAppearanceDictionary().GetNormal(), normal);
    EXPECT_EQ(loaded->GetAppearanceDictionary().GetDown(), down);
    // The mode only selects which appearance is returned. Switching it must leave the note
    // unmodified as well, which the check below covers too.
    loaded->SetAppearanceMode(kAppearanceDown);
    EXPECT_EQ(loaded->GetAppearance(), down);
    // Installing the icons is no change to the note.
    EXPECT_FALSE(loaded->IsModified());

    // A note with an appearance of its own keeps it.
    auto own = std::make_shared<TextAnnotation>(&note.doc.repository(), &note.icons);
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<</Rect[0 0 10 10]/AP<</N 10 0 R>>>>");
    ASSERT_TRUE(own->LoadDictionary(dictionary.get(), nullptr));
    ASSERT_TRUE(own->GetAppearance());
    EXPECT_NE(own->GetAppearance(), normal);
    // The predefined icons are not mixed with the note's own appearance: it has only /N, and the
    // down state stays empty.
    EXPECT_FALSE(own->GetAppearanceDictionary().GetDown());

    // Without the document's icons none are installed.
    auto bare = std::make_shared<TextAnnotation>(&note.doc.repository(), nullptr);
    dictionary = ParseDictionary("<</Rect[0 0 10 10]>>");
    ASSERT_TRUE(bare->LoadDictionary(dictionary.get(), nullptr));
    EXPECT_FALSE(bare->GetAppearance());
    // Not even empty entries may be left in the appearance dictionary.
    EXPECT_TRUE(bare->GetAppearanceDictionary().GetStateNames().empty());

    // Icons that cannot be built (no repository yet) leave the note
    // without them rather than unread.
    PredefinedAppStreamsMan unready;
    auto waiting = std::make_shared<TextAnnotation>(&note.doc.repository(), &unready);
    // The dictionary is the one just read by the note without icons, so only the manager differs.
    ASSERT_TRUE(waiting->LoadDictionary(dictionary.get(), nullptr));
    EXPECT_FALSE(waiting->GetAppearance());
}

TEST(TextAnnotation, NewNote)
{
    NoteDocument note("note_new");
    const PDFDate given("D:20000102030405Z");
    // At 24 by 30 the rectangle is larger than the 20 units a note is cut to when it is read,
    // which shows that the limit does not apply here.
    TextAnnotation text(Math::Rectangle(100, 200, 124, 230), u"Body \u03A9", u"id-1", given, u"Author",
        &note.doc.repository(), &note.icons);
    EXPECT_TRUE(text.IsModified());
    // A new note gets its object number only when it is first saved.
    EXPECT_FALSE(text.GetReference());
    // The rectangle is taken as given.
    EXPECT_EQ(Rect(text), "[100 200 124 230]");
    EXPECT_EQ(text.GetContents(), u"Body \u03A9");
    EXPECT_EQ(text.GetName(), u"id-1");
    EXPECT_EQ(text.GetTitle(), u"Author");
    EXPECT_FALSE(text.IsOpen());
    // The title and colour stamp the creation time over the date given.
    EXPECT_GE(text.GetModificationDate()->GetYear(), 2024);

    // The components are compared exactly, so they are computed here as float divisions and not
    // given as rounded decimals.
    const std::vector<float> blue{104 / 255.0f, 199 / 255.0f, 1.0f};
    ASSERT_TRUE(text.GetColor());
    EXPECT_EQ(text.GetColor()->GetComponents(), blue);
    std::shared_ptr<PopupAnnotation> popup = text.GetPopup();
    ASSERT_TRUE(popup);
    // The popup is 180 wide and 120 high. Its left edge is 50 to the right of the note's right
    // edge, 124 + 50 = 174, and its top 50 below the note's lower edge, 200 - 50 = 150.
    EXPECT_EQ(Rect(*popup), "[174 30 354 150]");
    EXPECT_TRUE(popup->IsModified());
    EXPECT_FALSE(popup->GetReference());
    ASSERT_TRUE(popup->GetColor());
    EXPECT_EQ(popup->GetColor()->GetComponents(), blue);

    EXPECT_EQ(text.GetAppearance(), note.icons.GetNoteIconNormal());
    EXPECT_EQ(text.GetAppearanceDictionary().GetDown(), note.icons.GetNoteIconDown());
}

// A new note is written first, so that its popup can name it as parent;
// the popup's reference is then stored in the note.
TEST(TextAnnotation, SaveWritesNoteAndPopupLinkedBothWays)
{
    NoteDocument note("note_save");
    TextAnnotation text(Math::Rectangle(10, 10, 30, 30), u"Hello", u"", PDFDate("D:20000102030405Z"), u"Me",
        &note.doc.repository(), &note.icons);
    PDFObjectArray collector;
    // The false result is no sign of failure: right after it both objects have their references
    // and are no longer modified.
    EXPECT_FALSE(text.Save(&collector, nullptr));
    std::shared_ptr<PopupAnnotation> popup = text.GetPopup();
    ASSERT_TRUE(text.GetReference());
    ASSERT_TRUE(popup->GetReference());
    EXPECT_FALSE(text.IsModified());
    EXPECT_FALSE(popup->IsModified());
    // The tree takes in the popup, so it is clean only once both are written.
    EXPECT_FALSE(text.IsModifiedTree());
    // The popup first.
    EXPECT_EQ(Written(&collector), "[" + Ref(*popup) + " " + Ref(text) + "]");

    auto* written = note.Dictionary(static_cast<int>(text.GetReference()->GetNumber()));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Text");
    // The constructor was given no subject; the text comes from saving a note.
    EXPECT_EQ(Entry(*written, "Subj"), "(Sticky Note)");
    EXPECT_EQ(Entry(*written, "Open"), "false");
    EXPECT_EQ(Entry(*written, "Popup"), Ref(*popup));
    EXPECT_EQ(Entry(*written, "Contents"), "(Hello)");
    EXPECT_EQ(Entry(*written, "T"), "(Me)");
    EXPECT_EQ(Entry(*written, "F"), "4");
    // 104/255 and 199/255 are written with six decimals and without the leading zero.
    EXPECT_EQ(Entry(*written, "C"), "[.407843 .780392 1]");
    EXPECT_EQ(Entry(*written, "IRT"), "(none)");
    auto* ap = PDFObjectCast<PDFObjectDictionary>(written->Get("AP"));
    ASSERT_TRUE(ap);
    // Appearance streams can only stand in a PDF as objects of their own, so both icons must
    // appear as references.
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(ap->Get("N")));
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(ap->Get("D")));
    auto* writtenPopup = note.Dictionary(static_cast<int>(popup->GetReference()->GetNumber()));
    ASSERT_TRUE(writtenPopup);
    EXPECT_EQ(Entry(*writtenPopup, "Subtype"), "/Popup");
    EXPECT_EQ(Entry(*writtenPopup, "Parent"), Ref(text));

    // Unchanged: nothing is written again, both are listed.
    PDFObjectArray again;
    text.Save(&again, nullptr);
    // The same dictionary pointer as before means that the object was not replaced.
    EXPECT_EQ(note.Dictionary(static_cast<int>(text.GetReference()->GetNumber())), written);
    // References are collected even if nothing is written, so the caller can build the full list
    // from the collector.
    EXPECT_EQ(Written(&again), Written(&collector));

    // Changed: the same objects are replaced.
    const std::string number = Ref(text);
    text.SetOpen(true);
    // A null collector is allowed: the note is written but listed nowhere.
    text.Save(nullptr, nullptr);
    EXPECT_EQ(Ref(text), number);
    written = note.Dictionary(static_cast<int>(text.GetReference()->GetNumber()));
    EXPECT_EQ(Entry(*written, "Open"), "true");
    EXPECT_EQ(Entry(*written, "Popup"), Ref(*popup));
}

TEST(TextAnnotation, RewriteForcesTheSubjectAndKeepsTheRest)
{
    NoteDocument note("note_rewrite");
    std::shared_ptr<TextAnnotation> loaded = note.LoadNote(40);
    EXPECT_EQ(loaded->GetSubject(), u"Comment");
    std::shared_ptr<PopupAnnotation> popup = loaded->GetPopup();
    EXPECT_EQ(Ref(*popup), "20 0 R");

    // Unchanged, with its popup in the file: nothing is written.
    PDFObjectDictionary* before = note.Dictionary(40);
    PDFObjectArray collector;
    loaded->Save(&collector, nullptr);
    // Popup 20 already names note 40 as its parent, so linking the two gives no reason to write
    // either.
    EXPECT_EQ(note.Dictionary(40), before);
    EXPECT_EQ(Written(&collector), "[20 0 R 40 0 R]");

    loaded->SetContents(u"Changed");
    loaded->Save(nullptr, nullptr);
    PDFObjectDictionary* written = note.Dictionary(40);
    ASSERT_TRUE(written);
    EXPECT_NE(written, before);
    // Saving puts the fixed subject into the file in place of (Comment), so after a save the file
    // and the note in memory differ here.
    EXPECT_EQ(Entry(*written, "Subj"), "(Sticky Note)");
    EXPECT_EQ(Entry(*written, "Contents"), "(Changed)");
    EXPECT_EQ(Entry(*written, "NM"), "(n40)");
    // The test has not touched /IRT or /P; a rewrite must carry over what the old dictionary held.
    EXPECT_EQ(Entry(*written, "IRT"), "41 0 R");
    EXPECT_EQ(Entry(*written, "P"), "3 0 R");
    EXPECT_EQ(Entry(*written, "Type"), "/Annot");
    EXPECT_EQ(Entry(*written, "Popup"), "20 0 R");
    // The cut made on reading reaches the file with the first rewrite, even if only the contents
    // were changed: [100 100 300 150] is now 20 by 20.
    EXPECT_EQ(Entry(*written, "Rect"), "[100 100 120 120]");
    // The note's subject in memory is its own.
    EXPECT_EQ(loaded->GetSubject(), u"Comment");
}

// A note read without its popup gets one; the note is written again so
// that its /Popup names the new popup, whose /Parent names the note.
TEST(TextAnnotation, NewPopupOfAnUnchangedNoteIsLinked)
{
    NoteDocument note("note_popup_link");
    std::shared_ptr<TextAnnotation> loaded = note.LoadNote(41);
    EXPECT_FALSE(loaded->IsModified());
    // Only the tree counts as modified, because of the popup that is not yet in the file. This is
    // what makes Save act on a note that has not changed itself.
    EXPECT_TRUE(loaded->IsModifiedTree());
    // Here the popup takes the rectangle of the note, unlike the popup of a note made by the
    // constructor, which is placed beside it.
    EXPECT_EQ(Rect(*loaded->GetPopup()), "[100 100 110 105]");
    loaded->Save(nullptr, nullptr);
    std::shared_ptr<PopupAnnotation> popup = loaded->GetPopup();
    ASSERT_TRUE(popup->GetReference());
    PDFObjectDictionary* written = note.Dictionary(41);
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Popup"), Ref(*popup));
    EXPECT_EQ(Entry(*written, "Contents"), "(alone)");
    EXPECT_EQ(Entry(*note.Dictionary(static_cast<int>(popup->GetReference()->GetNumber())), "Parent"), "41 0 R");
    EXPECT_FALSE(loaded->IsModifiedTree());
}

// A note needs its popup for any save, changed or not, and the check comes before the first write.
// A failed save thus leaves neither a new object nor a collected reference.
TEST(TextAnnotation, SavingWithoutPopupFailsBeforeWriting)
{
    NoteDocument note("note_nopopup");
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "unchanged note of the file" : "new note");
        NoteWithoutPopup text(&note.doc.repository(), &note.icons);
        const PDFObjectReference reference(41, 0);
        // The new note skips the load and has no reference; the other one gets that of object 41.
        if (loaded) {
            ASSERT_TRUE(text.LoadDictionary(note.Dictionary(41), &reference));
        }
        text.DropPopup();
        PDFObjectDictionary* before = note.Dictionary(41);
        PDFObjectArray collector;
        try {
            text.Save(&collector, nullptr);
            // Reached only if Save returns normally; FAIL then ends the test.
            FAIL() << "no exception";
        } catch (const CAnnotations_Exception& error) {
            EXPECT_EQ(error.GetCode(), ECE_MissingPopup);
            EXPECT_NE(std::string(error.what()).find("Missing text annotation Popup"), std::string::npos)
                << error.what();
        }
        // The failed save has given the new note no number and has not taken the loaded note's
        // away.
        EXPECT_EQ(text.GetReference() != nullptr, loaded);
        EXPECT_EQ(collector.GetCount(), 0u);
        EXPECT_EQ(note.Dictionary(41), before);
    }
}

TEST(CaretAnnotation, RewriteKeepsItsOwnEntries)
{
    NoteDocument note("caret_rewrite");
    CaretAnnotation caret(&note.doc.repository());
    const PDFObjectReference reference(30, 0);
    ASSERT_TRUE(caret.LoadDictionary(note.Dictionary(30), &reference));
    EXPECT_EQ(caret.GetSubtype(), kAnnotCaret);
    EXPECT_TRUE(caret.IsMarkup());
    // A caret without /AP stays without an appearance: there are no predefined icons for it as
    // there are for notes.
    EXPECT_FALSE(caret.GetAppearance());
    // One changed entry is enough to have the whole caret written.
    caret.SetTitle(u"Editor");
    PDFObjectArray collector;
    EXPECT_FALSE(caret.Save(&collector, nullptr));
    EXPECT_EQ(Written(&collector), "[20 0 R 30 0 R]");
    PDFObjectDictionary* written = note.Dictionary(30);
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Caret");
    EXPECT_EQ(Entry(*written, "RD"), "[1 1 1 1]");
    EXPECT_EQ(Entry(*written, "Sy"), "/P");
    // The caret keeps the subject it was read with, where a note would have it replaced.
    EXPECT_EQ(Entry(*written, "Subj"), "(Insert)");
    EXPECT_EQ(Entry(*written, "T"), "(Editor)");
    EXPECT_EQ(Entry(*written, "Open"), "(none)");
    EXPECT_EQ(Entry(*written, "Popup"), "20 0 R");
    // The popup now names the caret as its parent.
    EXPECT_EQ(Entry(*note.Dictionary(20), "Parent"), "30 0 R");

    // A new caret is written with its new popup.
    CaretAnnotation fresh(&note.doc.repository());
    // There is no dictionary to load, so the rectangle is set by hand and InitNew is called before
    // the first save.
    fresh.SetRect(Math::Rectangle(0, 0, 5, 5));
    fresh.InitNew();
    fresh.Save(nullptr, nullptr);
    ASSERT_TRUE(fresh.GetReference());
    ASSERT_TRUE(fresh.GetPopup()->GetReference());
    EXPECT_EQ(Entry(*note.Dictionary(static_cast<int>(fresh.GetReference()->GetNumber())), "Popup"),
        Ref(*fresh.GetPopup()));
}

// Unlike a note, a caret asks for its popup only when its entries have to be written, so an
// unchanged one can still be saved without it.
TEST(CaretAnnotation, WithoutPopupOnlyARewriteFails)
{
    NoteDocument note("caret_nopopup");
    CaretWithoutPopup caret(&note.doc.repository());
    const PDFObjectReference reference(30, 0);
    ASSERT_TRUE(caret.LoadDictionary(note.Dictionary(30), &reference));
    caret.DropPopup();
    // Unchanged: listed, nothing written.
    PDFObjectDictionary* before = note.Dictionary(30);
    PDFObjectArray collector;
    caret.Save(&collector, nullptr);
    // With no popup to name, the caret alone is listed.
    EXPECT_EQ(Written(&collector), "[30 0 R]");
    EXPECT_EQ(note.Dictionary(30), before);
    // Changed: the markup entries cannot be written.
    caret.SetOpacity(0.5f);
    try {
        caret.Save(nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const CAnnotations_Exception& error) {
        EXPECT_EQ(error.GetCode(), ECE_MissingPopup);
        // The message speaks of a markup annotation, where a note's speaks of a text annotation;
        // the error code is the same.
        EXPECT_NE(std::string(error.what()).find("Missing markup annotation Popup"), std::string::npos);
    }
    // The exception comes before the object is replaced, so the file still holds the caret as it
    // was.
    EXPECT_EQ(note.Dictionary(30), before);
}

TEST(TrapNetAnnotation, IsReadAndNeverWritten)
{
    NoteDocument note("trapnet");
    TrapNetAnnotation trap(&note.doc.repository());
    const PDFObjectReference reference(42, 0);
    ASSERT_TRUE(trap.LoadDictionary(note.Dictionary(42), &reference));
    EXPECT_EQ(trap.GetSubtype(), kAnnotTrapNet);
    EXPECT_FALSE(trap.IsMarkup());
    // A change that would have another annotation rewritten has no effect on the file here.
    trap.SetFlags(2);
    PDFObjectDictionary* before = note.Dictionary(42);
    PDFObjectArray collector;
    EXPECT_FALSE(trap.Save(&collector, nullptr));
    // Its reference is not collected either, so a list built from the collector leaves the trap
    // network out, whereas an unchanged caret is still listed.
    EXPECT_EQ(collector.GetCount(), 0u);
    EXPECT_EQ(note.Dictionary(42), before);
}
