// Navigation objects edited and saved, judged by outside tools: attachments
// added with pdfprobe attach and read back by pdfdetach
// (navigation/attach_save_oracle.py); outline edits and optional-content
// states saved by the document and read by qpdf and pikepdf
// (navigation/navigation_save_check.py). Fixtures are made at test time.
#include "document/Document.h"
#include "oracle_test_util.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"
#include "document/FileInfo.h"
#include "file/PDFObjectStore.h"
#include "navigation/PDFOutlineHierarchy.h"
#include "doc_test_document.h"
#include "doc_test_util.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using oracletest::Shell;
using oracletest::kProbe;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/navigation/";

int Check(const std::string& arguments)
{
    return Shell("/usr/bin/python3 '" + kScripts + "navigation_save_check.py' " + arguments);
}

// Two pages; an outline of One, Two (closed, with Child) and Three; three
// optional-content groups in one radio-button group, G2 OFF.
PdfTestWriter Fixture()
{
    PdfTestWriter w;
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R/OCProperties 50 0 R>>");
    w.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>");
    w.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(10, "<</Type/Outlines/First 11 0 R/Last 13 0 R/Count 3>>");
    w.Object(11, "<</Title(One)/Parent 10 0 R/Next 12 0 R/Dest[3 0 R/Fit]>>");
    w.Object(12, "<</Title(Two)/Parent 10 0 R/Prev 11 0 R/Next 13 0 R/First 14 0 R/Last 14 0 R/Count -1"
                 "/Dest[4 0 R/Fit]>>");
    w.Object(13, "<</Title(Three)/Parent 10 0 R/Prev 12 0 R/Dest[4 0 R/Fit]>>");
    w.Object(14, "<</Title(Child)/Parent 12 0 R/Dest[3 0 R/Fit]>>");
    w.Object(50, "<</OCGs[51 0 R 52 0 R 53 0 R]/D<</Order[51 0 R 52 0 R 53 0 R]/OFF[52 0 R]"
                 "/RBGroups[[51 0 R 52 0 R 53 0 R]]>>>>");
    w.Object(51, "<</Type/OCG/Name(G1)>>");
    w.Object(52, "<</Type/OCG/Name(G2)>>");
    w.Object(53, "<</Type/OCG/Name(G3)>>");
    return w;
}

int32_t SaveTo(TestDocument& document, const std::filesystem::path& path)
{
    document.SetModified(true);
    return document.Save(Core::Utf8ToWString(path.string()), false, nullptr, Core::FileInfoSaveOptions{});
}

} // namespace

// A 1 MiB random file attached to a plain and to an AES-256 document and
// saved: pdfdetach lists its name and saves the same bytes back.
TEST(NavigationSaveOracle, AttachedFileComesBackFromPdfdetach)
{
    loadertest::TempDir dir;
    EXPECT_EQ(Shell("/usr/bin/python3 '" + kScripts + "attach_save_oracle.py' '" + kProbe + "' '"
                  + dir.Path().string() + "'"),
        0);
}

// An item added, one moved under another and one removed (with its child):
// each edit's undo restores the item objects, and the saved file passes
// qpdf --check with the new structure in pikepdf's outline.
TEST(NavigationSaveOracle, EditedOutlineIsSavedAndEachEditUndoes)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Fixture().Write("navsave_outline.pdf", "/Root 1 0 R")));
    Core::PDFOutlineHierarchy* outline = document.GetOutlines();
    ASSERT_TRUE(outline);
    auto snapshot = [&] {
        std::string all;
        for (uint32_t n : {10u, 11u, 12u, 13u, 14u})
            all += Text(document.GetFile().LoadObjByRef(Core::PDFObjectReference(n, 0))) + "\n";
        return all;
    };
    Core::OutlineNode* one = outline->GetRoot().firstChild;
    ASSERT_TRUE(one && one->next && one->next->next);
    Core::OutlineNode* two = one->next;
    Core::OutlineNode* three = two->next;

    std::vector<std::unique_ptr<Core::MultipleAction>> edits;
    // Each edit: undo gives back the objects as they were, redo applies it again.
    auto apply = [&](std::unique_ptr<Core::MultipleAction> edit) {
        ASSERT_TRUE(edit);
        const std::string before = snapshot();
        edit->Redo();
        const std::string after = snapshot();
        EXPECT_NE(after, before);
        edit->Undo();
        EXPECT_EQ(snapshot(), before);
        edit->Redo();
        EXPECT_EQ(snapshot(), after);
        edits.push_back(std::move(edit));
    };
    apply(outline->AddItem(nullptr, three));
    Core::OutlineNode* added = three->next;
    ASSERT_TRUE(added);
    outline->SetTitle(added, u"New")->Redo();
    apply(outline->MoveItem(one, nullptr, three));
    apply(outline->RemoveItem(two));

    const std::filesystem::path saved = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navsave_outline_saved.pdf";
    ASSERT_EQ(SaveTo(document, saved), Core::Document::SaveOk);
    EXPECT_EQ(Check("outline '" + saved.string() + "' '0:One 1:Three 0:New'"), 0);
}

// Turning G2 on in the radio-button group turns G1 and G3 off; the saved default configuration's ON and OFF arrays say so.
TEST(NavigationSaveOracle, RadioButtonStateIsSavedInTheDefaultConfiguration)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Fixture().Write("navsave_oc.pdf", "/Root 1 0 R")));
    auto properties = document.GetOCProperties();
    ASSERT_TRUE(properties);
    auto config = properties->GetDefaultConfig();
    ASSERT_TRUE(config);
    auto g2 = properties->FindOCG(std::make_shared<Core::PDFObjectReference>(52, 0));
    ASSERT_TRUE(g2);
    EXPECT_TRUE(config->SetState(g2.get(), true));

    const std::filesystem::path saved = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navsave_oc_saved.pdf";
    ASSERT_EQ(SaveTo(document, saved), Core::Document::SaveOk);
    EXPECT_EQ(Check("oc '" + saved.string() + "' G2 G1,G3"), 0);
}
