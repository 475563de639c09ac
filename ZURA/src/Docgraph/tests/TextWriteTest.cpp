// The text write entries through the tables: stand-alone text states, text
// elements built from items, the text blocks of pages and forms, fonts made
// by family, text laid out from a string, and the reads that go with them
// (an item's character quads, iterators at an item, a character's font).
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The table is looked up on the first call and shared by all tests after it.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// Entries that create or change something come from this table; reading and releasing go through
// the other.
HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// Accepts null, so a handle that a failed call left unset needs no check.
void Release(void* handle)
{
    if (handle != nullptr) {
        HFT_PDE_READ(R(), HFTHandleRelease)(handle);
    }
}

// Gives -1 if the lookup writes nothing. PDEFontCreate refuses that atom, so a failed lookup does
// not pass as a missing family.
int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Spelled out because standard C++ before C++20 has no constant for it.
constexpr double kPi = 3.14159265358979323846;

// One page of 300 x 200 points showing "Hello world" in Helvetica 12 at
// (20, 150) in black, and a form XObject showing "Inside" drawn after it;
// an image XObject is drawn last.
void WriteFixture(const std::filesystem::path& path)
{
    // The cm operator blows the image's unit square up to 10 x 10 points at the origin, and q and
    // Q keep that scale away from other content. The drawing order (text, form, image) is the
    // order in which FirstText meets them.
    const std::string content = "BT /F1 12 Tf 20 150 Td (Hello world) Tj ET /Fm1 Do q 10 0 0 10 0 0 cm /Im1 Do Q";
    // The form has no matrix of its own, so (20, 50) holds in the form's space and on the page
    // alike.
    const std::string form = "BT /F1 10 Tf 20 50 Td (Inside) Tj ET";
    // An object's number is its place in this list, from the catalog as 1 to the image as 7.
    // Moving an entry breaks the references written into the others.
    WriteObjects(path,
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> /XObject << "
            "/Fm1 6 0 R /Im1 7 0 R >> >> /Contents 5 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> /Length "
                + std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
            "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
            "/Length 1 >>\nstream\n\x80\nendstream",
        });
}

// A test starts with either OpenFixture, which sets both document and page, or CreateDoc, which
// sets the document alone. Tests of stand-alone text states need neither.
class TextWriteTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    void TearDown() override
    {
        // Handles are released before the document closes, the page handle among them.
        for (void* handle : held_) {
            Release(handle);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }
    // Returns its argument, so a creating call can be wrapped in place. Register a handle once
    // only; TearDown releases each entry.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            held_.push_back(handle);
        }
        return handle;
    }
    void OpenFixture()
    {
        // Each test writes into a folder of its own name, so no test reads another's file.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "text.pdf";
        WriteFixture(path);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        Keep(page_);
    }
    void CreateDoc() { ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc_), PD_OK); }
    // Needs an open document. The style goes to the entry unchanged, where 1 asks for the bold
    // face.
    PDEFont Font(const char* family, int32_t style = 0)
    {
        PDEFont font = nullptr;
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFontCreate)(doc_, Atom(family), style, 1, &font), PD_OK);
        return Keep(font);
    }
    // A text item in the font at 10 points holding the characters.
    PDETextItem Item(PDEFont font, const std::u16string& text)
    {
        // The item is kept until TearDown, while the state is only a carrier for font and size and
        // is released as soon as the item has it.
        PDETextItem item = Keep(HFT_PDE_WRITE(W(), PDETextItemCreate)());
        PDETextState state = HFT_PDE_WRITE(W(), PDETextStateCreate)();
        // The font must be in place before characters are inserted: an item without one answers
        // PD_FONT_MISSING.
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetFont)(state, font), PD_OK);
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetFontSize)(state, 10), PD_OK);
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetTextState)(item, state), PD_OK);
        Release(state);
        // Every UTF-16 unit becomes one 32-bit value. A character outside the basic plane would
        // arrive as two values, so the tests stay within it.
        std::vector<int32_t> units(text.begin(), text.end());
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemInsertChars)(item, 0, units.data(),
                      static_cast<uint32_t>(units.size())),
            PD_OK);
        return item;
    }
    int32_t NumChars(PDETextItem item)
    {
        // Starting at -1 keeps a failed call from looking like an empty item. The two counters
        // below do the same.
        int32_t count = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetNumChars)(item, &count), PD_OK);
        return count;
    }
    int32_t NumItems(PDEElement text)
    {
        int32_t count = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetNumItems)(text, &count), PD_OK);
        return count;
    }
    int32_t NumBlocks()
    {
        int32_t count = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetNumTextBlocks)(page_, &count), PD_OK);
        return count;
    }
    // The first text element of the page's content and the XObjects it
    // draws, in order.
    PDEElement FirstText(std::vector<PDEXObject>* xobjects = nullptr)
    {
        // The content handle is held only inside this method. The text element and the XObjects
        // handed out stay usable after it is released.
        PDEContent content = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &content), PD_OK);
        int32_t count = 0;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetNumElems)(content, &count), PD_OK);
        PDEElement text = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            PDEElement element = nullptr;
            EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, i, &element), PD_OK);
            int32_t type = 0;
            EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetType)(element, &type), PD_OK);
            // 4 is the type number of text. The first such element is kept for the caller, and the
            // continue skips the release at the end of the loop.
            if (type == 4 && text == nullptr) {
                text = Keep(element);
                continue;
            }
            // Elements of type 6 carry an XObject, and forms and images both arrive here. In the
            // fixture the form comes first and the image second.
            if (type == 6 && xobjects != nullptr) {
                PDEXObject xobject = nullptr;
                EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(element, &xobject), PD_OK);
                // Only the XObject is kept; the element it was read from is released below like
                // any other.
                xobjects->push_back(Keep(xobject));
            }
            Release(element);
        }
        // Write entries on a page can refuse to run while this thread holds its content, and
        // callers go on to edit the page, so it must not stay open.
        Release(content);
        return text;
    }

    PDDoc doc_ = nullptr;
    // Stays null after CreateDoc, so the methods that read the page need OpenFixture first.
    PDPage page_ = nullptr;
    // Untyped, because one release entry serves handles of every type.
    std::vector<void*> held_;
};

