// The page's annotation list, the annotation entries and the annotation
// creators of DocgraphHFT, called through the table.
#include "DocgraphTestSupport.h"

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Exercises annotations from creation to the saved file through the Docgraph table. The fixture
// writes a new two-page PDF for each test, opens it and holds both pages; created annotations
// belong to no page until PDPageInsertAnnot puts them on one. Tests set values and read them back,
// checking the status code along with the output, and some save to out.pdf and open that file
// again to see what was written. Handles put in the fixture's list live until TearDown, while
// those a test obtains for a moment are released on the spot.
HFTTable T()
{
    return Docgraph();
}

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

std::string AtomName(int32_t atom)
{
    // The null check matters because a std::string cannot be built from a null pointer; a missing
    // atom and a failed lookup both give "-".
    const char* text = nullptr;
    return atom != -1 && SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "-";
}

class AnnotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        // The folder bears the test's name, so that tests of this fixture do not overwrite each
        // other's in.pdf and out.pdf.
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteNumberedPages(folder_ / "in.pdf", 2);
        ASSERT_EQ(PD_OK, OpenFile(folder_ / "in.pdf", &doc_));
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc_, 0, &page_));
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(doc_, 1, &other_));
    }
    void TearDown() override
    {
        // Annotations and colours go first, then the pages, and the document is closed last.
        for (void* handle : handles_) {
            HFT_DOCGRAPH(T(), HFTHandleRelease)(handle);
        }
        HFT_DOCGRAPH(T(), HFTHandleRelease)(page_);
        HFT_DOCGRAPH(T(), HFTHandleRelease)(other_);
        HFT_DOCGRAPH(T(), PDDocClose)(doc_);
    }
    // Runs the creator registered under that name and compares its status with the expected one. A
    // handle that comes back is kept for TearDown whatever the status was; a refused creation
    // gives the caller null. The name given need not be the subtype made: BlockArrow makes a
    // PolyLine.
    PDAnnot Create(const char* subtype, const void* params, int32_t expected = PD_OK)
    {
        PDAnnot annot = nullptr;
        EXPECT_EQ(expected, HFT_DOCGRAPH(T(), PDDocCreateAnnot)(doc_, Atom(subtype), params, &annot)) << subtype;
        if (annot != nullptr) {
            handles_.push_back(annot);
        }
        return annot;
    }
    PDAnnot Square(float left, float top, float right, float bottom)
    {
        // The colour is given without a top byte; it reads back as 0xFF00FF00.
        const PDSquareAnnotParamsRec params{{left, top, right, bottom}, 0x00FF00, u"me"};
        return Create("Square", &params);
    }
    std::string Subtype(PDAnnot annot)
    {
        // Starts at -2 to differ from -1, which AtomName takes for no atom.
        int32_t atom = -2;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetSubtype)(annot, &atom));
        return AtomName(atom);
    }
    int32_t Count(PDPage page)
    {
        int32_t count = -1;
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetAnnotCount)(page, &count));
        return count;
    }

    std::filesystem::path folder_;
    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    PDPage other_ = nullptr;
    std::vector<void*> handles_;
};

