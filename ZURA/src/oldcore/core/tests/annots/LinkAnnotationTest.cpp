// Links: which of /A and /Dest is read, named destinations through the
// catalog, the highlighting mode, QuadPoints, the border style, the drawn
// border in each style, and what a rewrite keeps of the action and the
// destination.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/BevelDrawing.h"
#include "annots/BorderStyle.h"
#include "annots/LinkAnnotation.h"
#include "base/Core_Exception.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDF_Root.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// Builds a small PDF document with prepared link dictionaries, loads links from it or from
// dictionary text, and compares what they hold, draw and write back with exact PDF syntax.
// LinkObjects supplies the numbered objects, and LinkDocument joins them with a catalog through
// which links look up destination names. The helpers after it turn destinations, action trees and
// forms into values that are easy to compare. The LinkAnnotation tests each open their own
// LinkDocument under a different name, so a rewrite in one does not change the input of another.
// Tests of written entries call Save first and then fetch the object again.
std::map<int, std::string> LinkObjects()
{
    // The keys are the object numbers that the references in the values use: 70 takes its action
    // from 60, 74 its destination from 75. The names in 52 are kept in ascending order, as a PDF
    // name tree requires, so a new one has to go in its sorted place.
    return {
        {10, annotstest::FormStream(10)},
        // The catalog's /Dests dictionary and the Names tree's /Dests.
        {50, "<</chap1[3 0 R/XYZ 0 100 0]/chap2<</D[3 0 R/Fit]>>/bad<</D 7>>>>"},
        {51, "<</Dests 52 0 R>>"},
        {52, "<</Names[(broken)<</D(x)>>(sec1)[3 0 R/FitH 50](sec2)<</D[3 0 R/Fit]>>]>>"},
        {60, "<</S/URI/URI(https://example.org/a)>>"},
        {70, "<</Type/Annot/Subtype/Link/Rect[0 0 100 20]/A 60 0 R/Dest[3 0 R/Fit]/H/O/NM(l70)/StructParent 4>>"},
        {71, "<</Type/Annot/Subtype/Link/Rect[0 0 100 20]/A<</S/URI/URI(http://direct)>>/H/Q>>"},
        {72, "<</Type/Annot/Subtype/Link/Rect[0 0 100 20]/Dest/chap1>>"},
        {73, "<</Type/Annot/Subtype/Link/Rect[0 0 100 20]/Dest(sec2)>>"},
        {74, "<</Type/Annot/Subtype/Link/Rect[0 0 100 20]/Dest 75 0 R>>"},
        {75, "[3 0 R/Fit]"},
        {76, "<</Type/Annot/Subtype/Link/Rect[10 10 60 30]/AP<</N 10 0 R>>/Border[0 0 0]>>"},
    };
}

// Ties a document to a catalog built from text. Links hold raw pointers to the repository and the
// catalog, so a LinkDocument has to outlive the links loaded from it.
struct LinkDocument {
    explicit LinkDocument(const std::string& name) : doc(name, LinkObjects())
    {
        // Carries both lookup routes: destinations given as names go through /Dests (object 50),
        // those given as strings through the /Names tree (objects 51 and 52).
        std::unique_ptr<PDFObjectDictionary> dictionary =
            ParseDictionary("<</Type/Catalog/Pages 2 0 R/Dests 50 0 R/Names 51 0 R>>");
        catalog = std::make_unique<CPDF_Root>(&doc.file(), *dictionary, nullptr);
    }

    // Looks the object up on each call, so a call made after Save sees the rewritten entries.
    PDFObjectDictionary* Dictionary(int number) { return PDFObjectCast<PDFObjectDictionary>(doc.Object(number)); }

    // Passes the object's own reference along, so a later Save rewrites that same object and
    // Dictionary(number) shows the result.
    std::shared_ptr<LinkAnnotation> Load(int number)
    {
        auto link = std::make_shared<LinkAnnotation>(&doc.repository(), catalog.get());
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        EXPECT_TRUE(link->LoadDictionary(Dictionary(number), &reference));
        return link;
    }

