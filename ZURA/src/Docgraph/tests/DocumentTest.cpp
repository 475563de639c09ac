// Library, document, page-list, signal, security and property entries of
// DocgraphHFT, called through the table as other modules call them.
#include "DocgraphTestSupport.h"
#include "TestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <service-common/FileSystemSlots.h>
#include <service-common/ServiceObjectImpl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Calls library entries through their function table and checks result codes, out values and
// callbacks, largely on small PDFs written by the tests themselves. The fixture initialises the
// library before a test and closes the documents it was told to keep afterwards, while page
// handles are released by the test that took them. The recording structs pass their own address as
// user data, so a static callback can store what arrived for the test to compare later. Library
// initialisation outlives a single test, so a test that changes it also puts it back.
HFTTable T()
{
    return Docgraph();
}

// Drops one reference through the shared release slot. It serves page and document handles alike,
// and slot 62 of the same table is its counterpart that adds a reference.
void Release(void* handle)
{
    ZURA::EntryAt<HFTHandleReleaseProc>(T(), 63)(handle);
}

// Reads in binary mode so that the bytes come back unchanged. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records the pages-changed signal.
struct PagesChanges {
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> seen;
    // Copies the indices, so the record does not depend on how long the caller's array lives. The
    // tests below expect operation 0 for inserted pages, 1 for deleted ones and 2 for a move.
    static void ZURA_STDCALL Record(int32_t operation, const uint32_t* indices, uint32_t count, void* data)
    {
        static_cast<PagesChanges*>(data)->seen.emplace_back(operation, std::vector<uint32_t>(indices, indices + count));
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    // Closes what went through Keep, also after a failed assertion has left the test body early. A
    // document that a test closes itself must therefore not be kept.
    void TearDown() override
    {
        for (PDDoc doc : docs_) {
            HFT_DOCGRAPH(T(), PDDocClose)(doc);
        }
    }
    PDDoc Keep(PDDoc doc)
    {
        docs_.push_back(doc);
        return doc;
    }
    // Uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a handle.
    PDDoc Open(const std::filesystem::path& path)
    {
        PDDoc doc = nullptr;
        EXPECT_EQ(PD_OK, OpenFile(path, &doc)) << path;
        return Keep(doc);
    }
    PDDoc Numbered(int count)
    {
        // The folder takes the name of the running test, which keeps the files of different tests
        // apart.
        const std::filesystem::path path =
            ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "numbered.pdf";
        WriteNumberedPages(path, count);
        return Open(path);
    }
    // The handles of every page, in page order.
    std::vector<PDPage> Pages(PDDoc doc)
    {
        // Each handle put in this vector holds a reference, and the caller has to release every
        // one of them.
        std::vector<PDPage> pages(static_cast<size_t>(PageCount(doc)));
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, static_cast<int32_t>(i), &pages[i]));
        }
        return pages;
    }
    // Where each of the given pages stands now.
    std::vector<int32_t> Positions(const std::vector<PDPage>& pages)
    {
        std::vector<int32_t> positions;
        for (PDPage page : pages) {
            // Starts at -2 because -1 is a real answer, given for a page that is no longer in its
            // document. A -2 in the result means that the entry wrote nothing.
            int32_t index = -2;
            HFT_DOCGRAPH(T(), PDPageGetIndex)(page, &index);
            positions.push_back(index);
        }
        return positions;
    }

private:
    std::vector<PDDoc> docs_;
};

// A refused PDInit must leave the earlier settings in force. The two bad records name another
// folder for the resources, so storing them before the check could break the PDDocCreate at the
// end.
TEST_F(DocumentTest, InitChecksItsRecordAndMayRunAgain)
{
    const std::u16string folder = u"/tmp";
    // The first field has to equal the size of the record, and 24 does not.
    const ZURAInitData wrongSize{24, nullptr, folder.c_str(), folder.c_str(), folder.c_str()};
    const ZURAInitData noTemporary{sizeof(ZURAInitData), nullptr, folder.c_str(), nullptr, folder.c_str()};
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDInit)(nullptr));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDInit)(&wrongSize));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDInit)(&noTemporary));
    // A new document still comes from the resources the first PDInit gave.
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreate)(&doc));
    Keep(doc);
}

TEST_F(DocumentTest, CreateFailsWithoutTheTemplateAndNamesIt)
{
    const std::filesystem::path empty = ScratchFolder("no-templates");
    const std::u16string resources = Wide(empty.string()), temporary = Wide(ScratchFolder("t2").string());
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    // PDInit accepts a folder without templates. The lack shows only when PDDocCreate looks for
    // one.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInit)(&data));
    PDDoc doc = nullptr;
    EXPECT_EQ(PD_CREATE_FAILED, HFT_DOCGRAPH(T(), PDDocCreate)(&doc));
    EXPECT_EQ(nullptr, doc);
    // The resource folder set above would stay in force for later tests, so the good one is put
    // back here.
    const std::u16string good = Wide(ZURA_RESOURCES_DIR);
    const ZURAInitData restore{sizeof(ZURAInitData), nullptr, good.c_str(), temporary.c_str(), temporary.c_str()};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInit)(&restore));
}