TEST_F(TextWriteTest, TextStatesStartAtTheDefaultsAndClonesAreIndependent)
{
    PDETextState state = Keep(HFT_PDE_WRITE(W(), PDETextStateCreate)());
    ASSERT_NE(state, nullptr);
    // None of the expected defaults is -1, so a read that writes nothing is noticed.
    float value = -1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetHorizontalScale)(state, &value), PD_OK);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetFontSize)(state, &value), PD_OK);
    EXPECT_EQ(value, 0);
    // Starts as a pointer that is not null, so the check passes only if the read really stores
    // null.
    PDEFont font = reinterpret_cast<PDEFont>(1);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetFont)(state, &font), PD_OK);
    EXPECT_EQ(font, nullptr);

    // The render mode is stored whole and read as its low two bits.
    const std::map<int32_t, int32_t> modes = {{7, 3}, {4, 0}, {2, 2}};
    // Masking with 3 gives the expected values: 7 is binary 111 and reads as 3, 4 is binary 100
    // and reads as 0, and 2 stays 2.
    for (const auto& [set, read] : modes) {
        ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetRenderMode)(state, set), PD_OK);
        int32_t mode = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetRenderMode)(state, &mode), PD_OK);
        EXPECT_EQ(mode, read) << set;
    }

    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetCharSpacing)(state, 1.5f), PD_OK);
    PDETextState clone = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextStateClone)(state, &clone), PD_OK);
    Keep(clone);
    // Only the clone is changed. If the two shared their data, the original would read 4 here and
    // not 1.5. Both numbers are exact in a float, so they can be compared directly.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetCharSpacing)(clone, 4), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetCharSpacing)(state, &value), PD_OK);
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextStateGetCharSpacing)(clone, &value), PD_OK);
    EXPECT_EQ(value, 4);

    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetRise)(nullptr, 1), PD_BAD_ARGUMENT);
    // A clone with nowhere to put the result is refused.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateClone)(state, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, FontCreateFallsBackToTheDefaultFontAndRejectsTheNullAtom)
{
    CreateDoc();
    PDEFont font = nullptr;
    // -1 is the null atom. It is an error, unlike the name of a family that is not installed,
    // which falls back to another font.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFontCreate)(doc_, -1, 0, 1, &font), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFontCreate)(nullptr, Atom("Liberation Serif"), 0, 1, &font), PD_BAD_ARGUMENT);

    // An installed family gives its own face; style 1 its bold face.
    _PDFontFamilyRec family{};
    // The family is read back from the created font, which shows that the installed face was found
    // and no fallback was used.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFontGetFamilyName)(Font("Liberation Serif", 1), &family), PD_OK);
    EXPECT_EQ(family.familyAtom, Atom("Liberation Serif"));
    EXPECT_EQ(family.style, 1);

    // A family that is not installed gives the document's default font.
    PDEFont fallback = Font("No Such Family Anywhere");
    ASSERT_NE(fallback, nullptr);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFontGetFamilyName)(fallback, &family), PD_OK);
    // The test checks only that the name differs, so it does not depend on which font is the
    // default.
    EXPECT_NE(family.familyAtom, Atom("No Such Family Anywhere"));
}