TEST_F(AnnotationTest, CreatorsAnswerTheirSubtypesAndRefuseMissingInput)
{
    const PDPointRec points[] = {{10, 10}, {60, 10}, {60, 60}};
    // The corners run top left, top right, bottom left, bottom right, row by row and not around
    // the outline.
    const PDQuadRec quad{{{10, 60}, {60, 60}, {10, 10}, {60, 10}}};
    const PDInkPathRec path{points, 3};
    const PDInkAnnotParamsRec ink{&path, 1, u"me", 0xFF0000, 2, 1};
    const PDPolyLineAnnotParamsRec arrow{{10, 60, 60, 10}, points, 3, 0xFF, u"me"};
    const PDTextMarkupAnnotParamsRec markup{{10, 60, 60, 10}, &quad, 1, 0xFFFF00, u"me"};
    const PDStampAnnotParamsRec stamp{{10, 60, 60, 10}, u"me"};
    const PDRedactAnnotParamsRec redact{{10, 60, 60, 10}, &quad, 1, 0xFF0000, 0, u"me"};
    EXPECT_EQ("Ink", Subtype(Create("Ink", &ink)));
    EXPECT_EQ("PolyLine", Subtype(Create("BlockArrow", &arrow)));
    EXPECT_EQ("StrikeOut", Subtype(Create("StrikeOut", &markup)));
    EXPECT_EQ("Stamp", Subtype(Create("Stamp", &stamp)));
    EXPECT_EQ("Redact", Subtype(Create("Redact", &redact)));
    // A circle can be made without a record, while the line below is refused without one.
    EXPECT_EQ("Circle", Subtype(Create("Circle", nullptr)));

    // A valid atom that has no creator answers PD_NOT_FOUND; the atom -1 below is a bad argument.
    Create("Polygon", nullptr, PD_NOT_FOUND);
    PDAnnot none = nullptr;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocCreateAnnot)(doc_, -1, nullptr, &none));
    Create("Line", nullptr, PD_BAD_ARGUMENT);
    // Every pointer a creator reads is checked first.
    const PDTextAnnotParamsRec untitled{{0, 20, 20, 0}, {}, u"text", nullptr};
    // A null pointer inside the record answers PD_NOT_SUPPORTED, unlike the missing record of the
    // line above, which is PD_BAD_ARGUMENT.
    Create("Text", &untitled, PD_NOT_SUPPORTED);
    const PDStampAnnotParamsRec anonymous{{10, 60, 60, 10}, nullptr};
    Create("Stamp", &anonymous, PD_NOT_SUPPORTED);
    // One quad is announced but the pointer to it is null.
    const PDTextMarkupAnnotParamsRec noQuads{{10, 60, 60, 10}, nullptr, 1, 0, u"me"};
    Create("Highlight", &noQuads, PD_NOT_SUPPORTED);
    const PDLinkAnnotParamsRec manyDashes{{10, 60, 60, 10}, nullptr, 1, 0, 12, {}, 0, 0};
    // Twelve dashes are a bad argument for the creator, whereas the border setters in the later
    // tests answer PD_WRONG_KIND for the same count.
    Create("Link", &manyDashes, PD_BAD_ARGUMENT);
}

TEST_F(AnnotationTest, CreatorsNormaliseAndApplyTheirRecords)
{
    // Left and right are given swapped, and so are top and bottom. Each pair is put in order: 100
    // and 10 become left 10 and right 100, 50 and 200 become top 200 and bottom 50.
    PDAnnot square = Square(100, 50, 10, 200);
    SLRectF rect{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetRect)(square, &rect));
    EXPECT_EQ((std::vector<float>{10, 200, 100, 50}),
        (std::vector<float>{rect.left, rect.top, rect.right, rect.bottom}));

    PDAnnot note = Create("Text", nullptr);
    uint32_t flags = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetFlags)(note, &flags));
    // 28 is 4 + 8 + 16, in PDF terms Print, NoZoom and NoRotate, set by the creator although no
    // record was given.
    EXPECT_EQ(28u, flags);

    // The line's rectangle follows its end points, not the record's.
    const PDLineAnnotParamsRec line{{500, 500, 600, 400}, 0, 0, 100, 50, Atom("None"), Atom("OpenArrow"), 0, u"me"};
    PDAnnot made = Create("Line", &line);
    PDPointRec start{}, end{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLineAnnotGetEndPoints)(made, &start, &end));
    EXPECT_EQ(100, end.x);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetRect)(made, &rect));
    // The ends are (0, 0) and (100, 50). With the record's rectangle the left would be 500 and the
    // top 500, and both checks would fail.
    EXPECT_LT(rect.left, 1);
    EXPECT_GT(rect.right, 99);
    EXPECT_LT(rect.top, 100);

    char16_t title[8] = {};
    uint32_t count = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotGetTitle)(square, title, 8, &count));
    // The text is cut by the count returned, here 2, so the check does not lean on a terminator.
    EXPECT_EQ(u"me", std::u16string(title, count));
    uint32_t colour = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetColor)(square, &colour));
    // The packed 0x00FF00 comes back with its top byte set to FF.
    EXPECT_EQ(0xFF00FF00u, colour);
}