// Pages go in after the given index, and -1 means the front. Three pages take 0 to 2, the next one
// takes 0 and pushes them to 1 to 3, and the last goes after index 3 and lands on 4.
TEST_F(DocumentTest, NewDocumentTakesPagesAndReportsWhereTheyWent)
{
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreate)(&doc));
    Keep(doc);
    EXPECT_EQ(0, PageCount(doc));
    const std::filesystem::path out = ScratchFolder("new") / "out.pdf";
    const std::u16string target = Wide(out.string());
    const _PDDocSaveParamsRec save{sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), nullptr, nullptr, nullptr};

    PagesChanges changes;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocRegisterPagesChangedCallback)(doc, &PagesChanges::Record, &changes));
    // The order is left, top, right, bottom, with the top above the bottom. In points this is 8.5
    // by 11 inches, since 612 / 72 = 8.5 and 792 / 72 = 11.
    const SLRectF letter{0, 792, 612, 0};
    // Asking for zero pages is an error. It also sends no signal, as the list of changes below has
    // entries for the three successful calls only.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocCreatePages)(doc, -1, 0, &letter));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreatePages)(doc, -1, 3, &letter));
    PDPage first = nullptr, last = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreatePage)(doc, -1, &letter, &first));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreatePage)(doc, 3, &letter, &last));
    EXPECT_EQ(5, PageCount(doc));
    // Both positions are read after all the insertions, so they show that a handle follows its
    // page and does not stay at a fixed index.
    EXPECT_EQ(Positions({first, last}), (std::vector<int32_t>{0, 4}));
    using Change = std::pair<int32_t, std::vector<uint32_t>>;
    // An insertion reports the positions that the new pages hold right after that call, not where
    // they end up later.
    EXPECT_EQ(changes.seen, (std::vector<Change>{{0, {0, 1, 2}}, {0, {0}}, {0, {4}}}));
    SLRectF box{};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetMediaBox)(first, &box));
    EXPECT_EQ((std::vector<float>{box.left, box.top, box.right, box.bottom}), (std::vector<float>{0, 792, 612, 0}));
    Release(first);
    Release(last);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc, &save));
    // Opening the saved file again shows that the pages reached the disk and not just the document
    // in memory.
    PDDoc reopened = Open(out);
    EXPECT_EQ(5, PageCount(reopened));
}

TEST_F(DocumentTest, MovePagesPutsTheBlockAfterTheTargetAndReportsTargetFirst)
{
    // The target and the block are indices from before the move, and the block includes both its
    // ends. Target -1 puts the block in front of all pages.
    struct Case {
        int32_t target;
        uint32_t first, last;
        std::vector<int32_t> order; // the old index of each page, in new order
    };
    const Case cases[] = {
        {0, 3, 4, {0, 3, 4, 1, 2, 5}},
        {-1, 3, 4, {3, 4, 0, 1, 2, 5}},
        {5, 0, 1, {2, 3, 4, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Every case begins with a new six-page document, so the indices in the table never depend
        // on an earlier move.
        PDDoc doc = Numbered(6);
        // The handles are taken before the move, because they are what ties each old index to its
        // new position.
        const std::vector<PDPage> pages = Pages(doc);
        PagesChanges changes;
        HFT_DOCGRAPH(T(), PDDocRegisterPagesChangedCallback)(doc, &PagesChanges::Record, &changes);
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocMovePages)(doc, c.target, c.first, c.last, nullptr, nullptr));
        const std::vector<int32_t> positions = Positions(pages);
        // Turns the map around, from old index to position into position to old index. With target
        // -1 and block 3 to 4 the positions are {2, 3, 4, 0, 1, 5}, which gives the order {3, 4,
        // 0, 1, 2, 5}.
        std::vector<int32_t> order(6);
        for (int32_t old = 0; old < 6; ++old) {
            order[static_cast<size_t>(positions[static_cast<size_t>(old)])] = old;
        }
        EXPECT_EQ(c.order, order);
        // The payload is unsigned, so target -1 arrives as 4294967295. The old indices of the
        // block follow it, which makes {4294967295, 3, 4} for the second case.
        std::vector<uint32_t> payload{static_cast<uint32_t>(c.target)};
        for (uint32_t i = c.first; i <= c.last; ++i) {
            payload.push_back(i);
        }
        ASSERT_EQ(1u, changes.seen.size());
        EXPECT_EQ(2, changes.seen[0].first);
        EXPECT_EQ(payload, changes.seen[0].second);
        for (PDPage page : pages) {
            Release(page);
        }
    }
}

