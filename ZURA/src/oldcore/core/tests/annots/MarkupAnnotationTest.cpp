// Markup annotations and popups: the markup entries, the popup every markup
// annotation owns, groups that follow their primary, reply threads, and
// writing popups into the file. Hostile threads (loops, self links, very
// deep chains) must end at once.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/MarkupAnnotation.h"
#include "base/CoreStrings.h"
#include "base/Core_Exception.h"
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

// 10 is a form; 20 a popup, 21 a popup without Rect, 22 not a dictionary.
std::map<int, std::string> Objects()
{
    return {
        {10, annotstest::FormStream(10)},
        {20, "<</Type/Annot/Subtype/Popup/Rect[300 400 500 600]/Open true/Parent 30 0 R/NM(pop)>>"},
        {21, "<</Type/Annot/Subtype/Popup/Open true>>"},
        {22, "[1 2 3]"},
        {23, "(Indirect subject)"},
    };
}

std::shared_ptr<MarkupAnnotation> LoadMarkup(GraphicsDocument& doc, const std::string& text,
    const PDFObjectReference* reference = nullptr)
{
    auto annotation = std::make_shared<MarkupAnnotation>(&doc.repository(), kAnnotCaret);
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(text);
    EXPECT_TRUE(dictionary) << text;
    EXPECT_TRUE(annotation->LoadDictionary(dictionary.get(), reference)) << text;
    return annotation;
}

// A markup annotation read from an object of the given number, replying to
// the object irt (0: none) with the reply type (empty: none).
std::shared_ptr<MarkupAnnotation> Numbered(GraphicsDocument& doc, uint32_t number, uint32_t irt,
    const std::string& replyType = "")
{
    std::string text = "<</Rect[0 0 10 10]/T(T" + std::to_string(number) + ")";
    if (irt)
        text += "/IRT " + std::to_string(irt) + " 0 R";
    if (!replyType.empty())
        text += "/RT/" + replyType;
    const PDFObjectReference reference(number, 0);
    return LoadMarkup(doc, text + ">>", &reference);
}

std::string Rect(const Annotation& annotation)
{
    PDFObjectArray array(annotation.GetRect());
    return Written(&array);
}

} // namespace

TEST(MarkupAnnotation, ReadsAndWritesTheMarkupEntries)
{
    GraphicsDocument doc("markup_entries", Objects());
    std::shared_ptr<MarkupAnnotation> markup = LoadMarkup(doc,
        "<</Rect[0 0 10 10]/Contents(old)/CreationDate(D:20200102030405Z)/IRT 40 0 R/Subj 23 0 R/T<FEFF03A9>"
        "/RC(<p>rich</p>)/CA 0.5/RT/Group/Sy/P/RD[1 1 1 1]>>");
    EXPECT_EQ(markup->GetCreationDate()->ToString(), "D:20200102030405Z");
    ASSERT_TRUE(markup->GetInReplyTo());
    EXPECT_EQ(markup->GetInReplyTo()->GetNumber(), 40u);
    EXPECT_EQ(markup->GetSubject(), u"Indirect subject");
    EXPECT_EQ(markup->GetTitle(), u"\u03A9");
    EXPECT_EQ(markup->GetRichContents(), u"<p>rich</p>");
    EXPECT_EQ(markup->GetOpacity(), 0.5f);
    EXPECT_EQ(markup->GetReplyType(), u"Group");
    EXPECT_TRUE(markup->IsMarkup());

    std::unique_ptr<PDFObjectDictionary> saved = markup->SaveMarkupDictionary(nullptr);
    EXPECT_EQ(Entry(*saved, "CreationDate"), "(D:20200102030405Z)");
    EXPECT_EQ(Entry(*saved, "IRT"), "40 0 R");
    EXPECT_EQ(Entry(*saved, "Subj"), "(Indirect subject)");
    EXPECT_EQ(Entry(*saved, "T"), Written(PDFObjectLiteral::FromText(u"\u03A9").get()));
    EXPECT_EQ(Entry(*saved, "RC"), "(<p>rich</p>)");
    EXPECT_EQ(Entry(*saved, "CA"), ".5");
    EXPECT_EQ(Entry(*saved, "RT"), "/Group");
    // Entries of the subtype that this model does not read stay.
    EXPECT_EQ(Entry(*saved, "Sy"), "/P");
    EXPECT_EQ(Entry(*saved, "RD"), "[1 1 1 1]");
    // An IRT object given by the caller wins over the stored one.
    const PDFObjectReference given(41, 0);
    EXPECT_EQ(Entry(*markup->SaveMarkupDictionary(&given), "IRT"), "41 0 R");

    // Emptied entries are dropped; CA is always written.
    markup->SetContents(u"Text");
    EXPECT_EQ(Entry(*markup->SaveMarkupDictionary(nullptr), "Contents"), "(Text)");
    markup->SetContents(u"");
    markup->SetTitle(u"");
    markup->SetSubject(u"");
    markup->SetRichContents(u"");
    saved = markup->SaveMarkupDictionary(nullptr);
    for (const char* key : {"Contents", "T", "Subj", "RC"})
        EXPECT_EQ(Entry(*saved, key), "(none)") << key;

    // Wrong kinds keep the defaults: a direct IRT, a rich-text stream, a
    // CA that is no number, an RT that is no name.
    std::shared_ptr<MarkupAnnotation> plain =
        LoadMarkup(doc, "<</Rect[0 0 10 10]/IRT<</Rect[0 0 1 1]>>/RC 10 0 R/CA/Half/RT(R)/CreationDate 5>>");
    EXPECT_FALSE(plain->GetInReplyTo());
    EXPECT_TRUE(plain->GetRichContents().empty());
    EXPECT_EQ(plain->GetOpacity(), 1.0f);
    EXPECT_TRUE(plain->GetReplyType().empty());
    EXPECT_GE(plain->GetCreationDate()->GetYear(), 2024);
    saved = plain->SaveMarkupDictionary(nullptr);
    EXPECT_EQ(Entry(*saved, "CA"), "1");
    for (const char* key : {"IRT", "RC", "RT"})
        EXPECT_EQ(Entry(*saved, key), "(none)") << key;
}