TEST_F(TextWriteTest, ItemsTakeCharactersAndCodesAndRejectBadRanges)
{
    CreateDoc();
    PDEFont font = Font("Liberation Serif");
    PDETextItem item = Item(font, u"ABCD");
    EXPECT_EQ(NumChars(item), 4);

    // Codes decode through the font (the font's own codes for the
    // characters); an index past the end appends.
    std::vector<uint8_t> codes;
    // The codes are asked from the font itself, so the test does not depend on how that font
    // encodes its characters.
    for (char16_t unit : {u'x', u'y'}) {
        // Eight bytes leave room for one code, and the length says how many of them count. Only
        // those are appended.
        uint8_t code[8] = {};
        uint32_t length = 0;
        ASSERT_EQ(HFT_PDE_READ(R(), PDEFontGetCodeForUnicode)(font, &unit, 1, code, sizeof code, &length), PD_OK);
        ASSERT_GT(length, 0u);
        codes.insert(codes.end(), code, code + length);
    }
    // Both characters are taken to have codes of equal length. With two bytes each, the four bytes
    // give 2 for one code.
    const uint32_t oneCode = static_cast<uint32_t>(codes.size() / 2);
    // The item has four characters, so index 100 lies past the end and the two new ones are
    // appended.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemInsertText)(item, 100, codes.data(), static_cast<uint32_t>(codes.size())),
        PD_OK);
    // Inserting nothing succeeds and leaves the text as it was.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemInsertText)(item, 0, codes.data(), 0), PD_OK);
    // Room for exactly the four old and two new characters.
    std::vector<int32_t> unicodes(6);
    uint32_t count = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetUnicodes)(item, unicodes.data(), 6, &count), PD_OK);
    EXPECT_EQ(std::u16string(unicodes.begin(), unicodes.end()), u"ABCDxy");

    // One removal to try, with the result it must give.
    struct Removal {
        uint32_t index;
        int32_t count;
        int32_t result;
    };
    // The order matters. The three refusals run first and must leave all six characters: index 6
    // is past the last even with a count of 0, 4 + 3 = 7 exceeds 6, and a negative count is
    // refused. Then index 1 with count 2 takes out B and C.
    for (const Removal& removal : {Removal{6, 0, PD_OUT_OF_RANGE}, Removal{4, 3, PD_OUT_OF_RANGE},
             Removal{0, -1, PD_OUT_OF_RANGE}, Removal{1, 2, PD_OK}}) {
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemRemoveChars)(item, removal.index, removal.count), removal.result)
            << removal.index << " " << removal.count;
    }
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetUnicodes)(item, unicodes.data(), 6, &count), PD_OK);
    // The count is now 4, and the buffer's last two entries are left over from the first read, so
    // the string stops at the count.
    EXPECT_EQ(std::u16string(unicodes.begin(), unicodes.begin() + count), u"ADxy");

    // Replacing the codes; an item without a font cannot decode.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetText)(item, codes.data(), oneCode), PD_OK);
    // The whole text was replaced by one code, so a single character is left of the four.
    EXPECT_EQ(NumChars(item), 1);
    // This item never gets a text state. Codes and characters alike need a font, so both calls
    // below fail with the same error.
    PDETextItem bare = Keep(HFT_PDE_WRITE(W(), PDETextItemCreate)());
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetText)(bare, codes.data(), oneCode), PD_FONT_MISSING);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemInsertChars)(bare, 0, unicodes.data(), 1), PD_FONT_MISSING);
    // A null state is refused and does not clear the state the item has.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetTextState)(item, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, TextElementsInsertSplitAndRemoveItems)
{
    CreateDoc();
    PDEFont font = Font("Liberation Serif");
    PDEElement text = Keep(HFT_PDE_WRITE(W(), PDETextCreate)());
    ASSERT_NE(text, nullptr);
    // The element keeps what it needs of the item, whose own handle stays registered with the
    // fixture.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextInsertItem)(text, 0, Item(font, u"ab")), PD_OK);
    // An index beyond the children appends.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextInsertItem)(text, 9, Item(font, u"XYZ")), PD_OK);
    // The index 9 given above was taken as the end, so "XYZ" follows "ab" directly.
    ASSERT_EQ(NumItems(text), 2);

    // Splitting at 0 or at the item's end is refused and changes nothing.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextSplitItem)(text, 0, 0), PD_BAD_ARGUMENT);
    // "ab" has two characters, so a split at 2 would leave an empty second half. The call after it
    // names item 2 of a list that has only 0 and 1.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextSplitItem)(text, 0, 2), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextSplitItem)(text, 2, 1), PD_OUT_OF_RANGE);
    EXPECT_EQ(NumItems(text), 2);
    // "ab" becomes "a" and "b" in its place, and "XYZ" moves from index 1 to 2.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextSplitItem)(text, 0, 1), PD_OK);
    ASSERT_EQ(NumItems(text), 3);
    for (uint32_t i = 0; i < 3; ++i) {
        PDETextItem item = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, i, &item), PD_OK);
        // The first two items have one character each and the third has three.
        EXPECT_EQ(NumChars(item), i < 2 ? 1 : 3) << i;
        Release(item);
    }

    // Three items end at index 2, so 3 is refused, and the removal of index 0 then leaves two.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextRemoveItem)(text, 3), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextRemoveItem)(text, 0), PD_OK);
    EXPECT_EQ(NumItems(text), 2);

    // 0x100 has no bit set in its low byte and reads back as 0. The variable starts at 1, so a
    // read that stores nothing would fail the check.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextSetItemsFlag)(text, 0x100), PD_OK);
    PDBool flag = 1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetItemsFlag)(text, &flag), PD_OK);
    EXPECT_EQ(flag, 0);

    // Item entries on an element that is not text.
    PDEElement path = Keep(HFT_PDE_WRITE(W(), PDEPathCreate)());
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextInsertItem)(path, 0, Item(font, u"q")), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextSplitItem)(path, 0, 1), PD_WRONG_KIND);
}

