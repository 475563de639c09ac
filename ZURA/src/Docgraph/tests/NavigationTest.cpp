// Attachment, Filespec, destination, bookmark, action and
// optional-content entries of DocgraphHFT, called through the table.
#include "DocgraphTestSupport.h"

#include <ZURA/DocgraphNavigationHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

HFTTable T()
{
    return Docgraph();
}

// Takes void* so that handles of the different types can share one list and one release call.
void Release(void* handle)
{
    HFT_DOCGRAPH(T(), HFTHandleRelease)(handle);
}

// The lookup's own result is ignored; if it writes nothing, the -1 set here is what the caller
// gets.
int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Three pages; an outline of three top-level items: A (open, children A1,
// A2, A3 where A2 is open with A2a), B (closed, children B1, B2), C with the
// title "C\tD"; an attachment that only names an outside file; layers X,
// Y, Z with BaseState OFF, X on, and {X, Y} a radio set.
const std::vector<std::string> kFixture = {
    "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Names << /EmbeddedFiles << /Names [(outside) 17 0 R] >> >> "
    "/OCProperties << /OCGs [18 0 R 19 0 R 20 0 R] /D << /BaseState /OFF /ON [18 0 R] /RBGroups [[18 0 R 19 0 R]] "
    "/Order [(Layers) 18 0 R 19 0 R 20 0 R] >> >> >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    "<< /Type /Outlines /First 7 0 R /Last 14 0 R /Count 7 >>",
    "<< /Title (A) /Parent 6 0 R /Next 12 0 R /First 8 0 R /Last 11 0 R /Count 4 /Dest [4 0 R /Fit] >>",
    "<< /Title (A1) /Parent 7 0 R /Next 9 0 R >>",
    "<< /Title (A2) /Parent 7 0 R /Prev 8 0 R /Next 11 0 R /First 10 0 R /Last 10 0 R /Count 1 >>",
    "<< /Title (A2a) /Parent 9 0 R >>",
    "<< /Title (A3) /Parent 7 0 R /Prev 9 0 R >>",
    "<< /Title (B) /Parent 6 0 R /Prev 7 0 R /Next 14 0 R /First 13 0 R /Last 16 0 R /Count -2 >>",
    "<< /Title (B1) /Parent 12 0 R /Next 16 0 R >>",
    "<< /Title (C\tD) /Parent 6 0 R /Prev 12 0 R /C [0.2 0.4 0.6] >>",
    "<< /Title (spare) >>",
    "<< /Title (B2) /Parent 12 0 R /Prev 13 0 R >>",
    "<< /Type /Filespec /F (/etc/hostname) >>",
    "<< /Type /OCG /Name (X) >>",
    "<< /Type /OCG /Name (Y) >>",
    "<< /Type /OCG /Name (Z) >>",
};

// Gives each test its own document, written from kFixture, and a list of handles to release at the
// end. Tests reach bookmarks by position through At, and compare whole trees as text through
// Titles.
class NavigationTest : public ::testing::Test {
protected:
    // The scratch folder is named after the running test, so files written by one test do not turn
    // up in another. The ASSERT stops the test body from running when the document cannot be
    // opened.
    void SetUp() override
    {
        InitLibrary();
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteObjects(folder_ / "fixture.pdf", kFixture);
        ASSERT_EQ(PD_OK, OpenFile(folder_ / "fixture.pdf", &doc_));
    }
    // Releases the kept handles before closing the document they were taken from. Some of them
    // refer to items or actions that the test has removed by then, so release has to accept those
    // as well.
    void TearDown() override
    {
        for (void* handle : handles_) {
            Release(handle);
        }
        HFT_DOCGRAPH(T(), PDDocClose)(doc_);
    }
    // Hands the handle to TearDown for release and passes it through, so it can wrap an argument
    // in place. Null is passed on but not stored. A kept handle must not also go to Release, or it
    // would be released twice.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }

    // Asks for the root anew and keeps the handle on every call, so callers may use it freely
    // without releasing it.
    PDBookmark Root()
    {
        PDBookmark root = nullptr;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetBookmarkRoot)(doc_, &root));
        return Keep(root);
    }
    // The item at the path of 0-based positions below the root.
    PDBookmark At(std::initializer_list<int> path)
    {
        // Each path step goes to the first child and then moves right index times. In the
        // unchanged fixture {0, 1} enters at A, goes down to A1 and moves once to A2. Positions
        // are counted when At is called, so the same path can name another item after a move, add
        // or removal.
        PDBookmark at = Root();
        for (int index : path) {
            PDBookmark next = nullptr;
            EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetFirstChild)(at, &next));
            // Stops early at the end of the sibling chain, so a position past the last item gives
            // null instead of a call on a null handle.
            for (int i = 0; i < index && next != nullptr; ++i) {
                PDBookmark sibling = nullptr;
                EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetNext)(Keep(next), &sibling));
                next = sibling;
            }
            at = Keep(next);
        }
        return at;
    }
    // The sign carries the state: a positive count is the number of items shown below an open
    // bookmark, a negative one the number that opening it would show.
    int32_t Count(PDBookmark bookmark)
    {
        int32_t count = 0;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetChildCount)(bookmark, &count));
        return count;
    }
    // Asks twice: the first call has no buffer and only fetches the length, so its result is not
    // checked. The second passes a buffer of exactly that length, with no room for a terminator.
    std::string Title(PDBookmark bookmark)
    {
        uint32_t length = 0;
        HFT_DOCGRAPH(T(), PDBookmarkGetTitle)(bookmark, nullptr, 0, &length);
        std::u16string title(length, u'\0');
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetTitle)(bookmark, title.data(), length, &length));
        return Narrow(title);
    }
    // The titles of the items below the bookmark, depth first.
    std::string Titles(PDBookmark parent)
    {
        std::string out;
        PDBookmark child = nullptr;
        HFT_DOCGRAPH(T(), PDBookmarkGetFirstChild)(parent, &child);
        while (child != nullptr) {
            out += Title(child);
            const std::string below = Titles(child);
            if (!below.empty()) {
                out += "(" + below + ")";
            }
            out += " ";
            PDBookmark next = nullptr;
            HFT_DOCGRAPH(T(), PDBookmarkGetNext)(child, &next);
            // The child is released only after its next sibling has been fetched through it. These
            // handles are not kept, so this is their one release.
            Release(child);
            child = next;
        }
        // Every item adds a space after itself; the last one is cut off here, and the empty case
        // is handled apart because size() - 1 would wrap around.
        return out.empty() ? out : out.substr(0, out.size() - 1);
    }

    std::filesystem::path folder_;
    PDDoc doc_ = nullptr;
    // Handles still owed a release; TearDown is the only place that releases them.
    std::vector<void*> handles_;
};

