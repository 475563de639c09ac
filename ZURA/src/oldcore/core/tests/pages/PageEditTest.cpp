// Page edits of a loaded document: new pages, insertion, removal and moving
// keep the page list and the page tree in the same order; copying pages
// from another document copies what they reach once, points links between
// copied pages at the copies and the rest at one null placeholder, and
// gives the copies the attributes they inherited in the source.
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "pages/DocumentPageEdit.h"
#include "pages/PDFPageTree.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "doc_test_document.h"
#include "doc_test_util.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test page is told apart by the width of its media box.
int Width(Core::Document& document, int index)
{
    return static_cast<int>(document.GetPageWithoutLoad(index)->GetPageObject()->GetMediaBox().x2);
}

std::vector<int> ListWidths(Core::Document& document)
{
    std::vector<int> out;
    for (int i = 0; i < document.GetPageCount(); ++i)
        out.push_back(Width(document, i));
    return out;
}

std::vector<int> TreeWidths(Core::Document& document)
{
    std::vector<int> out;
    for (Core::PDFPage* page : document.GetPageTree()->CollectPages())
        out.push_back(static_cast<int>(page->GetMediaBox().x2));
    return out;
}

// Two nodes under the root: pages 100 and 101 in the first, 102 and 103 in
// the second.
PdfTestWriter Nested()
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 4/Kids[3 0 R 4 0 R]>>");
    writer.Object(3, "<</Type/Pages/Parent 2 0 R/Count 2/Kids[5 0 R 6 0 R]>>");
    writer.Object(4, "<</Type/Pages/Parent 2 0 R/Count 2/Kids[7 0 R 8 0 R]/Rotate 90>>");
    for (int i = 0; i < 4; ++i)
        writer.Object(5 + i, "<</Type/Page/Parent " + std::to_string(i < 2 ? 3 : 4) + " 0 R/MediaBox[0 0 "
                + std::to_string(100 + i) + " 200]>>");
    return writer;
}

} // namespace

TEST(PageEdit, ListAndTreeStayInTheSameOrder)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Nested().Write("edit_nested.pdf", "/Root 1 0 R")));
    int changes = 0;
    document.ConnectPagesChanged([&] { ++changes; });

    struct Step {
        const char* name;
        std::function<void()> run;
        std::vector<int> expected;
    };
    std::shared_ptr<Core::Page> removed;
    const Step steps[] = {
        {"new page at the front", [&] { document.CreatePageObject(-1, Math::Rectangle(0, 0, 50, 50)); },
            {50, 100, 101, 102, 103}},
        {"new page after page 2", [&] { document.CreatePageObject(2, Math::Rectangle(0, 0, 60, 60)); },
            {50, 100, 101, 60, 102, 103}},
        {"new page past the end appends", [&] { document.CreatePageObject(40, Math::Rectangle(0, 0, 70, 70)); },
            {50, 100, 101, 60, 102, 103, 70}},
        {"remove page 1", [&] { removed = document.RemovePage(1); }, {50, 101, 60, 102, 103, 70}},
        {"put it back after page 4", [&] { document.InsertPageObject(4, removed); }, {50, 101, 60, 102, 103, 100, 70}},
        {"move 3 to 3 does nothing", [&] { document.MovePage(3, 3); }, {50, 101, 60, 102, 103, 100, 70}},
        {"move 0 to the front does nothing", [&] { document.MovePage(0, -1); }, {50, 101, 60, 102, 103, 100, 70}},
        {"move forward", [&] { document.MovePage(0, 2); }, {101, 60, 50, 102, 103, 100, 70}},
        {"move backward to the front", [&] { document.MovePage(5, -1); }, {100, 101, 60, 50, 102, 103, 70}},
        {"move to the end", [&] { document.MovePage(1, 6); }, {100, 60, 50, 102, 103, 70, 101}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(ListWidths(document), step.expected);
        EXPECT_EQ(TreeWidths(document), step.expected);
    }
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(document.GetPageTree()->GetRoot()->CountPages(), 7);
}

TEST(PageEdit, RemovingTheLastPagesOfANodeRemovesTheNode)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(Nested().Write("edit_nested_remove.pdf", "/Root 1 0 R")));
    document.RemovePage(0);
    document.RemovePage(0);
    EXPECT_EQ(document.GetPageTree()->GetRoot()->GetChildren().size(), 1u);
    EXPECT_EQ(TreeWidths(document), (std::vector<int>{102, 103}));
    EXPECT_EQ(document.RemovePage(5), nullptr);
    // A page inserted into the rotated node inherits its rotation.
    document.CreatePageObject(0, Math::Rectangle(0, 0, 80, 80));
    EXPECT_EQ(document.GetPageWithoutLoad(1)->GetPageObject()->GetRotate(), 90);
}

