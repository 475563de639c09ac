// Stamps: the icon name and the stamp's own /NM, loading without a change,
// the entries that survive a rewrite, the built appearance's parts and
// geometry, small and empty rectangles, and appearances given from outside.
#include "annots_test_util.h"
#include "font_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "annots/StampAnnotation.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "cos/OutputBuffer.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;

namespace {

// 20 is the popup of stamp 40; 41 a stamp without /Name or popup; 42 a
// square.
std::map<int, std::string> StampObjects()
{
    // Stamps 40 and 41 carry a fixed /M from 2020, so a load or save that renewed the date would
    // show. Stamp 40 and popup 20 refer to each other, and the tests count on the popup keeping
    // its number.
    return {
        {20, "<</Type/Annot/Subtype/Popup/Rect[300 400 500 600]/Parent 40 0 R>>"},
        {40,
            "<</Type/Annot/Subtype/Stamp/Rect[100 100 300 160]/Name/Approved/NM(stamp-40)/Subj(Review)"
            "/M(D:20200102030405Z)/IT/StampImage/P 3 0 R/Popup 20 0 R>>"},
        {41, "<</Type/Annot/Subtype/Stamp/Rect[10 10 110 40]/M(D:20200102030405Z)>>"},
        {42, "<</Type/Annot/Subtype/Square/Rect[10 10 110 40]>>"},
    };
}

// Owns the document and the predefined streams whose addresses the stamps are given. A test has to
// declare it before its stamps: locals are destroyed in reverse order, so the stamps then go
// first.
struct StampDocument {
    explicit StampDocument(const std::string& name) : doc(name, StampObjects())
    {
        // The stamp texts are measured with the standard fonts.
        fonttest::UseBuildResources();
    }

    // Loads one of the objects above as a stamp tied to its own object number. A failed load is
    // reported but the stamp is returned all the same, because gtest's ASSERT macros can't be used
    // in a function that returns a value.
    std::shared_ptr<StampAnnotation> Load(int number)
    {
        auto stamp = std::make_shared<StampAnnotation>(&doc.repository(), &streams);
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        EXPECT_TRUE(stamp->LoadDictionary(Dictionary(number), &reference));
        return stamp;
    }
    // Looks the object up in the document on each call. After a Save, ask again to see what the
    // document holds now.
    PDFObjectDictionary* Dictionary(int number) { return PDFObjectCast<PDFObjectDictionary>(doc.Object(number)); }

    // The operators of a form's content.
    std::string Content(XObjectForm& form)
    {
        CMemory_Output_Buffer out;
        doc.repository().SaveContent(*form.GetContent(), out, form.GetResources());
        return out.TakeString();
    }