TEST_F(DocumentTest, PageIndicesOfDeleteMoveAndReplaceAreChecked)
{
    PDDoc doc = Numbered(3);
    PagesChanges changes;
    HFT_DOCGRAPH(T(), PDDocRegisterPagesChangedCallback)(doc, &PagesChanges::Record, &changes);
    // Ranges are first and last index, both included. With three pages the highest valid index is
    // 2, so {1, 3} goes one too far, and {2, 1} runs backwards.
    const uint32_t pastEnd[2] = {1, 3}, reversed[2] = {2, 1};
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocDeletePages)(doc, pastEnd, nullptr, nullptr));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocDeletePages)(doc, reversed, nullptr, nullptr));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocMovePages)(doc, 0, 1, 5, nullptr, nullptr));
    // A move needs an existing target page as well. Index 3 is refused here although the block
    // itself, page 0 alone, is valid.
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocMovePages)(doc, 3, 0, 0, nullptr, nullptr));
    // All these indices exist, but the target lies inside the block that is to move. That gives a
    // bad argument and not a range error.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocMovePages)(doc, 1, 0, 2, nullptr, nullptr));
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 0, &page));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocReplacePage)(doc, page, 7));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 3, &page));
    Release(page);
    EXPECT_EQ(3, PageCount(doc));
    // None of the refused calls may signal a change, so a listener can take each signal as
    // something that did happen.
    EXPECT_TRUE(changes.seen.empty());

    const uint32_t middle[2] = {1, 2};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocDeletePages)(doc, middle, nullptr, nullptr));
    EXPECT_EQ(1, PageCount(doc));
    ASSERT_EQ(1u, changes.seen.size());
    // A deletion reports the indices the pages had before they were removed.
    EXPECT_EQ(changes.seen[0], (std::pair<int32_t, std::vector<uint32_t>>{1, {1, 2}}));

    // The range {0, 0} is one page, the only one left. A document may become empty in memory, and
    // it is the save that refuses to write it.
    const uint32_t all[2] = {0, 0};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocDeletePages)(doc, all, nullptr, nullptr));
    const std::u16string target = Wide((ScratchFolder("emptied") / "out.pdf").string());
    const _PDDocSaveParamsRec save{sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), nullptr, nullptr, nullptr};
    EXPECT_EQ(PD_SAVE_NO_PAGES, HFT_DOCGRAPH(T(), PDDocSave)(doc, &save));
}

// Pages 1 to 3 of the source go in after page 0 of the target, which grows from 2 to 5 pages. The
// copies stand at 1, 2 and 3, the same numbers they had in the source.
TEST_F(DocumentTest, InsertPagesCopiesARangeOfAnotherDocument)
{
    PDDoc target = Numbered(2);
    PDDoc source = Numbered(4);
    PagesChanges changes;
    HFT_DOCGRAPH(T(), PDDocRegisterPagesChangedCallback)(target, &PagesChanges::Record, &changes);
    // The range is checked against the source, whose last index is 3, so {2, 4} is refused.
    const uint32_t range[2] = {1, 3}, outside[2] = {2, 4};
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDDocInsertPages)(target, 0, source, outside, nullptr, nullptr));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocInsertPages)(target, 0, source, range, nullptr, nullptr));
    EXPECT_EQ(5, PageCount(target));
    ASSERT_EQ(1u, changes.seen.size());
    EXPECT_EQ(changes.seen[0], (std::pair<int32_t, std::vector<uint32_t>>{0, {1, 2, 3}}));
}

struct SignalCount {
    int calls = 0;
    static void ZURA_STDCALL OnConfig(void* data) { ++static_cast<SignalCount*>(data)->calls; }
};

// The pair of callback and user data identifies a subscription, but registering it twice does not
// merge the two. After the first notification a has 2 calls and b has 1. One unregister removes
// both entries of a, so the second notification raises only b, to 2.
TEST_F(DocumentTest, ASubscriptionIsItsCallbackAndUserData)
{
    PDDoc doc = Numbered(1);
    SignalCount a, b;
    auto reg = HFT_DOCGRAPH(T(), PDDocRegisterOCConfigChangedCallback);
    auto unreg = HFT_DOCGRAPH(T(), PDDocUnregisterOCConfigChangedCallback);
    EXPECT_EQ(PD_BAD_ARGUMENT, reg(doc, nullptr, &a));
    reg(doc, &SignalCount::OnConfig, &a);
    reg(doc, &SignalCount::OnConfig, &a);
    reg(doc, &SignalCount::OnConfig, &b);
    HFT_DOCGRAPH(T(), PDDocNotifyOCConfigChanged)(doc);
    EXPECT_EQ(2, a.calls);
    EXPECT_EQ(1, b.calls);
    unreg(doc, &SignalCount::OnConfig, &a);
    HFT_DOCGRAPH(T(), PDDocNotifyOCConfigChanged)(doc);
    EXPECT_EQ(2, a.calls);
    EXPECT_EQ(2, b.calls);
}

