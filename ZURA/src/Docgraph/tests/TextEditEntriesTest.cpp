// The text-edit entries through the write table: edits at iterators with
// undo, redo and release through their action handles, the argument checks,
// a line feed that changes nothing, blocks of another page, the page lock
// already held on the calling thread, and a block's elements as one text
// element.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The static is local to the function, so the table is looked up on the first call, when a test
// already runs, and not while the program loads its globals. Later calls reuse it.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// Works like the read table above. Edits and the release of action handles go through this one,
// all other handle releases through the read table.
HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// The layout of the 12-byte PDEFontSpec record.
struct FontRecord {
    // AsFont reinterprets these fields in place, so their order and width must not change: three
    // int32_t give 4 + 4 + 4 = 12 bytes without padding.
    int32_t familyAtom;
    int32_t style;
    int32_t technology;
};

// Family and style are both -1, so an insert made with this record names no font of its own. It
// has static storage, so a pointer to it stays valid for every call.
const FontRecord kKeepFont = {-1, -1, 0};

// The result points into the caller's record and copies nothing, so the record must outlive the
// call that takes the pointer.
const PDEFontSpec* AsFont(const FontRecord& record)
{
    return reinterpret_cast<const PDEFontSpec*>(&record);
}

// The helpers hand out raw handles and remember them here, so a test can leave at a failed ASSERT
// and still have everything released in TearDown.
class TextEditEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    void TearDown() override
    {
        // Actions go first, then the other handles, and the document closes last, so nothing is
        // released after the document it came from.
        for (PDETextAction action : actions_) {
            HFT_PDE_WRITE(W(), PDETextActionRelease)(action);
        }
        for (void* handle : handles_) {
            HFT_PDE_READ(R(), HFTHandleRelease)(handle);
        }
        // The pointer is still null when a test stopped before its document was opened.
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }
    // Pages of 300 x 200 points, each with its text in Helvetica.
    void Open(const std::vector<std::string>& texts)
    {
        // An object's number is its position plus one. The catalog is object 1, the empty second
        // entry holds the place of the page tree, which needs the list of pages first, and the
        // font becomes object 3.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        for (const std::string& text : texts) {
            // The number is worked out before the push. With three objects present the first page
            // is 4 and its content 5; the second text gives 6 and 7.
            const int pageObject = static_cast<int>(objects.size()) + 1;
            kids += std::to_string(pageObject) + " 0 R ";
            // The text goes into a PDF literal string unescaped, so a caller must not pass lone
            // parentheses or backslashes.
            const std::string content = "BT /F1 12 Tf 20 150 Td (" + text + ") Tj ET";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 "
                              "R >> >> /Contents "
                + std::to_string(pageObject + 1) + " 0 R >>");
            // The length counts the content alone, without the line feed before endstream.
            objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content
                + "\nendstream");
        }
        // Fills the place kept for object 2, now that all page references are known.
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
        // The folder carries the running test's name, so tests of this fixture do not overwrite
        // each other's file.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    }
    // Registers the handle for release and passes it on with its own type, so a call can be
    // wrapped in place. Null passes through unregistered. A handle must be kept once only, or
    // TearDown releases it twice.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    // Actions need a list of their own because they are released through the write table's
    // PDETextActionRelease and not through HFTHandleRelease.
    PDETextAction KeepAction(PDETextAction action)
    {
        if (action != nullptr) {
            actions_.push_back(action);
        }
        return action;
    }
    // The iterator on the index-th character of the document's text.
    PDECharIterator At(int32_t index)
    {
        // Advance leaves the start iterator alone and writes a second one, so both are kept. At(5)
        // in "Hello world" stands on the space.
        PDECharIterator begin = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginDoc)(doc_, &begin), PD_OK);
        Keep(begin);
        PDECharIterator at = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorAdvance)(begin, index, &at), PD_OK);
        return Keep(at);
    }
    // The document's characters as the iterator walks them.
    std::u16string Text()
    {
        PDECharIterator at = nullptr;
        PDECharIterator end = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtBeginDoc)(doc_, &at), PD_OK);
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtEndDoc)(doc_, &end), PD_OK);
        Keep(at);
        Keep(end);
        std::u16string text;
        // The bound ends the walk if the iterator never meets the end; the texts used here are far
        // shorter. What is read ends with a space after each page's text, so "Hello" comes back as
        // "Hello ".
        for (int guard = 0; guard < 1000; ++guard) {
            PDBool equal = 0;
            HFT_PDE_READ(R(), PDECharIteratorEqual)(at, end, &equal);
            if (equal != 0) {
                break;
            }
            int32_t character = 0;
            EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &character), PD_OK);
            text.push_back(static_cast<char16_t>(character));
            HFT_PDE_READ(R(), PDECharIteratorIncrement)(at);
        }
        return text;
    }
    PDPage Page(int32_t index)
    {
        PDPage page = nullptr;
        EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, index, &page), PD_OK);
        return Keep(page);
    }
    // The page handle made on the way is kept by Page, so only the block is left to register.
    PDETextBlock Block(int32_t pageIndex, int32_t index)
    {
        PDETextBlock block = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(Page(pageIndex), index, &block), PD_OK);
        return Keep(block);
    }

    PDDoc doc_ = nullptr;
    // Handles of different types share one release entry, so they are stored untyped.
    std::vector<void*> handles_;
    std::vector<PDETextAction> actions_;
};