    GraphicsDocument doc;
    PredefinedAppStreamsMan streams;
};

// Gives the form of an image element, or null for a null element or one of another kind. The
// author and date parts are of another kind: they are marked content with the form in their first
// child, so callers unwrap them before calling this.
std::shared_ptr<XObjectForm> FormOf(const std::shared_ptr<PageElement>& element)
{
    auto image = std::dynamic_pointer_cast<RasterImage>(element);
    if (!image)
        return nullptr;
    return std::dynamic_pointer_cast<XObjectForm>(image->GetXObject());
}

std::string Box(const Math::Rectangle& r)
{
    PDFObjectArray array(r);
    return annotstest::Written(&array);
}

// The one phrase of a text part's form.
std::shared_ptr<CPhrase> PhraseOf(XObjectForm& form)
{
    // Two levels are unwrapped: the form's only child has to be a text object, and that object's
    // only child a phrase. Another count or kind gives null, so an extra element does not pass
    // unseen.
    if (form.GetContent()->GetChildren().size() != 1)
        return nullptr;
    auto text = std::dynamic_pointer_cast<TextObject>(form.GetContent()->GetChildren()[0]);
    if (!text || text->GetChildren().size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<CPhrase>(text->GetChildren()[0]);
}

} // namespace

TEST(StampAnnotation, LoadKeepsNameIconAndDateAndChangesNothing)
{
    StampDocument stamps("stamp_load");
    std::shared_ptr<StampAnnotation> named = stamps.Load(40);
    // Two entries are easily mixed up here: GetIconName returns /Name, while GetName returns /NM.
    EXPECT_EQ(named->GetIconName(), u"Approved");
    EXPECT_EQ(named->GetName(), u"stamp-40");
    EXPECT_EQ(named->GetSubject(), u"Review");
    EXPECT_FALSE(named->IsModified());
    EXPECT_EQ(named->GetModificationDate()->ToString(), "D:20200102030405Z");

    std::shared_ptr<StampAnnotation> plain = stamps.Load(41);
    // Without /Name the icon reads as Draft, but a missing /NM stays empty. Falling back to the
    // default icon does not mark the stamp as modified.
    EXPECT_EQ(plain->GetIconName(), u"Draft");
    EXPECT_EQ(plain->GetName(), u"");
    EXPECT_FALSE(plain->IsModified());

    // A stamp whose popup is written already is not written again.
    PDFObjectArray collector;
    named->Save(&collector, nullptr);
    // The popup's reference comes before the stamp's own, and both keep their object numbers.
    EXPECT_EQ(annotstest::Written(&collector), "[20 0 R 40 0 R]");
    EXPECT_EQ(Entry(*stamps.Dictionary(40), "NM"), "(stamp-40)");
    EXPECT_EQ(Entry(*stamps.Dictionary(40), "Popup"), "20 0 R");
}

TEST(StampAnnotation, SubtypeAndNameEntriesAsRead)
{
    struct Case {
        const char* dictionary;
        bool loads;
        const char16_t* icon;
    };
    // In these rows only the name /Square is refused as a subtype; a missing one or a string still
    // loads, whereas the square annotation refuses a string. /Name counts only as a name object,
    // so a string or a number gives Draft. In the last row /Rect is a reference instead of an
    // array, and the load fails.
    const Case cases[] = {
        {"<</Rect[0 0 10 10]/Subtype/Stamp/Name/Expired>>", true, u"Expired"},
        {"<</Rect[0 0 10 10]/Name/Expired>>", true, u"Expired"},
        {"<</Rect[0 0 10 10]/Subtype/Square/Name/Expired>>", false, u""},
        {"<</Rect[0 0 10 10]/Subtype(Stamp)/Name(NotAName)>>", true, u"Draft"},
        {"<</Rect[0 0 10 10]/Name 7>>", true, u"Draft"},
        {"<</Rect 5 0 R/Name/Expired>>", false, u""},
    };
    StampDocument stamps("stamp_entries");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        // Each row gets a fresh stamp, so an icon read in one row can't stay behind and hide a
        // missing default in the next.
        StampAnnotation stamp(&stamps.doc.repository(), &stamps.streams);
        std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(c.dictionary);
        EXPECT_EQ(stamp.LoadDictionary(dictionary.get(), nullptr), c.loads);
        // For a refused dictionary the icon column has no meaning and is not compared.
        if (c.loads) {
            EXPECT_EQ(stamp.GetIconName(), c.icon);
        }
    }
    // The Square dictionary of the file is refused as well.
    StampAnnotation square(&stamps.doc.repository(), &stamps.streams);
    EXPECT_FALSE(square.LoadDictionary(stamps.Dictionary(42), nullptr));
}

TEST(StampAnnotation, RewriteKeepsSubjectNameAndUnknownEntries)
{
    StampDocument stamps("stamp_rewrite");
    std::shared_ptr<StampAnnotation> named = stamps.Load(40);
    // The contents are the one entry changed here. The other entries checked below have to come
    // through the rewrite as they were read.
    named->SetContents(u"checked");
    PDFObjectArray collector;
    named->Save(&collector, nullptr);
    EXPECT_FALSE(named->IsModified());
    const PDFObjectDictionary& written = *stamps.Dictionary(40);
    EXPECT_EQ(Entry(written, "Subtype"), "/Stamp");
    EXPECT_EQ(Entry(written, "Name"), "/Approved");
    EXPECT_EQ(Entry(written, "NM"), "(stamp-40)");
    EXPECT_EQ(Entry(written, "Subj"), "(Review)");
    EXPECT_EQ(Entry(written, "IT"), "/StampImage");
    EXPECT_EQ(Entry(written, "P"), "3 0 R");
    EXPECT_EQ(Entry(written, "Contents"), "(checked)");
    EXPECT_EQ(Entry(written, "Popup"), "20 0 R");

    // Without a popup in the file the stamp gets one and is written with
    // it, still with the date it was read with and without a subject.
    std::shared_ptr<StampAnnotation> plain = stamps.Load(41);
    PDFObjectArray second;
    plain->Save(&second, nullptr);
    const PDFObjectDictionary& plainWritten = *stamps.Dictionary(41);
    EXPECT_EQ(Entry(plainWritten, "M"), "(D:20200102030405Z)");
    // The default icon was only assumed on reading and now becomes a real entry, whereas the
    // missing /NM and /Subj are not made up.
    EXPECT_EQ(Entry(plainWritten, "Name"), "/Draft");
    EXPECT_EQ(Entry(plainWritten, "NM"), "(none)");
    EXPECT_EQ(Entry(plainWritten, "Subj"), "(none)");
    EXPECT_NE(Entry(plainWritten, "Popup"), "(none)");
}