// What a progress monitor sees.
struct Monitor {
    std::vector<std::string> events;
    bool cancel = false;
    // The size comes first, as in the other parameter records, and one callback slot is left null.
    // The record holds no pointer to its Monitor, which travels separately as user data.
    _SLProgressMonitorRec record{sizeof(_SLProgressMonitorRec), &Begin, &End, &SetRange, &GetRange, &SetPosition,
        nullptr, &SetText, &IsCancelled};

    static Monitor& Of(void* data) { return *static_cast<Monitor*>(data); }
    static void ZURA_STDCALL Begin(void* data) { Of(data).events.push_back("begin"); }
    static void ZURA_STDCALL End(void* data, int32_t result)
    {
        Of(data).events.push_back("end " + std::to_string(result));
    }
    static void ZURA_STDCALL SetRange(void* data, int32_t a, int32_t b)
    {
        Of(data).events.push_back("range " + std::to_string(a) + " " + std::to_string(b));
    }
    // Answers a fixed range and adds no event, so the library may ask for the range without
    // disturbing the sequences the tests compare.
    static void ZURA_STDCALL GetRange(void*, int32_t range[2])
    {
        range[0] = 0;
        range[1] = 7;
    }
    static void ZURA_STDCALL SetPosition(void* data, int32_t p)
    {
        Of(data).events.push_back("at " + std::to_string(p));
    }
    // Keeps the text as a narrow copy, which lets the tests find a phase by its message among the
    // other events.
    static int32_t ZURA_STDCALL SetText(void* data, const char16_t* text)
    {
        Of(data).events.push_back(Narrow(text));
        return 0;
    }
    static PDBool ZURA_STDCALL IsCancelled(void* data) { return Of(data).cancel ? 1 : 0; }
};

// Passes the callbacks and their user data in separate fields of the open record. The wide path is
// a local that must live until PDDocOpen returns, because the record only points into it.
int32_t OpenWithMonitor(const std::filesystem::path& path, Monitor& monitor, PDDoc* doc)
{
    const std::u16string wide = Wide(path.string());
    const _PDDocOpenParamsRec params{
        sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(), nullptr, nullptr, &monitor.record, &monitor};
    return HFT_DOCGRAPH(T(), PDDocOpen)(&params, doc);
}

