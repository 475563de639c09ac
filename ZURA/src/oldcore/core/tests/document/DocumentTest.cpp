/*
 * Writes small PDF files object by object, opens them through a test subclass of the document and
 * checks what the load, the page loader and the save leave behind. A load goes from the trailer to
 * the catalog, then down the page tree, and a broken step ends in a typed exception with its own
 * code. Page contents are loaded later on another thread, so the tests that need them poll with a
 * time limit. The write-back tests change the structures in memory, save them and read the objects
 * again from the file's store.
 */
#include "base/Core_Exception.h"
#include "file/ILoadContext.h"
#include "file/PDFObjectStore.h"
#include "doc_test_util.h"
#include "pages/PDFPageTree.h"
#include "navigation/PDF_Root.h"
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Core;

namespace {

// E selects the expected class. Because the catch is by reference, a class derived from E passes
// too, while an unrelated exception escapes to the test framework and fails the calling test.
template <class E>
void ExpectLoadFails(const std::string& path, int code)
{
    TestDocument document;
    try {
        // The result is ignored on purpose of the check: an Open that returns false without
        // throwing also reaches the failure below.
        document.Open(path);
        ADD_FAILURE() << "loaded: " << path;
    } catch (const E& e) {
        EXPECT_EQ(e.GetCode(), code) << e.what();
    }
}

// Cancels once a given number of questions have been asked.
class CancelAfter : public ILoadContext {
public:
    explicit CancelAfter(int questions) : left_(questions) {}
    // The counter keeps falling, so once the answer is yes it stays yes. With 2 the first two
    // calls return false and the third returns true; with 0 the first call already cancels.
    bool IsCancelled() override { return left_-- <= 0; }
    void OnPagesLoading(int32_t kids) override { kidCount = kids; }
    void OnPageCollected() override { ++collected; }
    // Stays -1 until the load reports its kids, which tells "never reported" apart from a report
    // of zero.
    int kidCount = -1;
    int collected = 0;

private:
    int left_;
};

} // namespace

TEST(Document, LoadsPagesDepthFirstWithInfo)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/Foo 42>>");
    // The two kids hold three leaves between them: node 3 brings pages 5 and 6, and page 4 hangs
    // here directly. /Rotate 90 and /MediaBox sit on this node for the pages below to inherit.
    writer.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 3/Rotate 90/MediaBox[0 0 300 400]>>");
    writer.Object(3, "<</Type/Pages/Parent 2 0 R/Kids[5 0 R 6 0 R]/Count 2>>");
    writer.Object(4, "<</Type/Page/Parent 2 0 R/Rotate 0>>");
    writer.Object(5, "<</Type/Page/Parent 3 0 R>>");
    writer.Object(6, "<</Type/Page/Parent 3 0 R/CropBox[10 10 20 20]>>");
    // The doubled backslash puts the octal escape \351 into the file, the byte 0xE9, which must
    // come back as é.
    writer.Object(7, "<</Title(T\\351st)/Custom(kept)>>");
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("nested.pdf", "/Root 1 0 R/Info 7 0 R")));
    EXPECT_TRUE(document.IsLoaded());
    // The trailer entries name no encryption, yet the load still goes through the authentication
    // hook, exactly once.
    EXPECT_EQ(document.authenticateCalls, 1);
    ASSERT_EQ(document.GetPageCount(), 3);
    // Object numbers in depth-first order: node 3 is emptied before its sibling, so 5 and 6
    // precede 4 although 4 is the smallest number.
    const uint32_t expected[] = {5, 6, 4};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(document.GetPageWithoutLoad(i)->GetPageObject()->GetReference().GetNumber(), expected[i]);
    // Page 5 has no /Rotate and neither has node 3, so 90 comes from two levels up. Page 4 states
    // 0 itself, and an explicit zero must win over the inherited 90.
    EXPECT_EQ(document.GetPageWithoutLoad(0)->GetPageObject()->GetRotate(), 90);
    EXPECT_EQ(document.GetPageWithoutLoad(2)->GetPageObject()->GetRotate(), 0);
    EXPECT_EQ(document.GetFileInfo()->title, u"T\u00e9st");
    EXPECT_EQ(document.GetRoot()->GetOtherEntries().count("Foo"), 1u);
    // Valid indexes are 0 to 2; one step outside either end gives null instead of an exception.
    EXPECT_EQ(document.GetPage(-1), nullptr);
    EXPECT_EQ(document.GetPage(3), nullptr);
    EXPECT_EQ(document.FindPageIndex(document.GetPageWithoutLoad(1)), 1);
}