TEST_F(TextWriteTest, ItemMatricesKeepTheirCtmAndQuadsFollowTheAdvances)
{
    CreateDoc();
    PDETextItem item = Item(Font("Liberation Serif"), u"AB");
    // An element matrix with a CTM of scale 2 under a text matrix at (5, 7).
    PDEGState state = HFT_PDE_WRITE(W(), PDEGStateCreate)();
    // The item gets a graphics state before its matrix is set and its box measured.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetGState)(item, state), PD_OK);
    Release(state);
    const PDEMatrix first{1, 0, 0, 1, 5, 7};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetMatrix)(item, &first), PD_OK);
    SLRectF before{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetBBox)(item, item, &before), PD_OK);
    // The same matrix is set a second time. If it were added to the one already there, the offset
    // (5, 7) would become (10, 14) and the box would move.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetMatrix)(item, &first), PD_OK);
    SLRectF after{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetBBox)(item, item, &after), PD_OK);
    EXPECT_FLOAT_EQ(after.left, before.left);
    EXPECT_FLOAT_EQ(after.top, before.top);
    EXPECT_FLOAT_EQ(after.right, before.right);

    // Scale and offset both differ from the first matrix, so the values read back can only come
    // from this call.
    const PDEMatrix moved{2, 0, 0, 2, 50, 60};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetMatrix)(item, &moved), PD_OK);
    PDEMatrix read{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetMatrix)(item, &read), PD_OK);
    EXPECT_EQ(read.a, 2);
    EXPECT_EQ(read.e, 50);
    EXPECT_EQ(read.f, 60);

    // Character 1 starts where character 0's advance ends, both mapped
    // through the element matrix.
    float advance[2] = {};
    // The advance is given in the item's own space, before the matrix is applied, which is why it
    // is doubled in the check below.
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharAdvance)(item, 0, advance), PD_OK);
    PDEQuad q0{}, q1{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharQuad)(item, 0, &q0), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharQuad)(item, 1, &q1), PD_OK);
    EXPECT_FLOAT_EQ(q0.points[0].x, 50);
    // With the scale 2 an advance of 7 would put the second character at 50 + 14 = 64. The small
    // tolerance covers rounding in float.
    EXPECT_NEAR(q1.points[0].x, 50 + 2 * advance[0], 1e-3);
    EXPECT_GT(q0.points[0].y, q0.points[2].y); // upper corners first
    // Point 0 is the upper left corner and point 1 the upper right, so the right edge of the first
    // character is the left edge of the second.
    EXPECT_FLOAT_EQ(q0.points[1].x, q1.points[0].x);
    // The item has two characters, so index 2 is the first one that is refused.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharQuad)(item, 2, &q0), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetMatrix)(item, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, PageBlockListsLoadFirstAndCheckTheirIndices)
{
    OpenFixture();
    // The first entry on a page not loaded yet: the new block joins the
    // blocks the load builds instead of being replaced by them.
    PDETextBlock created = nullptr;
    // This must stay the first call that touches the page's blocks. Reading the count beforehand
    // would load them and leave the case untested.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageCreateTextBlock)(page_, 0, &created), PD_OK);
    Keep(created);
    const int32_t count = NumBlocks();
    // One block is the new one, and at least one more comes from the page's own text.
    ASSERT_GE(count, 2);
    int32_t index = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(page_, created, &index), PD_OK);
    EXPECT_EQ(index, 0);

    // An index with the results expected from creating a block there and from removing one.
    struct Case {
        int32_t index;
        int32_t create;
        int32_t remove;
    };
    // With two blocks, index 3 and index -1 are refused both ways. Index 2 is the end of the list,
    // where creating works, so the list then holds three.
    for (const Case& c : {Case{count + 1, PD_OUT_OF_RANGE, PD_OUT_OF_RANGE}, Case{-1, PD_OUT_OF_RANGE, PD_OUT_OF_RANGE},
             Case{count, PD_OK, PD_OUT_OF_RANGE}}) {
        // The null argument shows that a caller need not take the new block's handle.
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDPageCreateTextBlock)(page_, c.index, nullptr), c.create) << c.index;
        // After a successful create the list is one longer, so the index goes up by one to stay
        // just past the end: with three blocks now present, 3 is tried.
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDPageRemoveTextBlock)(page_, c.index + (c.create == PD_OK ? 1 : 0)), c.remove)
            << c.index;
    }
    // Only one of the three creates succeeded and no removal did.
    EXPECT_EQ(NumBlocks(), count + 1);

    // Removed from the list, the block lives on in its handle and can be
    // inserted again; a second handle of it finds the same entry.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageRemoveTextBlock)(page_, 0), PD_OK);
    // The handle is still valid here; the block is just no longer part of the page.
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(page_, created, &index), PD_NOT_FOUND);
    // The removal brought the list back to its earlier count. Inserting at that count appends, and
    // one further is refused.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDPageInsertTextBlock)(page_, count + 1, created), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageInsertTextBlock)(page_, count, created), PD_OK);
    // Finding goes by the block behind the handle and not by the handle itself, so a second handle
    // must give the same index.
    PDETextBlock again = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(page_, count, &again), PD_OK);
    Keep(again);
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(page_, again, &index), PD_OK);
    EXPECT_EQ(index, count);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDPageInsertTextBlock)(page_, 0, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, BlockGeometryRoundTripsAndScales)
{
    OpenFixture();
    PDETextBlock block = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageCreateTextBlock)(page_, 0, &block), PD_OK);
    Keep(block);

    const float size[2] = {50, 20};
    // Size and position are set on a fresh block, so the box below depends on these numbers alone.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetSize)(block, size), PD_OK);
    const float position[2] = {10, 100};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetPosition)(block, position), PD_OK);
    float box[4] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetBBox)(block, box), PD_OK);
    // The position is the upper left corner and y grows upwards: right is 10 + 50 = 60 and bottom
    // is 100 - 20 = 80.
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{10, 100, 60, 80}));

    // A quarter turn: the rotation reads back in radians, and the position
    // set after it reads back the same page point.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetRotation)(block, static_cast<float>(kPi / 2)), PD_OK);
    float radians = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetRotation)(block, &radians), PD_OK);
    EXPECT_NEAR(radians, kPi / 2, 1e-6);
    // The block is turned and flipped before the position is set, so the read has to take both
    // into account to give back the same point.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetFlipped)(block, 1), PD_OK);
    const float point[2] = {33, 44};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetPosition)(block, point), PD_OK);
    float read[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetPosition)(block, read), PD_OK);
    // Compared with a tolerance, since the point passes through a rotation whose sine and cosine
    // are not exact.
    EXPECT_NEAR(read[0], 33, 1e-3);
    EXPECT_NEAR(read[1], 44, 1e-3);
    PDBool flipped = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockIsFlipped)(block, &flipped), PD_OK);
    EXPECT_EQ(flipped, 1);

    // Scaling takes the smaller factor; a block without area cannot scale.
    const float hundredByFifty[2] = {100, 50};
    // The block is twice as wide as it is high, so the two factors differ: 50 / 100 is 0.5 and 50
    // / 50 is 1. The smaller one applies to both sides and gives 50 x 25.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetSize)(block, hundredByFifty), PD_OK);
    const float target[2] = {50, 50};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockScale)(block, target), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetSize)(block, read), PD_OK);
    EXPECT_EQ(read[0], 50);
    EXPECT_EQ(read[1], 25);
    // With a height of 0 there is nothing to divide by, so the scale is refused and the width
    // stays 100.
    const float flat[2] = {100, 0};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockSetSize)(block, flat), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlockScale)(block, target), PD_BAD_ARGUMENT);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetSize)(block, read), PD_OK);
    EXPECT_EQ(read[0], 100);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlockLayout)(nullptr), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, ScalingABlockOfPageTextShrinksEveryRun)
{
    OpenFixture();
    PDETextBlock block = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(page_, 0, &block), PD_OK);
    Keep(block);
    // The block and this element reach the same text. Scaling goes through the block, and the
    // result is read from the element's items.
    PDEElement text = FirstText();
    ASSERT_NE(text, nullptr);

    float size[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockGetSize)(block, size), PD_OK);
    // Checked first, because a block without width or height cannot be scaled.
    ASSERT_GT(size[0], 0);
    ASSERT_GT(size[1], 0);
    // Both sides are halved, so both factors are 0.5 and it does not matter which one is the
    // smaller.
    const float half[2] = {size[0] / 2, size[1] / 2};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETextBlockScale)(block, half), PD_OK);
    // Every run of the block (the words and the space between them) halves;
    // the origins stay.
    const int32_t items = NumItems(text);
    ASSERT_GE(items, 1);
    for (int32_t i = 0; i < items; ++i) {
        PDETextItem item = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, static_cast<uint32_t>(i), &item), PD_OK);
        PDEMatrix matrix{};
        ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetMatrix)(item, &matrix), PD_OK);
        // The content sets no scale besides the font size, so the matrix starts with 1 on its
        // diagonal and ends at 0.5.
        EXPECT_NEAR(matrix.a, 0.5, 1e-5) << i;
        EXPECT_NEAR(matrix.d, 0.5, 1e-5) << i;
        // Only the first run has a starting point known from the fixture, the (20, 150) of its Td
        // operator.
        if (i == 0) {
            EXPECT_EQ(matrix.e, 20);
            EXPECT_EQ(matrix.f, 150);
        }
        Release(item);
    }
    // Laying out a block that has just been scaled is accepted.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextBlockLayout)(block), PD_OK);
}

