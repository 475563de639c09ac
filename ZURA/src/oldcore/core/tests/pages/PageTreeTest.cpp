#include "cos/PDFObjectWrapper.h"
#include "pages/PDFPageTree.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

using namespace Core;

namespace {

std::string BoxText(const Math::Rectangle& r)
{
    std::unique_ptr<PDFObject> array(new PDFObjectArray(r));
    return Text(array.get());
}

// A page built under no parent from a dictionary held in the fake file as
// object 10.
std::unique_ptr<PDFPage> PageOf(CosTestFile& file, PDFObjectDictionary* dictionary)
{
    file.Put(10, dictionary);
    return std::make_unique<PDFPage>(&file, PDFObjectReference(10, 0), *dictionary, nullptr);
}

} // namespace

TEST(PDFPage, BoxesFallBackAndNormalise)
{
    CosTestFile file;
    auto page = PageOf(file, Dict({{"Type", Name("Page")}, {"MediaBox", Box(612, 792, 0, 0)}}));
    EXPECT_EQ(BoxText(page->GetMediaBox()), "[0 0 612 792]");
    EXPECT_TRUE(page->GetMediaBox().flag1);
    EXPECT_EQ(BoxText(page->GetArtBox()), "[0 0 612 792]");

    auto bare = PageOf(file, Dict({{"Type", Name("Page")}}));
    const Math::Rectangle letter = bare->GetMediaBox();
    EXPECT_EQ(BoxText(letter), "[0 792 612 0]");
    EXPECT_FALSE(letter.flag1);
    EXPECT_EQ(BoxText(bare->GetTrimBox()), "[0 792 612 0]");
}