TEST_F(AnnotationTest, ThePageListCountsInsertsRemovesAndFinds)
{
    // None of the three is on a page yet; the loop below puts them there in this order.
    PDAnnot a = Square(0, 20, 20, 0), b = Square(30, 50, 50, 30), c = Square(60, 80, 80, 60);
    for (PDAnnot annot : {a, b, c}) {
        // UINT32_MAX as the position appends, so a, b and c stand at 0, 1 and 2.
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, annot));
    }
    EXPECT_EQ(3, Count(page_));
    // The same annotation twice would be written twice.
    EXPECT_EQ(PD_ALREADY_PRESENT, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, b));
    // Only the page that holds it removes it.
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDPageRemoveAnnot)(other_, b));

    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageRemoveAnnot)(page_, b));
    // A second removal on the same page is a bad argument, where the page that does not hold it
    // answered PD_NOT_FOUND.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDPageRemoveAnnot)(page_, b));
    EXPECT_EQ(2, Count(page_));
    PDAnnot second = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetAnnot)(page_, 1, &second));
    // Kept before the next call reuses the variable; the failing PDPageGetAnnot writes null over
    // it, and the handle would be lost to TearDown.
    handles_.push_back(second);
    // Two handles to one annotation are compared through the table, since the pointers themselves
    // may differ.
    EXPECT_TRUE(HFT_DOCGRAPH(T(), HFTHandleEqual)(second, c));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDPageGetAnnot)(page_, 2, &second));
    EXPECT_EQ(nullptr, second);

    // A removed annotation inserted again takes its old place.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, b));
    int32_t at = -2;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageFindAnnot)(page_, b, &at));
    // The append position was asked for, which would have given 2, yet b is back at 1 between a
    // and c.
    EXPECT_EQ(1, at);
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDPageFindAnnot)(other_, b, &at));
    // A search that finds nothing writes -1 over the old index.
    EXPECT_EQ(-1, at);
    // Three annotations have the positions 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDPageRemoveAnnotAt)(page_, 3));

    // Saved and read again, the page holds the three squares.
    const std::u16string out = Wide((folder_ / "out.pdf").string());
    // The record opens with its own size and holds a bare pointer to the path, so the string must
    // outlive the save.
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, out.c_str(), nullptr, nullptr, nullptr};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc_, &params));
    PDDoc again = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(folder_ / "out.pdf", &again));
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(again, 0, &page));
    EXPECT_EQ(3, Count(page));
    // The second document is not known to the fixture, so its page is released and the document
    // closed here.
    HFT_DOCGRAPH(T(), HFTHandleRelease)(page);
    HFT_DOCGRAPH(T(), PDDocClose)(again);
}