TEST_F(DocumentTest, OpenReportsItsPhasesToTheMonitorAndStopsWhenAsked)
{
    const std::filesystem::path path = ScratchFolder("progress") / "three.pdf";
    WriteNumberedPages(path, 3);
    Monitor monitor;
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenWithMonitor(path, monitor, &doc));
    Keep(doc);
    const std::vector<std::string>& e = monitor.events;
    // Other events may come before the page phase, so the comparison starts at its message and not
    // at a fixed position. The assertion after it guards the iterator arithmetic when the message
    // is absent.
    auto at = std::find(e.begin(), e.end(), "Loading pages ...");
    ASSERT_NE(e.end(), at);
    EXPECT_EQ((std::vector<std::string>(at, at + 7)),
        (std::vector<std::string>{
            "Loading pages ...", "range 0 3", "at 0", "at 1", "at 2", "Pages loaded.", "range -1 -1"}));
    EXPECT_EQ("begin", e.front());
    // End receives the outcome as a number, 0 for a finished open and 10 for a cancelled one, and
    // it comes last in both cases.
    EXPECT_EQ("end 0", e.back());

    Monitor cancelling;
    // Set before the open begins, so the very first time the library asks, the answer is already
    // yes.
    cancelling.cancel = true;
    PDDoc none = nullptr;
    EXPECT_EQ(PD_STOPPED, OpenWithMonitor(path, cancelling, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ("end 10", cancelling.events.back());

    // A tree of two levels: the range counts pages, not the root's kids.
    const std::filesystem::path nested = ScratchFolder("progress-nested") / "nested.pdf";
    WriteNumberedPages(nested, 5, 2);
    Monitor levels;
    ASSERT_EQ(PD_OK, OpenWithMonitor(nested, levels, &doc));
    Keep(doc);
    EXPECT_EQ(5, PageCount(doc));
    at = std::find(levels.events.begin(), levels.events.end(), "Loading pages ...");
    ASSERT_NE(levels.events.end(), at);
    EXPECT_EQ((std::vector<std::string>(at, at + 8)),
        (std::vector<std::string>{
            "Loading pages ...", "range 0 5", "at 0", "at 1", "at 2", "at 3", "at 4", "Pages loaded."}));

    Monitor wrongSize;
    // A monitor record of the wrong size is refused before any of its callbacks runs, so not even
    // a begin is seen.
    wrongSize.record.size = 32;
    EXPECT_EQ(PD_BAD_ARGUMENT, OpenWithMonitor(path, wrongSize, &none));
    EXPECT_TRUE(wrongSize.events.empty());
}

TEST_F(DocumentTest, SaveReportsToTheMonitorAndACancelLeavesTheTargetAlone)
{
    PDDoc doc = Numbered(2);
    const std::filesystem::path out = ScratchFolder("cancel") / "target.pdf";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the save starts.
    std::ofstream(out) << "keep me";
    const std::u16string target = Wide(out.string());
    Monitor monitor;
    monitor.cancel = true;
    const _PDDocSaveParamsRec save{
        sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), &monitor.record, &monitor, nullptr};
    EXPECT_EQ(PD_STOPPED, HFT_DOCGRAPH(T(), PDDocSave)(doc, &save));
    // A cancelled save must leave an existing target file as it was.
    EXPECT_EQ("keep me", ReadFile(out));
    EXPECT_EQ("end 10", monitor.events.back());
    EXPECT_NE(std::find(monitor.events.begin(), monitor.events.end(), "Document save failed"), monitor.events.end());

    Monitor saving;
    const _PDDocSaveParamsRec whole{
        sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), &saving.record, &saving, nullptr};
    // Saves to the same path again, this time without a cancel, and so replaces the old content.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc, &whole));
    const std::vector<std::string>& e = saving.events;
    EXPECT_EQ("begin", e.front());
    // The closing message comes before End, which stays the last call the monitor receives.
    EXPECT_EQ((std::vector<std::string>(e.end() - 2, e.end())), (std::vector<std::string>{"Document saved.", "end 0"}));
    auto pages = std::find(e.begin(), e.end(), "Saving pages ...");
    ASSERT_NE(e.end(), pages);
    EXPECT_EQ((std::vector<std::string>(pages, pages + 3)),
        (std::vector<std::string>{"Saving pages ...", "range 0 2", "at 0"}));
    EXPECT_EQ(2, PageCount(Open(out)));
}

TEST_F(DocumentTest, AHandleKeepsItsDocumentAliveAndClosingStopsTheLoader)
{
    PDDoc doc = nullptr;
    const std::filesystem::path path = ScratchFolder("alive") / "six.pdf";
    WriteNumberedPages(path, 6);
    // Opened without Keep because the test closes this document itself, and TearDown must not
    // close it a second time.
    ASSERT_EQ(PD_OK, OpenFile(path, &doc));
    PDPage page = nullptr;
    // The page handle is taken before the close. It then keeps the document alive, so the crop box
    // and the owner can still be read.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 5, &page));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocClose)(doc));
    SLRectF box{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetCropBox)(page, &box));
    PDDoc owner = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetDoc)(page, &owner));
    EXPECT_EQ(doc, owner);
    // A document handle is counted by the shared entries like any other.
    ZURA::EntryAt<HFTHandleAddRefProc>(T(), 62)(owner);
    // The page goes first. The reference added through slot 62 is what keeps the document usable
    // for the page count that follows.
    Release(page);
    EXPECT_EQ(6, PageCount(owner));
    Release(owner);

    // Pages queued for the background loader while the document closes.
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(PD_OK, OpenFile(path, &doc));
        // Touches the pages from last to first and releases each at once. Nothing waits for the
        // loader, so the close can fall at a different moment of its work in each round.
        for (int32_t i = 5; i >= 0; --i) {
            ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, i, &page));
            Release(page);
        }
        HFT_DOCGRAPH(T(), PDDocClose)(doc);
    }
}

// Two requests for the same page give two different pointers, so comparing pointers cannot tell
// whether pages are the same. The equal and compare entries answer that, and the slots in the read
// and forms tables accept handles made by the document table.
TEST_F(DocumentTest, HandlesOfOnePageAreDifferentRecordsButEqual)
{
    PDDoc doc = Numbered(2);
    PDPage a = nullptr, b = nullptr, other = nullptr;
    HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 0, &a);
    HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 0, &b);
    HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 1, &other);
    HFTTable read = Table(ZURA::kPDEReadServiceName);
    HFTTable forms = Table(ZURA::kAcroFormServiceName);
    EXPECT_NE(a, b);
    EXPECT_EQ(1, ZURA::EntryAt<HFTHandleEqualProc>(read, 9)(a, b));
    EXPECT_EQ(0, ZURA::EntryAt<HFTHandleEqualProc>(forms, 98)(a, other));
    EXPECT_EQ(0, ZURA::EntryAt<HFTHandleCompareProc>(read, 141)(a, b));
    // Which of the two pages sorts first is left open. The test asks only for a result other than
    // zero that changes its sign when the arguments are swapped.
    const int32_t order = ZURA::EntryAt<HFTHandleCompareProc>(read, 224)(a, other);
    EXPECT_EQ(-order, ZURA::EntryAt<HFTHandleCompareProc>(read, 224)(other, a));
    EXPECT_NE(0, order);
    // The AddRef of the forms table counts a page handle of the document table.
    ZURA::EntryAt<HFTHandleAddRefProc>(forms, 5)(a);
    // Takes back only the reference added through the forms table. The one from PDDocGetPage is
    // still held, so the handle works until the loop below releases it.
    Release(a);
    SLRectF box{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetMediaBox)(a, &box));
    for (PDPage page : {a, b, other}) {
        Release(page);
    }
}