TEST_F(NavigationTest, AttachmentsAreAddedOnceUpdatedFromReadableFilesAndWalkedInNameOrder)
{
    const std::filesystem::path data = folder_ / "data.bin";
    std::ofstream(data, std::ios::binary) << std::string(1234, 'x');
    const std::u16string path = Wide(data.string()), missing = Wide((folder_ / "none").string());
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocAddAttachment)(doc_, u"b", path.c_str()));
    // The name is already taken and the file is missing; the answer shows that the name decides,
    // before the missing file matters.
    EXPECT_EQ(PD_ALREADY_PRESENT, HFT_DOCGRAPH(T(), PDDocAddAttachment)(doc_, u"b", missing.c_str()));
    // A new name is accepted even though its file does not exist, and the entry then reads as size
    // 0. Updating is stricter, as the failed update of "b" below shows.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocAddAttachment)(doc_, u"a", missing.c_str()));
    int64_t size = -1;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetAttachmentSize)(doc_, u"b", &size));
    EXPECT_EQ(1234, size);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetAttachmentSize)(doc_, u"a", &size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(PD_SAVE_REOPEN_FAILED, HFT_DOCGRAPH(T(), PDDocUpdateAttachment)(doc_, u"b", missing.c_str()));
    // The failed update must leave the old content in place, so the size is still 1234.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetAttachmentSize)(doc_, u"b", &size));
    EXPECT_EQ(1234, size);
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocUpdateAttachment)(doc_, u"zz", path.c_str()));

    struct Walk {
        std::vector<std::string> names;
        // Each visit owns the Filespec handle it is given and releases it. A return of 0 carries
        // on; the 10 returned at the second name ends the walk and becomes the result of the
        // enumeration.
        static int32_t ZURA_STDCALL Visit(const char16_t* name, PDFileSpec spec, void* data)
        {
            auto* walk = static_cast<Walk*>(data);
            walk->names.push_back(Narrow(name));
            Release(spec);
            return walk->names.size() == 2 ? 10 : 0;
        }
    } walk;
    // Three names are present at this point, "a", "b" and the fixture's "outside". Stopping at the
    // second one therefore proves both the name order, since "b" was added first, and the early
    // end.
    EXPECT_EQ(10, HFT_DOCGRAPH(T(), PDDocEnumAttachments)(doc_, &Walk::Visit, &walk));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), walk.names);

    // Starts as a non-null dummy so that the null written for an unknown name can be told from an
    // output left untouched.
    PDFileSpec spec = reinterpret_cast<PDFileSpec>(1);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetAttachment)(doc_, u"nothing", &spec));
    EXPECT_EQ(nullptr, spec);
    // Removing an unknown name counts as success, while asking for the size of one is
    // PD_NOT_FOUND.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocRemoveAttachment)(doc_, u"nothing"));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocRemoveAttachment)(doc_, u"a"));
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocGetAttachmentSize)(doc_, u"a", &size));

    const std::u16string copy = Wide((folder_ / "copy.bin").string());
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocExtractAttachment)(doc_, u"b", copy.c_str()));
    EXPECT_EQ(1234u, std::filesystem::file_size(folder_ / "copy.bin"));
}