TEST(Document, PagesEntryNamingAPage)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Page/MediaBox[0 0 50 60]>>");
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("direct_page.pdf", "/Root 1 0 R")));
    // With /Pages naming a page directly, the tree still offers a root node whose count is 1, so
    // callers need no special case.
    EXPECT_EQ(document.GetPageCount(), 1);
    EXPECT_EQ(document.GetPageTree()->GetRoot()->CountPages(), 1);
}

TEST(Document, PageTreesWithoutLeavesOpenWithoutPages)
{
    // Other readers open these as documents of no pages.
    const char* const roots[] = {
        "<</Type/Pages/Kids[3 0 R]/Count 0>>", "<</Type/Pages/Kids[]/Count 0>>", "<</Type/Pages/Count 2>>"};
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, root);
        // Only the first root refers to this empty node. In the third case the root claims /Count
        // 2 without any /Kids, and the expected 0 shows that the number of pages comes from the
        // leaves found, not from /Count.
        writer.Object(3, "<</Type/Pages/Parent 2 0 R/Kids[]/Count 0>>");
        // Declared inside the loop so that the document is gone before the next round writes the
        // same file name again.
        TestDocument document;
        ASSERT_TRUE(document.Open(writer.Write("no_leaf.pdf", "/Root 1 0 R")));
        EXPECT_TRUE(document.IsLoaded());
        EXPECT_EQ(document.GetPageCount(), 0);
        EXPECT_EQ(document.GetPage(0), nullptr);
    }
}

// The cases follow the load inwards: no /Pages entry, an entry naming an absent object, an object
// of the wrong type, a loop inside the tree, and finally no catalog. Each has its own code, and
// the class changes with the area at fault.
TEST(Document, StructuralFailures)
{
    PdfTestWriter noPages;
    noPages.Object(1, "<</Type/Catalog>>");
    ExpectLoadFails<CPages_Tree_Root_Exception>(noPages.Write("no_pages.pdf", "/Root 1 0 R"), ECE_NoPageTreeRoot);

    PdfTestWriter nullPages;
    // Object 9 is never written, so the reference is well formed but leads nowhere.
    nullPages.Object(1, "<</Type/Catalog/Pages 9 0 R>>");
    ExpectLoadFails<CPages_Tree_Root_Exception>(nullPages.Write("null_pages.pdf", "/Root 1 0 R"),
        ECE_PageTreeRootNotFound);

    PdfTestWriter wrongPages;
    wrongPages.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    wrongPages.Object(2, "[1 2]");
    ExpectLoadFails<CPages_Tree_Root_Exception>(wrongPages.Write("array_pages.pdf", "/Root 1 0 R"),
        ECE_BadPageTreeRoot);

    PdfTestWriter loop;
    loop.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    loop.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    // Nodes 2 and 3 name each other as kids. Without loop detection the descent would never end;
    // the error is that of a bad node, not of a bad root.
    loop.Object(3, "<</Type/Pages/Kids[2 0 R]/Count 1>>");
    ExpectLoadFails<CPages_Tree_Exception>(loop.Write("loop.pdf", "/Root 1 0 R"), ECE_BadPageTreeNode);

    // No /Root at all: the repair scan finds no catalog either.
    PdfTestWriter noRoot;
    noRoot.Object(1, "<</Type/Pages/Kids[]/Count 0>>");
    ExpectLoadFails<CRoot_Exception>(noRoot.Write("no_root.pdf", ""), ECE_NoCatalog);
}

TEST(Document, RepairForAnUnusableRootChangesTheStoreUnderTheWriterLock)
{
    // The trailer's /Root names the page, and an object after the end of
    // the table raises the number new objects start from: the scan the
    // catalog look-up starts moves the store's next number.
    const std::string path = (std::filesystem::path(ZURA_TEST_BINARY_DIR) / "root_names_page.pdf").string();
    // The bytes are written by hand because the extra object has to follow the finished file. The
    // temporary stream closes at the end of this statement, so the data is on disk before Open
    // reads it.
    std::ofstream(path, std::ios::binary)
        << PdfTestWriter::Flat(1).Bytes("/Root 3 0 R") << "9 0 obj\n(beyond the table)\nendobj\n";
    TestDocument document;
    ASSERT_TRUE(document.Open(path));
    EXPECT_EQ(document.GetPageCount(), 1);
    ASSERT_TRUE(document.GetFile().GetObjectStore());
    // Object 9 is not in the table, so a next number of 10 or more is reached only if the scan has
    // seen it. A lower number could give a new object the number of an existing one.
    EXPECT_GE(document.GetFile().GetObjectStore()->GetNextObjectNumber(), 10);
}

