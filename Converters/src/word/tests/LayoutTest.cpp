// The text layers builder and the main content layout: which objects stay
// in the flow, where the floating ones go, and how the flow becomes bands
// and columns in reading order.
#include "../../framework/tests/LayersGraphCheck.h"

#include "word/MainContentLayout.h"
#include "word/TextLayersBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using Converter::ExtractedObjectList;
using Converter::ExtractedObjectPtr;

// Boxes are given as left, top, right, bottom (output space, y down).
Converter::ObjectFrame Frame(float left, float top, float right, float bottom)
{
    Converter::ObjectFrame frame;
    frame.rect = Math::Rectangle(left, bottom, right, top);
    return frame;
}

ExtractedObjectPtr Text(float left, float top, float right, float bottom)
{
    return std::make_shared<Converter::TextObject>(Frame(left, top, right, bottom));
}

ExtractedObjectPtr Image(float left, float top, float right, float bottom)
{
    return std::make_shared<Converter::RasterImageObject>(Frame(left, top, right, bottom), u"image.png");
}

// Names the objects of a list by their place in the page's list.
class Names {
public:
    explicit Names(const ExtractedObjectList& objects)
    {
        for (size_t i = 0; i < objects.size(); ++i)
            names_[objects[i].get()] = std::string(1, static_cast<char>('A' + i));
    }
    std::string operator()(const ExtractedObjectList& list) const
    {
        std::string out;
        for (const auto& object : list)
            out += names_.at(object.get());
        return out;
    }

private:
    std::map<const Converter::ExtractedObject*, std::string> names_;
};

struct Layout {
    explicit Layout(ExtractedObjectList list, Math::Rectangle page = Math::Rectangle(0, 29.7f, 21, 0))
        : objects(std::move(list)), names(objects), table(&position, nullptr, nullptr, 0.1f)
    {
        Converter::LayoutRequest request;
        request.table = &table;
        request.objects = &objects;
        request.backList = &back;
        request.frontList = &front;
        request.pageRect = page;
        Converter::LayOutMainContent(request);
    }
    // The rows as "col|col / col", each column its objects in order.
    std::string Grid() const
    {
        std::string out;
        for (const auto& row : table.rows) {
            if (!out.empty())
                out += " / ";
            for (size_t c = 0; c < row.columns.size(); ++c)
                out += (c ? "|" : "") + names(row.columns[c].objects);
        }
        return out;
    }

    ExtractedObjectList objects;
    Names names;
    float position = 0;
    Converter::MainContentTable table;
    ExtractedObjectList back;
    ExtractedObjectList front;
};