// The entry "outside" has a file name but no embedded stream. Each call must answer PD_NOT_FOUND
// instead of reading that path from disk: no target file appears, size keeps its -1 and the date
// its zero year.
TEST_F(NavigationTest, AnAttachmentThatOnlyNamesAnOutsideFileIsNeverOpened)
{
    const std::u16string target = Wide((folder_ / "copied").string());
    int64_t size = -1;
    PDDateRec date{};
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocExtractAttachment)(doc_, u"outside", target.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "copied"));
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocGetAttachmentSize)(doc_, u"outside", &size));
    EXPECT_EQ(-1, size);
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocGetAttachmentCreationDate)(doc_, u"outside", &date));
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocGetAttachmentModDate)(doc_, u"outside", &date));
    EXPECT_EQ(0, date.year);
}

TEST_F(NavigationTest, FileSpecificationsKeepKindNameAndDescription)
{
    PDFileSpec spec = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecCreate)(Atom("Other"), u"report.txt", &spec));
    Keep(spec);
    int32_t kind = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecGetKind)(spec, &kind));
    // A kind that is not recognised reads back as -1 and not as the atom passed to create.
    EXPECT_EQ(-1, kind);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecSetKind)(spec, Atom("URL")));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecGetKind)(spec, &kind));
    EXPECT_EQ(Atom("URL"), kind);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecSetDescription)(spec, u"notes", 5));
    char16_t buffer[8] = {};
    uint32_t count = 0;
    // The text has 5 characters and the buffer is declared as 4, so the call fails but still
    // reports the 5 needed. A size of exactly 5 is enough, as no terminator is counted.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDFileSpecGetDescription)(spec, buffer, 4, &count));
    EXPECT_EQ(5u, count);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDFileSpecGetDescription)(spec, buffer, 5, &count));
    EXPECT_EQ(u"notes", std::u16string(buffer, count));
    // A null text is refused when the length says there are characters to read.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDFileSpecSetFileName)(spec, nullptr, 3));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetAttachment)(doc_, u"kept", spec));
    PDFileSpec again = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetAttachment)(doc_, u"kept", &again));
    // Compared through the table because two handles can stand for the same Filespec without being
    // the same pointer.
    EXPECT_TRUE(HFT_DOCGRAPH(T(), HFTHandleEqual)(Keep(again), spec));
}