// Every box written is cut to the media box: a crop box larger than the
// medium shows the medium only, and the bleed, trim and art boxes (which
// default to that visible box) never reach past the medium either. A box
// that does not meet the medium falls back as an absent one does. The
// stored boxes, and so what the page writes, stay as the file gives them.
TEST(PDFPage, BoxesAreCutToTheMediaBox)
{
    struct Case {
        const char* name;
        float crop[4]; // all zero: no /CropBox
        float trim[4]; // all zero: no /TrimBox
        const char* cropBox;
        const char* trimBox;
    };
    const Case cases[] = {
        {"crop larger on every side", {-50, -50, 400, 500}, {}, "[0 0 200 300]", "[0 0 200 300]"},
        {"crop over two edges", {100, 150, 400, 500}, {}, "[100 150 200 300]", "[100 150 200 300]"},
        {"crop inside", {10, 20, 190, 280}, {}, "[10 20 190 280]", "[10 20 190 280]"},
        {"crop off the medium", {300, 400, 500, 600}, {}, "[0 0 200 300]", "[0 0 200 300]"},
        {"trim past the crop box but on the medium", {10, 10, 100, 100}, {0, 0, 150, 150}, "[10 10 100 100]",
            "[0 0 150 150]"},
        {"trim past the medium", {}, {-10, 50, 250, 350}, "[0 0 200 300]", "[0 50 200 300]"},
        {"trim off the medium", {10, 10, 100, 100}, {500, 500, 600, 600}, "[10 10 100 100]", "[10 10 100 100]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CosTestFile file;
        auto* dictionary = Dict({{"Type", Name("Page")}, {"MediaBox", Box(0, 0, 200, 300)}});
        const bool cropped = c.crop[2] != 0 || c.crop[3] != 0;
        if (cropped)
            dictionary->Adopt("CropBox", Box(c.crop[0], c.crop[1], c.crop[2], c.crop[3]));
        if (c.trim[2] != 0 || c.trim[3] != 0)
            dictionary->Adopt("TrimBox", Box(c.trim[0], c.trim[1], c.trim[2], c.trim[3]));
        auto page = PageOf(file, dictionary);
        EXPECT_EQ(BoxText(page->GetMediaBox()), "[0 0 200 300]");
        EXPECT_EQ(BoxText(page->GetCropBox()), c.cropBox);
        EXPECT_EQ(BoxText(page->GetTrimBox()), c.trimBox);
        EXPECT_EQ(BoxText(page->GetBleedBox()), c.cropBox) << "an absent box is the visible one";
        EXPECT_EQ(BoxText(page->GetArtBox()), c.cropBox);
        EXPECT_TRUE(page->GetCropBox().flag1);
        if (cropped) {
            const std::string written = Text(page->BuildDictionary()->Get("CropBox"));
            EXPECT_EQ(written, BoxText(Math::Rectangle(c.crop[0], c.crop[1], c.crop[2], c.crop[3])))
                << "the box is written as the file gives it";
        }
    }

    // Without a media box the medium is US Letter, top first.
    CosTestFile file;
    auto letter = PageOf(file, Dict({{"Type", Name("Page")}, {"CropBox", Box(-100, -100, 300, 1000)}}));
    EXPECT_EQ(BoxText(letter->GetCropBox()), "[0 0 300 792]");
}

// A page releases only what it holds: without Contents and Annots it holds
// neither, entries that have members of their own leave the other entries
// empty, and an entry kept elsewhere outlives the page.
TEST(PDFPage, HoldsAndReleasesItsEntries)
{
    CosTestFile file;
    auto bare = PageOf(file, Dict({{"MediaBox", Box(0, 0, 10, 10)}, {"Rotate", Int(90)}, {"UserUnit", Int(2)}}));
    EXPECT_FALSE(bare->GetContents());
    EXPECT_FALSE(bare->GetAnnots());
    EXPECT_TRUE(bare->GetOtherEntries().empty());
    bare.reset();

    auto full = PageOf(file,
        Dict({{"Type", Name("Page")}, {"Contents", Ref(20)}, {"Annots", Arr({Ref(21)})}, {"Resources", Dict({})},
            {"Thumb", Ref(22)}, {"Group", Dict({{"S", Name("Transparency")}})}}));
    EXPECT_TRUE(full->GetContents());
    EXPECT_TRUE(full->GetAnnots());
    EXPECT_TRUE(full->GetResources());
    ASSERT_EQ(full->GetOtherEntries().count("Group"), 1u);
    EXPECT_EQ(full->GetOtherEntries().count("Contents"), 0u);
    const std::shared_ptr<PDFObject> group = full->GetOtherEntries().at("Group");
    full.reset();
    EXPECT_EQ(group.use_count(), 1);
    EXPECT_EQ(Text(group.get()), "<</S/Transparency>>");
}

TEST(PDFPage, RotationIsNormalised)
{
    const std::pair<PDFObject*, int> cases[] = {
        {Int(-90), 270}, {Int(450), 90}, {Int(45), 45}, {Real(90.7f), 90}, {Int(-1000000000000000LL), 80}};
    for (const auto& [value, expected] : cases) {
        CosTestFile file;
        auto page = PageOf(file, Dict({{"Type", Name("Page")}, {"Rotate", value}}));
        EXPECT_EQ(page->GetRotate(), expected);
    }
}

TEST(PDFPage, EntryErrorsCarryCode51)
{
    const std::pair<const char*, PDFObject*> cases[] = {
        {"Parent", Dict({})},
        {"MediaBox", Int(1)},
        {"CropBox", Ref(99)}, // resolves to null
        {"Rotate", Name("x")},
        {"UserUnit", Ref(99)},
        {"Resources", Int(1)},
        {"Annots", Int(1)},
    };
    for (const auto& [key, value] : cases) {
        CosTestFile file;
        std::unique_ptr<PDFObjectDictionary> dictionary(Dict({{"Type", Name("Page")}}));
        dictionary->Put(key, std::unique_ptr<PDFObject>(value));
        EXPECT_TRUE(RaisesCore<CDocument_Structure_Exception>(
            [&] { PDFPage page(&file, PDFObjectReference(10, 0), *dictionary, nullptr); }, ECE_BadPage))
            << key;
    }
}

TEST(PDFPage, BuildDictionaryWritesWhatDiffers)
{
    CosTestFile file;
    file.Put(5, Dict({{"Font", Dict({})}}));
    auto page = PageOf(file, Dict({
        {"Type", Name("Page")},
        {"MediaBox", Box(0, 0, 100, 200)},
        {"CropBox", Box(0, 0, 100, 200)},
        {"TrimBox", Box(0, 0, 100, 200)},
        {"BleedBox", Box(1, 1, 99, 199)},
        {"Rotate", Int(0)},
        {"UserUnit", Int(1)},
        {"Resources", Ref(5)},
        {"Annots", Arr({Ref(7)})},
        {"Contents", Arr({Ref(8), Ref(9)})},
        {"Group", Dict({{"S", Name("Transparency")}})},
        {"Tabs", Name("S")},
    }));
    std::shared_ptr<PDFObjectDictionary> written = page->BuildDictionary();
    // Annots moved into an object of its own (the fake numbers new objects
    // from 100); resources by reference come back inline.
    EXPECT_EQ(Text(written.get()),
        "<</Annots 100 0 R/BleedBox[1 1 99 199]/Contents[8 0 R 9 0 R]/Group<</S/Transparency>>"
        "/MediaBox[0 0 100 200]/Resources<</Font<<>>>>/Tabs/S/Type/Page>>");

    // On a page without a crop box a trim box equal to the media box is
    // written; /UserUnit 2 is a real.
    auto other = PageOf(file, Dict({{"MediaBox", Box(0, 0, 10, 10)}, {"TrimBox", Box(0, 0, 10, 10)},
                                  {"UserUnit", Int(2)}, {"Type", Name("Page")}}));
    EXPECT_EQ(Text(other->BuildDictionary().get()),
        "<</MediaBox[0 0 10 10]/TrimBox[0 0 10 10]/Type/Page/UserUnit 2>>");
}

TEST(PDFPage, PageWithoutMediaBoxIsWrittenWithLetterNotZeroes)
{
    CosTestFile file;
    auto page = PageOf(file, Dict({{"Type", Name("Page")}}));
    page->SetCropBox(Math::Rectangle(0, 0, 5, 5));
    page->Save();
    EXPECT_EQ(Text(DictAt(file, 10)), "<</CropBox[0 0 5 5]/MediaBox[0 0 612 792]/Type/Page>>");
}

namespace {

// A tree in the fake file:
//   1 root  /Pages  MediaBox [0 0 500 500] Rotate 90 Resources <<R>> Kids [2 3 12]
//   2 node  /Pages  CropBox [10 10 400 400] Kids [4 5 <<direct page>>]  /Group (unknown)
//   3 page  own MediaBox, Rotate -90
//   4 page  inherits everything
//   5 /Type /Page with /Kids [6] -> a node; 6 page
//   12 no /Type, no /Kids, nothing of a page -> skipped; the direct page in
//   2's /Kids becomes object 100
void PutTree(CosTestFile& file)
{
    file.Put(1, Dict({{"Type", Name("Pages")}, {"MediaBox", Box(0, 0, 500, 500)}, {"Rotate", Int(90)},
                    {"Resources", Dict({{"R", Int(1)}})}, {"Kids", Arr({Ref(2), Ref(3), Ref(12)})},
                    {"Count", Int(99)}}));
    file.Put(2, Dict({{"Type", Name("Pages")}, {"Parent", Ref(1)}, {"CropBox", Box(10, 10, 400, 400)},
                    {"Kids", Arr({Ref(4), Ref(5), Dict({{"Type", Name("Page")}})})}, {"Group", Name("G")}}));
    file.Put(3, Dict({{"Type", Name("Page")}, {"Parent", Ref(1)}, {"MediaBox", Box(0, 0, 10, 20)},
                    {"Rotate", Int(-90)}}));
    file.Put(4, Dict({{"Type", Name("Page")}, {"Parent", Ref(2)}}));
    file.Put(5, Dict({{"Type", Name("Page")}, {"Parent", Ref(2)}, {"Kids", Arr({Ref(6)})}}));
    file.Put(6, Dict({{"Type", Name("Page")}, {"Parent", Ref(5)}, {"Rotate", Int(180)}}));
    file.Put(12, Dict({{"Foo", Int(1)}}));
}

} // namespace

TEST(PDFPageTree, BuildsNodesAndInheritsOnce)
{
    CosTestFile file;
    PutTree(file);
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    std::vector<PDFPage*> leaves = tree.CollectPages();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(tree.GetRoot()->CountPages(), 4);
    EXPECT_EQ(tree.GetRoot()->GetCount(), 99);

    // Depth first: 4, 6 (under 5), the direct page, then 3.
    EXPECT_EQ(leaves[0]->GetReference().GetNumber(), 4u);
    EXPECT_EQ(leaves[1]->GetReference().GetNumber(), 6u);
    EXPECT_EQ(leaves[2]->GetReference().GetNumber(), 100u);
    EXPECT_EQ(leaves[3]->GetReference().GetNumber(), 3u);

    EXPECT_EQ(BoxText(leaves[0]->GetMediaBox()), "[0 0 500 500]");
    EXPECT_EQ(BoxText(leaves[0]->GetCropBox()), "[10 10 400 400]");
    EXPECT_EQ(leaves[0]->GetRotate(), 90);
    ASSERT_TRUE(leaves[0]->GetResources());
    EXPECT_EQ(Text(leaves[0]->GetResources()->Get_Dictionary(&file)), "<</R 1>>");
    EXPECT_EQ(leaves[1]->GetRotate(), 180);
    EXPECT_EQ(BoxText(leaves[1]->GetCropBox()), "[10 10 400 400]");
    EXPECT_EQ(BoxText(leaves[3]->GetMediaBox()), "[0 0 10 20]");
    EXPECT_EQ(leaves[3]->GetRotate(), 270);

    // The inherited rotation goes into the page's own dictionary on save.
    EXPECT_EQ(Text(leaves[0]->BuildDictionary()->Get("Rotate")), "90");
}

TEST(PDFPageTree, DirectKidBecomesAnObjectAndIsSavedAsOne)
{
    CosTestFile file;
    PutTree(file);
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    EXPECT_EQ(Text(DictAt(file, 100)), "<</Parent 2 0 R/Type/Page>>");
    ASSERT_EQ(file.diagnostics.size(), 2u);
    EXPECT_EQ(file.diagnostics[0],
        "repaired, object 100: a page tree kid written directly in /Kids becomes this object");
    EXPECT_EQ(file.diagnostics[1], "repaired, object 1: /Count 99 of the page tree's root; it holds 4 pages");
    // The node that held it is written with a reference in its place.
    tree.GetRoot()->Save(file);
    EXPECT_EQ(Text(DictAt(file, 2)->Get("Kids")), "[4 0 R 5 0 R 100 0 R]");
    EXPECT_EQ(Text(DictAt(file, 1)->Get("Count")), "4");
}

TEST(PDFPageTree, UntypedKidThatLooksLikeAPageIsOne)
{
    CosTestFile file;
    file.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(3), Ref(4), Ref(5)})}}));
    file.Put(2, Dict({{"Contents", Ref(9)}}));
    file.Put(3, Dict({{"MediaBox", Box(0, 0, 1, 1)}}));
    file.Put(4, Dict({{"Resources", Dict({})}}));
    file.Put(5, Dict({{"Parent", Ref(1)}}));
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    EXPECT_EQ(tree.CollectPages().size(), 3u);
}