TEST(MarkupAnnotation, PopupIsReadOrMadeOverTheAnnotation)
{
    struct Case {
        const char* popup;
        bool read;          // the popup of the file, else a new one
        const char* rect;   // of the popup
        uint32_t self = 50; // the annotation's object
    };
    const Case cases[] = {
        {"/Popup 20 0 R", true, "[300 400 500 600]"},
        {"/Popup<</Rect[1 2 3 4]/Open true>>", true, "[1 2 3 4]"},
        {"", false, "[10 20 30 40]"},
        {"/Popup 22 0 R", false, "[10 20 30 40]"},
        {"/Popup 21 0 R", false, "[10 20 30 40]"},
        {"/Popup 99 0 R", false, "[10 20 30 40]"},
        {"/Popup(none)", false, "[10 20 30 40]"},
        // A popup that names the annotation itself would be written over it.
        {"/Popup 20 0 R", false, "[10 20 30 40]", 20},
    };
    GraphicsDocument doc("markup_popups", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        const PDFObjectReference self(c.self, 0);
        std::shared_ptr<MarkupAnnotation> markup =
            LoadMarkup(doc, std::string("<</Rect[10 20 30 40]") + c.popup + ">>", &self);
        std::shared_ptr<PopupAnnotation> popup = markup->GetPopup();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->GetSubtype(), kAnnotPopup);
        EXPECT_EQ(Rect(*popup), c.rect);
        EXPECT_EQ(popup->IsOpen(), c.read);
        EXPECT_EQ(popup->IsModified(), !c.read);
        // Only a new popup or one read from a direct dictionary lacks a
        // reference; the annotation itself is unchanged.
        EXPECT_EQ(popup->GetReference() != nullptr, c.read && c.popup[6] != '<');
        EXPECT_FALSE(markup->IsModified());
        EXPECT_EQ(markup->IsModifiedTree(), !c.read);
    }
}

TEST(MarkupAnnotation, InitNewPlacesThePopupBesideTheAnnotation)
{
    GraphicsDocument doc("markup_init", Objects());
    MarkupAnnotation markup(&doc.repository(), kAnnotCaret);
    EXPECT_FALSE(markup.GetPopup());
    markup.SetRect(Math::Rectangle(100, 200, 120, 220));
    markup.InitNew();
    std::shared_ptr<PopupAnnotation> popup = markup.GetPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(Rect(*popup), "[170 30 350 150]");
    EXPECT_TRUE(popup->IsModified());
    EXPECT_FALSE(popup->GetReference());
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_GE(popup->GetModificationDate()->GetYear(), 2024);
}