TEST(TextLayersBuilderTest, ConnectionNeedsAnOverlapOfAtLeastATenThousandth)
{
    ExtractedObjectList flow, back, front;
    Converter::TextLayersBuilder builder(nullptr, flow, back, front);
    struct Case {
        const char* name;
        ExtractedObjectPtr second;
        bool connected;
    };
    const auto first = Image(0, 0, 2, 2);
    const Case cases[] = {
        {"overlapping", Image(1, 1, 3, 3), true},
        {"sharing the right edge", Image(2, 0, 4, 2), false},
        {"sharing the lower edge", Image(0, 2, 2, 4), false},
        {"overlapping by 0.00005 across", Image(1.99995f, 0, 4, 2), false},
        {"overlapping by 0.001 across", Image(1.999f, 0, 4, 2), true},
        {"apart", Image(5, 5, 6, 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(builder.AreConnected(first, c.second), c.connected);
        EXPECT_EQ(builder.AreConnected(c.second, first), c.connected);
    }
}

// A chain of floating objects, each overlapping the next, is peeled whole
// by one call, depth first from its end.
TEST(TextLayersBuilderTest, OnePeelTakesAWholeChainOfFloatingObjects)
{
    const ExtractedObjectList chain = {Image(0, 0, 2, 2), Image(1, 1, 3, 3), Image(2.5f, 2.5f, 4, 4)};
    const Names names(chain);
    {
        ExtractedObjectList flow, back, front;
        Converter::TextLayersBuilder builder(&chain, flow, back, front);
        builder.Build();
        // The front peel runs first: the last object has no incoming edge,
        // and the last object peeled stands first.
        EXPECT_EQ(names(front), "ABC");
        EXPECT_EQ(names(back), "");
        EXPECT_TRUE(flow.empty());
        EXPECT_EQ(builder.NodeCount(), 0u);
    }
}

// A floating object whose only neighbour is flow text is peeled; the flow
// text stays even when it has become an end. Degenerate boxes weigh 0.
TEST(TextLayersBuilderTest, FlowTextIsNeverPeeledAndDegenerateBoxesWeighNothing)
{
    const ExtractedObjectList objects = {Text(0, 0, 5, 5), Image(4, 4, 6, 6)};
    const Names names(objects);
    ExtractedObjectList flow, back, front;
    Converter::TextLayersBuilder builder(&objects, flow, back, front);
    builder.Build();
    EXPECT_EQ(names(front), "B");
    EXPECT_EQ(names(flow), "A");
    EXPECT_TRUE(back.empty());

    const ExtractedObjectList weighed = {Image(0, 0, 2, 3), Image(5, 5, 5, 9)};
    ExtractedObjectList f2, b2, fr2;
    Converter::TextLayersBuilder weigher(&weighed, f2, b2, fr2);
    EXPECT_FLOAT_EQ(weigher.GetWeight({}), 0);
}

// The page's graph, built skipping objects whose boxes do not meet, equals
// the graph of testing every pair, on lattice boxes that share coordinates,
// touch, are empty or inverted, or overlap by just under or over the least
// overlap.
TEST(TextLayersBuilderTest, GraphEqualsTheGraphOfAllPairs)
{
    struct Case {
        unsigned seed;
        int count;
        int span;
    };
    const Case cases[] = {{1, 2, 2}, {2, 40, 3}, {3, 200, 6}, {4, 300, 20}, {5, 400, 60}, {6, 150, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::mt19937 random(c.seed);
        const auto coordinate = [&] { return float(random() % unsigned(c.span + 1)); };
        ExtractedObjectList objects;
        for (int i = 0; i < c.count; ++i) {
            float left = coordinate();
            float top = coordinate();
            float right = left + coordinate() / 3;
            float bottom = top + coordinate() / 3;
            switch (random() % 8) {
            case 0: right = left; break;
            case 1: std::swap(left, right); break;
            case 2: std::swap(top, bottom); break;
            case 3: left += random() % 2 ? 0.00005f : 0.0002f; break;
            default: break;
            }
            objects.push_back(random() % 2 ? Text(left, top, right, bottom) : Image(left, top, right, bottom));
        }
        ExtractedObjectList flow, back, front;
        layers_graph_check::Recorded<Converter::TextLayersBuilder, ExtractedObjectPtr> builder(&objects, flow, back,
            front);
        builder.Build();
        ASSERT_TRUE(builder.recorded);
        const auto expected = layers_graph_check::AllPairs(objects,
            [&](const ExtractedObjectPtr& later, const ExtractedObjectPtr& earlier) {
                return builder.AreConnected(later, earlier);
            });
        layers_graph_check::ExpectSameGraph(builder.graph, expected);
        EXPECT_EQ(flow.size() + back.size() + front.size(), objects.size());
    }
}

// A page that prints one spot tens of thousands of times, and a chain of
// as many floating objects each overlapping the next: the graph keeps
// within its edge budget and the peel within its own stack.
TEST(TextLayersBuilderTest, ThousandsOfObjectsAtOneSpotOrInOneChain)
{
    ExtractedObjectList spot;
    for (int i = 0; i < 20000; ++i)
        spot.push_back(i % 2 ? Text(2, 2, 12, 3) : Image(2.5f, 2.2f, 11, 2.8f));
    ExtractedObjectList flow, back, front;
    {
        Converter::TextLayersBuilder builder(&spot, flow, back, front);
        builder.Build();
        EXPECT_EQ(builder.NodeCount(), 0u);
    }
    EXPECT_EQ(flow.size() + back.size() + front.size(), spot.size());

    ExtractedObjectList chain;
    for (int i = 0; i < 200000; ++i)
        chain.push_back(Image(0.5f * float(i), 0, 0.5f * float(i) + 1, 1));
    flow.clear();
    back.clear();
    front.clear();
    Converter::TextLayersBuilder builder(&chain, flow, back, front);
    builder.Build();
    EXPECT_EQ(front.size(), chain.size());
    EXPECT_EQ(front.front(), chain.front());
}

TEST(MainContentLayoutTest, FlowTextNarrowerThanHalfAnInchOrOffThePageFloats)
{
    struct Case {
        const char* name;
        ExtractedObjectPtr block;
        bool flow;
    };
    const Case cases[] = {
        {"1.27 wide", Text(2, 2, 3.27f, 3), true},
        {"1.2 wide", Text(2, 2, 3.2f, 3), false},
        {"the whole page", Text(0, 0, 21, 29.7f), true},
        {"0.01 over the right edge", Text(15, 2, 21.01f, 3), false},
        {"0.01 above the top", Text(2, -0.01f, 8, 3), false},
        {"0.01 below the bottom", Text(2, 28, 8, 29.71f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout({c.block});
        EXPECT_EQ(layout.table.rows.empty(), !c.flow);
        EXPECT_EQ(layout.front.size() + layout.back.size(), c.flow ? 0u : 1u);
    }
}

// Overlaps between flow and floating objects, and between two flow blocks:
// the smaller of two flow blocks leaves the flow, to the back when it comes
// first in the page's list, to the front when it comes later.
TEST(MainContentLayoutTest, LayeringKeepsTheHeavierFlowBlock)
{
    struct Case {
        const char* name;
        ExtractedObjectList objects;
        std::string grid, back, front;
    };
    const Case cases[] = {
        {"an image drawn over a block", {Text(2, 2, 10, 6), Image(3, 3, 5, 5)}, "A", "", "B"},
        {"an image drawn under a block", {Image(3, 3, 5, 5), Text(2, 2, 10, 6)}, "B", "A", ""},
        {"smaller block first", {Text(2, 2, 4, 4), Text(3, 3, 12, 9)}, "B", "A", ""},
        {"smaller block later", {Text(3, 3, 12, 9), Text(2, 2, 4, 4)}, "A", "", "B"},
        {"equal areas", {Text(2, 2, 6, 6), Text(3, 3, 7, 7)}, "A", "", "B"},
        {"only images", {Image(1, 1, 3, 3), Image(2, 2, 4, 4), Image(10, 10, 12, 12)}, "", "", "ABC"},
        // Nothing peels the chain from the front (the block covers its
        // end); from the back the first object peeled stands first.
        {"a chain under a block",
            {Image(0, 0, 2, 2), Image(1, 1, 3, 3), Image(2.5f, 2.5f, 4, 4), Text(3.5f, 3.5f, 10, 10)}, "D", "ABC", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout(c.objects);
        EXPECT_EQ(layout.Grid(), c.grid);
        EXPECT_EQ(layout.names(layout.back), c.back);
        EXPECT_EQ(layout.names(layout.front), c.front);
    }
}

TEST(MainContentLayoutTest, BandsColumnsAndReadingOrder)
{
    struct Case {
        const char* name;
        ExtractedObjectList objects;
        std::string grid, back;
    };
    const Case cases[] = {
        // Touching blocks share a band and a column, where the touch counts
        // as vertical overlap: the later of the column goes behind.
        {"touching blocks share a band", {Text(2, 5, 10, 7), Text(2, 2, 10, 5)}, "B", "A"},
        {"blocks apart make two bands", {Text(2, 5.1f, 10, 7), Text(2, 2, 10, 5)}, "B / A", ""},
        {"two columns, read left first", {Text(11, 2, 19, 20), Text(2, 2, 10, 20)}, "B|A", ""},
        {"a heading over two columns", {Text(2, 2, 19, 3), Text(2, 4, 10, 20), Text(11, 4, 19, 20)}, "A / B|C", ""},
        // B and C do not intersect but share vertical extent and one column
        // through A: the later of the two goes behind the flow.
        {"column cleaning", {Text(2, 2, 8, 4), Text(2, 10, 6, 12), Text(7, 11, 12, 13), Text(4, 13, 9, 14)}, "A / BD",
            "C"},
        // Side by side but not newspaper columns: a running head with its
        // page number, a code block whose tokens line up in two short
        // groups, columns too narrow. The widest group stays in the flow.
        {"a running head and its number", {Text(2, 1, 15, 1.5f), Text(17, 1, 18.5f, 1.5f)}, "A", "B"},
        {"a code block's lined-up tokens", {Text(2, 4, 8, 5), Text(9, 4, 16, 5)}, "B", "A"},
        {"narrow columns", {Text(2, 2, 5, 20), Text(6, 2, 9, 20), Text(10, 2, 19, 20)}, "C", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout(c.objects);
        EXPECT_EQ(layout.Grid(), c.grid);
        EXPECT_EQ(layout.names(layout.back), c.back);
        EXPECT_TRUE(layout.front.empty());
    }
}

TEST(MainContentLayoutTest, ColumnsShareTheirRowsHeightAndTheTableCoversTheRows)
{
    Layout layout({Text(2, 2, 10, 8), Text(11, 3, 19, 12), Text(2, 14, 19, 16)});
    ASSERT_EQ(layout.table.rows.size(), 2u);
    const auto& row = layout.table.rows[0];
    ASSERT_EQ(row.columns.size(), 2u);
    for (const auto& column : row.columns) {
        EXPECT_FLOAT_EQ(column.rect.y2, 2);
        EXPECT_FLOAT_EQ(column.rect.y1, 12);
    }
    EXPECT_FLOAT_EQ(row.columns[0].rect.x2, 10);
    EXPECT_FLOAT_EQ(layout.table.rect.x1, 2);
    EXPECT_FLOAT_EQ(layout.table.rect.x2, 19);
    EXPECT_FLOAT_EQ(layout.table.rect.y2, 2);
    EXPECT_FLOAT_EQ(layout.table.rect.y1, 16);

    Layout empty({});
    EXPECT_TRUE(empty.table.rows.empty());
    EXPECT_FLOAT_EQ(Converter::GetVerticalGap(*layout.objects[0], *layout.objects[2]), 6);
    EXPECT_FLOAT_EQ(Converter::GetVerticalGap(*layout.objects[2], *layout.objects[0]), 0);
}

// A text object of one paragraph whose runs have the given texts, each in
// the family given beside it.
ExtractedObjectPtr Words(float left, float top, std::vector<std::pair<std::u16string, std::u16string>> runs)
{
    auto text = std::make_shared<Converter::TextObject>(Frame(left, top, left + 2, top + 0.4f));
    Converter::Preprocessing::ParagraphEntry entry;
    for (auto& [words, family] : runs) {
        Converter::Preprocessing::TextParams run;
        run.text = words;
        run.family = family;
        run.size = 10;
        entry.runs.push_back(std::move(run));
    }
    text->paragraphs.push_back(std::move(entry));
    return text;
}

TEST(StackedTextTest, APileDeeperThanTheBoundBecomesOneFloatingObjectWithAllItsText)
{
    using Converter::kStackedTextDepth;
    struct Case {
        const char* name;
        size_t pile;
        bool joined;
    };
    // The last of N objects at one spot meets N - 1 earlier ones.
    for (const Case& c : {Case{"at the bound", kStackedTextDepth, false}, Case{"one past", kStackedTextDepth + 1, true},
             Case{"thousands", 3000, true}}) {
        SCOPED_TRACE(c.name);
        ExtractedObjectList objects;
        objects.push_back(Words(1, 1, {{u"before", u"Times"}}));
        std::u16string expected;
        for (size_t i = 0; i < c.pile; ++i) {
            const std::u16string number(1, static_cast<char16_t>(u'0' + i % 10));
            // The second run ends in a blank, as a block's last word does.
            objects.push_back(Words(5 + 0.001f * static_cast<float>(i % 7), 10,
                {{u"w" + number, u"Arial"}, {u" ", u"Arial"}}));
            expected += u"w" + number + u" ";
        }
        objects.push_back(Words(1, 20, {{u"after", u"Times"}}));
        // A rotated object in the pile's place stays as it is.
        auto rotated = std::make_shared<Converter::TextObject>(Converter::ObjectFrame{
            Math::Rectangle(5, 10.4f, 7, 10), 90, false});
        objects.push_back(rotated);
        const ExtractedObjectList before = objects;
        Converter::JoinStackedText(objects);
        if (!c.joined) {
            EXPECT_EQ(objects, before);
            continue;
        }
        ASSERT_EQ(objects.size(), 4u);
        EXPECT_EQ(objects[0], before[0]);
        EXPECT_EQ(objects[2], before[before.size() - 2]);
        EXPECT_EQ(objects[3], rotated);
        const auto* pile = dynamic_cast<const Converter::TextObject*>(objects[1].get());
        ASSERT_NE(pile, nullptr);
        EXPECT_TRUE(pile->stacked);
        EXPECT_FALSE(pile->IsFlowText());
        const Math::Rectangle box = pile->GetBoundingBox();
        EXPECT_FLOAT_EQ(box.x1, 5);
        EXPECT_FLOAT_EQ(box.x2, 7.006f);
        ASSERT_EQ(pile->paragraphs.size(), 1u);
        ASSERT_EQ(pile->paragraphs[0].runs.size(), 1u);
        EXPECT_TRUE(pile->paragraphs[0].runs[0].text == expected);
    }
}

TEST(StackedTextTest, RunsOfAnotherFormatStayApartAndObjectsAreSeparatedByABlank)
{
    ExtractedObjectList objects;
    for (size_t i = 0; i <= Converter::kStackedTextDepth; ++i)
        objects.push_back(i == 1 ? Words(5, 10, {{u"bold", u"Times"}, {u"x", u"Arial"}})
                                 : Words(5, 10, {{u"a", u"Arial"}}));
    Converter::JoinStackedText(objects);
    ASSERT_EQ(objects.size(), 1u);
    const auto& runs = static_cast<const Converter::TextObject&>(*objects[0]).paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].text == u"a ");
    EXPECT_TRUE(runs[1].text == u"bold");
    std::u16string rest = u"x";
    for (size_t i = 2; i <= Converter::kStackedTextDepth; ++i)
        rest += u" a";
    EXPECT_TRUE(runs[2].text == rest);
    EXPECT_EQ(runs[2].family, u"Arial");
}

} // namespace