TEST(PDFPageTree, PagesEntryNamingAPageIsWrapped)
{
    CosTestFile file;
    file.Put(3, Dict({{"Type", Name("Page")}, {"MediaBox", Box(0, 0, 1, 1)}}));
    std::unique_ptr<PDFObject> pages(Ref(3));
    PDFPageTree tree(&file, pages.get());
    PDFPageNode* root = tree.GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetReference().GetNumber(), 100u);
    EXPECT_EQ(Text(DictAt(file, 100)), "<</Count 1/Kids[3 0 R]/Type/Pages>>");
    EXPECT_EQ(Text(DictAt(file, 3)->Get("Parent")), "100 0 R");
    ASSERT_EQ(tree.CollectPages().size(), 1u);
}

TEST(PDFPageTree, RootErrors)
{
    CosTestFile file;
    file.Put(7, Dict({{"Type", Name("Font")}}));
    for (PDFObject* entry : {Ref(7), Ref(99), Int(1)}) {
        std::unique_ptr<PDFObject> pages(entry);
        EXPECT_TRUE(RaisesCore<CPages_Tree_Exception>([&] { PDFPageTree tree(&file, pages.get()); },
            ECE_BadPageTreeNode, "Missing page tree node"));
    }
    file.Put(8, Dict({{"Type", Name("Pages")}, {"Count", Name("x")}}));
    std::unique_ptr<PDFObject> pages(Ref(8));
    EXPECT_TRUE(RaisesCore<CPages_Tree_Exception>([&] { PDFPageTree tree(&file, pages.get()); }, ECE_BadPageTreeNode,
        "Count"));
}