TEST(StampAnnotation, NewStampIsWrittenWithItsIconNameAndPopup)
{
    StampDocument stamps("stamp_new");
    // The colour is given as 0xRRGGBB: 0xCC is 204, and 204 / 255 = 0.8, which gives the /C of [.8
    // 0 0] checked below. The popup and the appearance exist before anything is saved.
    auto stamp = StampAnnotation::CreateNew(&stamps.doc.repository(), &stamps.streams,
        Math::Rectangle(100, 100, 300, 160), u"APPROVED", u"Alice", 0xCC0000, u"Approved");
    EXPECT_TRUE(stamp->IsModified());
    EXPECT_EQ(stamp->GetTitle(), u"Alice");
    ASSERT_TRUE(stamp->GetPopup());
    EXPECT_TRUE(stamp->GetAppearance());
    PDFObjectArray collector;
    EXPECT_EQ(stamp->Save(&collector, nullptr), nullptr);
    ASSERT_TRUE(stamp->GetReference());
    ASSERT_EQ(collector.GetCount(), 2u);
    // A new stamp has no number known beforehand, so its dictionary is fetched through the
    // reference it holds after Save.
    auto* written = PDFObjectCast<PDFObjectDictionary>(stamps.doc.file().LoadObjByRef(*stamp->GetReference()));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Stamp");
    EXPECT_EQ(Entry(*written, "Name"), "/Approved");
    EXPECT_EQ(Entry(*written, "NM"), "(none)");
    EXPECT_EQ(Entry(*written, "T"), "(Alice)");
    EXPECT_EQ(Entry(*written, "C"), "[.8 0 0]");
    EXPECT_NE(Entry(*written, "AP"), "(none)");

    // A new stamp without an icon name writes no /Name.
    auto bare = std::make_shared<StampAnnotation>(&stamps.doc.repository(), &stamps.streams);
    // Made with the constructor instead of CreateNew, so the rectangle and the InitNew call have
    // to be supplied by hand before Save. It does not fall back to Draft as a loaded stamp without
    // /Name does.
    bare->SetRect(Math::Rectangle(0, 0, 50, 50));
    bare->InitNew();
    bare->Save(nullptr, nullptr);
    ASSERT_TRUE(bare->GetReference());
    auto* bareWritten = PDFObjectCast<PDFObjectDictionary>(stamps.doc.file().LoadObjByRef(*bare->GetReference()));
    ASSERT_TRUE(bareWritten);
    EXPECT_EQ(Entry(*bareWritten, "Name"), "(none)");
}