TEST(PageEdit, InsertingWhatIsNoPageDictionaryFails)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(PdfTestWriter::Flat(2).Write("edit_flat.pdf", "/Root 1 0 R")));
    auto number = document.GetFile().AddObject(std::make_shared<Core::PDFObjectInt>(3));
    try {
        document.InsertNewPage(*number, 0, nullptr);
        ADD_FAILURE();
    } catch (const Core::CPages_Tree_Element_Exception& e) {
        EXPECT_EQ(e.GetCode(), Core::ECE_PageTreeEditFailed);
    }
    EXPECT_EQ(document.GetPageCount(), 2);
}

namespace {

// Five pages under a node that passes down resources, a media box and a
// rotation. Page 2 (object 11) and page 5 (object 14) share a font; page 5
// links to page 2, page 3 links to page 1, which is not copied; annotations
// name their page with /P (a cycle).
PdfTestWriter Source()
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 5/Kids[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]"
                     "/Resources<</Font<</F1 20 0 R>>>>/MediaBox[0 0 300 400]/Rotate 180>>");
    writer.Object(10, "<</Type/Page/Parent 2 0 R>>");
    writer.Object(11, "<</Type/Page/Parent 2 0 R/Contents 21 0 R>>");
    writer.Object(12, "<</Type/Page/Parent 2 0 R/Annots[30 0 R]>>");
    writer.Object(13, "<</Type/Page/Parent 2 0 R>>");
    writer.Object(14, "<</Type/Page/Parent 2 0 R/Rotate 0/MediaBox[0 0 500 500]/Annots[31 0 R]"
                      "/Resources<</Font<</F1 20 0 R>>>>>>");
    writer.Object(20, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    writer.Object(21, "<</Length 22 0 R>>stream\nBT /F1 12 Tf (two) Tj ET\nendstream");
    writer.Object(22, "24");
    writer.Object(30, "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/P 12 0 R/Dest[10 0 R/Fit]>>");
    writer.Object(31, "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/P 14 0 R/Dest[11 0 R/Fit]>>");
    return writer;
}

Core::PDFObjectDictionary* Resolve(Core::Document& document, const Core::PDFObject* object)
{
    return Core::GetDictionaryObject(const_cast<Core::PDFObject*>(object), &document.GetFile());
}

const Core::PDFObjectReference& PageReference(Core::Document& document, int index)
{
    return document.GetPageWithoutLoad(index)->GetPageObject()->GetReference();
}

Core::PDFObjectDictionary* PageDictionary(Core::Document& document, int index)
{
    return Core::PDFObjectCast<Core::PDFObjectDictionary>(
        document.GetFile().LoadObjByRef(PageReference(document, index)));
}

} // namespace