TEST_F(TextEditEntriesTest, EditsUndoAndRedoThroughTheirHandles)
{
    Open({"Hello world"});
    // Taken from the document and not written out, since the walk adds a space to the text that
    // was put in.
    const std::u16string original = Text();
    // This iterator is passed to the insert and read again afterwards, because the insert moves
    // it.
    PDECharIterator at = At(5);
    PDETextAction typed = nullptr;
    const char16_t more[] = u"ish";
    // The length 3 leaves out the terminating zero of the four-element array.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextInsertAtIterator)(doc_, at, AsFont(kKeepFont), 0, 0, more, 3, &typed), PD_OK);
    KeepAction(typed);
    EXPECT_EQ(Text(), u"Helloish world ");
    int32_t caret = 0;
    HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &caret);
    EXPECT_EQ(caret, u' ') << "the iterator stands after the typed text";

    // The range from 0 to 2 covers "He", so "Helloish world " becomes "lloish world ".
    PDETextAction deleted = nullptr;
    PDECharIterator a = At(0);
    PDECharIterator b = At(2);
    // Given backwards.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextDeleteRange)(doc_, b, a, &deleted), PD_OK);
    KeepAction(deleted);
    EXPECT_EQ(Text(), u"lloish world ");

    // The later edit is undone first: the delete gives back "Helloish world ", then the insert
    // gives back the original.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionUndo)(deleted), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionUndo)(typed), PD_OK);
    EXPECT_EQ(Text(), original);
    // The same handle serves for undo, redo and undo again; it stays usable until it is released.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionRedo)(typed), PD_OK);
    EXPECT_EQ(Text(), u"Helloish world ");
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionUndo)(typed), PD_OK);
    EXPECT_EQ(Text(), original);
}

TEST_F(TextEditEntriesTest, LineFeedGivesAnActionThatChangesNothing)
{
    Open({"Hello"});
    PDETextAction action = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextInsertCharAtIterator)(doc_, At(2), AsFont(kKeepFont), 0, 0, u'\n', &action),
        PD_OK);
    // The caller gets a real action even though nothing changed, so undo and redo need no special
    // case for a line feed.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(Text(), u"Hello ");
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionUndo)(action), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionRedo)(action), PD_OK);
    EXPECT_EQ(Text(), u"Hello ");
    // Released by hand and therefore not registered with KeepAction, which would release it a
    // second time.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionRelease)(action), PD_OK);
}