TEST(StampAnnotation, BuiltAppearanceHoldsFrameTextAuthorAndDate)
{
    StampDocument stamps("stamp_build");
    StampAnnotation stamp(&stamps.doc.repository(), &stamps.streams);
    stamp.SetRect(Math::Rectangle(100, 100, 300, 160));
    // The appearance shows the creation date, so the test fixes it here; the expected text below
    // is this same time.
    stamp.SetCreationDate(PDFDate("D:20240531140709Z"));

    // No text and no title: the frame, the empty text form and the date.
    std::shared_ptr<XObjectForm> form = FormOf(stamp.BuildAppearance());
    ASSERT_TRUE(form);
    // The box is the rectangle moved to the origin: 300 - 100 = 200 wide and 160 - 100 = 60 high.
    EXPECT_EQ(Box(form->GetFormBBox()), "[0 0 200 60]");
    const PageElementList& parts = form->GetContent()->GetChildren();
    // The parts keep the order frame, text, author, date. The text form stays in place even when
    // empty, but without a title the author is left out entirely and the date moves from index 3
    // to index 2.
    ASSERT_EQ(parts.size(), 3u);
    std::shared_ptr<XObjectForm> background = FormOf(parts[0]);
    std::shared_ptr<XObjectForm> text = FormOf(parts[1]);
    ASSERT_TRUE(background);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->GetContent()->GetChildren().empty());
    // The inset box leaves 10 units on each side: 200 - 10 = 190 and 60 - 10 = 50. The text,
    // author and date positions below are all measured from it.
    EXPECT_EQ(Box(text->GetFormBBox()), "[10 10 190 50]");
    auto date = std::dynamic_pointer_cast<BMCElement>(parts[2]);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->GetTag(), "StampDate");

    // The frame: corners of 50 x 0.125 = 6.25 from (5, 5) to (195, 55).
    const std::string frame = stamps.Content(*background);
    // In a PDF name #20 stands for a space.
    EXPECT_NE(frame.find("/Dynamic#20Background BMC"), std::string::npos) << frame;
    EXPECT_NE(frame.find("10 w"), std::string::npos) << frame;
    // The line is 10 wide and runs 5 inside the form's edge, so the stroke covers 0 to 10 and ends
    // where the inset box begins. With corners of 6.25 the straight parts end at 55 - 6.25 = 48.75
    // and 195 - 6.25 = 188.75. A corner curve uses its start as the first control point and the
    // outer corner as the second.
    EXPECT_NE(frame.find("5 48.75 m\n5 48.75 5 55 11.25 55 c\n188.75 55 l\n"), std::string::npos) << frame;
    EXPECT_NE(frame.find("195 11.25 195 5 188.75 5 c\n11.25 5 l\n11.25 5 5 5 5 11.25 c\n5 48.75 l\nh\n"),
        std::string::npos)
        << frame;

    // The date ends 10 units left of the inset box's right edge, 5 above its
    // bottom, without an offset for UTC.
    std::shared_ptr<XObjectForm> dateForm = FormOf(date->GetChildren().at(0));
    ASSERT_TRUE(dateForm);
    std::shared_ptr<CPhrase> datePhrase = PhraseOf(*dateForm);
    ASSERT_TRUE(datePhrase);
    EXPECT_EQ(datePhrase->GetUnicodeText(), u"2024.05.31 14:07:09");
    const Math::Rectangle dateBox = datePhrase->GetBBox();
    // The right end is 190 - 10 = 180. The left end is not checked, since it moves with the width
    // of the text in the font.
    EXPECT_NEAR(dateBox.x2, 180, 0.01);
    // The f value of the matrix is its vertical offset, here 10 + 5 = 15.
    EXPECT_NEAR(datePhrase->GetMatrix().f, 15, 0.01);

    // With a title and a text: the author at (20, 15) and the text fitted
    // into the upper 85 percent of the inset box.
    stamp.SetTitle(u"Alice");
    stamp.SetStampText(u"APPROVED");
    // The earlier parts list belongs to the form that is let go here, so the new list gets its own
    // name and the old one should not be used past this point.
    form = FormOf(stamp.BuildAppearance());
    ASSERT_TRUE(form);
    const PageElementList& titled = form->GetContent()->GetChildren();
    ASSERT_EQ(titled.size(), 4u);
    auto author = std::dynamic_pointer_cast<BMCElement>(titled[2]);
    ASSERT_TRUE(author);
    EXPECT_EQ(author->GetTag(), "StampAuthor");
    EXPECT_EQ(std::dynamic_pointer_cast<BMCElement>(titled[3])->GetTag(), "StampDate");
    std::shared_ptr<CPhrase> authorPhrase = PhraseOf(*FormOf(author->GetChildren().at(0)));
    ASSERT_TRUE(authorPhrase);
    EXPECT_EQ(authorPhrase->GetUnicodeText(), u"Alice");
    // The author starts as far from the left edge of the inset box as the date ends from the
    // right: 10 + 10 = 20. Both share the height of 15.
    EXPECT_NEAR(authorPhrase->GetMatrix().e, 20, 0.01);
    EXPECT_NEAR(authorPhrase->GetMatrix().f, 15, 0.01);

    std::shared_ptr<CPhrase> stampPhrase = PhraseOf(*FormOf(titled[1]));
    ASSERT_TRUE(stampPhrase);
    EXPECT_EQ(stampPhrase->GetUnicodeText(), u"APPROVED");
    const Math::Rectangle textBox = stampPhrase->GetBBox();
    EXPECT_GE(textBox.x1, 10 - 0.01);
    EXPECT_LE(textBox.x2, 190 + 0.01);
    // The lowest 15 percent of the inset box is kept free for the author and date: 0.15 x 40 = 6,
    // so the text has to lie between 16 and 50. The 0.01 allows for rounding.
    EXPECT_GE(textBox.y1, 10 + 0.15f * 40 - 0.01);
    EXPECT_LE(textBox.y2, 50 + 0.01);
    // Centred across.
    EXPECT_NEAR((textBox.x1 + textBox.x2) / 2, 100, 0.05);

    // Without the author and date the text may take the whole height.
    stamp.SetShowAuthorAndDate(false);
    form = FormOf(stamp.BuildAppearance());
    // Both marked parts are gone, which leaves the frame and the text. The text is now centred on
    // the whole inset box, at (10 + 50) / 2 = 30, and so reaches lower than it did above the
    // reserved strip.
    ASSERT_EQ(form->GetContent()->GetChildren().size(), 2u);
    const Math::Rectangle fullBox = PhraseOf(*FormOf(form->GetContent()->GetChildren()[1]))->GetBBox();
    EXPECT_LT(fullBox.y1, textBox.y1);
    EXPECT_NEAR((fullBox.y1 + fullBox.y2) / 2, 30, 0.05);
}