TEST(PDFPageTree, KidsLoopsAreCutAndEachPageIsTakenOnce)
{
    // A node that lists the root again after its pages, and a node shared
    // by two parents: every node is entered once, so every page once.
    CosTestFile loop;
    loop.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(3)})}}));
    loop.Put(2, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(4), Ref(1), Ref(3)})}}));
    loop.Put(3, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(5)})}}));
    loop.Put(4, Dict({{"Type", Name("Page")}}));
    loop.Put(5, Dict({{"Type", Name("Page")}}));
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&loop, pages.get());
    std::vector<PDFPage*> leaves = tree.CollectPages();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0]->GetReference().GetNumber(), 4u);
    EXPECT_EQ(leaves[1]->GetReference().GetNumber(), 5u);
    EXPECT_EQ(loop.diagnostics,
        (std::vector<std::string>{
            "repaired, object 1: Page tree node is reached twice (a /Kids loop); the node is left out",
            "repaired, object 3: Page tree node is reached twice (a /Kids loop); the node is left out",
            "repaired, object 1: /Count 0 of the page tree's root; it holds 2 pages"}));

    CosTestFile shared;
    shared.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(2)})}}));
    shared.Put(2, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(3)})}}));
    shared.Put(3, Dict({{"Type", Name("Page")}}));
    PDFPageTree once(&shared, pages.get());
    EXPECT_EQ(once.CollectPages().size(), 1u);
}