TEST(Document, CancellationAndRefusedPasswordStopTheLoad)
{
    const std::string path = PdfTestWriter::Flat(3).Write("flat3.pdf", "/Root 1 0 R");
    // Each round lets the load get one question further before it is cancelled, so it stops at a
    // different point. The last round answers no 11 times, which means the load of three pages has
    // to ask at least 12 questions for this loop to pass.
    for (int questions = 0; questions < 12; ++questions) {
        TestDocument document;
        CancelAfter context(questions);
        EXPECT_FALSE(document.Load(Utf8ToWString(path), {}, &context)) << questions;
        EXPECT_FALSE(document.IsLoaded());
    }
    TestDocument document;
    CancelAfter never(1000);
    ASSERT_TRUE(document.Load(Utf8ToWString(path), {}, &never));
    // The tree is flat, so the kids announced for the root and the pages collected come to the
    // same number.
    EXPECT_EQ(never.kidCount, 3);
    EXPECT_EQ(never.collected, 3);

    class Refusing : public TestDocument {
        bool Authenticate() override { return false; }
    } refusing;
    // A refused password is an ordinary false result, not an exception, and no catalog remains
    // reachable afterwards.
    EXPECT_FALSE(refusing.Open(path));
    EXPECT_EQ(refusing.GetRoot(), nullptr);
}

TEST(Document, GetPageQueuesAndLoaderReportsLoadedPages)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(PdfTestWriter::Flat(5).Write("flat5.pdf", "/Root 1 0 R")));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(document.GetPage(i));
    // GetPage only queues the work, so the result is polled: at most 200 waits of 5 ms, about one
    // second, ending early once five pages are reported.
    for (int i = 0; i < 200 && document.LoadedPages().size() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(document.LoadedPages().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(document.GetPageWithoutLoad(i)->GetLoadState(), PageLoadState::Loaded);

    // Only pages that the document alone holds are unloaded, never the first.
    std::shared_ptr<Page> held = document.GetPageWithoutLoad(2);
    // After this call page 0 stays as the first page and page 2 because of the shared pointer
    // above, while page 1 has no outside holder and loses its content. Its state is read with
    // GetPageWithoutLoad, which does not queue it again.
    document.PurgePageCaches();
    EXPECT_EQ(document.GetPageWithoutLoad(0)->GetLoadState(), PageLoadState::Loaded);
    EXPECT_EQ(held->GetLoadState(), PageLoadState::Loaded);
    EXPECT_EQ(document.GetPageWithoutLoad(1)->GetLoadState(), PageLoadState::NotLoaded);
}

TEST(Document, LoaderServesTheNewestRequestFirst)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(PdfTestWriter::Flat(4).Write("order.pdf", "/Root 1 0 R")));
    std::shared_ptr<Page> first = document.GetPageWithoutLoad(0);
    {
        // The loader takes page 0 and waits for its mutex, held here, while
        // pages 1, 2, 3 and 2 again are asked for.
        std::unique_lock<std::recursive_mutex> busy(first->GetLoadMutex());
        document.GetPage(0);
        // An empty queue means the loader has taken page 0. Asking for the others before that
        // could let one of them overtake it and change the order checked below.
        for (int i = 0; i < 400 && document.GetPageLoader().GetQueueSize() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i : {1, 2, 3, 2})
            document.GetPage(i);
        // Four requests leave three entries: the second request for page 2 adds nothing.
        EXPECT_EQ(document.GetPageLoader().GetQueueSize(), 3u);
    }
    for (int i = 0; i < 400 && document.LoadedPages().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Page 0 was already under way; the rest come newest first. The repeated request does not move
    // page 2 to the front, otherwise the order would be 0, 2, 3, 1.
    EXPECT_EQ(document.LoadedPages(), (std::vector<int>{0, 3, 2, 1}));
}