TEST_F(NavigationTest, DestinationsTakeTheirFitTypesParametersAndPages)
{
    const float params[4] = {10, 20, 300, 400};
    // One row per call: the first four fields are the input, result is the expected return, and
    // index is the page index read back, which is looked at only when the call succeeds.
    struct Case {
        uint32_t fit;
        int32_t byObject;
        int32_t page;
        bool withParams;
        int32_t result;
        int32_t index;
    };
    // With byObject set, page is a 0-based index that must exist, so 3 fails in this three-page
    // document. Without it the number is taken unchecked: 5 is accepted and reads back as 4. Fit
    // types 0 and 8 are refused on either side of the accepted ones.
    const Case cases[] = {
        {4, 1, 0, true, PD_OK, 0},
        {4, 0, 5, true, PD_OK, 4}, // a page number N reads as N - 1
        {1, 1, 2, false, PD_OK, 2},
        {0, 1, 0, false, PD_BAD_ARGUMENT, 0},
        {1, 1, 3, false, PD_FAILED, 0},
        {8, 1, 0, true, PD_BAD_ARGUMENT, 0},
    };
    for (const Case& c : cases) {
        PDDest dest = nullptr;
        EXPECT_EQ(c.result,
            HFT_DOCGRAPH(T(), PDDocCreateDest)(doc_, c.fit, c.byObject, c.page, c.withParams ? params : nullptr, &dest))
            << c.fit << ' ' << c.page;
        if (c.result != PD_OK) {
            EXPECT_EQ(nullptr, dest);
            continue;
        }
        Keep(dest);
        // The odd starting values here and for fit below cannot pass for a correct answer if a
        // getter writes nothing.
        int32_t index = -7;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDestGetPageIndex)(doc_, dest, &index));
        EXPECT_EQ(c.index, index);
        uint32_t fit = 99;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDestGetFitType)(dest, &fit));
        EXPECT_EQ(c.fit, fit);
        float out[4] = {-1, -1, -1, -1};
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDestGetParams)(dest, out));
        if (c.fit == 4) {
            EXPECT_EQ((std::vector<float>{10, 20, 300, 400}), std::vector<float>(out, out + 4));
        } else {
            EXPECT_EQ(-1, out[0]); // "Fit" has none: the array is left alone
        }
    }
}