    // Loads a link that has no object of its own: the reference is null until Save assigns one.
    // The parsed dictionary is destroyed on return, so later checks rest on what the link took
    // over while loading.
    std::shared_ptr<LinkAnnotation> LoadText(const std::string& text)
    {
        auto link = std::make_shared<LinkAnnotation>(&doc.repository(), catalog.get());
        std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(text);
        EXPECT_TRUE(link->LoadDictionary(dictionary.get(), nullptr));
        return link;
    }

    // Writes the form's content as the operators that would go into the file, using the form's own
    // resources. The appearance has to hold a form, because the cast result is used directly;
    // FormOf is the variant that yields null.
    std::string Content(const std::shared_ptr<RasterImage>& appearance)
    {
        auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject());
        CMemory_Output_Buffer out;
        doc.repository().SaveContent(*form->GetContent(), out, form->GetResources());
        return out.TakeString();
    }

    // Declared before the catalog, which is built on doc.file(): members are constructed in this
    // order and destroyed in reverse.
    GraphicsDocument doc;
    std::unique_ptr<CPDF_Root> catalog;
};

// Gives the destination as it would be written, or "(none)", the same marker that Entry gives for
// an absent key.
std::string Dest(const LinkAnnotation& link)
{
    return link.GetDest() ? Written(link.GetDest()->Save().get()) : "(none)";
}

// Walks the sibling chain below the root, so it counts top-level actions and not ones nested under
// them. A missing tree and an empty tree both give 0.
size_t ActionCount(const LinkAnnotation& link)
{
    if (!link.GetActionTree())
        return 0;
    size_t count = 0;
    for (auto* node = link.GetActionTree()->GetTree().GetRoot().firstChild; node; node = node->next)
        ++count;
    return count;
}

// Gives null for a missing appearance as well as for one that holds no form, so a test can assert
// on the result before using it.
std::shared_ptr<XObjectForm> FormOf(const std::shared_ptr<RasterImage>& appearance)
{
    return appearance ? std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()) : nullptr;
}

} // namespace