TEST(Document, StructuresWriteBackIntoTheStore)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/Foo(bar)/Version/1.6>>");
    writer.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 2/Rotate 90/Group<</S/Transparency>>>>");
    writer.Object(3, "<</Type/Pages/Parent 2 0 R/Kids[4 0 R 5 0 R]/Count 2/Rotate 180>>");
    writer.Object(4, "<</Type/Page/Parent 3 0 R>>");
    writer.Object(5, "<</Type/Page/Parent 3 0 R/MediaBox[0 0 10 10]>>");
    writer.Object(6, "<</Title(Old)/Custom(kept)>>");
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("write_back.pdf", "/Root 1 0 R/Info 6 0 R")));
    PDFFile& file = document.GetFile();

    // Moving the last page to the front rewrites the node and its ancestor.
    PDFPageNode* root = document.GetPageTree()->GetRoot();
    // The cast is valid because the root's only kid, object 3, is itself a /Pages node.
    auto* node = static_cast<PDFPageNode*>(root->GetChildren()[0].get());
    // RemoveAt hands over ownership of page 5 and InsertAt takes it back; index -1 puts it before
    // page 4, turning 4, 5 into 5, 4.
    std::unique_ptr<PDFPageTreeElement> last = node->RemoveAt(1);
    node->InsertAt(-1, std::move(last));
    root->Save(file);
    document.GetFileInfo()->Save(FileInfoSaveOptions{}, file);
    // The catalog needs the reference of the page tree root for its /Pages entry, so the root is
    // saved first. The checks use the returned reference rather than assume that the catalog is
    // still object 1.
    std::shared_ptr<PDFObjectReference> catalog = document.GetRoot()->Save(root->GetReference());
    ASSERT_TRUE(catalog);

    // Reads each object back through the file's store, so the checks see what was saved rather
    // than the structures in memory.
    auto text = [&](uint32_t number, const char* key) {
        auto* dictionary = PDFObjectCast<PDFObjectDictionary>(file.LoadObjByRef(PDFObjectReference(number, 0)));
        return dictionary ? Text(dictionary->Get(key)) : std::string("<not a dictionary>");
    };
    EXPECT_EQ(text(3, "Kids"), "[5 0 R 4 0 R]");
    // Each node keeps its own rotation, 180 here and 90 on its parent; the inherited value is not
    // merged into the saved one.
    EXPECT_EQ(text(3, "Rotate"), "180");
    EXPECT_EQ(text(2, "Rotate"), "90");
    EXPECT_EQ(text(2, "Group"), "<</S/Transparency>>");
    EXPECT_EQ(text(2, "Count"), "2");
    EXPECT_EQ(text(catalog->GetNumber(), "Foo"), "(bar)");
    EXPECT_EQ(text(catalog->GetNumber(), "Version"), "/1.6");
    EXPECT_EQ(text(catalog->GetNumber(), "Pages"), "2 0 R");
    // The information replaces object 6, keeping the unknown entry.
    EXPECT_EQ(text(6, "Title"), "(Old)");
    EXPECT_EQ(text(6, "Custom"), "(kept)");
    EXPECT_NE(text(6, "ModDate"), "<none>");
    // The catalog's /Version 1.6 is carried over as it stands, while the file itself reports
    // version 1.7.
    EXPECT_EQ(file.GetMajorVersion(), 1);
    EXPECT_EQ(file.GetMinorVersion(), 7);
    // Unmodified pages are not rewritten.
    EXPECT_EQ(text(4, "MediaBox"), "<none>");
}

TEST(Document, InformationWithoutInfoEntryBecomesANewObject)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(PdfTestWriter::Flat(1).Write("no_info.pdf", "/Root 1 0 R")));
    PDFFile& file = document.GetFile();
    EXPECT_EQ(file.Get_Xref_Table()->Get_Info(), nullptr);
    document.GetFileInfo()->Save(FileInfoSaveOptions{u"", u"Saver", u""}, file);
    // The cast succeeds only for a reference, so this also proves that the information became a
    // separate object and was not placed directly in the trailer.
    const auto* info = PDFObjectCast<PDFObjectReference>(file.Get_Xref_Table()->Get_Info());
    ASSERT_TRUE(info);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(file.LoadObjByRef(*info));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(Text(dictionary->Get("Producer")), "(Saver)");
    // Both dates are present although the file never had any information to take them from.
    EXPECT_TRUE(dictionary->Get("CreationDate") && dictionary->Get("ModDate"));
}