TEST_F(NavigationTest, BookmarksReadTitlesColoursCountsAndDestinations)
{
    // The title of the last item holds a tab in the fixture and is read back with a space in its
    // place.
    EXPECT_EQ("A(A1 A2(A2a) A3) B(B1 B2) C D", Titles(Root()));
    PDBookmark c = At({2});
    uint32_t length = 0;
    char16_t small[3] = {};
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDBookmarkGetTitle)(c, small, 2, &length));
    EXPECT_EQ(3u, length);
    uint32_t colour = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetColor)(c, &colour));
    // The fixture's 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, or 33, 66 and 99 in hex, under
    // an opaque alpha byte.
    EXPECT_EQ(0xFF336699u, colour);
    // The alpha byte 12 is not kept: the colour reads back with FF on top. B, which has no colour
    // entry, reads as opaque black.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkSetColor)(At({0}), 0x12CC8844));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetColor)(At({0}), &colour));
    EXPECT_EQ(0xFFCC8844u, colour);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetColor)(At({1}), &colour));
    EXPECT_EQ(0xFF000000u, colour);

    EXPECT_EQ(-2, Count(At({1})));
    PDBool children = 1;
    // B is closed with B1 and B2 below it, and the answer is 0 here, so this call cannot be used
    // to learn whether a closed item has items under it.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkHasChildren)(At({1}), &children));
    EXPECT_EQ(0, children);

    PDDest dest = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetDest)(At({0}), &dest));
    int32_t page = -1;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDestGetPageIndex)(doc_, Keep(dest), &page));
    // A's destination refers to object 4, the second page, hence index 1.
    EXPECT_EQ(1, page);
    // No destination removes /Dest rather than writing a page -1.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkSetDest)(At({0}), nullptr));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkGetDest)(At({0}), &dest));
    EXPECT_EQ(nullptr, dest);

    // The root has no item entries.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkSetTitle)(Root(), u"x", 1));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkRemove)(Root()));
    PDBookmark made = nullptr;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkAddNewSibling)(Root(), u"x", 1, &made));
}

TEST_F(NavigationTest, ExpandAndCollapseKeepEveryCountUpToTheRight)
{
    // A (open, 4 shown below it) holds A2 (open, 1 below).
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkCollapse)(At({0, 1})));
    // Hiding A2a takes one from every open level above: A goes from 4 to 3 and the root from 7 to
    // 6. A2 itself turns to -1.
    EXPECT_EQ(-1, Count(At({0, 1})));
    EXPECT_EQ(3, Count(At({0})));
    EXPECT_EQ(6, Count(Root()));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkCollapse)(At({0})));
    EXPECT_EQ(-3, Count(At({0})));
    // Closing A takes its 3 shown items from the root, leaving just A, B and C.
    EXPECT_EQ(3, Count(Root()));
    // Opening A2 under the closed A grows A's hidden count only.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkExpand)(At({0, 1})));
    EXPECT_EQ(-4, Count(At({0})));
    EXPECT_EQ(3, Count(Root()));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkExpand)(At({0})));
    EXPECT_EQ(4, Count(At({0})));
    // A's hidden count of 4 turns positive and is added to the root again, 3 + 4 = 7. Opening B
    // then adds its 2 for 9.
    EXPECT_EQ(7, Count(Root()));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkExpand)(At({1})));
    EXPECT_EQ(9, Count(Root()));
}

TEST_F(NavigationTest, MovesAddsAndRemovesKeepTheTreeAndRefuseRings)
{
    // Under a target with children the item lands in second place.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkMoveUnder)(At({1}), At({2})));
    EXPECT_EQ("A(A1 A2(A2a) A3) B(B1 C D B2)", Titles(Root()));
    // A would end up below its own child A2, which would cut the ring off from the root.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkMoveUnder)(At({0, 1}), At({0})));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkMoveAfter)(At({0}), At({0})));
    // Moving after the root, which has no siblings, makes the item the first of the top level.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkMoveAfter)(Root(), At({1})));
    EXPECT_EQ("B(B1 C D B2) A(A1 A2(A2a) A3)", Titles(Root()));

    PDBookmark made = nullptr;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkAddNewChild)(At({1}), u"new", 0, &made));
    // Unlike a moved item, a new child lands in first place. The zero length just above is refused
    // and adds nothing.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkAddNewChild)(At({1}), u"new", 3, &made));
    Keep(made);
    // The same variable is the input and the output; the first handle was kept beforehand, so
    // overwriting it loses nothing.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkAddNewSibling)(made, u"next", 4, &made));
    Keep(made);
    EXPECT_EQ("B(B1 C D B2) A(new next A1 A2(A2a) A3)", Titles(Root()));
    // The open A had 4 items shown below it, and "new" and "next" make it 6. Removing A2 later
    // takes A2a with it, so the count drops by two to 4.
    EXPECT_EQ(6, Count(At({1})));

    // A handle on a removed item (or below it) is refused, not followed.
    PDBookmark a2 = At({1, 3});
    PDBookmark a2a = At({1, 3, 0});
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDBookmarkRemove)(a2));
    EXPECT_EQ("B(B1 C D B2) A(new next A1 A3)", Titles(Root()));
    EXPECT_EQ(4, Count(At({1})));
    int32_t count = 0;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkGetChildCount)(a2, &count));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkSetTitle)(a2a, u"x", 1));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDBookmarkMoveUnder)(Root(), a2));
}