TEST_F(AnnotationTest, CommonEntriesConvertRectanglesColoursQuadsAndFlags)
{
    PDAnnot square = Square(0, 20, 20, 0);
    // Left 10 and right 2 are swapped, as are top 5 and bottom 20; the setter orders them as the
    // creator does, giving 2, 20, 10, 5.
    const SLRectF rect{10, 5, 2, 20};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetRect)(square, &rect));
    SLRectF back{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetRect)(square, &back));
    EXPECT_EQ((std::vector<float>{2, 20, 10, 5}), (std::vector<float>{back.left, back.top, back.right, back.bottom}));

    uint32_t colour = 0;
    // The top byte 0x12 is not kept: the colour reads back as 0xFFFF8000.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetColor)(square, 0x12FF8000));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetColor)(square, &colour));
    EXPECT_EQ(0xFFFF8000u, colour);

    // 0x24 is NoView (32) and Print (4). Hiding adds Hidden (2), which makes 0x26. Showing clears
    // Hidden and NoView together, so 4 is left and not the 0x24 set at first.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetFlags)(square, 0x24));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetShown)(square, 0));
    uint32_t flags = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetFlags)(square, &flags));
    EXPECT_EQ(0x26u, flags);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetShown)(square, 1));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetFlags)(square, &flags));
    EXPECT_EQ(4u, flags);

    // Without a membership the annotation shows under any configuration.
    PDOCMD membership = reinterpret_cast<PDOCMD>(1);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetOCMD)(square, &membership));
    EXPECT_EQ(nullptr, membership);
    PDBool visible = 0;
    // A null first argument is accepted here, and the answer is visible.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotIsVisibleForOC)(nullptr, square, &visible));
    EXPECT_EQ(1, visible);

    // Twelve dashes are one too many: PD_WRONG_KIND. With 11 the same record is accepted.
    PDAnnotBorderRec border{0, 0, 2, 12, {}};
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDAnnotSetBorder)(square, &border));
    border.dashCount = 11;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetBorder)(square, &border));

    // A length of 0 is refused even though the pointer is valid.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDAnnotSetName)(square, u"x", 0));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetName)(square, u"name", 4));
    char16_t name[4] = {};
    uint32_t count = 0;
    // The count is written on this failure too and tells the size needed. Four characters fit a
    // buffer of exactly four, so no room for a terminator is asked for.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDAnnotGetName)(square, name, 3, &count));
    EXPECT_EQ(4u, count);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetName)(square, name, 4, &count));

    // A quad read back equals the quad written.
    const PDQuadRec quad{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    const PDTextMarkupAnnotParamsRec params{{0, 10, 10, 0}, &quad, 1, 0, u"me"};
    PDAnnot highlight = Create("Highlight", &params);
    // Its numbers differ from those the creator received, so reading them back shows that the
    // first quad was replaced.
    const PDQuadRec other{{{11, 12}, {13, 14}, {15, 16}, {17, 18}}};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDTextMarkupAnnotSetQuadPoints)(highlight, 1, &other));
    PDQuadRec read{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDTextMarkupAnnotGetQuadPoints)(highlight, &read));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(other.p[i].x, read.p[i].x);
        EXPECT_EQ(other.p[i].y, read.p[i].y);
    }
    // Subtype entries refuse other kinds; markup entries refuse links.
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDTextMarkupAnnotSetQuadPoints)(square, 1, &other));
    const PDLinkAnnotParamsRec linkParams{{0, 10, 10, 0}, nullptr, -1, 7, 0, {}, 4, 0};
    PDAnnot link = Create("Link", &linkParams);
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDMarkupAnnotSetTitle)(link, u"x", 1));
}