TEST(MarkupAnnotation, SavingWithoutPopupFails)
{
    GraphicsDocument doc("markup_nopopup", Objects());
    MarkupAnnotation markup(&doc.repository(), kAnnotCaret);
    try {
        markup.SaveMarkupDictionary(nullptr);
        FAIL() << "no exception";
    } catch (const CAnnotations_Exception& error) {
        EXPECT_EQ(error.GetCode(), ECE_MissingPopup);
        EXPECT_EQ(error.GetCode(), 61);
        EXPECT_NE(std::string(error.what()).find("Missing markup annotation Popup"), std::string::npos) << error.what();
    }
}

TEST(MarkupAnnotation, GroupMembersFollowTheirLivePrimary)
{
    GraphicsDocument doc("markup_group", Objects());
    std::shared_ptr<MarkupAnnotation> a = Numbered(doc, 10, 0);
    std::shared_ptr<MarkupAnnotation> b = Numbered(doc, 11, 10, "Group");
    std::shared_ptr<MarkupAnnotation> c = Numbered(doc, 12, 10, "Group");
    a->SetModificationDate(PDFDate("D:20000101000000Z"));
    a->SetModified(false);
    ASSERT_TRUE(b->SetPrimary(a));
    ASSERT_TRUE(c->SetPrimary(a));

    // Setting through B changes A and stamps A's date.
    b->SetTitle(u"Shared");
    EXPECT_EQ(Core::WStringToUtf8(a->GetTitle()), "Shared");
    EXPECT_EQ(Core::WStringToUtf8(c->GetTitle()), "Shared");
    EXPECT_TRUE(a->IsModified());
    EXPECT_FALSE(b->IsModified());
    EXPECT_GE(a->GetModificationDate()->GetYear(), 2024);
    EXPECT_EQ(b->GetModificationDate(), a->GetModificationDate());
    c->SetSubject(u"About");
    EXPECT_EQ(Core::WStringToUtf8(b->GetSubject()), "About");
    b->SetContents(u"Body");
    EXPECT_EQ(a->GetContents(), u"Body");
    EXPECT_TRUE(b->GetContents().empty());
    b->SetCreationDate(PDFDate("D:20011111111111Z"));
    EXPECT_EQ(c->GetCreationDate()->ToString(), "D:20011111111111Z");
    b->SetModificationDate(PDFDate("D:20020202020202Z"));
    EXPECT_EQ(a->GetModificationDate()->ToString(), "D:20020202020202Z");
    EXPECT_EQ(b->GetPopup(), a->GetPopup());

    // The colour goes to the primary and its popup.
    c->SetColor(0x00FF00);
    ASSERT_TRUE(a->GetColor());
    EXPECT_EQ(a->GetColor()->GetComponents(), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(a->GetPopup()->GetColor()->GetComponents(), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(b->GetColor(), a->GetColor());

    // A member writes its own entries.
    EXPECT_EQ(Entry(*b->SaveMarkupDictionary(nullptr), "T"), "(T11)");

    // Once the primary is deleted, each member is itself again.
    a->SetDeleted(true);
    EXPECT_EQ(Core::WStringToUtf8(b->GetTitle()), "T11");
    EXPECT_NE(b->GetPopup(), a->GetPopup());
    EXPECT_FALSE(b->GetColor());
    b->SetTitle(u"Own");
    EXPECT_EQ(Core::WStringToUtf8(a->GetTitle()), "Shared");
    EXPECT_EQ(Core::WStringToUtf8(b->GetTitle()), "Own");
    a->SetDeleted(false);
    EXPECT_EQ(Core::WStringToUtf8(b->GetTitle()), "Shared");

    // Chains are followed to the top-most live primary.
    std::shared_ptr<MarkupAnnotation> d = Numbered(doc, 13, 11, "Group");
    ASSERT_TRUE(d->SetPrimary(b));
    EXPECT_EQ(Core::WStringToUtf8(d->GetTitle()), "Shared");
    b->SetDeleted(true);
    EXPECT_EQ(Core::WStringToUtf8(d->GetTitle()), "T13");
    EXPECT_TRUE(d->SetPrimary(nullptr));
    EXPECT_FALSE(d->GetPrimary());
}

TEST(MarkupAnnotation, GroupLinksThatWouldLoopAreRefused)
{
    GraphicsDocument doc("markup_group_loops", Objects());
    std::shared_ptr<MarkupAnnotation> a = Numbered(doc, 10, 10, "Group");
    std::shared_ptr<MarkupAnnotation> b = Numbered(doc, 11, 10, "Group");
    std::shared_ptr<MarkupAnnotation> c = Numbered(doc, 12, 11, "Group");

    // A member that is its own primary.
    EXPECT_FALSE(a->SetPrimary(a));
    EXPECT_FALSE(a->GetPrimary());
    EXPECT_EQ(Core::WStringToUtf8(a->GetTitle()), "T10");
    // A -> B -> A, and A -> B -> C -> A.
    ASSERT_TRUE(a->SetPrimary(b));
    EXPECT_FALSE(b->SetPrimary(a));
    ASSERT_TRUE(b->SetPrimary(c));
    EXPECT_FALSE(c->SetPrimary(a));
    EXPECT_EQ(Core::WStringToUtf8(a->GetTitle()), "T12");
    // A deleted link still counts: it may come back.
    // A deleted primary is not followed.
    b->SetDeleted(true);
    EXPECT_FALSE(c->SetPrimary(a));
    EXPECT_EQ(Core::WStringToUtf8(a->GetTitle()), "T10");

    // A chain as deep as the bound takes no further link.
    std::vector<std::shared_ptr<MarkupAnnotation>> chain{Numbered(doc, 1000, 0)};
    int refused = 0;
    for (uint32_t n = 1; n < 300; ++n) {
        chain.push_back(Numbered(doc, 1000 + n, 1000 + n - 1, "Group"));
        if (!chain.back()->SetPrimary(chain[n - 1]))
            ++refused;
    }
    EXPECT_GT(refused, 0);
    chain.back()->SetTitle(u"end");
    EXPECT_FALSE(chain.back()->GetTitle().empty());
}

TEST(MarkupAnnotation, RepliesHangBelowTheAnnotationTheyAnswer)
{
    GraphicsDocument doc("markup_replies", Objects());
    std::shared_ptr<MarkupAnnotation> a = Numbered(doc, 10, 0);
    std::shared_ptr<MarkupAnnotation> b = Numbered(doc, 11, 10, "R");
    std::shared_ptr<MarkupAnnotation> c = Numbered(doc, 12, 11);
    std::shared_ptr<MarkupAnnotation> stranger = Numbered(doc, 13, 99);

    // A <- B <- C.
    EXPECT_TRUE(a->AttachReply(b));
    EXPECT_TRUE(a->AttachReply(c));
    ASSERT_EQ(a->GetReplies().size(), 1u);
    EXPECT_EQ(a->GetReplies()[0], b);
    ASSERT_EQ(b->GetReplies().size(), 1u);
    EXPECT_EQ(b->GetReplies()[0], c);
    EXPECT_FALSE(a->AttachReply(stranger));
    EXPECT_FALSE(a->AttachReply(nullptr));
    // Once in the tree, never twice.
    EXPECT_FALSE(a->AttachReply(c));
    EXPECT_EQ(b->GetReplies().size(), 1u);

    // A reply modified (or its popup) makes the tree modified.
    for (const auto& annotation : {a, b, c})
        annotation->GetPopup()->SetModified(false);
    EXPECT_FALSE(a->IsModifiedTree());
    c->SetOpacity(0.25f);
    EXPECT_TRUE(a->IsModifiedTree());
    c->SetModified(false);
    b->GetPopup()->SetOpen(true);
    EXPECT_TRUE(a->IsModifiedTree());
    EXPECT_FALSE(c->IsModifiedTree());

    // An annotation without a reference takes no reply directly.
    auto unnumbered = std::make_shared<MarkupAnnotation>(&doc.repository(), kAnnotCaret);
    EXPECT_FALSE(unnumbered->AttachReply(Numbered(doc, 14, 10)));
}

TEST(MarkupAnnotation, ReplyLoopsAreRefused)
{
    GraphicsDocument doc("markup_reply_loops", Objects());
    // An annotation that answers itself.
    std::shared_ptr<MarkupAnnotation> self = Numbered(doc, 10, 10);
    EXPECT_FALSE(self->AttachReply(self));
    EXPECT_TRUE(self->GetReplies().empty());

    // A and B answer each other: one may hang below the other, not both.
    std::shared_ptr<MarkupAnnotation> a = Numbered(doc, 20, 21);
    std::shared_ptr<MarkupAnnotation> b = Numbered(doc, 21, 20);
    EXPECT_TRUE(a->AttachReply(b));
    EXPECT_FALSE(b->AttachReply(a));
    EXPECT_TRUE(b->GetReplies().empty());

    // A thread deeper than the bound stops growing at the bound; walks over
    // it end, and freeing it does not exhaust the stack.
    std::vector<std::shared_ptr<MarkupAnnotation>> thread{Numbered(doc, 2000, 0)};
    int refused = 0;
    for (uint32_t n = 1; n < 400; ++n) {
        thread.push_back(Numbered(doc, 2000 + n, 2000 + n - 1));
        if (!thread[0]->AttachReply(thread.back()))
            ++refused;
    }
    EXPECT_GT(refused, 0);
    for (const auto& annotation : thread) {
        annotation->SetModified(false);
        annotation->GetPopup()->SetModified(false);
    }
    EXPECT_FALSE(thread[0]->IsModifiedTree());
    thread[200]->SetModified(true);
    EXPECT_TRUE(thread[0]->IsModifiedTree());
}

TEST(MarkupAnnotation, MarkModifiedOnlyWithAnAppearanceStream)
{
    GraphicsDocument doc("markup_appearance", Objects());
    std::shared_ptr<MarkupAnnotation> with = LoadMarkup(doc, "<</Rect[0 0 1 1]/AP<</N 10 0 R>>>>");
    std::shared_ptr<MarkupAnnotation> without = LoadMarkup(doc, "<</Rect[0 0 1 1]/AP<</N<</On 10 0 R>>>>>>");
    with->MarkModifiedIfHasAppearance();
    without->MarkModifiedIfHasAppearance();
    EXPECT_TRUE(with->IsModified());
    EXPECT_FALSE(without->IsModified());
}

TEST(PopupAnnotation, SaveWritesNewAndChangedPopupsWithTheirParent)
{
    GraphicsDocument doc("popup_save", Objects());
    auto popup = std::make_shared<PopupAnnotation>(&doc.repository(), Math::Rectangle(5, 6, 1, 2));
    EXPECT_TRUE(popup->IsModified());
    EXPECT_EQ(Rect(*popup), "[1 2 5 6]");
    const PDFObjectReference parent(30, 0);
    PDFObjectArray collector;
    std::unique_ptr<PDFObject> returned = popup->Save(&collector, &parent);
    ASSERT_TRUE(popup->GetReference());
    const uint32_t number = popup->GetReference()->GetNumber();
    EXPECT_EQ(Written(returned.get()), std::to_string(number) + " 0 R");
    EXPECT_EQ(Written(&collector), "[" + std::to_string(number) + " 0 R]");
    EXPECT_FALSE(popup->IsModified());
    auto* written = PDFObjectCast<PDFObjectDictionary>(doc.Object(static_cast<int>(number)));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Popup");
    EXPECT_EQ(Entry(*written, "Parent"), "30 0 R");
    EXPECT_EQ(Entry(*written, "Open"), "false");
    EXPECT_EQ(Entry(*written, "Rect"), "[1 2 5 6]");

    // Unchanged: nothing is written, the reference is handed out again.
    returned = popup->Save(nullptr, &parent);
    EXPECT_EQ(Written(returned.get()), std::to_string(number) + " 0 R");
    EXPECT_EQ(doc.Object(static_cast<int>(number)), written);

    // Changed: the same object is replaced.
    popup->SetOpen(true);
    popup->Save(nullptr, &parent);
    EXPECT_EQ(popup->GetReference()->GetNumber(), number);
    written = PDFObjectCast<PDFObjectDictionary>(doc.Object(static_cast<int>(number)));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Open"), "true");

    // A popup of the file keeps its entries when rewritten for a new parent.
    const PDFObjectReference stored(20, 0);
    PopupAnnotation read(&doc.repository());
    ASSERT_TRUE(read.LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(20)), &stored));
    EXPECT_TRUE(read.IsOpen());
    EXPECT_FALSE(read.IsModified());
    const PDFObjectReference sameParent(30, 0);
    PDFObject* before = doc.Object(20);
    read.Save(nullptr, &sameParent);
    EXPECT_EQ(doc.Object(20), before);
    const PDFObjectReference otherParent(31, 0);
    read.Save(nullptr, &otherParent);
    written = PDFObjectCast<PDFObjectDictionary>(doc.Object(20));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Parent"), "31 0 R");
    EXPECT_EQ(Entry(*written, "NM"), "(pop)");
    EXPECT_EQ(Entry(*written, "Type"), "/Annot");
}