TEST_F(TextWriteTest, FormBlocksAnswerForFormsOnly)
{
    OpenFixture();
    std::vector<PDEXObject> xobjects;
    // Called for the XObjects alone. The text element it also returns is already registered for
    // release.
    FirstText(&xobjects);
    ASSERT_EQ(xobjects.size(), 2u);
    // This is the order in which the page draws them.
    PDEXObject form = xobjects[0], image = xobjects[1];

    int32_t count = -1;
    // An image is an XObject too, so the handle is accepted as such and refused for its kind.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetNumTextBlocks)(image, &count), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormCreateTextBlock)(image, 0, nullptr), PD_WRONG_KIND);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetNumTextBlocks)(form, &count), PD_OK);
    // The form shows one string, "Inside", which makes one block.
    ASSERT_EQ(count, 1);
    PDETextBlock inside = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetTextBlock)(form, 0, &inside), PD_OK);
    Keep(inside);
    // The kept block's own variable is passed as the output. Both refused calls must leave it as
    // it is, since the test goes on using it below.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetTextBlock)(form, 1, &inside), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetTextBlock)(form, -1, &inside), PD_OUT_OF_RANGE);

    PDETextBlock created = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormCreateTextBlock)(form, 0, &created), PD_OK);
    Keep(created);
    int32_t index = -1;
    // The new block went in at index 0, which moved the old one to 1.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormFindTextBlock)(form, inside, &index), PD_OK);
    EXPECT_EQ(index, 1);
    // Two blocks end at index 1. The refused removal changes nothing, and the next call takes out
    // the old block.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormRemoveTextBlock)(form, 2), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormRemoveTextBlock)(form, 1), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormFindTextBlock)(form, inside, &index), PD_NOT_FOUND);
    // The block outlives its removal through its handle, so it can be put back, this time in front
    // of the created one.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormInsertTextBlock)(form, 0, inside), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormFindTextBlock)(form, inside, &index), PD_OK);
    EXPECT_EQ(index, 0);
    // A block of the form is not one of the page's.
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageFindTextBlock)(page_, inside, &index), PD_NOT_FOUND);
}