TEST_F(AnnotationTest, EffectsInkPathsAndVerticesKeepTheirLimits)
{
    PDAnnot square = Square(0, 20, 20, 0);
    // Filled with 7 so that the zeros read back must have been written: a square without an effect
    // answers PD_OK with style 0 and intensity 0.
    PDAnnotBorderEffectRec effect{7, 7};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDSquareAnnotIsCloudy)(square, &effect));
    EXPECT_EQ(0u, effect.style);
    EXPECT_EQ(0, effect.intensity);
    // The intensity is held to the range 0 to 2: 5 is stored as 2, -1 as 0, and 1.5 stays as
    // given. The setter answers PD_OK in all three cases.
    for (const auto& [given, stored] : {std::pair{5.0f, 2.0f}, std::pair{-1.0f, 0.0f}, std::pair{1.5f, 1.5f}}) {
        const PDAnnotBorderEffectRec cloudy{1, given};
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDSquareAnnotSetBorderEffect)(square, &cloudy));
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDSquareAnnotIsCloudy)(square, &effect));
        EXPECT_EQ(1u, effect.style);
        EXPECT_EQ(stored, effect.intensity);
    }
    SLRectF differences{};
    // A square without rectangle differences answers PD_NOT_FOUND, unlike the border effect, whose
    // absence is PD_OK with zeros.
    EXPECT_EQ(PD_NOT_FOUND, HFT_DOCGRAPH(T(), PDSquareAnnotGetRectDifferences)(square, &differences));

    const PDPointRec points[] = {{10, 10}, {60, 10}, {60, 60}};
    // All three paths start at the same array and take 3, 2 and 1 of its points, so the count
    // tells them apart.
    const PDInkPathRec paths[] = {{points, 3}, {points, 2}, {points, 1}};
    const PDInkAnnotParamsRec params{paths, 3, u"me", 0xFF0000, 1, 1};
    PDAnnot ink = Create("Ink", &params);
    uint32_t count = 0;
    // Shrinking to 1 drops the paths at 1 and 2. Growing back to 3 restores the count but not the
    // paths: position 0 still has its 3 points, while 1 and 2 are empty places that can be neither
    // read nor set and answer PD_MISSING_PART. Position 3 lies past the count and is
    // PD_OUT_OF_RANGE.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInkAnnotSetPathCount)(ink, 1));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInkAnnotGetPathCount)(ink, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInkAnnotSetPathCount)(ink, 3));
    PDPointRec out[4] = {};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDInkAnnotGetPath)(ink, 0, out, 4, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(PD_MISSING_PART, HFT_DOCGRAPH(T(), PDInkAnnotGetPath)(ink, 1, out, 4, &count));
    EXPECT_EQ(PD_MISSING_PART, HFT_DOCGRAPH(T(), PDInkAnnotSetPath)(ink, 2, points, 1));
    EXPECT_EQ(PD_OUT_OF_RANGE, HFT_DOCGRAPH(T(), PDInkAnnotGetPath)(ink, 3, out, 4, &count));

    const PDPolyLineAnnotParamsRec shape{{10, 60, 60, 10}, points, 3, 0xFF, u"me"};
    PDAnnot polyline = Create("PolyLine", &shape);
    // A polyline is read through the polygon entries. Room for two of its three points is too
    // little, and the count still reports 3.
    EXPECT_EQ(PD_BUFFER_TOO_SMALL, HFT_DOCGRAPH(T(), PDPolygonAnnotGetVertices)(polyline, out, 2, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPolygonAnnotGetVertices)(polyline, out, 4, &count));
    EXPECT_EQ(60, out[2].y);
    // A null pointer with a count of 2 is refused.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDPolygonAnnotSetVertices)(polyline, nullptr, 2));
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDInkAnnotGetPathCount)(polyline, &count));
}

// The table is looked up by name on the first call and kept for the later ones.
HFTTable PDEWrite()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

HFTTable PDERead()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

uint32_t Packed(PDEColor color)
{
    uint32_t rgb = 0;
    EXPECT_EQ(PD_OK, HFT_PDE_READ(PDERead(), PDEColorGetPackedRGB)(color, 0, &rgb));
    // The top byte is masked off, so colours are compared by their red, green and blue alone.
    return rgb & 0xFFFFFF;
}