TEST(LinkAnnotation, ActionOrDestinationAsStored)
{
    LinkDocument links("link_targets");
    // A wins over Dest.
    std::shared_ptr<LinkAnnotation> both = links.Load(70);
    EXPECT_EQ(ActionCount(*both), 1u);
    EXPECT_EQ(both->GetActionTree()->GetTree().GetRoot().firstChild->value->GetKind(), PDFAction::URI);
    EXPECT_EQ(Dest(*both), "(none)");
    EXPECT_EQ(both->GetHighlightMode(), LinkAnnotation::kHighlightOutline);

    // An A that is no dictionary gives neither.
    std::shared_ptr<LinkAnnotation> neither = links.LoadText("<</Rect[0 0 1 1]/A(x)/Dest[3 0 R/Fit]>>");
    // The mere presence of /A decides: the valid /Dest beside it is not used as a fallback.
    EXPECT_EQ(ActionCount(*neither), 0u);
    EXPECT_EQ(Dest(*neither), "(none)");

    struct Case {
        const char* dictionary;
        const char* dest;
    };
    // Direct arrays, names and strings resolve, whether the catalog stores the target as an array
    // (chap1, sec1) or as a dictionary with /D (chap2, sec2). A reference to an array gives no
    // destination here, although object 75 holds a valid one. Unknown names and a number give none
    // either, without an error.
    const Case cases[] = {
        {"<</Rect[0 0 1 1]/Dest[3 0 R/Fit]>>", "[3 0 R/Fit]"},
        {"<</Rect[0 0 1 1]/Dest 75 0 R>>", "(none)"},
        {"<</Rect[0 0 1 1]/Dest/chap1>>", "[3 0 R/XYZ 0 100 0]"},
        {"<</Rect[0 0 1 1]/Dest/chap2>>", "[3 0 R/Fit]"},
        {"<</Rect[0 0 1 1]/Dest/nowhere>>", "(none)"},
        {"<</Rect[0 0 1 1]/Dest(sec1)>>", "[3 0 R/FitH 50]"},
        {"<</Rect[0 0 1 1]/Dest<73656332>>>", "[3 0 R/Fit]"},
        {"<</Rect[0 0 1 1]/Dest(nowhere)>>", "(none)"},
        {"<</Rect[0 0 1 1]/Dest 12>>", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        EXPECT_EQ(Dest(*links.LoadText(c.dictionary)), c.dest);
    }

    // A named destination whose /D is of the wrong kind is an error of the
    // link's entries.
    LinkAnnotation broken(&links.doc.repository(), links.catalog.get());
    // The name is found in object 52, but its /D is a string. That differs from (nowhere) above,
    // which is not found and just leaves the link without a destination.
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<</Rect[0 0 1 1]/Dest(broken)>>");
    try {
        broken.LoadDictionary(dictionary.get(), nullptr);
        // Reached when LoadDictionary returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const CDocument_Exception& e) {
        EXPECT_EQ(e.GetCode(), ECE_BadLinkEntry);
        EXPECT_NE(std::string(e.what()).find("Link annotations: Dest not an array"), std::string::npos);
    }

    // Without a catalog names find nothing.
    LinkAnnotation alone(&links.doc.repository(), nullptr);
    dictionary = ParseDictionary("<</Rect[0 0 1 1]/Dest/chap1>>");
    // Loading still succeeds; /chap1, which resolves with the catalog above, is left without a
    // destination.
    EXPECT_TRUE(alone.LoadDictionary(dictionary.get(), nullptr));
    EXPECT_FALSE(alone.GetDest());
}

TEST(LinkAnnotation, HighlightQuadPointsAndBorderStyleAsRead)
{
    LinkDocument links("link_entries");
    struct Mode {
        const char* h;
        int32_t mode;
    };
    // Four names have their own mode. An unknown name, a string instead of a name, and a missing
    // /H (the empty text) all fall back to 0, the mode of /N.
    const Mode modes[] = {{"/N", 0}, {"/I", 1}, {"/O", 2}, {"/P", 3}, {"/Q", 0}, {"(I)", 0}, {"", 0}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.h);
        std::string text = "<</Rect[0 0 1 1]";
        if (*m.h)
            text += std::string("/H") + m.h;
        EXPECT_EQ(links.LoadText(text + ">>")->GetHighlightMode(), m.mode);
    }

    // 17 numbers: two tetragons, the last number left over.
    std::shared_ptr<LinkAnnotation> quads =
        links.LoadText("<</Rect[0 0 100 20]/QuadPoints[1 2 3 4 5 6 7 8 11 12 13 14 15 16 17 18 99]>>");
    ASSERT_EQ(quads->GetQuadPoints().size(), 2u);
    // The file's point order differs from the tetragon's: the pairs 1 2, 3 4, 5 6, 7 8 go to p0,
    // p3, p2 and p1. Writing has to undo this swap, which the comparison after Save checks.
    const Math::Tetragon& first = quads->GetQuadPoints()[0];
    EXPECT_EQ(first.p0.x, 1);
    EXPECT_EQ(first.p1.x, 7);
    EXPECT_EQ(first.p2.x, 5);
    EXPECT_EQ(first.p3.x, 3);
    // The link came from text and has no object yet; Save creates one even without a collector,
    // and the entries are read back through the new reference.
    quads->Save(nullptr, nullptr);
    ASSERT_TRUE(quads->GetReference());
    auto* written = PDFObjectCast<PDFObjectDictionary>(links.doc.file().LoadObjByRef(*quads->GetReference()));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "QuadPoints"), "[1 2 3 4 5 6 7 8 11 12 13 14 15 16 17 18]");

    struct Style {
        const char* dictionary;
        float width;
        int32_t style;
    };
    // /BS wins over /Border (4, not 9), a negative width falls back to 1, and a dash array as
    // fourth /Border element makes the style dashed.
    const Style styles[] = {
        {"<</Rect[0 0 1 1]>>", 1, BorderStyle::Solid},
        {"<</Rect[0 0 1 1]/Border[0 0 3]>>", 3, BorderStyle::Solid},
        {"<</Rect[0 0 1 1]/Border[0 0 -2]>>", 1, BorderStyle::Solid},
        {"<</Rect[0 0 1 1]/Border[0 0 2[3 1]]>>", 2, BorderStyle::Dashed},
        {"<</Rect[0 0 1 1]/BS<</W 4/S/B>>/Border[0 0 9]>>", 4, BorderStyle::Beveled},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(s.dictionary);
        std::shared_ptr<LinkAnnotation> link = links.LoadText(s.dictionary);
        ASSERT_TRUE(link->GetBorderStyle());
        EXPECT_EQ(link->GetBorderStyle()->width, s.width);
        EXPECT_EQ(link->GetBorderStyle()->style, s.style);
        EXPECT_EQ(link->GetBorderWidth(), s.width);
    }
    // A BS that is no dictionary: no style, the Border width counts.
    std::shared_ptr<LinkAnnotation> odd = links.LoadText("<</Rect[0 0 1 1]/BS 5/Border[0 0 2]>>");
    EXPECT_FALSE(odd->GetBorderStyle());
    EXPECT_EQ(odd->GetBorderWidth(), 2);
}