// The words a block hands out, with their lines and boxes, in the space of
// the content that draws them.
struct EnumeratedWords {
    // Texts, lines and boxes run in parallel: entry n of each belongs to the n-th word.
    std::vector<std::u16string> texts;
    std::vector<int32_t> lines;
    std::vector<PDEQuad> boxes;
    // The number of words after which the callback asks to stop. 0 lets it run to the end, because
    // the list holds at least one word when the two are compared.
    size_t stopAfter = 0;
};

// Called once for each word, with the caller's pointer passed through as data, which must point to
// an EnumeratedWords. Returning 1 asks for the next word and 0 stops.
PDBool ZURA_STDCALL CollectWord(const char16_t* text, uint32_t length, int32_t line, const PDEQuad* box, void* data)
{
    auto& words = *static_cast<EnumeratedWords*>(data);
    // The text is copied by its length, so it need not end with a zero. The box is copied as well,
    // so nothing refers to the callback's arguments after it returns.
    words.texts.emplace_back(text, length);
    words.lines.push_back(line);
    words.boxes.push_back(*box);
    // With stopAfter at 1 the first word makes the sizes equal and the answer is 0. With 0 they
    // never match.
    return words.texts.size() != words.stopAfter ? 1 : 0;
}

TEST_F(TextWriteTest, ABlockHandsOutItsWordsInItsOwnSpace)
{
    OpenFixture();
    std::vector<PDEXObject> xobjects;
    FirstText(&xobjects);
    ASSERT_EQ(xobjects.size(), 2u);
    PDETextBlock inside = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetTextBlock)(xobjects[0], 0, &inside), PD_OK);
    Keep(inside);
    EnumeratedWords form;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockEnumWords)(inside, &CollectWord, &form), PD_OK);
    // Stops the test if there is no word, because the first box is read below.
    ASSERT_EQ(form.texts, std::vector<std::u16string>{u"Inside"});
    EXPECT_EQ(form.lines, std::vector<int32_t>{0});
    // The form's own space: its text starts at (20, 50) there.
    float left = 1e9f, low = 1e9f, high = -1e9f;
    // Smallest and largest values over the four corners, so the test does not depend on their
    // order.
    for (const PDEPoint& p : form.boxes[0].points) {
        left = std::min(left, p.x);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_NEAR(left, 20, 0.01);
    // The text stands on the baseline y = 50, and its box reaches both below and above it.
    EXPECT_LT(low, 50);
    EXPECT_GT(high, 50);

    PDETextBlock block = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetTextBlock)(page_, 0, &block), PD_OK);
    Keep(block);
    EnumeratedWords page;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockEnumWords)(block, &CollectWord, &page), PD_OK);
    EXPECT_EQ(page.texts, (std::vector<std::u16string>{u"Hello", u"world"}));
    // Line numbers start at 0, and both words stand on the same line.
    EXPECT_EQ(page.lines, (std::vector<int32_t>{0, 0}));
    EnumeratedWords first;
    first.stopAfter = 1;
    // A stop asked for by the callback counts as success, so the caller cannot tell it from a
    // complete run by the result.
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextBlockEnumWords)(block, &CollectWord, &first), PD_OK);
    EXPECT_EQ(first.texts, std::vector<std::u16string>{u"Hello"});
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextBlockEnumWords)(nullptr, &CollectWord, &page), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextBlockEnumWords)(block, nullptr, &page), PD_BAD_ARGUMENT);
}