TEST_F(NavigationTest, ActionTreesAreMadeWalkedSharedAndNeverCloseIntoARing)
{
    PDAction action = nullptr;
    const PDURIActionParamsRec empty{"x", 0};
    // An action name that cannot be created and a URI of length 0 give different errors, and the
    // second is told by the length alone, as the text is not empty.
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDDocCreateAction)(doc_, Atom("Named"), &action, &empty));
    EXPECT_EQ(PD_NOT_SUPPORTED, HFT_DOCGRAPH(T(), PDDocCreateAction)(doc_, Atom("URI"), &action, &empty));
    const PDURIActionParamsRec uri{"https://example.org/", 20};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreateAction)(doc_, Atom("URI"), &action, &uri));
    Keep(action);
    char bytes[32] = {};
    uint32_t count = 0;
    // The URI is 20 bytes without a terminator: 19 is one too few and reports the need, 20 fits
    // exactly.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDActionGetURI)(action, bytes, 19, &count));
    EXPECT_EQ(20u, count);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetURI)(action, bytes, 20, &count));
    EXPECT_EQ("https://example.org/", std::string(bytes, count));

    PDAction parent = nullptr;
    // A newly made action already has a parent, a root node that holds the chain but is no action
    // itself, so asking for its type is refused.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetParent)(action, &parent));
    PDBool root = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionIsRoot)(Keep(parent), &root));
    EXPECT_EQ(1, root);
    int32_t type = 0;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionGetType)(parent, &type));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetType)(action, &type));
    EXPECT_EQ(Atom("URI"), type);

    // Duplicates share the action.
    PDAction script = nullptr, copy = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreateAction)(doc_, Atom("JavaScript"), &script, u"one()"));
    Keep(script);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionDuplicate)(script, &copy));
    // Written through the copy and read through the original, so a separate copy of the text would
    // fail the check.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionSetJavaScript)(Keep(copy), u"two()", 5));
    char16_t text[8] = {};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetJavaScript)(script, text, 8, &count));
    EXPECT_EQ(u"two()", std::u16string(text, count));

    // A chain of three copied after the URI action, in order.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionCopyValues)(script, action));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionCopyValues)(action, script));
    std::vector<int32_t> types;
    PDAction first = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetFirstChild)(parent, &first));
    for (PDAction at = first; at != nullptr;) {
        HFT_DOCGRAPH(T(), PDActionGetType)(at, &type);
        types.push_back(type);
        PDAction next = nullptr;
        HFT_DOCGRAPH(T(), PDActionGetNext)(at, &next);
        // Released once its successor is known; these handles are not kept, so the loop has to
        // release each itself.
        Release(at);
        at = next;
    }
    EXPECT_EQ((std::vector<int32_t>{Atom("URI"), Atom("JavaScript"), Atom("URI")}), types);

    // A node may not go below itself or below its own child.
    PDAction child = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionAppendChild)(action, copy));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionGetFirstChild)(action, &child));
    Keep(child);
    // child was just read from below action, so putting action under it would close a ring.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionAppendChild)(child, action));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionAppendChild)(action, action));

    // Handles on a removed node and its subtree answer 3 and release safely.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDActionRemoveNode)(action));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionGetType)(action, &type));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionGetJavaScript)(child, text, 8, &count));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDActionRemoveNode)(parent));
}