// Sets one red handle on four annotations, reads it back from each and clears it again, then
// follows the colour into a redaction and through a saved file. The shared handle stays usable
// after each set, since it is passed again to the next annotation.
TEST_F(AnnotationTest, InteriorColoursAreSharedHandlesAndOnlyClosedPolygonsTakeOne)
{
    PDEColor red = nullptr;
    ASSERT_EQ(PD_OK, HFT_PDE_WRITE(PDEWrite(), PDEColorCreateRGB)(1, 0, 0, &red));
    // Made by the PDE write table but released by TearDown through Docgraph's release entry, as
    // are the annotations.
    handles_.push_back(red);

    const PDPointRec open[] = {{10, 10}, {60, 10}, {60, 60}};
    // A polyline counts as closed when its last point repeats the first, here (10, 10). The open
    // one stops at (60, 60).
    const PDPointRec closed[] = {{10, 10}, {60, 10}, {60, 60}, {10, 10}};
    const PDLineAnnotParamsRec lineParams{{}, 0, 0, 100, 50, Atom("None"), Atom("None"), 0, u"me"};
    const PDPolyLineAnnotParamsRec openParams{{10, 60, 60, 10}, open, 3, 0xFF, u"me"};
    const PDPolyLineAnnotParamsRec closedParams{{10, 60, 60, 10}, closed, 4, 0xFF, u"me"};
    const PDAnnot square = Square(0, 20, 20, 0), line = Create("Line", &lineParams);
    const PDAnnot openShape = Create("PolyLine", &openParams), closedShape = Create("PolyLine", &closedParams);

    // Holds the getter and setter of one subtype as function pointers, so that one loop can run
    // the same steps for all of them. The entries share a signature, hence the line's procedure
    // types fit the square's and polygon's too.
    struct Kind {
        PDAnnot annot;
        PDLineAnnotGetInteriorColorProc* get;
        PDLineAnnotSetInteriorColorProc* set;
        bool takes;
    };
    const Kind kinds[] = {
        {square, HFT_DOCGRAPH(T(), PDSquareAnnotGetInteriorColor), HFT_DOCGRAPH(T(), PDSquareAnnotSetInteriorColor),
            true},
        {line, HFT_DOCGRAPH(T(), PDLineAnnotGetInteriorColor), HFT_DOCGRAPH(T(), PDLineAnnotSetInteriorColor), true},
        {closedShape, HFT_DOCGRAPH(T(), PDPolygonAnnotGetInteriorColor),
            HFT_DOCGRAPH(T(), PDPolygonAnnotSetInteriorColor), true},
        // An open outline has no inside: the setter answers 0 and changes nothing.
        {openShape, HFT_DOCGRAPH(T(), PDPolygonAnnotGetInteriorColor),
            HFT_DOCGRAPH(T(), PDPolygonAnnotSetInteriorColor), false},
    };
    for (const Kind& kind : kinds) {
        // The status is PD_OK for the open outline as well; just the null read back shows that
        // nothing was stored.
        EXPECT_EQ(PD_OK, kind.set(kind.annot, red));
        PDEColor back = nullptr;
        EXPECT_EQ(PD_OK, kind.get(kind.annot, &back));
        if (!kind.takes) {
            EXPECT_EQ(nullptr, back);
            continue;
        }
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(0xFF0000u, Packed(back));
        // The getter hands out a handle that the caller has to release.
        HFT_DOCGRAPH(T(), HFTHandleRelease)(back);
        // Null removes IC.
        EXPECT_EQ(PD_OK, kind.set(kind.annot, nullptr));
        // The variable still holds the released handle, so the getter must write null itself for
        // the next check to pass.
        EXPECT_EQ(PD_OK, kind.get(kind.annot, &back));
        EXPECT_EQ(nullptr, back);
    }
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDLineAnnotSetInteriorColor)(square, red));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDSquareAnnotGetInteriorColor)(square, nullptr));

    // The redaction's creator made its IC from the packed value.
    const PDQuadRec quad{{{10, 60}, {60, 60}, {10, 10}, {60, 10}}};
    // The two packed colours differ, so the 0x00FF00 read back shows which of them became IC.
    const PDRedactAnnotParamsRec redactParams{{10, 60, 60, 10}, &quad, 1, 0xFF0000, 0x00FF00, u"me"};
    const PDAnnot redact = Create("Redact", &redactParams);
    PDEColor interior = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDRedactAnnotGetInteriorColor)(redact, &interior));
    ASSERT_NE(nullptr, interior);
    EXPECT_EQ(0x00FF00u, Packed(interior));
    HFT_DOCGRAPH(T(), HFTHandleRelease)(interior);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDRedactAnnotSetInteriorColor)(redact, red));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDRedactAnnotGetInteriorColor)(redact, &interior));
    EXPECT_EQ(0xFF0000u, Packed(interior));
    HFT_DOCGRAPH(T(), HFTHandleRelease)(interior);

    // IC is what the saved square carries.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDSquareAnnotSetInteriorColor)(square, red));
    // Without this the square would be on no page and could not be read from page 0 below.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, square));
    const std::u16string out = Wide((folder_ / "out.pdf").string());
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, out.c_str(), nullptr, nullptr, nullptr};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc_, &params));
    PDDoc again = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(folder_ / "out.pdf", &again));
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(again, 0, &page));
    PDAnnot read = nullptr;
    // Position 0 is the square, as none of the other annotations made in this test was inserted.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageGetAnnot)(page, 0, &read));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDSquareAnnotGetInteriorColor)(read, &interior));
    ASSERT_NE(nullptr, interior);
    // The red has now passed through the file and is no longer the handle set above.
    EXPECT_EQ(0xFF0000u, Packed(interior));
    HFT_DOCGRAPH(T(), HFTHandleRelease)(interior);
    HFT_DOCGRAPH(T(), HFTHandleRelease)(read);
    HFT_DOCGRAPH(T(), HFTHandleRelease)(page);
    HFT_DOCGRAPH(T(), PDDocClose)(again);
}