TEST(PDFPageTree, DeepTreesLoadAndDeeperOnesAreCut)
{
    std::unique_ptr<PDFObject> pages(Ref(1));
    // A page a thousand levels down, each node naming its parent.
    CosTestFile deep;
    for (uint32_t n = 1; n <= 1000; ++n) {
        PDFObjectDictionary* node = Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(n + 1)})}, {"Count", Int(1)}});
        if (n > 1)
            node->Adopt("Parent", Ref(n - 1));
        deep.Put(n, node);
    }
    deep.Put(1001, Dict({{"Type", Name("Page")}, {"Parent", Ref(1000)}}));
    PDFPageTree tree(&deep, pages.get());
    ASSERT_EQ(tree.CollectPages().size(), 1u);
    EXPECT_TRUE(deep.diagnostics.empty());
    tree.GetRoot()->Save(deep);

    // Trees with no page left once loops and the depth limit are applied
    // are no page trees.
    CosTestFile self;
    self.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(1)})}}));
    EXPECT_TRUE(RaisesCore<CPages_Tree_Exception>([&] { PDFPageTree t(&self, pages.get()); }, ECE_BadPageTreeNode,
        "Page tree node is reached twice (a /Kids loop)"));
    CosTestFile tooDeep;
    for (uint32_t n = 1; n < 3000; ++n)
        tooDeep.Put(n, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(n + 1)})}}));
    tooDeep.Put(3000, Dict({{"Type", Name("Page")}}));
    EXPECT_TRUE(RaisesCore<CPages_Tree_Exception>([&] { PDFPageTree t(&tooDeep, pages.get()); }, ECE_BadPageTreeNode,
        "Page tree nested too deeply"));
}

