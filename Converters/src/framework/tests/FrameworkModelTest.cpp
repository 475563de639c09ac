// The table model, cell borders, extracted objects, link matching and the
// cell-text analysers.
#include "converter/CellBorder.h"
#include "converter/CellTextParamAnalyser.h"
#include "converter/ExtractedObjects.h"
#include "converter/OfficeDialogWatcher.h"
#include "converter/TableModel.h"

#include "content/PageElementSequence.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

namespace {

using Converter::BorderParams;

// The y given is the top edge: a block at y 100 with height 10 spans 90 to 100. The height is set
// after construction because the constructor takes only the width. For a turned block the
// coordinates are those of its own frame, before the rotation is applied.
std::shared_ptr<Core::TextBlock> Block(float x, float y, float width, float height, float rotation = 0,
    bool flipped = false)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(x, y), width, rotation, flipped);
    block->height = height;
    return block;
}

Converter::LinkPtr Link(float x1, float y1, float x2, float y2)
{
    return std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(x1, y1, x2, y2), u"http://a", 1);
}

TEST(FindLinkForRectTest, PicksTheLinkCoveringMostOfTheRectangleAboveSixTenths)
{
    // The box has an area of 100, so the overlap of a link with it reads directly as hundredths:
    // sixTenths covers 60, which is 0.6 and must still be refused.
    const Math::Rectangle box(0, 0, 10, 10);
    const auto sixTenths = Link(0, 0, 6, 10);
    const auto sevenTenthsLeft = Link(0, 0, 7, 10);
    const auto sevenTenthsRight = Link(3, 0, 10, 10);
    // Larger than the box on all sides, so the share has to be measured against the box's own
    // area: the overlap is 100 of 100, although the link itself has an area of 400.
    const auto whole = Link(-5, -5, 15, 15);
    const auto apart = Link(20, 20, 30, 30);
    // Shares only the line x = 10 with the box, an overlap of zero width.
    const auto edge = Link(10, 0, 20, 10);
    struct Case {
        const char* name;
        std::vector<Converter::LinkPtr> links;
        Math::Rectangle rectangle;
        Converter::LinkPtr expected;
    };
    // The order of the links matters: on equal shares the earlier link is expected, while a larger
    // share replaces it. The rectangle of no area expects null, as no share can be formed from it,
    // and the one with y1 above y2 must give the same 0.7 as its ascending form.
    const Case cases[] = {
        {"exactly 0.6 is not enough", {sixTenths}, box, nullptr},
        {"0.7 and 0.7: the first", {sevenTenthsLeft, sevenTenthsRight}, box, sevenTenthsLeft},
        {"a better later link wins", {sevenTenthsLeft, whole}, box, whole},
        {"a full cover ends the search", {whole, Link(0, 0, 10, 10)}, box, whole},
        {"disjoint and edge-sharing links", {apart, edge}, box, nullptr},
        {"a rectangle of no area", {whole}, Math::Rectangle(0, 0, 10, 0), nullptr},
        {"descending y", {sevenTenthsLeft}, Math::Rectangle(0, 10, 10, 0), sevenTenthsLeft},
        {"no links", {}, box, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Links are compared by pointer, so returning the second full cover instead of the first
        // would fail even though both cover the whole box.
        EXPECT_EQ(Converter::FindLinkForRect(c.links, c.rectangle), c.expected);
    }
}

TEST(ExtractedObjectsTest, TextAtARightAngleIsNotFlowText)
{
    // The right angle is matched closely, since 89.99 still counts as flow text, and it is
    // recognised in its negative and its 270-degree forms. Half turns and slanted text remain flow
    // text.
    const std::pair<float, bool> cases[] = {
        {0, true}, {90, false}, {89.99f, true}, {-90, false}, {270, false}, {-270, false}, {180, true}, {45, true}};
    for (const auto& [angle, flow] : cases) {
        SCOPED_TRACE(angle);
        Converter::ObjectFrame frame;
        // Here y1 is the larger value, 4 against 2, so the frame comes in with descending y.
        frame.rect = Math::Rectangle(1, 4, 3, 2);
        frame.angle = angle;
        Converter::TextObject object(frame);
        EXPECT_EQ(object.IsFlowText(), flow);
        // Clearing must give false whatever the angle said before, and must do no harm to an
        // object that already answered false.
        object.ClearFlowText();
        EXPECT_FALSE(object.IsFlowText());
        const Math::Rectangle box = object.GetBoundingBox();
        EXPECT_EQ(box.x2, 3);
        EXPECT_TRUE(box.flag1 && box.flag2);
    }
}

// The two constructors of a raster image turn its box differently: about
// the centre, or back onto the corner of smallest x and y.
TEST(ExtractedObjectsTest, RasterImageBoxesTurnAboutTheCentreOrKeepTheCorner)
{
    struct Case {
        const char* name;
        float angle;
        bool encoded;
        float x1, y1, x2, y2; // y1 the lower edge
    };
    // The frame is 100 wide and 50 high with its centre at (50, 25). A quarter turn about the
    // centre gives a box 50 wide and 100 high: x from 25 to 75, y from -25 to 75. The encoded form
    // has the same turned size, but its smallest corner is moved back to (0, 0), giving x from 0
    // to 50 and y from 0 to 100. Unturned, the two forms agree.
    const Case cases[] = {
        {"file, 90 degrees", 90, false, 25, 75, 75, -25},
        {"file, -90 degrees", -90, false, 25, 75, 75, -25},
        {"file, unturned", 0, false, 0, 50, 100, 0},
        {"encoded, 90 degrees", 90, true, 0, 100, 50, 0},
        {"encoded, 270 degrees", 270, true, 0, 100, 50, 0},
        {"encoded, unturned", 0, true, 0, 50, 100, 0},
    };
    // Static storage lets the bytes outlive the images built from them, so the test does not
    // depend on whether an image copies them.
    static const uint8_t bytes[4] = {0xFF, 0xD8, 0xFF, 0xD9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converter::ObjectFrame frame;
        frame.rect = Math::Rectangle(0, 50, 100, 0);
        frame.angle = c.angle;
        const auto image = c.encoded ? std::make_shared<Converter::RasterImageObject>(frame, bytes, 4)
                                     : std::make_shared<Converter::RasterImageObject>(frame, u"image.png");
        const Math::Rectangle box = image->GetBoundingBox();
        // The corners of a turned box come from floating-point arithmetic, so they are compared
        // within a tolerance.
        EXPECT_NEAR(box.x1, c.x1, 1e-4);
        EXPECT_NEAR(box.y1, c.y1, 1e-4);
        EXPECT_NEAR(box.x2, c.x2, 1e-4);
        EXPECT_NEAR(box.y2, c.y2, 1e-4);
        EXPECT_FALSE(image->IsFlowText());
        // An image has either encoded bytes or a path: the file form must report a size of 0 and
        // the encoded form an empty path.
        EXPECT_EQ(image->encodedSize, c.encoded ? 4 : 0);
        EXPECT_EQ(image->imagePath.empty(), c.encoded);
    }
}

// Every kind reaches the one visitor entry of its own class; only a text
// block is ever flow text.
TEST(ExtractedObjectsTest, EachKindVisitsItsOwnEntry)
{
    // Each override appends its own word, so the string shows both which entry was reached and in
    // what order the objects were visited.
    struct Recorder : Converter::ExtractedObjectVisitor {
        std::string seen;
        void Visit(Converter::RotatedTextObject&) override { seen += "rotated "; }
        void Visit(Converter::TextObject&) override { seen += "text "; }
        void Visit(Converter::VectorImageObject&) override { seen += "vector "; }
        void Visit(Converter::RasterImageObject&) override { seen += "raster "; }
        void Visit(Converter::TableObject&) override { seen += "table "; }
    };
    Converter::ObjectFrame frame;
    frame.rect = Math::Rectangle(0, 2, 2, 0);
    const std::vector<Converter::ExtractedObjectPtr> objects = {std::make_shared<Converter::TextObject>(frame),
        std::make_shared<Converter::RotatedTextObject>(frame, Converter::LinkList{}),
        std::make_shared<Converter::TableObject>(frame.rect),
        std::make_shared<Converter::RasterImageObject>(frame, u"a.png"),
        std::make_shared<Converter::VectorImageObject>(frame, Math::Point(1, 1))};
    Recorder recorder;
    for (const auto& object : objects) {
        object->Accept(recorder);
        // Objects that are a TextObject are left out because they may be flow text. For the others
        // ClearFlowText must be harmless and the answer stays false.
        if (dynamic_cast<Converter::TextObject*>(object.get()) == nullptr) {
            object->ClearFlowText();
            EXPECT_FALSE(object->IsFlowText());
        }
    }
    EXPECT_EQ(recorder.seen, "text rotated table raster vector ");
    const auto link = Link(0, 0, 1, 1);
    // Index 3 is the raster image and index 2 the table: a link set on one object must not show up
    // on another, and an object given none answers null.
    objects[3]->SetLink(link);
    EXPECT_EQ(objects[3]->GetLink(), link);
    EXPECT_EQ(objects[2]->GetLink(), nullptr);
}

TEST(CellBorderTest, OneSetWhenAllSidesMatch)
{
    const BorderParams red{true, 0xFF0000, 1.5f};
    const BorderParams thin{true, 0xFF0000, 0.5f};
    // The two hidden sets differ in colour and width, yet sides using them must count as matching,
    // because neither would be drawn.
    const BorderParams hiddenA{false, 0x123456, 3};
    const BorderParams hiddenB{false, 0, 0};
    struct Case {
        const char* name;
        BorderParams left, top, right, bottom;
        bool oneSet;
    };
    const Case cases[] = {
        {"four equal sides", red, red, red, red, true},
        {"invisible sides of other colours and widths", hiddenA, hiddenB, hiddenB, hiddenA, true},
        {"left = right and top = bottom, left != top", red, thin, red, thin, false},
        {"one side differs", red, red, red, hiddenB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto border = Converter::MakeCellBorder(c.left, c.top, c.right, c.bottom);
        // The concrete class is what tells whether the four sides were folded into one set; the
        // interface gives the same answers either way.
        EXPECT_EQ(dynamic_cast<Converter::OneParamBorder*>(border.get()) != nullptr, c.oneSet);
        const BorderParams sides[] = {c.left, c.top, c.right, c.bottom};
        // Sides are numbered left 0, top 1, right 2, bottom 3, the same order as the arguments of
        // MakeCellBorder.
        for (int side = 0; side < 4; ++side) {
            EXPECT_EQ(border->IsVisible(side), sides[side].visible);
            // Colour and width are checked on visible sides only: a border with one set cannot
            // return the differing values of hiddenA and hiddenB.
            if (sides[side].visible) {
                EXPECT_EQ(border->GetColor(side), sides[side].color);
                EXPECT_EQ(border->GetWidth(side), sides[side].width);
            }
        }
    }
    // Built directly to test side numbers outside 0 to 3. The plain getters answer false, 0 and 0,
    // while GetParams falls back to the left side, so side -1 gives the 1.5 width of red.
    const Converter::EachSideParamsBorder each(red, thin, hiddenA, thin);
    EXPECT_FALSE(each.IsVisible(7));
    EXPECT_EQ(each.GetColor(7), 0);
    EXPECT_EQ(each.GetWidth(7), 0.0f);
    EXPECT_EQ(&each.GetParams(7), &each.GetParams(0));
    EXPECT_EQ(each.GetParams(-1).width, 1.5f);
    // The constructor with one argument applies it to all sides, so the bottom, side 3, has the
    // width of thin.
    const Converter::EachSideParamsBorder repeated(thin);
    EXPECT_EQ(repeated.GetWidth(3), 0.5f);
}

TEST(CellTextAnalyserTest, SeparateLinesNeedBandsApartAcrossTheReadingDirection)
{
    struct Case {
        const char* name;
        int pageRotation;
        std::vector<std::shared_ptr<Core::TextBlock>> blocks;
        bool separate;
    };
    // On an unturned page the bands lie along y: blocks at 100 and 80 span 90 to 100 and 70 to 80,
    // with a gap between them, while one at 90 ends exactly where the first begins and is refused.
    // On a page turned by 90 they lie along x, so 0 to 10 and 20 to 30 are apart. In the last case
    // the third block spans 93 to 95, inside the first, so comparing only neighbours in the list
    // would miss it.
    const Case cases[] = {
        {"empty", 0, {}, true},
        {"one block", 0, {Block(0, 100, 10, 10)}, true},
        {"one above the other", 0, {Block(0, 100, 10, 10), Block(0, 80, 10, 10)}, true},
        {"bands that touch", 0, {Block(0, 100, 10, 10), Block(0, 90, 10, 10)}, false},
        {"side by side", 0, {Block(0, 100, 10, 10), Block(20, 100, 10, 10)}, false},
        {"side by side on a page turned by 90", 90, {Block(0, 100, 10, 10), Block(20, 100, 10, 10)}, true},
        {"the third overlaps the first", 0, {Block(0, 100, 10, 10), Block(0, 80, 10, 10), Block(30, 95, 5, 2)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converter::CellTextParamAnalyser analyser;
        analyser.SetPageRotation(c.pageRotation);
        EXPECT_EQ(analyser.HasSeparateLines(c.blocks), c.separate);
    }
}

TEST(CellTextAnalyserTest, WordAnalyserKeepsTextOnThePageAxesInCells)
{
    Converter::CellTextParamAnalyser analyser;
    EXPECT_TRUE(analyser.AllowsTextInCells());
    EXPECT_TRUE(analyser.LimitsColumnCount());
    EXPECT_EQ(analyser.GetMaxColumnCount(), 63);
    struct Case {
        int pageRotation;
        float blockRotation;
        bool flipped;
        bool staysInCell;
    };
    // What counts is the block's angle minus the page's. Differences of 0, 90 and 270 stay in the
    // cell, with -270 read as 90, while 180 and slanted angles leave it. So 180 on a page at 90
    // stays, being 90 apart, and 270 there leaves, being 180 apart. A nearly right 89.999 is
    // refused, and flipped text leaves even at an accepted angle.
    const Case cases[] = {{0, 0, false, true}, {0, 90, false, true}, {0, 180, false, false}, {0, -270, false, true},
        {0, 45, false, false}, {0, 0, true, false}, {90, 180, false, true}, {90, 270, false, false},
        {0, 89.999f, false, false}, {0, 270, false, true}, {0, 90, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageRotation) + "/" + std::to_string(c.blockRotation));
        analyser.SetPageRotation(c.pageRotation);
        const auto block = Block(0, 10, 5, 5, c.blockRotation, c.flipped);
        // Already in the page list before the call, so the checks below can tell appending to that
        // list from replacing it or inserting at its front.
        const auto earlier = Block(0, 50, 5, 5);
        Converter::TextBlockList cell{block};
        Converter::TextBlockList page{earlier};
        analyser.SeparateRotatedText(cell, page);
        EXPECT_EQ(cell.size(), c.staysInCell ? 1u : 0u);
        EXPECT_EQ(page.size(), c.staysInCell ? 1u : 2u);
        EXPECT_EQ(page.back(), c.staysInCell ? earlier : block);
    }
    analyser.SetPageRotation(0);
    // A lone block is accepted even at 45 degrees, whereas two blocks at 90 on an unturned page
    // are refused.
    EXPECT_TRUE(analyser.HasUprightText({Block(0, 0, 1, 1, 45)}));
    EXPECT_TRUE(analyser.HasUprightText({Block(0, 0, 1, 1, 0), Block(0, 5, 1, 1, 0)}));
    EXPECT_FALSE(analyser.HasUprightText({Block(0, 0, 1, 1, 90), Block(0, 5, 1, 1, 90)}));
    // With the page at 90 the answer for the pair at 90 turns to true, and a single block at
    // another angle in the pair is enough to make it false.
    analyser.SetPageRotation(90);
    EXPECT_TRUE(analyser.HasUprightText({Block(0, 0, 1, 1, 0)}));
    EXPECT_TRUE(analyser.HasUprightText({Block(0, 0, 1, 1, 90), Block(0, 5, 1, 1, 90)}));
    EXPECT_FALSE(analyser.HasUprightText({Block(0, 0, 1, 1, 90), Block(0, 5, 1, 1, 0)}));
}

std::shared_ptr<Core::PageElement> Element()
{
    // A new object on each call, so the element sets compared below show which node of the tree an
    // element came from.
    return std::make_shared<Core::PageElementSequence>();
}

std::shared_ptr<Converter::Cell> MakeCell(const Math::Rectangle& rectangle, Converter::ElementSet elements = {})
{
    return std::make_shared<Converter::Cell>(rectangle, elements, Converter::CellBackground{},
        Converter::MakeCellBorder({}, {}, {}, {}));
}

TEST(TableModelTest, CellsTextAndElementsAreCollectedThroughTheTree)
{
    const auto rowElement = Element();
    const auto cellElement = Element();
    const auto childElement = Element();
    const auto subElement = Element();
    const auto first = MakeCell(Math::Rectangle(0, 0, 10, 10), {cellElement});
    const auto second = MakeCell(Math::Rectangle(10, 0, 20, 10));
    // A plain Item rather than a Cell: its elements are collected, but it must not appear among
    // the cells or the rectangles.
    auto child = std::make_shared<Converter::Item>(Math::Rectangle(0, 0, 5, 5));
    child->elements.insert(childElement);
    first->children.push_back(child);
    auto sub = MakeCell(Math::Rectangle(0, 5, 10, 10), {subElement});
    // Sub-items are held apart from children, and the collecting methods differ in whether they go
    // into them. Giving sub an element of its own makes the difference visible.
    first->subItems.push_back(sub);
    auto row = std::make_shared<Converter::Row>(Math::Rectangle(0, 0, 20, 10));
    row->elements.insert(rowElement);
    row->children = {first, second};
    EXPECT_TRUE(row->rectangle.flag1 && row->rectangle.flag2);

    // The row holds no text itself; the answer changes once a block is added to its second cell,
    // so HasText has to look down the tree.
    EXPECT_FALSE(row->HasText());
    second->text.push_back(Block(0, 10, 5, 5));
    EXPECT_TRUE(row->HasText());

    Converter::ElementSet withoutSubItems;
    row->CollectElements(withoutSubItems, false);
    EXPECT_EQ(withoutSubItems, (Converter::ElementSet{rowElement, cellElement, childElement}));
    Converter::ElementSet withSubItems;
    row->CollectElements(withSubItems, true);
    EXPECT_EQ(withSubItems, (Converter::ElementSet{rowElement, cellElement, childElement, subElement}));

    Converter::CellList cells;
    // Neither the sub-cell nor the plain child item is listed, and the cells keep the order of the
    // row.
    row->CollectCells(cells);
    EXPECT_EQ(cells, (Converter::CellList{first, second}));
    Converter::CellParentList parents;
    row->CollectCellsWithParent(parents);
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0].second, row);
    std::vector<Math::Rectangle> rectangles;
    row->CollectRectangles(rectangles);
    EXPECT_EQ(rectangles.size(), 3u); // both cells and the sub-cell

    // A new table is an empty box at the given point, so x1 is 3 and y2 is 4.
    Converter::Table table(Math::Point(3, 4));
    EXPECT_EQ(table.rectangle.x1, 3);
    EXPECT_EQ(table.rectangle.y2, 4);
    table.children.push_back(row);
    table.CollectElements();
    // The table's own collection leaves out both the row's element and the sub-cell's, unlike the
    // calls on the row above.
    EXPECT_EQ(table.GetTableElements(), (Converter::ElementSet{cellElement, childElement}));
}

TEST(TableModelTest, BoxesSkipCellsAndBlocksWithoutArea)
{
    Converter::Table table(Math::Point(0, 0));
    auto row = std::make_shared<Converter::Row>(Math::Rectangle());
    // The first and third cells have zero width. Counting the third would stretch the box to x 30
    // and y 50, and the first checks that the box is not started from a cell without area. The
    // other two give x from 0 to 20 and y from -5 to 10.
    row->children = {MakeCell(Math::Rectangle(5, 5, 5, 9)), MakeCell(Math::Rectangle(0, 0, 10, 10)),
        MakeCell(Math::Rectangle(30, 0, 30, 50)), MakeCell(Math::Rectangle(10, -5, 20, 10))};
    table.children.push_back(row);
    table.ComputeBoundingBox();
    EXPECT_EQ(table.rectangle.x1, 0);
    EXPECT_EQ(table.rectangle.y1, -5);
    EXPECT_EQ(table.rectangle.x2, 20);
    EXPECT_EQ(table.rectangle.y2, 10);

    const auto cell = MakeCell(Math::Rectangle(0, 0, 100, 100));
    // The first block has zero width; if counted, it would push the right and top edges of the box
    // to 50.
    cell->text = {Block(50, 50, 0, 10), Block(0, 20, 10, 5), Block(30, 40, 10, 10, 90)};
    const Math::Rectangle box = cell->GetTextBox();
    // The second block spans (0, 15)-(10, 20); the third, turned about the
    // origin by 90 degrees, (-40, 30)-(-30, 40).
    EXPECT_FLOAT_EQ(box.x1, -40);
    // The lower and right edges come from the unturned block, the left and upper ones from the
    // turned block.
    EXPECT_FLOAT_EQ(box.y1, 15);
    EXPECT_FLOAT_EQ(box.x2, 10);
    EXPECT_FLOAT_EQ(box.y2, 40);
}

} // namespace