TEST(StampAnnotation, DateWithOffsetShowsTheHours)
{
    StampDocument stamps("stamp_offset");
    StampAnnotation stamp(&stamps.doc.repository(), &stamps.streams);
    stamp.SetRect(Math::Rectangle(0, 0, 300, 100));
    stamp.SetCreationDate(PDFDate("D:20240531140709+02'00'"));
    std::shared_ptr<XObjectForm> form = FormOf(stamp.BuildAppearance());
    // No title is set, so there is no author part and the date is the third one.
    auto date = std::dynamic_pointer_cast<BMCElement>(form->GetContent()->GetChildren().at(2));
    ASSERT_TRUE(date);
    // The time is shown as it stands in the date and is not converted to UTC: 14:07:09 stays, and
    // +02'00' adds only " +02" behind it.
    EXPECT_EQ(PhraseOf(*FormOf(date->GetChildren().at(0)))->GetUnicodeText(), u"2024.05.31 14:07:09 +02");
}

TEST(StampAnnotation, SmallAndEmptyRectanglesDrawNoText)
{
    struct Case {
        Math::Rectangle rect;
        const char* box;
        size_t parts;
    };
    // Without width or height the form keeps its box but gets no parts, not even a frame. The 15 x
    // 15 stamp still has all four, although its inset box would run from 10 to 15 - 10 = 5.
    const Case cases[] = {
        {Math::Rectangle(5, 5, 5, 5), "[0 0 0 0]", 0},
        {Math::Rectangle(5, 5, 105, 5), "[0 0 100 0]", 0},
        {Math::Rectangle(0, 0, 15, 15), "[0 0 15 15]", 4},
    };
    StampDocument stamps("stamp_small");
    for (const Case& c : cases) {
        SCOPED_TRACE(Box(c.rect));
        auto stamp =
            StampAnnotation::CreateNew(&stamps.doc.repository(), &stamps.streams, c.rect, u"VOID", u"Bob", 0x00AA00);
        std::shared_ptr<XObjectForm> form = FormOf(stamp->GetAppearance());
        ASSERT_TRUE(form);
        EXPECT_EQ(Box(form->GetFormBBox()), c.box);
        const PageElementList& parts = form->GetContent()->GetChildren();
        ASSERT_EQ(parts.size(), c.parts);
        // Gathers the stamp's own operators and, in the loop, those of its parts. Nested forms are
        // streams of their own in PDF, so the outer content alone would not show a bad number
        // inside them.
        std::string written = stamps.Content(*form);
        for (size_t i = 0; i < parts.size(); ++i) {
            std::shared_ptr<XObjectForm> part = FormOf(parts[i]);
            // The frame and the text are plain images. The author and date are marked content, for
            // which FormOf gives null, so their form is taken from the first child.
            if (!part) {
                auto marked = std::dynamic_pointer_cast<BMCElement>(parts[i]);
                ASSERT_TRUE(marked);
                part = FormOf(marked->GetChildren().at(0));
            }
            ASSERT_TRUE(part);
            // The inset box of a 15 x 15 stamp is turned inside out: no text.
            if (i > 0) {
                EXPECT_TRUE(part->GetContent()->GetChildren().empty());
            }
            written += stamps.Content(*part);
        }
        // Dividing by an empty or negative size could print one of these words, and neither is a
        // number that PDF can read.
        EXPECT_EQ(written.find("nan"), std::string::npos) << written;
        EXPECT_EQ(written.find("inf"), std::string::npos) << written;
        // The whole stamp writes into the file.
        stamp->Save(nullptr, nullptr);
        EXPECT_TRUE(stamp->GetReference());
    }
}