TEST(PDFPageTree, InsertRemoveAndSaveRecount)
{
    CosTestFile file;
    PutTree(file);
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    PDFPageNode* root = tree.GetRoot();
    auto* node2 = static_cast<PDFPageNode*>(root->GetChildren()[0].get());
    auto* node5 = static_cast<PDFPageNode*>(node2->GetChildren()[1].get());

    // Insert a page three levels deep (after page 6 under node 5).
    file.Put(30, Dict({{"Type", Name("Page")}}));
    auto newPage = std::make_unique<PDFPage>(&file, PDFObjectReference(30, 0), *DictAt(file, 30), nullptr);
    node5->InsertPage(node5->GetChildren()[0].get(), std::move(newPage));
    EXPECT_TRUE(root->IsModified() && node2->IsModified() && node5->IsModified());
    root->Save(file);
    EXPECT_EQ(Text(DictAt(file, 1)->Get("Count")), "5");
    EXPECT_EQ(Text(DictAt(file, 1)->Get("Rotate")), "90");
    EXPECT_EQ(Text(DictAt(file, 2)->Get("Count")), "4");
    EXPECT_EQ(Text(DictAt(file, 2)->Get("Group")), "/G");
    EXPECT_EQ(Text(DictAt(file, 5)->Get("Kids")), "[6 0 R 30 0 R]");

    // Removing the only page of node 5's sibling chain: take out node 5's
    // pages one by one; the emptied node leaves node 2.
    auto page6 = node5->RemoveAt(0);
    ASSERT_TRUE(page6);
    auto page30 = node5->RemovePage(node5->GetChildren()[0].get()); // node 5 destroyed here
    ASSERT_TRUE(page30);
    EXPECT_EQ(node2->GetChildren().size(), 2u);
    EXPECT_TRUE(RaisesCore<CPages_Tree_Element_Exception>([&] { node2->RemovePage(page30.get()); },
        ECE_PageTreeEditFailed));
    EXPECT_EQ(node2->RemoveAt(5), nullptr);
}

TEST(PDFPageTree, IndirectKidsKeepTheNodeCountTrue)
{
    CosTestFile file;
    file.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Ref(2)}, {"Count", Int(1)}}));
    file.Put(2, Arr({Ref(3)}));
    file.Put(3, Dict({{"Type", Name("Page")}, {"Parent", Ref(1)}}));
    file.Put(4, Dict({{"Type", Name("Page")}}));
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    tree.GetRoot()->InsertAt(-1, std::make_unique<PDFPage>(&file, PDFObjectReference(4, 0), *DictAt(file, 4), nullptr));
    tree.GetRoot()->Save(file);
    EXPECT_EQ(Text(file.LoadObjByRef(PDFObjectReference(2, 0))), "[4 0 R 3 0 R]");
    EXPECT_EQ(Text(DictAt(file, 1)), "<</Count 2/Kids 2 0 R/Type/Pages>>");
    // The inserted page is written with its new parent.
    EXPECT_EQ(Text(DictAt(file, 4)->Get("Parent")), "<none>"); // not modified, not written
}

TEST(PDFPageTree, ZeroSizeNodeBoxIsNotWritten)
{
    CosTestFile file;
    file.Put(1, Dict({{"Type", Name("Pages")}, {"MediaBox", Box(0, 0, 0, 0)}, {"Kids", Arr({Ref(3)})}}));
    file.Put(3, Dict({{"Type", Name("Page")}}));
    std::unique_ptr<PDFObject> pages(Ref(1));
    PDFPageTree tree(&file, pages.get());
    EXPECT_EQ(Text(tree.GetRoot()->BuildDictionary(file).get()), "<</Count 1/Kids[3 0 R]/Type/Pages>>");
}