TEST_F(AnnotationTest, RepliesNameTheirTargetAcrossASave)
{
    const PDAnnot question = Square(0, 20, 20, 0), answer = Square(30, 50, 50, 30);
    // 7 is no answer of the entry; it survives because PD_MISSING_PART leaves the output alone.
    // PDMarkupAnnotGetInReplyTo treats the same absence differently, with PD_OK and a null
    // written.
    int32_t type = 7;
    EXPECT_EQ(PD_MISSING_PART, HFT_DOCGRAPH(T(), PDMarkupAnnotGetReplyType)(answer, &type));
    EXPECT_EQ(7, type);
    PDAnnot target = reinterpret_cast<PDAnnot>(1);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotGetInReplyTo)(answer, &target));
    EXPECT_EQ(nullptr, target);

    // The target is new: its number is reserved so that IRT can name it.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotSetInReplyTo)(answer, question));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotGetInReplyTo)(answer, &target));
    EXPECT_TRUE(HFT_DOCGRAPH(T(), HFTHandleEqual)(target, question));
    HFT_DOCGRAPH(T(), HFTHandleRelease)(target);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotSetReplyType)(answer, 0));
    // The unknown type 5 is answered with PD_OK but not stored: the type read back is still 0.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotSetReplyType)(answer, 5));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDMarkupAnnotGetReplyType)(answer, &type));
    EXPECT_EQ(0, type);

    const PDLinkAnnotParamsRec linkParams{{0, 10, 10, 0}, nullptr, -1, 0, 0, {}, 0, 0};
    const PDAnnot link = Create("Link", &linkParams);
    // A link is no markup annotation and cannot be replied to.
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDMarkupAnnotSetInReplyTo)(answer, link));
    // An annotation cannot reply to itself. That is a bad argument and not a wrong kind.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDMarkupAnnotSetInReplyTo)(answer, answer));

    // Inserted answer first: IRT still names the question written after it.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, answer));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDPageInsertAnnot)(page_, UINT32_MAX, question));
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetContents)(answer, u"yes", 3));
    const std::u16string out = Wide((folder_ / "out.pdf").string());
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, out.c_str(), nullptr, nullptr, nullptr};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSave)(doc_, &params));

    // The answer names the question's object, written after it.
    std::ifstream file(folder_ / "out.pdf", std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::smatch irt;
    // Captures the object number that IRT refers to. The matches point into the bytes read above,
    // which must stay alive and unchanged while they are used.
    ASSERT_TRUE(std::regex_search(bytes, irt, std::regex(R"(/IRT\s*(\d+) 0 R)")));
    std::smatch object;
    // The leading line break anchors the number: without it, a search for object 2 could stop at
    // object 12. The body is taken lazily, across line breaks, up to the nearest endobj, so it
    // holds one object and not the rest of the file.
    ASSERT_TRUE(std::regex_search(bytes, object, std::regex("\n" + irt[1].str() + R"( 0 obj\s*<<([^]*?)endobj)")));
    EXPECT_NE(std::string::npos, object[1].str().find("/Square"));
    EXPECT_EQ(std::string::npos, object[1].str().find("/IRT"));
    // Type 0 is written as the name R; the last character class rules out a longer name that
    // starts with R.
    EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/RT\s*/R[^A-Za-z])")));

    // Read again, the answer hangs under the question it names.
    PDDoc again = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(folder_ / "out.pdf", &again));
    PDPage page = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPage)(again, 0, &page));
    // Two annotations were inserted and saved, but the page lists one after reading, as the reply
    // is not counted.
    EXPECT_EQ(1, Count(page));
    HFT_DOCGRAPH(T(), HFTHandleRelease)(page);
    HFT_DOCGRAPH(T(), PDDocClose)(again);
}