TEST_F(DocumentTest, StringOutWritesTheLengthAndCopiesOnlyWhenItFits)
{
    PDDoc doc = Numbered(1);
    auto path = HFT_DOCGRAPH(T(), PDDocGetFilePath);
    uint32_t count = 0;
    // A null buffer of length zero asks for the size. The length is written although the result
    // says that the buffer is too small.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, path(doc, nullptr, 0, &count));
    ASSERT_GT(count, 0u);
    // One character longer than needed and filled with a marker, so that any write past the
    // reported length would show.
    std::u16string buffer(count + 1, u'#');
    // One character short of the need. The full length is written again, but the marker at the
    // start shows that no part of the string was copied.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, path(doc, buffer.data(), count - 1, &count));
    EXPECT_EQ(u'#', buffer[0]);
    EXPECT_EQ(PD_OK, path(doc, buffer.data(), count, &count));
    EXPECT_EQ(u'#', buffer[count]); // no terminating zero
    EXPECT_NE(std::u16string::npos, buffer.find(u"numbered.pdf"));
    // A null buffer with a length other than zero is not a size query, and the count pointer is
    // required. Both calls get a different result from a short buffer.
    EXPECT_EQ(PD_NOT_SUPPORTED, path(doc, nullptr, 4, &count));
    EXPECT_EQ(PD_NOT_SUPPORTED, path(doc, buffer.data(), 4, nullptr));
}

TEST_F(DocumentTest, PageLabelsWithoutALabelTreeAreDecimalNumbers)
{
    PDDoc doc = Numbered(3);
    int32_t page = 0;
    // The label is read as a number and handed back as it stands. The result is 12 although the
    // document has three pages, so a caller has to check the range itself.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocFindPageByLabel)(doc, u"12", 2, &page));
    EXPECT_EQ(12, page);
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocFindPageByLabel)(doc, u"abc", 3, &page));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocFindPageByLabel)(doc, u"1", 0, &page));
    // Starts at 99 so that the 0 expected below must have been written by the call.
    uint32_t count = 99;
    char16_t label[4] = {};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPageLabel)(doc, 1, label, 4, &count));
    EXPECT_EQ(0u, count);
    // The empty label still answers a size query with the too-small result, so that result alone
    // does not mean there is text to fetch.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDDocGetPageLabel)(doc, 1, nullptr, 0, &count));
}

TEST_F(DocumentTest, PageLayoutOutsideTheKnownNamesIsNone)
{
    PDDoc doc = Numbered(1);
    int32_t layout = -1;
    PDBool modified = 1;
    // Clears the flag first, so that the 1 read further down comes from setting the layout.
    HFT_DOCGRAPH(T(), PDDocSetModified)(doc, 0);
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetPageLayout)(doc, 3));
    HFT_DOCGRAPH(T(), PDDocGetPageLayout)(doc, &layout);
    HFT_DOCGRAPH(T(), PDDocIsModified)(doc, &modified);
    EXPECT_EQ(3, layout);
    EXPECT_EQ(1, modified);
    // An unknown layout value is accepted without an error, but it reads back as 0 and not as 9.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetPageLayout)(doc, 9));
    HFT_DOCGRAPH(T(), PDDocGetPageLayout)(doc, &layout);
    EXPECT_EQ(0, layout);
}

TEST_F(DocumentTest, KeyLengthMustFitTheEncryptionKind)
{
    PDDoc doc = Numbered(1);
    // The expected values are raw result codes, 3 for a refused pair and 0 for an accepted one.
    // Kind 0, for example, takes 40 bits but refuses 39, 44 and 128.
    struct Case {
        int32_t kind, bits, expected;
    };
    const Case cases[] = {
        {0, 39, 3}, {0, 44, 3}, {0, 128, 3}, {2, 256, 3}, {3, 128, 3}, {0, 40, 0}, {1, 96, 0}, {4, 256, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, HFT_DOCGRAPH(T(), PDDocSetEncryption)(doc, c.kind, c.bits)) << c.kind << "/" << c.bits;
    }
    // Reads back the last accepted pair, which is the final row of the table. A row added after it
    // changes what is expected here.
    int32_t kind = -1, bits = -1;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetEncryption)(doc, &kind, &bits));
    EXPECT_EQ(4, kind);
    EXPECT_EQ(256, bits);
}