TEST_F(TextWriteTest, IteratorsAtAnItemAndTheFontOfACharacter)
{
    OpenFixture();
    PDEElement text = FirstText();
    ASSERT_NE(text, nullptr);
    PDETextItem item = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 0, &item), PD_OK);
    Keep(item);
    const int32_t chars = NumChars(item);
    // The first item may hold the word alone or more, and the test works with either, since it
    // uses only indices 1 and 4 and the count itself.
    ASSERT_GE(chars, 5); // "Hello", with or without what follows

    PDECharIterator at = nullptr;
    // The count is one past the last index, so the call is refused and the output stays null.
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtTextItem)(page_, item, static_cast<uint32_t>(chars), &at),
        PD_OUT_OF_RANGE);
    EXPECT_EQ(at, nullptr);
    // Index 1 counts within the item, so the iterator stands on the "e" of "Hello".
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorAtTextItem)(page_, item, 1, &at), PD_OK);
    ASSERT_NE(at, nullptr);
    Keep(at);
    int32_t unit = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(at, &unit), PD_OK);
    EXPECT_EQ(unit, 'e');

    // Black Helvetica at 12 points under the identity.
    PDEFontSpec spec{-1, -1, -1};
    float size = 0;
    uint32_t colour = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetFontInfo)(at, &spec, &size, &colour), PD_OK);
    EXPECT_EQ(spec.familyAtom, Atom("Helvetica"));
    EXPECT_EQ(spec.style, 0);
    EXPECT_EQ(spec.technology, 0);
    // The size is the 12 of the Tf operator, as no matrix in the content scales this text.
    EXPECT_FLOAT_EQ(size, 12);
    // The top byte is the alpha, here fully opaque, and the three colour bytes are 0 for black.
    EXPECT_EQ(colour, 0xFF000000u);
    // The size is an output that must not be left out.
    EXPECT_EQ(HFT_PDE_READ(R(), PDECharIteratorGetFontInfo)(at, &spec, nullptr, &colour), PD_BAD_ARGUMENT);

    // Near a point over the "o" of "Hello".
    PDEQuad quad{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharQuad)(item, 4, &quad), PD_OK);
    // Half a point right of the left edge and halfway between the upper and lower corner, so the
    // point lies inside the character and clear of its neighbour.
    const float point[2] = {quad.points[0].x + 0.5f, (quad.points[0].y + quad.points[2].y) / 2};
    PDECharIterator near = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorNearPointInTextItem)(page_, item, point, &near), PD_OK);
    ASSERT_NE(near, nullptr);
    Keep(near);
    ASSERT_EQ(HFT_PDE_READ(R(), PDECharIteratorDereference)(near, &unit), PD_OK);
    // The search must return the character under the point, index 4, and not the item's first.
    EXPECT_EQ(unit, 'o');

    // An item on no page gives no iterator and 0.
    PDETextItem loose = Keep(HFT_PDE_WRITE(W(), PDETextItemCreate)());
    PDETextItem copy = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 0, &copy), PD_OK);
    Keep(copy);
    // Starts as a pointer that is not null, so the entry has to clear it. Finding nothing is
    // reported as success with null, which callers must check.
    PDECharIterator none = reinterpret_cast<PDECharIterator>(1);
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetCharIteratorNearPointInTextItem)(page_, loose, point, &none), PD_OK);
    EXPECT_EQ(none, nullptr);
}

// The children of a text element made from a string: each run's text and
// the origin of its text matrix.
struct TextRun {
    // What the item reads back as, and below it the e and f parts of its matrix.
    std::u16string text;
    float x;
    float y;
};

// Adds the layout entry to the fixture above. Build turns a string into its runs and Lines puts
// them back together by baseline, so tests can check either.
class TextFromStringTest : public TextWriteTest {
protected:
    std::vector<TextRun> Build(const std::u16string& text, const float* box, float size = 10,
        const char* family = "Liberation Serif")
    {
        // A test may build several strings. They share one document, since a second one would
        // overwrite the pointer and leave the first unclosed.
        if (doc_ == nullptr) {
            CreateDoc();
        }
        const PDEFontSpec spec{Atom(family), 0, 1};
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextCreateFromString)(doc_, &spec, size, box, text.c_str(), &element), PD_OK);
        std::vector<TextRun> runs;
        // The failure is already recorded above; the empty list ends the work without reading a
        // null element.
        if (element == nullptr) {
            return runs;
        }
        Keep(element);
        for (int32_t i = 0; i < NumItems(element); ++i) {
            PDETextItem item = nullptr;
            EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(element, static_cast<uint32_t>(i), &item), PD_OK);
            // Room for 64 characters in a run, more than any test here uses, and only the reported
            // count of them is copied.
            std::vector<int32_t> unicodes(64);
            uint32_t count = 0;
            EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetUnicodes)(item, unicodes.data(), 64, &count), PD_OK);
            PDEMatrix matrix{};
            EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetMatrix)(item, &matrix), PD_OK);
            // The last two values of the matrix give the point where the run starts.
            runs.push_back({std::u16string(unicodes.begin(), unicodes.begin() + count), matrix.e, matrix.f});
            Release(item);
        }
        return runs;
    }
    // The text of each line, top to bottom, keyed by baseline.
    static std::vector<std::u16string> Lines(const std::vector<TextRun>& runs)
    {
        // Sorted from the largest y down, as y grows upwards and the top line comes first. Runs
        // share a line only if their baselines are exactly equal, which holds when the layout
        // gives a whole line one value.
        std::map<float, std::u16string, std::greater<float>> lines;
        for (const TextRun& run : runs) {
            // Runs are joined in the element's order, and a baseline seen for the first time
            // starts with an empty string.
            lines[run.y] += run.text;
        }
        std::vector<std::u16string> out;
        for (const auto& [y, text] : lines) {
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(TextFromStringTest, WithoutABoxOneLineStartsAtMinusTheSize)
{
    const std::vector<TextRun> runs = Build(u"Hello world", nullptr, 12);
    // Each word becomes a run of its own, with the space after it attached to the word before.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, u"Hello ");
    EXPECT_EQ(runs[1].text, u"world");
    EXPECT_EQ(runs[0].x, 0);
    // The line starts at the origin and its baseline lies one font size below it: 0 - 12 = -12.
    EXPECT_EQ(runs[0].y, -12);
    EXPECT_EQ(runs[1].y, -12);
    // The second word starts behind "Hello ", which is wider than 20 points at size 12.
    EXPECT_GT(runs[1].x, 20);

    // An empty string gives one empty item.
    const std::vector<TextRun> empty = Build(u"", nullptr);
    // The element still has a child, so a caller can read item 0 even for an empty string.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].text.empty());

    const PDEFontSpec spec{Atom("Liberation Serif"), 0, 1};
    PDEElement element = nullptr;
    // The text, the font and the document are each left out in turn; the box alone may be null.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextCreateFromString)(doc_, &spec, 10, nullptr, nullptr, &element),
        PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextCreateFromString)(doc_, nullptr, 10, nullptr, u"x", &element), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextCreateFromString)(nullptr, &spec, 10, nullptr, u"x", &element),
        PD_BAD_ARGUMENT);
}