TEST_F(NavigationTest, LayerStatesFollowTheBaseStateAndTheRadioSet)
{
    PDOCConfig config = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetOCConfig)(doc_, &config));
    ASSERT_NE(nullptr, Keep(config));
    PDOCOrderNode order = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCConfigGetOrder)(config, &order));
    Keep(order);
    int32_t count = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetChildCount)(order, &count));
    ASSERT_EQ(4, count);
    std::vector<PDOCG> groups;
    // Entry 0 of the order list is the label "Layers", so the groups X, Y and Z are at 1 to 3.
    for (int32_t i = 1; i < 4; ++i) {
        PDOCOrderNode leaf = nullptr;
        PDOCG group = nullptr;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetChild)(order, i, &leaf));
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetOCG)(Keep(leaf), &group));
        groups.push_back(Keep(group));
    }
    // Gives one digit per layer in the order X, Y, Z, with 1 for on, so a change to one layer also
    // shows what it did to the others.
    auto states = [&] {
        std::string out;
        for (PDOCG group : groups) {
            PDBool on = 2;
            EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCConfigGetOCGState)(config, group, &on));
            out += on ? '1' : '0';
        }
        return out;
    };
    EXPECT_EQ("100", states()); // Z has no entry: BaseState OFF
    // Any non-zero value such as 7 switches a layer on. Z is outside the radio set, so X stays on.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCConfigSetOCGState)(config, groups[2], 7));
    EXPECT_EQ("101", states());
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCConfigSetOCGState)(config, groups[1], 1));
    EXPECT_EQ("011", states()); // Y on turns X off
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCConfigSetOCGState)(config, groups[0], 0));
    EXPECT_EQ("011", states()); // X off leaves the set alone

    char16_t name[4] = {};
    uint32_t length = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCGGetName)(groups[1], name, 4, &length));
    EXPECT_EQ(u"Y", std::u16string(name, length));
}

TEST_F(NavigationTest, OrderNodesInsertByIndexAndRefuseRingsAndWrongKinds)
{
    // These nodes are built without a document. Each handle is kept and released on its own, even
    // after its node has been put into a list.
    PDOCOrderNode list = Keep(HFT_DOCGRAPH(T(), PDOCOrderNodeCreate)());
    PDOCOrderNode inner = Keep(HFT_DOCGRAPH(T(), PDOCOrderNodeCreate)());
    PDOCOrderNode first = Keep(HFT_DOCGRAPH(T(), PDOCOrderNodeCreateLabel)(u"first"));
    PDOCOrderNode last = Keep(HFT_DOCGRAPH(T(), PDOCOrderNodeCreateLabel)(u"last"));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeAppendChild)(list, inner));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeInsertChild)(list, 1, last)); // index = count appends
    // Inserting at 0 moves the others up, so the list is now first, inner, last, and index 2 below
    // finds "last".
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeInsertChild)(list, 0, first));
    int32_t count = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetChildCount)(list, &count));
    EXPECT_EQ(3, count);
    PDOCOrderNode child = nullptr;
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDOCOrderNodeGetChild)(list, -1, &child));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetChild)(list, 2, &child));
    char16_t text[8] = {};
    uint32_t length = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDOCOrderNodeGetLabel)(Keep(child), text, 8, &length));
    EXPECT_EQ(u"last", std::u16string(text, length));
    // A list has no label and a label takes no children; both answer PD_WRONG_KIND, apart from the
    // PD_BAD_ARGUMENT given for rings.
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDOCOrderNodeGetLabel)(list, text, 8, &length));
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDOCOrderNodeAppendChild)(first, last));
    // A list may not hold itself, directly or below.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDOCOrderNodeAppendChild)(list, list));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDOCOrderNodeAppendChild)(inner, list));
    EXPECT_EQ(nullptr, HFT_DOCGRAPH(T(), PDOCOrderNodeCreateForOCG)(nullptr));
}

} // namespace