TEST_F(TextEditEntriesTest, ArgumentsAndPagesAreChecked)
{
    // Two pages make 0 and 1 the valid indices, so 2 in the loop below is the first one past the
    // end.
    Open({"One", "Two"});
    PDETextAction action = nullptr;
    const float point[2] = {10, 10};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextDeleteAt)(doc_, nullptr, &action), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextInsertCharAtIterator)(doc_, At(0), nullptr, 0, 0, u'x', &action),
        PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionUndo)(nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionRedo)(nullptr), PD_BAD_ARGUMENT);
    // Releasing null succeeds, unlike undo and redo of null.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextActionRelease)(nullptr), PD_OK);
    // Page indices out of range, and a block of another page.
    for (const int32_t index : {-1, 2, 1000}) {
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlockCreateAtPoint)(doc_, index, point, -1, 0, 0, 12, 0, &action),
            PD_OUT_OF_RANGE)
            << index;
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlocksUpdate)(doc_, index, &action), PD_OUT_OF_RANGE) << index;
    }
    // The block exists, but on page 1 while page 0 is named. The entry reports that it is not
    // found and the text stays whole.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlocksRemove)(doc_, 0, Block(1, 0), &action), PD_NOT_FOUND);
    EXPECT_EQ(Text(), u"One Two ");

    // The same block is removed once its own page is named.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlocksRemove)(doc_, 1, Block(1, 0), &action), PD_OK);
    KeepAction(action);
    EXPECT_EQ(Text(), u"One ");
    HFT_PDE_WRITE(W(), PDETextActionUndo)(action);
    EXPECT_EQ(Text(), u"One Two ");
}

TEST_F(TextEditEntriesTest, PageContentHeldOnThisThreadIsAnErrorNotADeadlock)
{
    Open({"One"});
    PDEContent read = nullptr;
    // The handle is not registered, since it has to be given back in the middle of the test.
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(Page(0), &read), PD_OK);
    PDETextAction action = nullptr;
    const float point[2] = {10, 10};
    // The test asks only for some error, whichever code it is. What matters is that the call
    // returns at all while this thread holds the content.
    EXPECT_NE(HFT_PDE_WRITE(W(), PDETextBlockCreateAtPoint)(doc_, 0, point, -1, 0, 0, 12, 0, &action), PD_OK);
    EXPECT_NE(HFT_PDE_WRITE(W(), PDETextBlocksUpdate)(doc_, 0, &action), PD_OK);
    HFT_PDE_READ(R(), HFTHandleRelease)(read);
    // Without the held content both go through.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockCreateAtPoint)(doc_, 0, point, -1, 0, 0, 12, 0xFF0000, &action), PD_OK);
    KeepAction(action);
    int32_t blocks = 0;
    HFT_PDE_READ(R(), PDPageGetNumTextBlocks)(Page(0), &blocks);
    // One block comes from the page's own text and one from the call above; the undo takes the
    // second away again.
    EXPECT_EQ(blocks, 2);
    HFT_PDE_WRITE(W(), PDETextActionUndo)(action);
    HFT_PDE_READ(R(), PDPageGetNumTextBlocks)(Page(0), &blocks);
    EXPECT_EQ(blocks, 1);
}

TEST_F(TextEditEntriesTest, RangeChangesAndTheBlockAsOneTextElement)
{
    Open({"Hello world"});
    // The first range below is given backwards, from 6 to 0. The variable is reused, so each
    // action is registered before the next call overwrites it.
    PDETextAction action = nullptr;
    // Red with a zero alpha still applies.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextRangeSetColor)(doc_, At(6), At(0), 0x00FF0000u, &action), PD_OK);
    KeepAction(action);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextRangeSetFontSize)(doc_, At(0), At(5), 20, &action), PD_OK);
    KeepAction(action);
    // Colour and size change how the characters look and leave the characters themselves alone.
    EXPECT_EQ(Text(), u"Hello world ");

    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetTextElement)(Block(0, 0), &element), PD_OK);
    ASSERT_NE(element, nullptr);
    Keep(element);
    int32_t type = 0;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetType)(element, &type), PD_OK);
    // 4 is the type number of a text element.
    EXPECT_EQ(type, 4);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextBlockGetTextElement)(nullptr, &element), PD_BAD_ARGUMENT);
}

} // namespace