TEST(StampAnnotation, GivenAppearanceSetsTheColourAndIsKept)
{
    StampDocument stamps("stamp_given");
    auto stamp = StampAnnotation::CreateNew(&stamps.doc.repository(), &stamps.streams, Math::Rectangle(0, 0, 200, 60),
        u"DRAFT", u"", 0x0000FF);
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(Math::Rectangle(0, 0, 10, 10));
    form->SetContent(std::make_shared<PageElementSequence>());
    CElement_Graphics_State state;
    // The form itself stays empty. The fill colour of the image's state is what counts, as the
    // stamp takes its new colour from there.
    state.fillColor = Color::MakeRgb(1, 0, 0);
    auto given = std::make_shared<RasterImage>(std::string(), state, form);

    // Even though it is given as the rollover appearance, the image becomes the current one. Its
    // red also replaces the blue from CreateNew, on the stamp and on its popup.
    stamp->SetAppearance(given, kAppearanceRollover, "");
    EXPECT_EQ(stamp->GetAppearanceDictionary().GetRollover(), given);
    EXPECT_EQ(stamp->GetAppearance(), given);
    EXPECT_EQ(stamp->GetColor()->ToArray()->GetCount(), 3u);
    EXPECT_EQ(annotstest::Written(stamp->GetColor()->ToArray().get()), "[1 0 0]");
    EXPECT_EQ(annotstest::Written(stamp->GetPopup()->GetColor()->ToArray().get()), "[1 0 0]");
    EXPECT_TRUE(stamp->IsModified());

    // A colour change keeps a given normal appearance; a built one is drawn
    // again in the new colour.
    stamp->SetAppearance(given, kAppearanceNormal, "");
    stamp->SetColor(0x00FF00);
    EXPECT_EQ(stamp->GetAppearanceDictionary().GetNormal(), given);
    // This puts a drawn appearance in place of the given one, so from here on a colour change
    // redraws the stamp again.
    stamp->RebuildAppearance();
    // Held in a variable so that the redraw can't reuse its address, since the comparison below is
    // by address.
    std::shared_ptr<RasterImage> built = stamp->GetAppearance();
    stamp->SetColor(0xFF0000);
    EXPECT_NE(stamp->GetAppearance(), built);
    EXPECT_EQ(stamp->GetAppearanceDictionary().GetNormal(), stamp->GetAppearance());
    // The first child is the frame, whose stroke colour shows 0xFF0000 as 1 0 0.
    const std::string frame = stamps.Content(*FormOf(FormOf(stamp->GetAppearance())->GetContent()->GetChildren()[0]));
    EXPECT_NE(frame.find("1 0 0 RG"), std::string::npos) << frame;

    // A mode outside the three changes nothing.
    stamp->SetAppearance(nullptr, 3, "");
    // The null image passed with mode 3 has not cleared the normal appearance, nor separated it
    // from the current one.
    EXPECT_EQ(stamp->GetAppearanceDictionary().GetNormal(), stamp->GetAppearance());
}