TEST_F(DocumentTest, APermissionIsGrantedOnlyWhenEveryRequestedBitIs)
{
    PDDoc doc = Numbered(1);
    // The value comes to 0xFFFFF0C8, in which bit 8 is set and bit 4 is not. Asking for 8
    // succeeds, while 4 | 8 fails because one of the two is absent.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetPermissions)(doc, 0xFFFFF0C0u | 8u));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCheckPermission)(doc, 8));
    EXPECT_EQ(PD_NOT_AUTHORIZED, HFT_DOCGRAPH(T(), PDDocCheckPermission)(doc, 4 | 8));
    uint32_t permissions = 0;
    HFT_DOCGRAPH(T(), PDDocGetPermissions)(doc, &permissions);
    EXPECT_EQ(0xFFFFF0C8u, permissions);
}

struct FontCount {
    int calls = 0;
    int32_t answer = 0;
    static int32_t ZURA_STDCALL Count(const _PDFontFamilyRec* family, void* data)
    {
        auto& self = *static_cast<FontCount*>(data);
        ++self.calls;
        EXPECT_NE(-1, family->familyAtom);
        EXPECT_TRUE(family->style >= 0 && family->style <= 3);
        // Zero lets the enumeration go on, and another value ends it.
        return self.answer;
    }
};

TEST_F(DocumentTest, SystemFontEnumerationStopsWhenTheCallbackSays)
{
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDEnumSystemFonts)(nullptr, nullptr));
    FontCount all;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDEnumSystemFonts)(&FontCount::Count, &all));
    // More than one family is needed here, or the single call expected in the cases below would
    // not show that the enumeration stopped early.
    ASSERT_GT(all.calls, 1);
    struct Case {
        int32_t answer, result;
    };
    // Both answers stop after the first family, but the results differ. An answer of 10 counts as
    // a normal end and gives PD_OK, while 5 is passed back to the caller unchanged.
    for (const Case& c : {Case{10, PD_OK}, Case{5, 5}}) {
        FontCount stopping{0, c.answer};
        EXPECT_EQ(c.result, HFT_DOCGRAPH(T(), PDEnumSystemFonts)(&FontCount::Count, &stopping));
        EXPECT_EQ(1, stopping.calls);
    }

    // After PDDone there is no catalogue until the next PDInit.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDone)());
    EXPECT_EQ(PD_MISSING_PART, HFT_DOCGRAPH(T(), PDEnumSystemFonts)(&FontCount::Count, &all));
    const std::u16string resources = Wide(ZURA_RESOURCES_DIR), temporary = Wide(ScratchFolder("again").string());
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    // Brings the catalogue back for the check below and also for the tests that run after this
    // one.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInit)(&data));
    FontCount again;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDEnumSystemFonts)(&FontCount::Count, &again));
    EXPECT_EQ(all.calls, again.calls);
}

// Carries page numbers from the background loader to the waiting test. The list is touched only
// under the lock, and each arrival wakes the waiter.
struct LoadedPages {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uint32_t> pages;
    static void ZURA_STDCALL OnLoaded(uint32_t index, void* data)
    {
        auto& self = *static_cast<LoadedPages*>(data);
        std::lock_guard guard(self.lock);
        self.pages.push_back(index);
        self.changed.notify_all();
    }
};

TEST_F(DocumentTest, PagesLoadedInTheBackgroundAreReportedWithTheirIndex)
{
    PDDoc doc = Numbered(4);
    LoadedPages loaded;
    // Registered before the load is requested, so the signal for page 2 cannot come too early to
    // be recorded.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocRegisterPageLoadedCallback)(doc, &LoadedPages::OnLoaded, &loaded));
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 2, &page));
    ASSERT_EQ(PD_OK, HFT_PDE_READ(PDEReadTable(), PDPageRequestLoad)(page));
    {
        std::unique_lock guard(loaded.lock);
        // The condition looks at the list before sleeping, so a page that arrived before the wait
        // began is not missed. It searches for index 2 because other pages may be reported as
        // well. The 20 seconds are an upper limit, not a delay.
        EXPECT_TRUE(loaded.changed.wait_for(guard, std::chrono::seconds(20),
            [&] { return std::find(loaded.pages.begin(), loaded.pages.end(), 2u) != loaded.pages.end(); }));
    }
    // The record is a local, while the document stays open until TearDown. The callback has to go
    // before the record does.
    HFT_DOCGRAPH(T(), PDDocUnregisterPageLoadedCallback)(doc, &LoadedPages::OnLoaded, &loaded);
    Release(page);
}