TEST(PageEdit, CopiedPagesReachTheirCopies)
{
    TestDocument source, target;
    ASSERT_TRUE(source.Open(Source().Write("edit_source.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(target.Open(PdfTestWriter::Flat(2).Write("edit_target.pdf", "/Root 1 0 R")));

    Core::InsertPageContext context;
    context.step = 30;
    ASSERT_TRUE(target.InsertPages(source, 1, {1, 4, 2}, context));
    EXPECT_TRUE(context.IsFinished());
    EXPECT_EQ(context.GetProgress(), 100);
    ASSERT_EQ(target.GetPageCount(), 5);

    Core::PDFObjectDictionary* two = PageDictionary(target, 2);
    Core::PDFObjectDictionary* five = PageDictionary(target, 3);
    Core::PDFObjectDictionary* three = PageDictionary(target, 4);
    ASSERT_TRUE(two && five && three);

    // Page 5's link goes to the copy of page 2; its /P to its own copy.
    auto* link = Resolve(target, Core::PDFObjectCast<Core::PDFObjectArray>(five->Get("Annots"))->Get(0));
    ASSERT_TRUE(link);
    auto* dest = Core::PDFObjectCast<Core::PDFObjectArray>(link->Get("Dest"));
    EXPECT_EQ(target.FindPageIndexByReference(*dest->Get(0)), 2);
    EXPECT_EQ(target.FindPageIndexByReference(*link->Get("P")), 3);
    // Page 3's link goes to a page that was not copied: the null placeholder.
    auto* other = Resolve(target, Core::PDFObjectCast<Core::PDFObjectArray>(three->Get("Annots"))->Get(0));
    auto* otherDest = Core::PDFObjectCast<Core::PDFObjectArray>(other->Get("Dest"));
    EXPECT_TRUE(target.GetFile().LoadObjByRef(*Core::PDFObjectCast<Core::PDFObjectReference>(otherDest->Get(0)))
                    ->Is(Core::EPOT_Null));
    // Copied /Parent is this document's node, not a copy of the source's.
    EXPECT_EQ(Text(two->Get("Parent")), Text(five->Get("Parent")));
    EXPECT_EQ(Text(two->Get("Parent")), "2 0 R");

    // The shared font is copied once; the content stream keeps its bytes.
    auto fontOf = [&](Core::PDFObjectDictionary* page) {
        return Text(Resolve(target, page->Get("Resources"))->GetRequiredDictionary("Font", &target.GetFile())->Get("F1"));
    };
    EXPECT_EQ(fontOf(two), fontOf(five));
    auto* contents = Core::PDFObjectCast<Core::PDFObjectStream>(
        target.GetFile().LoadObjByRef(*Core::PDFObjectCast<Core::PDFObjectReference>(two->Get("Contents"))));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->GetDecodedData(&target.GetFile()), "BT /F1 12 Tf (two) Tj ET");

    // Inherited attributes became the copies' own: page 2 had the node's
    // box and rotation, page 5 its own.
    EXPECT_EQ(Text(two->Get("MediaBox")), "[0 0 300 400]");
    EXPECT_EQ(Text(two->Get("Rotate")), "180");
    EXPECT_EQ(Text(five->Get("MediaBox")), "[0 0 500 500]");
    EXPECT_EQ(Text(five->Get("Rotate")), "0");
    EXPECT_EQ(target.GetPageWithoutLoad(2)->GetPageObject()->GetRotate(), 180);
    EXPECT_EQ(ListWidths(target), TreeWidths(target));
}

TEST(PageEdit, APageListedTwiceIsCopiedTwice)
{
    TestDocument source, target;
    ASSERT_TRUE(source.Open(Source().Write("edit_source_twice.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(target.Open(PdfTestWriter::Flat(1).Write("edit_target_twice.pdf", "/Root 1 0 R")));
    Core::InsertPageContext context;
    ASSERT_TRUE(target.InsertPages(source, 0, {4, 4}, context));
    ASSERT_EQ(target.GetPageCount(), 3);
    EXPECT_NE(PageReference(target, 1).GetNumber(), PageReference(target, 2).GetNumber());
    // An index outside the source copies nothing.
    EXPECT_FALSE(target.InsertPages(source, 0, {7}, context));
    EXPECT_EQ(target.GetPageCount(), 3);
}

TEST(PageEdit, CyclesAndSharedObjectsAreCopiedOnce)
{
    TestDocument source, target;
    ASSERT_TRUE(source.Open(Source().Write("edit_source_cycle.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(target.Open(PdfTestWriter::Flat(1).Write("edit_target_cycle.pdf", "/Root 1 0 R")));
    Core::ReferenceMap map;
    auto first = target.CloneExternalObject(source, Core::PDFObjectReference(31, 0), map);
    auto again = target.CloneExternalObject(source, Core::PDFObjectReference(31, 0), map);
    EXPECT_EQ(first->GetNumber(), again->GetNumber());
    // The annotation's /P reached page 5, whose /Annots reaches the
    // annotation again: the copy of page 5 names the same copy.
    auto* annotation = Core::PDFObjectCast<Core::PDFObjectDictionary>(target.GetFile().LoadObjByRef(*first));
    auto* page = Resolve(target, annotation->Get("P"));
    EXPECT_EQ(Text(Core::PDFObjectCast<Core::PDFObjectArray>(page->Get("Annots"))->Get(0)), Text(first.get()));
}

// A form whose /Matrix is not six numbers still becomes a page, placed by
// the identity, and the file's diagnostics say what was skipped.
TEST(PageEdit, AFormWithABrokenMatrixBecomesAPageAndTheSkipIsRecorded)
{
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    writer.Object(20, "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Matrix[2 0 0]/Length 0>>stream\n\nendstream");
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("edit_form_bad_matrix.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(document.InsertPageFromForm(document, 0, Core::PDFObjectReference(20, 0)));
    ASSERT_EQ(document.GetPageCount(), 2);
    Core::PDFPage* page = document.GetPageWithoutLoad(1)->GetPageObject();
    EXPECT_EQ(page->GetMediaBox().x2, 200);
    EXPECT_EQ(page->GetMediaBox().y2, 100);
    std::vector<std::string> lines;
    for (const Core::PDFDiagnostic& diagnostic : document.GetFile().GetDiagnostics().Get())
        lines.push_back(Core::FormatDiagnostic(diagnostic));
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                  "damaged: the form's /Matrix cannot be read (Array not matrix); the identity is used"),
        1)
        << ::testing::PrintToString(lines);
}

TEST(PageEdit, PageToFormAndBackUseTheEffectiveAttributes)
{
    TestDocument source, target;
    ASSERT_TRUE(source.Open(Source().Write("edit_source_form.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(target.Open(PdfTestWriter::Flat(1).Write("edit_target_form.pdf", "/Root 1 0 R")));
    EXPECT_EQ(target.CreateFormFromPage(source, 5), nullptr);

    // Page 2 has only inherited attributes: a 300 x 400 box turned by 180.
    auto form = target.CreateFormFromPage(source, 1);
    ASSERT_TRUE(form);
    auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(target.GetFile().LoadObjByRef(*form));
    ASSERT_TRUE(stream);
    EXPECT_EQ(Text(stream->GetEntry("BBox")), "[0 0 300 400]");
    EXPECT_EQ(Text(stream->GetEntry("Matrix")), "[-1 0 0 -1 300 400]");
    EXPECT_EQ(stream->GetDecodedData(&target.GetFile()), "BT /F1 12 Tf (two) Tj ET");
    auto* resources = Core::PDFObjectCast<Core::PDFObjectDictionary>(stream->GetEntry("Resources"));
    ASSERT_TRUE(resources);
    EXPECT_TRUE(resources->GetRequiredDictionary("Font", &target.GetFile())->Get("F1"));

    // Back into a page of a third document: the form is copied there and
    // the new page shows it whole.
    TestDocument third;
    ASSERT_TRUE(third.Open(PdfTestWriter::Flat(1).Write("edit_third_form.pdf", "/Root 1 0 R")));
    ASSERT_TRUE(third.InsertPageFromForm(target, 0, *form));
    ASSERT_EQ(third.GetPageCount(), 2);
    Core::PDFPage* page = third.GetPageWithoutLoad(1)->GetPageObject();
    EXPECT_EQ(page->GetMediaBox().x2, 300);
    EXPECT_EQ(page->GetMediaBox().y2, 400);
    auto* xobject = page->GetResources()->Get_Dictionary(&third.GetFile())->GetRequiredDictionary("XObject",
        &third.GetFile());
    auto* copied = Core::PDFObjectCast<Core::PDFObjectStream>(
        third.GetFile().LoadObjByRef(*Core::PDFObjectCast<Core::PDFObjectReference>(xobject->Get("Fm0"))));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetDecodedData(&third.GetFile()), "BT /F1 12 Tf (two) Tj ET");

    // Saved, the new page still draws the form.
    loadertest::TempDir dir;
    const std::filesystem::path output = dir.Path() / "third.pdf";
    ASSERT_EQ(third.Save(std::u16string(output.u16string()), false, nullptr, {}), Core::Document::SaveOk);
    TestDocument saved;
    ASSERT_TRUE(saved.Open(output.string()));
    ASSERT_EQ(saved.GetPageCount(), 2);
    Core::PDFPage* written = saved.GetPageWithoutLoad(1)->GetPageObject();
    auto* leaf = Core::PDFObjectCast<Core::PDFObjectDictionary>(saved.GetFile().LoadObjByRef(written->GetReference()));
    ASSERT_TRUE(leaf);
    auto* contents = Core::PDFObjectCast<Core::PDFObjectStream>(ResolveObject(leaf->Get("Contents"), &saved.GetFile()));
    ASSERT_TRUE(contents);
    EXPECT_NE(contents->GetDecodedData(&saved.GetFile()).find("/Fm0 Do"), std::string::npos);
    EXPECT_TRUE(
        written->GetResources()->Get_Dictionary(&saved.GetFile())->GetRequiredDictionary("XObject", &saved.GetFile()));
}