TEST_F(AnnotationTest, LinkQuadsBorderStyleAndActionRemoval)
{
    const PDLinkAnnotParamsRec linkParams{{0, 10, 10, 0}, nullptr, -1, 0, 0, {}, 0, 0};
    const PDAnnot link = Create("Link", &linkParams);
    const PDQuadRec quads[] = {{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}, {{{9, 10}, {11, 12}, {13, 14}, {15, 16}}}};
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDLinkAnnotSetQuadPoints)(link, 2, nullptr));
    // Replaces the link's quads as a whole with the two given.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotSetQuadPoints)(link, 2, quads));
    uint32_t count = 0;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotGetQuadPointCount)(link, &count));
    // The getter below takes no capacity, so the count must be known to fit the array of two
    // before it is called.
    ASSERT_EQ(2u, count);
    PDQuadRec read[2] = {};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotGetQuadPoints)(link, read));
    // Checks the last point of the second quad and the first of the first, so a shift or a swapped
    // order would show.
    EXPECT_EQ(15, read[1].p[3].x);
    EXPECT_EQ(2, read[0].p[0].y);

    PDAnnotBorderStyleRec style{2.5f, 3, 2, {4, 1}};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotSetBorderStyle)(link, &style));
    PDAnnotBorderStyleRec back{};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotGetBorderStyle)(link, &back));
    EXPECT_EQ(2.5f, back.width);
    EXPECT_EQ(2u, back.dashCount);
    // The limit is the one of PDAnnotSetBorder: 12 dashes are answered with PD_WRONG_KIND.
    style.dashCount = 12;
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDLinkAnnotSetBorderStyle)(link, &style));

    // A link without actions is left as it is; kinds are checked.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDLinkAnnotRemoveAction)(link));
    const PDAnnot square = Square(0, 20, 20, 0);
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDLinkAnnotRemoveAction)(square));
    EXPECT_EQ(PD_WRONG_KIND, HFT_DOCGRAPH(T(), PDLinkAnnotGetQuadPointCount)(square, &count));
}

TEST_F(AnnotationTest, MembershipCanBeClearedAndStampAppearancesStandAlone)
{
    const PDAnnot square = Square(0, 20, 20, 0);
    // Clearing a membership that was never set is PD_OK.
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotSetOCMD)(square, nullptr));
    PDOCMD membership = reinterpret_cast<PDOCMD>(1);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDAnnotGetOCMD)(square, &membership));
    EXPECT_EQ(nullptr, membership);
    // Null is allowed for the membership but not for the annotation.
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDAnnotSetOCMD)(nullptr, nullptr));

    const PDStampAppearanceRec record{
        {10, 80, 150, 20}, 0x0000CC, 0.5f, Atom("Helvetica"), 1, 0, 1, {}, u"Alice", u"APPROVED"};
    PDEXObject form = nullptr;
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocCreateStampAppearance)(nullptr, &record, &form));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocCreateStampAppearance)(doc_, nullptr, &form));
    EXPECT_EQ(PD_BAD_ARGUMENT, HFT_DOCGRAPH(T(), PDDocCreateStampAppearance)(doc_, &record, nullptr));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocCreateStampAppearance)(doc_, &record, &form));
    ASSERT_NE(nullptr, form);
    SLRectF box{};
    EXPECT_EQ(PD_OK, HFT_PDE_READ(PDERead(), PDEFormGetBBox)(form, &box));
    // The record's rectangle runs from 10 to 150 across and from 20 to 80 in height, so the form
    // must measure 140 by 60. Absolute values leave open which edge of the box is the larger.
    EXPECT_NEAR(140, std::abs(box.right - box.left), 0.01);
    EXPECT_NEAR(60, std::abs(box.top - box.bottom), 0.01);
    // This form is not in the fixture's list, so it is released here.
    HFT_DOCGRAPH(T(), HFTHandleRelease)(form);
    // The stamp it was drawn from went nowhere.
    EXPECT_EQ(0, Count(page_));
}

} // namespace