// The page is moved, not copied. Page 2 takes position 0, the old page 0 drops out and reports -1,
// page 1 keeps its place, and the count falls from 3 to 2.
TEST_F(DocumentTest, ReplacePagePutsAPageOfTheDocumentInPlaceOfAnother)
{
    PDDoc doc = Numbered(3);
    const std::vector<PDPage> pages = Pages(doc);
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocReplacePage)(doc, pages[2], 0));
    EXPECT_EQ(2, PageCount(doc));
    EXPECT_EQ((std::vector<int32_t>{-1, 1, 0}), Positions(pages));
    PDDoc other = Numbered(1);
    PDPage foreign = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(other, 0, &foreign));
    // Only a page of the same document can be the replacement, even when the index is valid.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocReplacePage)(doc, foreign, 0));
    Release(foreign);
    // The handle of the page that dropped out is still held and needs its release like the others.
    for (PDPage page : pages) {
        Release(page);
    }
}

// A file-system object whose first entry names its kind.
class FileSystemImpl {
public:
    explicit FileSystemImpl(int32_t kind) : kind_(kind) {}
    int32_t GetKind(int32_t* kind)
    {
        *kind = kind_;
        return 0;
    }

private:
    // The atom given to Create, which is how the library tells one file system from another.
    int32_t kind_;
};
using FileSystemObject =
    SODetails::ServiceObjectCppTheConcrete<file_system_slots::file_system::Interface<FileSystemImpl>, FileSystemImpl>;

TEST_F(DocumentTest, OpenAndSaveAcceptOnlyTheDefaultFileSystem)
{
    const std::filesystem::path folder = ScratchFolder("file-systems");
    WriteNumberedPages(folder / "in.pdf", 1);
    const std::u16string path = Wide((folder / "in.pdf").string()), out = Wide((folder / "out.pdf").string());
    SODetails::BasicServiceObjectPtr other = FileSystemObject::Create(sotest::Atom("Elsewhere"));
    SODetails::BasicServiceObjectPtr standard = FileSystemObject::Create(sotest::Atom("Default"));
    _PDDocOpenParamsRec open{
        sizeof(_PDDocOpenParamsRec), other.get(), path.c_str(), nullptr, nullptr, nullptr, nullptr};
    PDDoc doc = nullptr;
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_DOCGRAPH(T(), PDDocOpen)(&open, &doc));
    EXPECT_EQ(nullptr, doc);
    // Only the file system changes between the two opens, so the earlier refusal was not caused by
    // the path or another field.
    open.fileSystem = standard.get();
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocOpen)(&open, &doc));
    Keep(doc);
    _PDDocSaveParamsRec save{sizeof(_PDDocSaveParamsRec), 0, other.get(), out.c_str(), nullptr, nullptr, nullptr};
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_DOCGRAPH(T(), PDDocSave)(doc, &save));
    // The refusal must come before the target file is created.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pdf"));
    save.fileSystem = standard.get();
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc, &save));
}

struct FamilyList {
    std::vector<std::pair<int32_t, int32_t>> seen;
    // Returns 0 each time, so the enumeration runs through all the families and the list is
    // complete.
    static int32_t ZURA_STDCALL Add(const _PDFontFamilyRec* family, void* data)
    {
        static_cast<FamilyList*>(data)->seen.emplace_back(family->familyAtom, family->style);
        return 0;
    }
};

TEST_F(DocumentTest, DocumentFontsAreListedByFamilyOnceLoaded)
{
    PDDoc doc = Numbered(2);
    LoadedPages loaded;
    HFT_DOCGRAPH(T(), PDDocRegisterPageLoadedCallback)(doc, &LoadedPages::OnLoaded, &loaded);
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc, 0, &page));
    ASSERT_EQ(PD_OK, HFT_PDE_READ(PDEReadTable(), PDPageRequestLoad)(page));
    {
        std::unique_lock guard(loaded.lock);
        // Any reported page will do here. The block ends the lock before the callback is
        // unregistered, so the loader is not kept waiting for it.
        ASSERT_TRUE(loaded.changed.wait_for(guard, std::chrono::seconds(20), [&] { return !loaded.pages.empty(); }));
    }
    HFT_DOCGRAPH(T(), PDDocUnregisterPageLoadedCallback)(doc, &LoadedPages::OnLoaded, &loaded);
    FamilyList families;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocEnumFonts)(doc, &FamilyList::Add, &families));
    // The expected list has a single entry for the document, the family atom of Helvetica with
    // style 0.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{sotest::Atom("Helvetica"), 0}}), families.seen);
    Release(page);
}

} // namespace
