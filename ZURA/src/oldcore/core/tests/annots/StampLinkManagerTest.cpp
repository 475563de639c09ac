// Stamps and links through the page's annotation manager: a page's /Annots
// gives stamp and link objects in their lists, an unchanged page writes
// nothing of them, and changed ones are written back with their icon name,
// subject, actions and destinations as they were read.
#include "annots/AnnotationsManager.h"
#include "annots/LinkAnnotation.h"
#include "annots/StampAnnotation.h"
#include "annots_test_util.h"
#include "doc_test_document.h"
#include "font_test_util.h"
#include "pdf_test_writer.h"

#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "navigation/PDFAction.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using annotstest::Entry;

namespace {

// One page whose /Annots lists four objects: stamp 10, its popup 11, and links 12 and 14. The
// links reach their targets in different ways: 12 through an action in an object of its own, 14
// through a name that the catalog's /Dests maps to the page.
PdfTestWriter StampAndLinks()
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/Dests<</chap1[3 0 R/Fit]>>>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Annots[10 0 R 11 0 R 12 0 R 14 0 R]>>");
    writer.Object(10,
        "<</Type/Annot/Subtype/Stamp/Rect[10 10 110 50]/Name/Approved/NM(s10)/Subj(Review)/T(Alice)"
        "/M(D:20200102030405Z)/Popup 11 0 R>>");
    writer.Object(11, "<</Type/Annot/Subtype/Popup/Rect[120 10 220 60]/Parent 10 0 R>>");
    writer.Object(12, "<</Type/Annot/Subtype/Link/Rect[10 200 100 220]/A 13 0 R/H/O/NM(l12)>>");
    writer.Object(13, "<</S/URI/URI(https://example.org/manager)>>");
    writer.Object(14, "<</Type/Annot/Subtype/Link/Rect[10 230 100 250]/Dest/chap1/NM(l14)>>");
    return writer;
}

// Creating the directory first lets Save write into it, and create_directories does nothing if it
// is already there. The same name gives the same path again.
std::string TempFile(const std::string& name)
{
    std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// The reference is followed without a check, so the annotation must already have an object number,
// as one read from a file has.
Core::PDFObjectDictionary* Resolved(TestDocument& document, const Core::Annotation& annotation)
{
    return Core::PDFObjectCast<Core::PDFObjectDictionary>(document.GetFile().LoadObjByRef(*annotation.GetReference()));
}

} // namespace

TEST(StampLinkManager, PageGivesStampAndLinkObjectsAndSavesThemBack)
{
    fonttest::UseBuildResources();
    TestDocument document;
    ASSERT_TRUE(document.Open(StampAndLinks().Write("annots_stamp_links.pdf", "/Root 1 0 R")));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    // Four references in /Annots give one markup and two links: the popup is counted in neither
    // list.
    ASSERT_EQ(annotations.GetMarkups().size(), 1u);
    auto stamp = std::dynamic_pointer_cast<Core::StampAnnotation>(annotations.GetMarkups()[0]);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->GetIconName(), u"Approved");
    EXPECT_EQ(stamp->GetName(), u"s10");
    ASSERT_EQ(annotations.GetLinks().size(), 2u);
    auto uri = std::dynamic_pointer_cast<Core::LinkAnnotation>(annotations.GetLinks()[0]);
    auto named = std::dynamic_pointer_cast<Core::LinkAnnotation>(annotations.GetLinks()[1]);
    ASSERT_TRUE(uri);
    ASSERT_TRUE(named);
    ASSERT_TRUE(uri->GetActionTree());
    // The link's action hangs as first child under the root of the tree.
    EXPECT_EQ(uri->GetActionTree()->GetTree().GetRoot().firstChild->value->GetKind(), Core::PDFAction::URI);
    EXPECT_EQ(uri->GetHighlightMode(), Core::LinkAnnotation::kHighlightOutline);
    // Loading changes nothing.
    EXPECT_FALSE(annotations.HasUnsavedChanges());

    // One change to each of the three annotations, so that all of them have to be written and the
    // checks below look at the writer's work.
    stamp->SetContents(u"checked");
    // The colour is packed as red, green, blue: 0x00FF00 has green 255, and 255/255 gives the [0 1
    // 0] expected in /C, while 0x0000FF gives [0 0 1].
    uri->SetColor(0x00FF00);
    named->SetColor(0x0000FF);
    const std::string out = TempFile("annots_stamp_links_out.pdf");
    // No annotation is saved by hand: saving the document must by itself bring in the changes held
    // by the page's manager.
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);

    // A second document reads the result, so the values come from the written file and not from
    // objects still in memory.
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    Core::AnnotationsManager& again = reopened.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_EQ(again.GetMarkups().size(), 1u);
    ASSERT_EQ(again.GetLinks().size(), 2u);
    auto stampAgain = std::dynamic_pointer_cast<Core::StampAnnotation>(again.GetMarkups()[0]);
    ASSERT_TRUE(stampAgain);
    const Core::PDFObjectDictionary& s = *Resolved(reopened, *stampAgain);
    EXPECT_EQ(Entry(s, "Name"), "/Approved");
    EXPECT_EQ(Entry(s, "NM"), "(s10)");
    EXPECT_EQ(Entry(s, "Subj"), "(Review)");
    EXPECT_EQ(Entry(s, "Contents"), "(checked)");

    const Core::PDFObjectDictionary& l = *Resolved(reopened, *again.GetLinks()[0]);
    EXPECT_EQ(Entry(l, "NM"), "(l12)");
    EXPECT_EQ(Entry(l, "H"), "/O");
    EXPECT_EQ(Entry(l, "C"), "[0 1 0]");
    // The source names the action by reference, 13 0 R. Resolving it first lets the test look at
    // its entries without depending on the number it is written under.
    auto* action = Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(l.Get("A"), &reopened.GetFile()));
    ASSERT_TRUE(action);
    EXPECT_EQ(Entry(*action, "URI"), "(https://example.org/manager)");
    const Core::PDFObjectDictionary& n = *Resolved(reopened, *again.GetLinks()[1]);
    EXPECT_EQ(Entry(n, "NM"), "(l14)");
    // The destination must stay the name and not turn into the array [3 0 R/Fit] that the name
    // stands for in the catalog.
    EXPECT_EQ(Entry(n, "Dest"), "/chap1");
    EXPECT_EQ(Entry(n, "C"), "[0 0 1]");
}