TEST_F(TextFromStringTest, LineEndsBreakLinesOnceEach)
{
    // The box is wide enough that nothing wraps, so each new line comes from a line end in the
    // text.
    const float box[4] = {0, 0, 1000, 100};
    for (const std::u16string& text :
        {std::u16string(u"one\r\ntwo"), std::u16string(u"one\rtwo"), std::u16string(u"one\ntwo")}) {
        const std::vector<TextRun> runs = Build(text, box, 10);
        const std::vector<std::u16string> lines = Lines(runs);
        // A carriage return with a line feed counts as one break. If both counted, the lines would
        // not be exactly two.
        ASSERT_EQ(lines.size(), 2u) << runs.size();
        // The break itself is read back as a space at the end of its line.
        EXPECT_EQ(lines[0], u"one ");
        EXPECT_EQ(lines[1], u"two");
        // From the top of the box, one size apart, each at the left.
        EXPECT_EQ(runs.front().y, 90);
        // The top is 100 and the size 10, so the baselines are 100 - 10 = 90 and 90 - 10 = 80.
        EXPECT_EQ(runs.back().y, 80);
        EXPECT_EQ(runs.back().x, 0);
    }
}

TEST_F(TextFromStringTest, WrappingMovesWordsAndBreaksLongWords)
{
    // A box as wide as about two short words (box corners in any order).
    const float box[4] = {60, 500, 10, 400};
    // The box runs from x = 10 to 60 and is 50 points wide. Its corners are given right before
    // left, so the layout has to sort them.
    const std::vector<std::u16string> lines = Lines(Build(u"aa bb cc dd", box, 20));
    ASSERT_GE(lines.size(), 2u);
    std::u16string joined;
    for (const std::u16string& line : lines) {
        // Six characters are two words with their spaces, "aa bb ", the most the test allows on
        // one line.
        EXPECT_LE(line.size(), 6u);
        // Whole words move: no line starts with a space or splits a word.
        EXPECT_NE(line.front(), u' ');
        joined += line;
    }
    // Joined again, the lines give the input, so a space at a break stays at the end of its line
    // and none is dropped or added.
    EXPECT_EQ(joined, u"aa bb cc dd");

    // A word wider than the box goes character by character.
    const float narrow[4] = {0, 0, 25, 100};
    // The word has no space to break at and is wider than the 25 points of the box.
    const std::vector<TextRun> runs = Build(u"wwwwww", narrow, 20);
    const std::vector<std::u16string> broken = Lines(runs);
    // Three lines for six characters means two characters a line on average at the most.
    EXPECT_GE(broken.size(), 3u);
    std::u16string all;
    for (const std::u16string& line : broken) {
        all += line;
    }
    EXPECT_EQ(all, u"wwwwww");
    for (const TextRun& run : runs) {
        // Runs without text are passed over; the others must start within the box, from 0 up to
        // but not including 25.
        if (!run.text.empty()) {
            EXPECT_GE(run.x, 0);
            EXPECT_LT(run.x, 25);
        }
    }
}

TEST_F(TextFromStringTest, TabsStayInTheirWordAndDoubleSpacesMakeASpaceWord)
{
    const std::vector<TextRun> tab = Build(u"a\tb c", nullptr);
    // Only the space splits the string: the first run is "a", the tab and "b" with the space after
    // it, the second is "c". The tab reads back as a space.
    ASSERT_EQ(tab.size(), 2u);
    EXPECT_EQ(tab[0].text, u"a b ");
    const std::vector<TextRun> spaces = Build(u"a  b", nullptr);
    // The first space belongs to "a", and the second has no word before it and stands alone, which
    // gives "a ", " " and "b".
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_EQ(spaces[1].text, u" ");
}

TEST_F(TextFromStringTest, CjkInALatinFontAlternatesWithACoveringFontOnOneBaseline)
{
    // Runs left empty where a word starts just before a font change are
    // left out.
    std::vector<TextRun> runs;
    for (const TextRun& run : Build(u"Latin 漢字 more", nullptr, 10)) {
        if (!run.text.empty()) {
            runs.push_back(run);
        }
    }
    // The font changes before and after the two CJK characters. The space behind them is a run of
    // its own, apart from the word "more".
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, u"Latin ");
    EXPECT_EQ(runs[1].text, u"漢字");
    EXPECT_EQ(runs[2].text, u" ");
    EXPECT_EQ(runs[3].text, u"more");
    for (const TextRun& run : runs) {
        // Without a box the baseline is minus the size, and the change of font must not shift it.
        EXPECT_EQ(run.y, -10);
    }
    // Each run starts where the one before it ends.
    EXPECT_LT(runs[0].x, runs[1].x);
    // The order of the runs in the element is also their order from left to right.
    EXPECT_LT(runs[1].x, runs[2].x);
    EXPECT_LT(runs[2].x, runs[3].x);
}

} // namespace