namespace {

// The callback is a plain function with no context argument, so the count has to live outside the
// test.
int g_dialogReports = 0;

void SL_STDCALL CountDialog(uintptr_t)
{
    ++g_dialogReports;
}

TEST(OfficeDialogWatcherTest, WatchesWordsDialogClassesAndFindsNoDialogHere)
{
    Converter::OfficeDialogWatcher watcher;
    EXPECT_EQ(watcher.GetProcessName(), u"winword.exe");
    EXPECT_EQ(watcher.GetDialogClasses(),
        (std::set<std::u16string>{u"#32770", u"NUIDialog", u"bosa_sdm_msword", u"bosa_sdm_Microsoft Office Word 12.0",
            u"bosa_sdm_Microsoft Office Word 11.0"}));
    // No dialog is expected to be found, so the callback must stay uncalled, and a null callback
    // has to be accepted as well.
    watcher.CheckDialogs(42, CountDialog);
    watcher.CheckDialogs(42, nullptr);
    EXPECT_EQ(g_dialogReports, 0);
    EXPECT_FALSE(watcher.IsWatchedProcessWindow(1));

    Converter::DllModule library;
    // A Windows library, which is not expected to load here. The module must then stay unloaded
    // and answer null for entries instead of failing.
    EXPECT_FALSE(library.Load(u"wtsapi32.dll"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetEntry("WTSEnumerateProcessesW"), nullptr);
    // An assertion that stops the test, because the entry checks after it mean nothing without a
    // loaded library.
    ASSERT_TRUE(library.Load(u"libc.so.6"));
    EXPECT_NE(library.GetEntry("strlen"), nullptr);
    // The library is loaded but has no such entry, so the answer is null, just as with no library
    // at all.
    EXPECT_EQ(library.GetEntry("WTSFreeMemory"), nullptr);
    // A failed load lets the library loaded before go.
    EXPECT_FALSE(library.Load(u"no-such-library.so"));
    EXPECT_FALSE(library.IsLoaded());
}

} // namespace