TEST(PDFPageTree, TreeBuiltInStepsIsTheTreeBuiltAtOnce)
{
    // Each fake file is built whole and in steps of one page: the pages (in
    // order, with what they inherit), the diagnostics and the root's
    // modified flag come out the same, and the steps hold no page before
    // it is asked for.
    const std::vector<std::function<void(CosTestFile&)>> trees = {
        PutTree,
        [](CosTestFile& loop) {
            loop.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(3)})}, {"Count", Int(2)}}));
            loop.Put(2, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(4), Ref(1), Ref(3)})}}));
            loop.Put(3, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(5)})}}));
            loop.Put(4, Dict({{"Type", Name("Page")}}));
            loop.Put(5, Dict({{"Type", Name("Page")}}));
        },
        [](CosTestFile& consistent) {
            consistent.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(3)})}, {"Count", Int(3)}}));
            consistent.Put(2, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(4), Ref(5)})}, {"Count", Int(2)}}));
            consistent.Put(3, Dict({{"Type", Name("Page")}, {"Rotate", Int(90)}}));
            consistent.Put(4, Dict({{"Type", Name("Page")}}));
            consistent.Put(5, Dict({{"Type", Name("Page")}}));
        },
    };
    const auto describe = [](const std::vector<PDFPage*>& leaves) {
        std::string text;
        for (const PDFPage* leaf : leaves)
            text += std::to_string(leaf->GetReference().GetNumber()) + " " + BoxText(leaf->GetMediaBox()) + " "
                + std::to_string(leaf->GetRotate()) + ";";
        return text;
    };
    std::unique_ptr<PDFObject> pages(Ref(1));
    for (size_t i = 0; i < trees.size(); ++i) {
        SCOPED_TRACE("tree " + std::to_string(i));
        CosTestFile wholeFile;
        trees[i](wholeFile);
        PDFPageTree whole(&wholeFile, pages.get());
        EXPECT_TRUE(whole.IsBuilt());

        CosTestFile stepFile;
        trees[i](stepFile);
        PDFPageTree steps(&stepFile, pages.get(), TreeBuild::InSteps);
        EXPECT_TRUE(steps.CollectPages().empty());
        std::vector<PDFPage*> made;
        for (size_t count = 1; !steps.IsBuilt(); ++count) {
            ASSERT_LE(count, 10u);
            steps.BuildUntil(count, &made);
            EXPECT_EQ(made.size(), steps.CollectPages().size());
            if (!steps.IsBuilt()) {
                EXPECT_EQ(made.size(), count);
            }
        }
        EXPECT_EQ(describe(made), describe(whole.CollectPages()));
        EXPECT_EQ(describe(steps.CollectPages()), describe(whole.CollectPages()));
        EXPECT_EQ(stepFile.diagnostics, wholeFile.diagnostics);
        EXPECT_EQ(steps.GetRoot()->IsModified(), whole.GetRoot()->IsModified());
    }
}

TEST(PDFPageTree, StepPastDamageFailsEachTimeAndKeepsThePagesBefore)
{
    // The second page's /MediaBox is no array: the whole build fails; built
    // in steps, the first page stands and every step past it fails alike.
    CosTestFile file;
    file.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2), Ref(3)})}, {"Count", Int(2)}}));
    file.Put(2, Dict({{"Type", Name("Page")}}));
    file.Put(3, Dict({{"Type", Name("Page")}, {"MediaBox", Int(7)}}));
    std::unique_ptr<PDFObject> pages(Ref(1));
    EXPECT_THROW(PDFPageTree whole(&file, pages.get()), CPages_Tree_Leaf_Exception);

    PDFPageTree steps(&file, pages.get(), TreeBuild::InSteps);
    std::vector<PDFPage*> made;
    steps.BuildUntil(1, &made);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_THROW(steps.BuildUntil(2, &made), CPages_Tree_Leaf_Exception);
    EXPECT_THROW(steps.BuildUntil(2, &made), CPages_Tree_Leaf_Exception);
    EXPECT_FALSE(steps.IsBuilt());
    EXPECT_EQ(steps.CollectPages().size(), 1u);
}