TEST(LinkAnnotation, BorderDrawnInEachStyle)
{
    LinkDocument links("link_border");
    struct Case {
        const char* dictionary;
        const char* content;
    };
    // The stroke is centred on its path, so the rectangle is inset by half the width: width 2 in
    // 100 by 20 gives 1 1 98 18. Width 1 is the PDF default and writes no w operator. Dash arrays
    // that are all zero or hold a negative number are dropped, leaving a solid line. The underline
    // runs at half its width above the bottom edge.
    const Case cases[] = {
        // No BS, Border or C: solid black, width 1.
        {"<</Rect[0 0 100 20]>>", "0 0 0 RG\n.5 .5 99 19 re\nS\n"},
        {"<</Rect[0 0 100 20]/BS<</W 0>>>>", ""},
        // 10 high with width 8: drawn with width 5.
        {"<</Rect[0 0 100 10]/BS<</W 8>>/C[0 0 1]>>", "0 0 1 RG\n5 w\n2.5 2.5 95 5 re\nS\n"},
        {"<</Rect[0 0 100 20]/BS<</W 2/S/D/D[3 1]>>>>", "0 0 0 RG\n2 w\n[3 1 ]0 d\n1 1 98 18 re\nS\n"},
        {"<</Rect[0 0 100 20]/BS<</W 2/S/D/D[0 0]>>>>", "0 0 0 RG\n2 w\n1 1 98 18 re\nS\n"},
        {"<</Rect[0 0 100 20]/BS<</W 2/S/D/D[3 -1]>>>>", "0 0 0 RG\n2 w\n1 1 98 18 re\nS\n"},
        {"<</Rect[0 0 100 20]/BS<</W 2/S/U>>>>", "0 0 0 RG\n0 w\n0 0 100 20 re\nn\n2 w\n0 1 m\n100 1 l\nS\n"},
        {"<</Rect[0 0 0 20]/BS<</W 2>>>>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        std::shared_ptr<LinkAnnotation> link = links.LoadText(c.dictionary);
        std::shared_ptr<RasterImage> appearance = link->GetAppearance();
        ASSERT_TRUE(appearance);
        // The drawn appearance is also stored as the link's normal appearance, as the same object
        // and not a copy.
        EXPECT_EQ(link->GetAppearanceDictionary().GetNormal(), appearance);
        const std::string content = links.Content(appearance);
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(content.find("nan"), std::string::npos);
    }

    // Beveled and inset: the frame, then the light and the dark band.
    for (const char* style : {"B", "I"}) {
        SCOPED_TRACE(style);
        std::shared_ptr<LinkAnnotation> link =
            links.LoadText(std::string("<</Rect[0 0 100 20]/BS<</W 2/S/") + style + ">>>>");
        auto form = FormOf(link->GetAppearance());
        ASSERT_TRUE(form);
        const PageElementList& children = form->GetContent()->GetChildren();
        // Asserted before indexing: child 0 is the frame, 1 the band along the left and top, 2 the
        // band along the bottom and right.
        ASSERT_EQ(children.size(), 3u);
        auto upper = std::dynamic_pointer_cast<VectorImage>(children[1]);
        auto lower = std::dynamic_pointer_cast<VectorImage>(children[2]);
        ASSERT_TRUE(upper);
        ASSERT_TRUE(lower);
        EXPECT_EQ(upper->paintOperator, VectorImage::Fill);
        // These are the grays expected for the upper and the lower band. Inset swaps them, so for
        // "I" the upper band gets 0.5 and the lower 0.75.
        const float light = *style == 'B' ? 0.75f : 0.5f;
        const float dark = *style == 'B' ? 0.5f : 0.75f;
        EXPECT_EQ(upper->GetGraphicsState().fillColor->GetComponents().at(0), light);
        EXPECT_EQ(lower->GetGraphicsState().fillColor->GetComponents().at(0), dark);
        CMemory_Output_Buffer out;
        upper->SavePath(out);
        // The band starts inside the frame of width 2 and is 1 thick: outer corners at 2 and 98 by
        // 18, inner ones at 3 and 97 by 17. Both bands share the slanted edges 2 2 to 3 3 and 98
        // 18 to 97 17, so they meet without overlapping.
        EXPECT_EQ(out.TakeString(), "2 2 m\n2 18 l\n98 18 l\n97 17 l\n3 17 l\n3 3 l\nh\n");
        CMemory_Output_Buffer lowerOut;
        lower->SavePath(lowerOut);
        EXPECT_EQ(lowerOut.TakeString(), "2 2 m\n98 2 l\n98 18 l\n97 17 l\n97 3 l\n3 3 l\nh\n");
    }
}

TEST(BevelDrawing, BoxWithoutAreaDrawsNothing)
{
    const CElement_Graphics_State state;
    // Zero width, zero height and an infinite width; the last would put non-finite coordinates
    // into the path.
    for (const Math::Rectangle& box : {Math::Rectangle(0, 0, 0, 10), Math::Rectangle(5, 5, 50, 5),
             Math::Rectangle(0, 0, std::numeric_limits<float>::infinity(), 10)}) {
        PageElementSequence content;
        DrawBevel(content, 1, box, state, Color::MakeGray(0.75f), Color::MakeGray(0.5f));
        EXPECT_TRUE(content.GetChildren().empty());
    }
    PageElementSequence content;
    DrawBevel(content, 1, Math::Rectangle(10, 10, 40, 30), state, Color::MakeGray(0.75f), Color::MakeGray(0.5f));
    // Just the two bands: the frame seen in the link's beveled border is not part of DrawBevel.
    EXPECT_EQ(content.GetChildren().size(), 2u);
}

TEST(LinkAnnotation, AppearanceFromTheFileIsNotDrawnOver)
{
    LinkDocument links("link_ap");
    auto stored =
        std::dynamic_pointer_cast<XObjectForm>(links.doc.repository().GetXObject(links.doc.Object(10), nullptr));
    std::shared_ptr<LinkAnnotation> link = links.Load(76);
    std::shared_ptr<XObjectForm> form = FormOf(link->GetAppearance());
    ASSERT_TRUE(form);
    // No reference means a newly made form, not object 10 from the file. Its box is the link's
    // size moved to the origin, 60-10 by 30-10, and it is empty because /Border gives width 0.
    EXPECT_FALSE(form->GetReference());
    EXPECT_EQ(Written(std::make_unique<PDFObjectArray>(form->GetFormBBox()).get()), "[0 0 50 20]");
    EXPECT_TRUE(form->GetContent()->GetChildren().empty());
    if (stored) {
        EXPECT_EQ(Written(std::make_unique<PDFObjectArray>(stored->GetFormBBox()).get()), "[0 0 10 10]");
    }

    // A form the link made itself and has not written is reused.
    link->SetColor(0xFF0000);
    // The same form object is expected after the colour change, since it has not been saved in
    // between.
    EXPECT_EQ(FormOf(link->GetAppearance()), form);
    EXPECT_TRUE(link->IsModified());
}

TEST(LinkAnnotation, RewriteKeepsUnchangedActionsAndDestinations)
{
    LinkDocument links("link_rewrite");
    std::shared_ptr<LinkAnnotation> indirect = links.Load(70);
    std::shared_ptr<LinkAnnotation> direct = links.Load(71);
    std::shared_ptr<LinkAnnotation> named = links.Load(72);
    std::shared_ptr<LinkAnnotation> tree = links.Load(73);

    // Unchanged links write nothing.
    PDFObjectArray collector;
    for (const auto& link : {indirect, direct, named, tree})
        link->Save(&collector, nullptr);
    // An unmodified link still adds its reference to the collector, in call order, so the page's
    // list stays complete.
    EXPECT_EQ(Written(&collector), "[70 0 R 71 0 R 72 0 R 73 0 R]");

    for (const auto& link : {indirect, direct, named, tree}) {
        // Changing the colour marks the link as modified, which forces a rewrite without touching
        // action, destination or mode.
        link->SetColor(0x00FF00);
        EXPECT_TRUE(link->IsModified());
        std::unique_ptr<PDFObject> reference = link->Save(nullptr, nullptr);
        ASSERT_TRUE(reference);
        EXPECT_FALSE(link->IsModified());
    }
    const PDFObjectDictionary& a = *links.Dictionary(70);
    EXPECT_EQ(Entry(a, "A"), "60 0 R");
    // The link ignored this /Dest while loading because /A was present, yet the rewrite has to
    // keep it.
    EXPECT_EQ(Entry(a, "Dest"), "[3 0 R/Fit]");
    EXPECT_EQ(Entry(a, "H"), "/O");
    EXPECT_EQ(Entry(a, "NM"), "(l70)");
    EXPECT_EQ(Entry(a, "StructParent"), "4");
    EXPECT_EQ(Entry(a, "C"), "[0 1 0]");
    EXPECT_EQ(Entry(*links.Dictionary(71), "A"), "<</S/URI/URI(http://direct)>>");
    // Kept as stored, although the unknown name reads as mode 0. Likewise link 72, which has no
    // /H, does not gain one below.
    EXPECT_EQ(Entry(*links.Dictionary(71), "H"), "/Q");
    EXPECT_EQ(Entry(*links.Dictionary(72), "Dest"), "/chap1");
    EXPECT_EQ(Entry(*links.Dictionary(72), "H"), "(none)");
    // The name itself is written back, not the array it resolves to, so the link keeps following
    // the catalog.
    EXPECT_EQ(Entry(*links.Dictionary(73), "Dest"), "(sec2)");

    // A new action is written as a new object, once.
    indirect->SetAction(LinkAnnotation::MakeUriAction(links.catalog.get(), "https://example.org/b"), true);
    indirect->Save(nullptr, nullptr);
    // Holds the text of the reference to the new action. After a further Save it has to be the
    // same, or every rewrite would add another action object.
    const std::string first = Entry(*links.Dictionary(70), "A");
    EXPECT_NE(first, "60 0 R");
    auto* action = PDFObjectCast<PDFObjectDictionary>(
        links.doc.file().LoadObjByRef(*PDFObjectCast<PDFObjectReference>(links.Dictionary(70)->Get("A"))));
    ASSERT_TRUE(action);
    EXPECT_EQ(Entry(*action, "URI"), "(https://example.org/b)");
    indirect->SetColor(0x0000FF);
    indirect->Save(nullptr, nullptr);
    EXPECT_EQ(Entry(*links.Dictionary(70), "A"), first);

    // A new destination replaces the action; a new mode is written.
    auto dest = std::make_shared<CPDF_Destination>();
    // A destination set by page index is written with the number, so [0/Fit] is expected instead
    // of a page reference.
    dest->SetPageIndex(0);
    dest->SetFitType(CPDF_Destination::Fit);
    indirect->SetDest(dest);
    indirect->SetHighlightMode(LinkAnnotation::kHighlightPush);
    indirect->Save(nullptr, nullptr);
    EXPECT_EQ(Entry(*links.Dictionary(70), "A"), "(none)");
    EXPECT_EQ(Entry(*links.Dictionary(70), "Dest"), "[0/Fit]");
    EXPECT_EQ(Entry(*links.Dictionary(70), "H"), "/P");
}

TEST(LinkAnnotation, NewLinkToAUri)
{
    LinkDocument links("link_new");
    auto link =
        LinkAnnotation::CreateNew(&links.doc.repository(), links.catalog.get(), Math::Rectangle(10, 20, 110, 40),
            LinkAnnotation::MakeUriAction(links.catalog.get(), "https://example.org/new"));
    // The rectangle is 110-10 by 40-20, so the drawing equals the default border of a 100 by 20
    // link.
    EXPECT_EQ(links.Content(link->GetAppearance()), "0 0 0 RG\n.5 .5 99 19 re\nS\n");
    PDFObjectArray collector;
    link->Save(&collector, nullptr);
    ASSERT_TRUE(link->GetReference());
    EXPECT_EQ(collector.GetCount(), 1u);
    auto* written = PDFObjectCast<PDFObjectDictionary>(links.doc.file().LoadObjByRef(*link->GetReference()));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Link");
    // A new link writes its default mode, colour and border style explicitly, unlike a loaded
    // link, whose missing /H stays missing.
    EXPECT_EQ(Entry(*written, "H"), "/N");
    EXPECT_EQ(Entry(*written, "C"), "[0 0 0]");
    EXPECT_EQ(Entry(*written, "BS"), "<</D[3]/S/S/W 1>>");
    EXPECT_EQ(Entry(*written, "Dest"), "(none)");
    auto* action =
        PDFObjectCast<PDFObjectDictionary>(links.doc.file()
                                               .LoadObjByRef(*PDFObjectCast<PDFObjectReference>(written->Get("A"))));
    ASSERT_TRUE(action);
    EXPECT_EQ(Entry(*action, "S"), "/URI");
    EXPECT_EQ(Entry(*action, "URI"), "(https://example.org/new)");

    // Once written, its form is not drawn over: a change draws a new one.
    const std::shared_ptr<XObjectForm> savedForm = FormOf(link->GetAppearance());
    link->SetColor(0xFF0000);
    // Compare the stored-appearance test, where an unsaved form is reused. Here Save has come in
    // between, so the colour change needs a new form.
    EXPECT_NE(FormOf(link->GetAppearance()), savedForm);
    EXPECT_EQ(links.Content(link->GetAppearance()), "1 0 0 RG\n.5 .5 99 19 re\nS\n");
    // Wraps the saved form again so that Content can print it: it still has the black border, so
    // the red one was not drawn into it.
    EXPECT_EQ(links.Content(std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), savedForm)),
        "0 0 0 RG\n.5 .5 99 19 re\nS\n");

    // Zero size: an empty form, nothing that is not a number.
    auto empty = LinkAnnotation::CreateNew(&links.doc.repository(), links.catalog.get(),
        Math::Rectangle(10, 20, 10, 20), nullptr);
    EXPECT_EQ(links.Content(empty->GetAppearance()), "");
    EXPECT_EQ(Written(std::make_unique<PDFObjectArray>(FormOf(empty->GetAppearance())->GetFormBBox()).get()),
        "[0 0 0 0]");
    // Neither the zero size nor the null action prevents saving; the link still gets its own
    // object.
    empty->Save(nullptr, nullptr);
    EXPECT_TRUE(empty->GetReference());
}