TEST(PDFPageTree, DeclaredCountReadsNodesOnlyAndIsGivenUpWhenTheCountsDisagree)
{
    // The file records which objects are read. The declared count reads the
    // nodes it must look into and no page; -1 sends the reader to the
    // build. A bottom node whose /Count is the length of its /Kids is taken
    // at its word: what it holds is checked by the build, which reports a
    // root /Count that differs from the pages it finds.
    class ReadRecordingFile : public CosTestFile {
    public:
        PDFObject* LoadObjByRef(const PDFObjectReference& reference) override
        {
            read.insert(reference.GetNumber());
            return CosTestFile::LoadObjByRef(reference);
        }
        std::set<uint32_t> read;
    };
    const auto page = [] { return Dict({{"Type", Name("Page")}}); };
    const auto node = [](std::initializer_list<ObjPtr> kids, ObjPtr count) {
        return Dict({{"Type", Name("Pages")}, {"Kids", Arr(kids)}, {"Count", count}});
    };
    struct Case {
        const char* name;
        std::function<void(CosTestFile&)> tree;
        int32_t declared;
        // What the check reads beyond the root; the pages the build finds.
        std::set<uint32_t> read;
        size_t built;
    };
    const Case cases[] = {
        {"flat",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3), Ref(4)}, Int(3)));
                for (uint32_t n : {2u, 3u, 4u})
                    f.Put(n, page());
            },
            3, {}, 3},
        {"nested",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(3)));
                f.Put(2, node({Ref(4), Ref(5)}, Int(2)));
                for (uint32_t n : {3u, 4u, 5u})
                    f.Put(n, page());
            },
            3, {2, 3}, 3},
        {"empty", [&](CosTestFile& f) { f.Put(1, node({}, Int(0))); }, 0, {}, 0},
        {"root count too high",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(4)));
                f.Put(2, node({Ref(4), Ref(5)}, Int(2)));
                for (uint32_t n : {3u, 4u, 5u})
                    f.Put(n, page());
            },
            -1, {2, 3}, 3},
        {"inner count too high",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(4)));
                f.Put(2, node({Ref(4), Ref(5)}, Int(3)));
                f.Put(3, node({Ref(6)}, Int(1)));
                for (uint32_t n : {4u, 5u, 6u})
                    f.Put(n, page());
            },
            -1, {2, 3, 4, 5}, 3},
        {"root without /Count",
            [&](CosTestFile& f) {
                f.Put(1, Dict({{"Type", Name("Pages")}, {"Kids", Arr({Ref(2)})}}));
                f.Put(2, page());
            },
            -1, {2}, 1},
        {"loop",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(3)));
                f.Put(2, node({Ref(1)}, Int(2)));
                f.Put(3, page());
            },
            -1, {2, 3}, 1},
        {"direct kid",
            [&](CosTestFile& f) {
                f.Put(1, node({Dict({{"Type", Name("Page")}})}, Int(1)));
            },
            -1, {}, 1},
        {"inner count no number",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(3)));
                f.Put(2, node({Ref(4), Ref(5)}, Name("two")));
                for (uint32_t n : {3u, 4u, 5u})
                    f.Put(n, page());
            },
            -1, {2}, 0},
        {"inner kids no array",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(3)));
                f.Put(2, Dict({{"Type", Name("Pages")}, {"Kids", Ref(9)}, {"Count", Int(2)}}));
                f.Put(3, page());
            },
            -1, {2, 9}, 1},
        {"kid neither page nor node",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(3)));
                f.Put(2, node({Ref(4)}, Int(1)));
                f.Put(3, Dict({{"Type", Name("Font")}}));
                f.Put(4, page());
            },
            -1, {2, 3}, 1},
        // Taken at their word: a node below a root whose /Count is the
        // length of its /Kids, and a kid of such a node that is no page, are
        // met by the build.
        {"inner count too low under a root that counts its kids",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(2)));
                f.Put(2, node({Ref(4), Ref(5)}, Int(1)));
                for (uint32_t n : {3u, 4u, 5u})
                    f.Put(n, page());
            },
            2, {}, 3},
        {"bottom kid no page",
            [&](CosTestFile& f) {
                f.Put(1, node({Ref(2), Ref(3)}, Int(2)));
                f.Put(2, page());
                f.Put(3, Dict({{"Type", Name("Font")}}));
            },
            2, {}, 1},
    };
    std::unique_ptr<PDFObject> pages(Ref(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRecordingFile file;
        c.tree(file);
        std::unique_ptr<PDFPageTree> tree;
        try {
            tree = std::make_unique<PDFPageTree>(&file, pages.get(), TreeBuild::InSteps);
        } catch (const CCore_Exception&) {
            FAIL() << "the root is read";
        }
        file.read.clear();
        EXPECT_EQ(tree->GetRoot()->DeclaredCount(), c.declared);
        file.read.erase(1);
        EXPECT_EQ(file.read, c.read);
        std::vector<PDFPage*> made;
        try {
            tree->BuildUntil(std::numeric_limits<size_t>::max(), &made);
        } catch (const CCore_Exception&) {
            // A node that cannot be read fails the build past it.
        }
        EXPECT_EQ(made.size(), c.built);
        const bool countReported =
            std::any_of(file.diagnostics.begin(), file.diagnostics.end(), [](const std::string& text) {
                return text.find("of the page tree's root; it holds") != std::string::npos;
            });
        if (tree->IsBuilt()) {
            EXPECT_EQ(countReported, tree->GetRoot()->GetCount() != static_cast<int32_t>(c.built));
        }
    }
}
