// Page-element extraction: overlap groups, the run rules of the walk,
// clipping and tables, run processing, and text blocks cut into ranges.
#include "converter/BaseConverter.h"
#include "converter/PageElementExtractor.h"
#include "converter/RegionGrouping.h"
#include "converter/TableModel.h"

#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "graphics/Clip_Object.h"
#include "content/Clip_Objects.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <functional>
#include <string>
#include <vector>

namespace {

using Converter::ElementMap;
using Converter::ElementRun;
using Converter::RunStack;

// Each call makes a new drawing, so two boxes with equal corners are still different elements.
// Tests that compare by pointer, or place one drawing on a page twice, depend on that.
std::shared_ptr<Core::VectorImage> Box(float x0, float y0, float x1, float y1)
{
    auto drawing = std::make_shared<Core::VectorImage>(Core::CElement_Graphics_State());
    drawing->paintOperator = Core::VectorImage::Fill;
    // AppendRect takes a width and a height, so the far corner is turned into a size: Box(100,
    // 100, 110, 110) passes 10 and 10.
    drawing->AppendRect(x0, y0, x1 - x0, y1 - y0);
    return drawing;
}

// Narrows what shows of the element to the given rectangle. The clip is added to the element's
// present list, so a second call would add to the first clip instead of replacing it.
void ClipTo(Core::GraphicsObject& element, float x0, float y0, float x1, float y1)
{
    auto clip = Box(x0, y0, x1, y1);
    // This has to be a reference into the element's own graphics state. Assigning the result of
    // AddClip to a copy of the list would leave the element unclipped.
    auto& list = element.ChangeGraphicsState().clip;
    list = Core::AddClip(list, std::make_shared<Core::CVector_Clip_Object>(clip));
}

std::shared_ptr<Core::PageElement> Image()
{
    return std::make_shared<Core::RasterImage>("Im", Core::CElement_Graphics_State(), nullptr);
}

// Text(0) gives a text object without phrases, which the run tests need as an element that closes
// a run but takes no index. Each phrase is handed a raw pointer to the text object it is added to.
std::shared_ptr<Core::TextObject> Text(int phrases = 1)
{
    auto text = std::make_shared<Core::TextObject>(nullptr);
    for (int i = 0; i < phrases; ++i)
        text->Add(std::make_shared<Core::CPhrase>(text.get(), Core::CText_State(), Core::CElement_Graphics_State()));
    return text;
}

// Index lists of each run, "1 2|4" for two runs.
std::string Runs(const RunStack& stack)
{
    std::string text;
    // The separator depends on the text gathered so far, so an empty run in front vanishes while
    // one at the end leaves a bare bar: an empty run followed by {1} reads "1", and {0} followed
    // by an empty run reads "0|". A single empty run reads like no runs, so only the stack itself
    // tells those two apart.
    for (const ElementRun& run : stack) {
        if (!text.empty())
            text += "|";
        std::string indices;
        for (const auto& entry : run)
            indices += (indices.empty() ? "" : " ") + std::to_string(entry.first);
        text += indices;
    }
    return text;
}

// Lists the indices with spaces between them, in the map's own order. The handler in the
// ProcessRuns test passes a run here as well.
std::string Keys(const ElementMap& map)
{
    std::string text;
    for (const auto& entry : map)
        text += (text.empty() ? "" : " ") + std::to_string(entry.first);
    return text;
}

// Collects nothing when the page ends: the collections and runs are
// looked at as the walk left them.
class PlainExtractor : public Converter::Preprocessing::PageElementExtractor {
public:
    explicit PlainExtractor(bool type3 = false) : type3_(type3) {}
    // Counting the calls lets a test check that the walk ends a page exactly once, even a page
    // without elements.
    void FinishPage() override { ++finished; }
    bool TreatsType3TextAsGraphics() const override { return type3_; }
    int finished = 0;

private:
    bool type3_;
};

// The order of the vector is the order of the walk, so it decides which index an element gets. The
// pointers go in as they are: a test can look for its own object in the results, and one object
// may stand in the vector twice.
Converter::PageContext Context(const std::vector<std::shared_ptr<Core::PageElement>>& elements)
{
    Converter::PageContext context;
    context.sequence = std::make_shared<Core::PageElementSequence>();
    for (const auto& element : elements)
        context.sequence->Add(element);
    return context;
}

TEST(GroupRegionElementsTest, GroupsBoxesThatMeetOnceWidened)
{
    struct Case {
        std::string name;
        std::vector<std::array<float, 4>> boxes;
        // Each group as "first: members".
        std::vector<std::string> groups;
    };
    // The boxes are widened by 2 on every side before they are compared, so a gap below 4 joins
    // them. With a gap of 3 the facing edges move to 12 and 11 and overlap; with a gap of 4 both
    // move to 12 and only touch. The point at 0 becomes -2 to 2 and meets the box that now starts
    // at 1.5, but not the one that now ends at -2.5.
    const std::vector<Case> cases = {
        {"3 points apart the widened boxes overlap", {{0, 0, 10, 10}, {13, 0, 23, 10}}, {"0: 0 1"}},
        {"5 points apart they stay apart", {{0, 0, 10, 10}, {15, 0, 25, 10}}, {"0: 0", "1: 1"}},
        {"exactly 4 apart the boxes only touch", {{0, 0, 10, 10}, {14, 0, 24, 10}}, {"0: 0", "1: 1"}},
        {"a chain joins through its middle", {{62, 0, 70, 10}, {0, 0, 10, 10}, {50, 0, 60, 10}, {11, 0, 49, 10}},
            {"0: 0 1 2 3"}},
        {"a point is a 4 x 4 box", {{0, 0, 0, 0}, {3.5f, 0, 10, 10}, {-5, -5, -4.5f, -4.5f}}, {"0: 0 1", "2: 2"}},
        // 2 meets neither 0 nor 1, only the corner of their union; the
        // top-down order compares 1 with 2 before 1 has grown.
        {"a grown union reaches an earlier group", {{0, 0, 10, 10}, {11, 11, 30, 30}, {0, 20, 5, 25}}, {"0: 0 1 2"}},
        {"an element alone keeps its own index", {{0, 0, 10, 10}}, {"0: 0"}},
        {"no elements, no groups", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementMap elements;
        for (size_t i = 0; i < c.boxes.size(); ++i)
            elements[static_cast<int>(i)] = Box(c.boxes[i][0], c.boxes[i][1], c.boxes[i][2], c.boxes[i][3]);
        std::vector<std::string> groups;
        for (const auto& [first, group] : Converter::GroupRegionElements(elements)) {
            // A group is filed under its lowest member index, and firstIndex has to agree with
            // that key.
            EXPECT_EQ(first, group.firstIndex);
            EXPECT_TRUE(group.bounds.flag1 && group.bounds.flag2);
            groups.push_back(std::to_string(first) + ": " + Keys(group.members));
        }
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(GroupRegionElementsTest, BoundsAreTheWidenedUnion)
{
    // Index 7 is listed before 3, yet the group must be found under 3, the lowest index.
    const ElementMap elements = {{7, Box(0, 0, 10, 10)}, {3, Box(12, 5, 20, 30)}};
    const auto groups = Converter::GroupRegionElements(elements);
    ASSERT_EQ(groups.size(), 1u);
    const Math::Rectangle& box = groups.at(3).bounds;
    // The plain union runs from 0 to 20 and from 0 to 30. The group keeps the 2 points of
    // widening, which gives -2 to 22 and -2 to 32.
    EXPECT_FLOAT_EQ(box.x1, -2);
    EXPECT_FLOAT_EQ(box.y1, -2);
    EXPECT_FLOAT_EQ(box.x2, 22);
    EXPECT_FLOAT_EQ(box.y2, 32);
    // The elements are shared, not copied.
    EXPECT_EQ(groups.at(3).members.at(7), elements.at(7));
}

// The groups as merge passes over every pair find them, until a pass
// merges nothing: the judge of the grouping on random pages.
std::vector<std::string> GroupsByPairPasses(const std::vector<std::array<float, 4>>& boxes)
{
    struct Group {
        Math::Rectangle bounds;
        std::vector<int> members;
    };
    std::vector<Group> groups;
    // Starts with one group per box, already widened by 2 on every side, which is the margin the
    // code under test has to use as well for the results to agree.
    for (size_t i = 0; i < boxes.size(); ++i)
        groups.push_back({Math::Rectangle(boxes[i][0] - 2, boxes[i][1] - 2, boxes[i][2] + 2, boxes[i][3] + 2),
            {static_cast<int>(i)}});
    // One pass is not enough, because a box that grew late in the pass may now reach a group it
    // was compared with earlier. Every merge removes a group, so the passes come to an end.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t a = 0; a < groups.size(); ++a)
            for (size_t b = a + 1; b < groups.size();) {
                // Intersect is called on a copy so that the test for overlap cannot change the
                // group's own bounds, which Unite needs whole.
                Math::Rectangle overlap = groups[a].bounds;
                if (!overlap.Intersect(groups[b].bounds)) {
                    ++b;
                    continue;
                }
                groups[a].bounds.Unite(groups[b].bounds);
                groups[a].members.insert(groups[a].members.end(), groups[b].members.begin(), groups[b].members.end());
                // After the erase the next group stands at position b, so b must not move on here;
                // it would skip that group for the rest of the inner loop.
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
                changed = true;
            }
    }
    std::vector<std::string> text;
    for (Group& group : groups) {
        // Members were appended in the order of the merges, so they are sorted to bring the lowest
        // index to the front, where it names the group.
        std::sort(group.members.begin(), group.members.end());
        std::string line;
        for (const int m : group.members)
            line += (line.empty() ? "" : " ") + std::to_string(m);
        text.push_back(std::to_string(group.members.front()) + ": " + line);
    }
    // The lines sort as text, which puts "10: 10" before "2: 2". The caller has to sort its own
    // lines the same way, or equal groupings would compare as different.
    std::sort(text.begin(), text.end());
    return text;
}

// Compares the grouping with the slow pairwise one on 40 random pages. The engine has a fixed
// seed, so a failing page comes back on the next run, and the trace names it.
TEST(GroupRegionElementsTest, FindsTheGroupsPairwiseMergePassesFind)
{
    std::mt19937 random(11);
    for (int page = 0; page < 40; ++page) {
        SCOPED_TRACE(page);
        // Small boxes scattered over a page, more of them on later pages so
        // that chains grow long.
        std::uniform_real_distribution<float> where(0, 500), size(0, 12);
        std::vector<std::array<float, 4>> boxes;
        // The count goes from 20 boxes on the first page to 410 on the last, while the page stays
        // 500 by 500, so overlaps grow more frequent.
        for (int i = 0; i < 20 + page * 10; ++i) {
            const float x = where(random), y = where(random);
            boxes.push_back({x, y, x + size(random), y + size(random)});
        }
        ElementMap elements;
        for (size_t i = 0; i < boxes.size(); ++i)
            elements[static_cast<int>(i)] = Box(boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3]);
        std::vector<std::string> groups;
        for (const auto& [first, group] : Converter::GroupRegionElements(elements))
            groups.push_back(std::to_string(first) + ": " + Keys(group.members));
        // The groups come out in the order of their numeric keys, which differs from text order as
        // soon as an index has two digits.
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, GroupsByPairPasses(boxes));
    }
}

TEST(GroupRegionElementsTest, ManySeparateDrawingsAndBoxesThatAreNotFinite)
{
    // 40,000 drawings in a grid, none touching: each its own group, found
    // without comparing every pair.
    ElementMap elements;
    // The boxes are 1 point wide and start 10 points apart, which leaves a gap of 9. Widening
    // takes 4 of it, so neighbours stay 5 points apart.
    for (int i = 0; i < 40000; ++i)
        elements[i] = Box(float(i % 200) * 10, float(i / 200) * 10, float(i % 200) * 10 + 1, float(i / 200) * 10 + 1);
    const float inf = std::numeric_limits<float>::infinity();
    // The negative keys keep these two apart from the keys 0 to 39999 of the grid.
    elements[-1] = Box(-inf, 0, inf, 10);
    elements[-2] = Box(std::nanf(""), 0, 10, 10);
    const auto groups = Converter::GroupRegionElements(elements);
    // As many groups as elements means that nothing was merged. The infinite box must therefore
    // stay alone although it would span the whole first row of the grid, and so must the box with
    // the NaN edge.
    EXPECT_EQ(groups.size(), elements.size());
}

TEST(PageElementExtractorTest, RunsCloseOnlyWhenAnotherClassComesBetween)
{
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<Core::PageElement>> content;
        std::string imageRuns;
        std::string vectorRuns;
        std::string phrases;
        int count;
    };
    // The indices show what takes a number: images, drawings, shadings and single phrases do,
    // marked content and an empty text object do not. So an image, an empty text object and an
    // image give "0|1", two runs with consecutive indices, whereas a text with one phrase gives
    // "0|2" and leaves index 1 to the phrase.
    const std::vector<Case> cases = {
        {"two images in a row make one run", {Image(), Image()}, "0 1", "", "", 2},
        {"text between them makes two", {Image(), Text(), Image()}, "0|2", "", "1", 3},
        {"marked content between them leaves one", {Image(), std::make_shared<Core::MPElement>("X"), Image()}, "0 1",
            "", "", 2},
        {"an empty text object still closes the run", {Image(), Text(0), Image()}, "0|1", "", "", 2},
        {"a drawing closes the image run", {Image(), Box(0, 0, 5, 5), Image(), Box(0, 0, 5, 5), Box(0, 0, 5, 5)}, "0|2",
            "1|3 4", "", 5},
        {"a shading closes every run and is collected",
            {Box(0, 0, 5, 5), std::make_shared<Core::ShadingImage>("Sh", Core::CElement_Graphics_State(), nullptr),
                Box(0, 0, 5, 5)},
            "", "0|2", "", 3},
        {"no elements leave no runs", {}, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converter::PageContext context = Context(c.content);
        PlainExtractor extractor;
        extractor.ProcessPage(&context);
        // Holds for the case without elements too: the page is finished even when the walk had
        // nothing to visit.
        EXPECT_EQ(extractor.finished, 1);
        EXPECT_EQ(Runs(extractor.GetImageRuns()), c.imageRuns);
        EXPECT_EQ(Runs(extractor.GetVectorRuns()), c.vectorRuns);
        EXPECT_EQ(Keys(extractor.GetPhrases()), c.phrases);
        EXPECT_EQ(extractor.GetElementCount(), c.count);
        // No stack ends with an empty run.
        for (const RunStack* stack : {&extractor.GetImageRuns(), &extractor.GetVectorRuns(), &extractor.GetType3Runs()})
            EXPECT_TRUE(stack->empty() || !stack->back().empty());
    }
}

TEST(PageElementExtractorTest, ClippedOutElementsTakeNoIndex)
{
    // The clip lies wholly outside the box, so nothing of this drawing would show.
    auto hidden = Box(0, 0, 10, 10);
    ClipTo(*hidden, 50, 50, 60, 60);
    auto touching = Box(0, 0, 10, 10);
    ClipTo(*touching, 10, 0, 20, 10); // shares an edge only
    // The clip leaves only the part from 5 to 10 of this box. It is partly visible, so it keeps
    // its place in the walk.
    auto shown = Box(0, 0, 10, 10);
    ClipTo(*shown, 5, 5, 60, 60);
    auto line = std::make_shared<Core::ShadingImage>("Sh", Core::CElement_Graphics_State(), nullptr);
    ClipTo(*line, 50, 50, 60, 60); // a box of no size stays whatever its clip
    Converter::PageContext context = Context({hidden, touching, Image(), shown, line});
    PlainExtractor extractor;
    extractor.ProcessPage(&context);
    // The clipped drawing is a picture: it joins the image's run.
    EXPECT_EQ(Runs(extractor.GetImageRuns()), "0 1");
    // The run holds the very drawing that was put on the page. It has index 1 although it stands
    // fourth in the list, since the two hidden drawings before it were not counted.
    EXPECT_EQ(extractor.GetImageRuns()[0].at(1), shown);
    EXPECT_EQ(Keys(extractor.GetShadings()), "2");
    EXPECT_EQ(extractor.GetElementCount(), 3);
}

TEST(PageElementExtractorTest, ComplexDrawingsArePictures)
{
    // Builds a path with exactly the given number of elements. The opening MoveTo is one of them,
    // so the loop starts at 1: path(1000) makes one move and 999 lines.
    auto path = [](size_t segments) {
        auto drawing = std::make_shared<Core::VectorImage>(Core::CElement_Graphics_State());
        drawing->MoveTo(0, 0);
        for (size_t i = 1; i < segments; ++i)
            drawing->LineTo(static_cast<float>(i % 7), static_cast<float>(i % 5));
        return drawing;
    };
    const auto long1000 = path(1000);
    const auto long1001 = path(1001);
    // Checks the helper's own count first, because the two expectations below mean something only
    // if the paths lie right at the limit: 1000 elements are still plain, 1001 are complex.
    ASSERT_EQ(long1000->GetPath()->GetElements().size(), 1000u);
    EXPECT_FALSE(Converter::Preprocessing::IsComplexVectorImage(*long1000));
    EXPECT_TRUE(Converter::Preprocessing::IsComplexVectorImage(*long1001));

    // The path is a single small rectangle, so only the blend mode can make this drawing complex;
    // the last expectation shows the same box without it.
    auto blended = Box(0, 0, 1, 1);
    blended->ChangeGraphicsState().blendMode = 1;
    EXPECT_TRUE(Converter::Preprocessing::IsComplexVectorImage(*blended));
    EXPECT_FALSE(Converter::Preprocessing::IsComplexVectorImage(*Box(0, 0, 1, 1)));
}

TEST(PageElementExtractorTest, TablePartsAreCountedAndOnlyTheAnchorIsCollected)
{
    auto anchor = Box(0, 0, 100, 1);
    auto part = Box(0, 0, 1, 100);
    auto outside = Box(200, 200, 210, 210);
    auto cell = std::make_shared<Converter::Cell>(Math::Rectangle(0, 0, 100, 100), Converter::ElementSet{anchor, part},
        Converter::CellBackground{}, nullptr);
    auto table = std::make_shared<Converter::Table>(Math::Point(0, 0));
    table->children.push_back(cell);
    // The parts are gathered from the children, so the cell has to be in place before this call.
    table->CollectElements();
    table->SetElement(anchor);
    // The drawing named outside stands at both ends and gets indices 0 and 3, which shows that
    // indices belong to places on the page and not to objects. The part gets 1 and the anchor 2.
    Converter::PageContext context = Context({outside, part, anchor, outside});
    context.tableList.emplace_back(table, 0);
    PlainExtractor extractor;
    extractor.ProcessPage(&context);
    ASSERT_EQ(extractor.GetTables().size(), 1u);
    // The table is filed under the anchor's index 2, not under 1, where its first part is met.
    EXPECT_EQ(extractor.GetTables().at(2), table);
    // The table's parts close the drawing run around them.
    EXPECT_EQ(Runs(extractor.GetVectorRuns()), "0|3");
    // The part is in no collection, but it still used up an index, so the count is 4.
    EXPECT_EQ(extractor.GetElementCount(), 4);
}

TEST(PageElementExtractorTest, Type3TextIsAPhraseUnlessTheDriverTreatsItAsGraphics)
{
    // Without a Type 3 font a phrase stays a phrase either way, and no
    // phrase closes a run.
    for (const bool type3 : {false, true}) {
        // The box takes index 0, and the two phrases of the text object then take 1 and 2.
        Converter::PageContext context = Context({Box(0, 0, 1, 1)});
        auto text = Text(2);
        context.sequence->Add(text);
        PlainExtractor extractor(type3);
        extractor.ProcessPage(&context);
        EXPECT_EQ(Keys(extractor.GetPhrases()), "1 2");
        EXPECT_TRUE(extractor.GetType3Runs().empty());
    }
}

TEST(PageElementExtractorTest, ProcessRunsGroupsLongRunsAndHandsOnTheRest)
{
    // A run of 4 above a threshold of 2: three overlapping boxes make an
    // image group, the fourth goes to the handler alone.
    ElementRun longRun = {
        {0, Box(0, 0, 10, 10)}, {1, Box(5, 5, 15, 15)}, {2, Box(10, 10, 20, 20)}, {3, Box(100, 100, 110, 110)}};
    // Two elements do not exceed the threshold of 2, so this run goes to the handler whole,
    // although its boxes lie far apart and would make two groups.
    ElementRun shortRun = {{5, Box(0, 0, 1, 1)}, {6, Box(50, 50, 60, 60)}};
    PlainExtractor extractor;
    std::vector<std::string> handled;
    extractor.ProcessRuns({longRun, shortRun}, 2, [&](const ElementRun& run) { handled.push_back(Keys(run)); });
    // The leftover of the long run is handed on as a run of one element, before the short run is
    // reached.
    EXPECT_EQ(handled, (std::vector<std::string>{"3", "5 6"}));
    ASSERT_EQ(extractor.GetImageGroups().size(), 1u);
    EXPECT_EQ(Keys(extractor.GetImageGroups().at(0).members), "0 1 2");

    // The null handler throws even though there is no run to give it, so the call fails in the
    // same way whatever the page holds.
    EXPECT_THROW(extractor.ProcessRuns({}, 2, nullptr), std::bad_function_call);
}

TEST(PageElementExtractorTest, ImageRunsSortTheirElements)
{
    auto blended = Box(20, 20, 30, 30);
    blended->ChangeGraphicsState().blendMode = 2;
    PlainExtractor extractor;
    // A run with a blended element becomes one group of all its elements,
    // its box the union of theirs.
    extractor.ProcessImageRun({{4, Box(0, 0, 10, 10)}, {5, blended}});
    ASSERT_EQ(extractor.GetImageGroups().size(), 1u);
    // The group is filed under the run's lowest index, 4. Its box starts at 0 and ends at 30, so
    // the 2 points of widening used by GroupRegionElements are not added here.
    const auto& group = extractor.GetImageGroups().at(4);
    EXPECT_EQ(group.members.size(), 2u);
    EXPECT_FLOAT_EQ(group.bounds.x1, 0);
    EXPECT_FLOAT_EQ(group.bounds.y2, 30);

    // Otherwise each element goes where its kind belongs: a clipped drawing
    // is an image group of its own, a plain drawing a vector element, an
    // image a raster image.
    PlainExtractor plain;
    auto clipped = Box(0, 0, 10, 10);
    ClipTo(*clipped, 0, 0, 5, 5);
    const auto image = Image();
    // One element of each kind goes in as a single run, and each must turn up in a different
    // collection under the index it had in the run.
    plain.ProcessImageRun({{1, clipped}, {2, Box(0, 0, 3, 3)}, {3, image}});
    EXPECT_EQ(plain.GetImageGroups().size(), 1u);
    EXPECT_EQ(plain.GetImageGroups().at(1).members.at(1), clipped);
    EXPECT_EQ(Keys(plain.GetVectorElements()), "2");
    EXPECT_EQ(Keys(plain.GetRasterImages()), "3");
}

// --- text block ranges -----------------------------------------------------------

struct BlockFixture {
    // Paragraphs of lines of words; each word is one phrase.
    explicit BlockFixture(const std::vector<std::vector<int>>& wordsPerLine)
        : block(std::make_shared<Core::TextBlock>(Math::Point(0, 0), 100, 0, false))
    {
        Core::TextParagraph paragraph;
        for (const std::vector<int>& line : wordsPerLine) {
            // Taken before the words of the line are added, so it is the index of the line's first
            // word: lines {1, 2} and {10, 11} give the starts 0 and 2.
            paragraph.lineStarts.push_back(static_cast<int32_t>(paragraph.words.size()));
            for (int count = 0; count < static_cast<int>(line.size()); ++count) {
                auto phrase =
                    std::make_shared<Core::CPhrase>(nullptr, Core::CText_State(), Core::CElement_Graphics_State());
                Core::TextWord word;
                word.parts.emplace_back();
                word.parts.back().phrase = phrase;
                paragraph.words.push_back(word);
                // The number from the test case becomes the phrase's index on the page. The map is
                // keyed by pointer, so only this fixture's own phrases can be looked up in it.
                indices[phrase] = line[count];
            }
        }
        // All lines go into a single paragraph, so an end position in a later paragraph can only
        // mean the end of the block.
        block->paragraphs.push_back(paragraph);
    }
    std::shared_ptr<Core::TextBlock> block;
    std::map<std::shared_ptr<Core::PageElement>, int> indices;
};

// Each range as "lowest:word-word", the word indices of its start and end.
std::string Ranges(const std::vector<Converter::Preprocessing::SequenceRange>& ranges)
{
    std::string text;
    // The end word is not part of the range: "1:0-2 5:2-end" covers words 0 and 1, then word 2 up
    // to the end. An "e" after the start word marks a start position whose lineEnd is set.
    for (const auto& range : ranges)
        text += (text.empty() ? "" : " ") + std::to_string(range.lowestIndex) + ":" + std::to_string(range.start.word)
            + (range.start.lineEnd ? "e" : "") + "-"
            + (range.end.paragraph > 0 ? std::string("end") : std::to_string(range.end.word));
    return text;
}

TEST(SplitSequenceIntoRangesTest, CutsWhereASplitIndexFallsInsideTheRange)
{
    struct Case {
        std::string name;
        std::vector<std::vector<int>> lines;
        std::vector<int> splits;
        std::string ranges;
    };
    // A cut comes before a word when a split lies strictly between the lowest index of the range
    // so far and the index of that word. For {1, 4, 6} and split 4 the word 4 stays, as 4 is not
    // above the split, and the cut comes before 6. After a cut the lowest index starts afresh:
    // with {1, 10, 20} and splits 5 and 15, the second range begins at 10, so only 15 cuts it.
    const std::vector<Case> cases = {
        {"no split keeps one range", {{1, 2, 3}}, {}, "1:0-end"},
        {"a split between the words cuts there", {{1, 2, 5, 6}}, {4}, "1:0-2 5:2-end"},
        {"a split equal to an index does not cut", {{1, 4, 6}}, {4}, "1:0-2 6:2-end"},
        {"lowest follows words that go back", {{5, 3, 9}}, {7}, "3:0-2 9:2-end"},
        {"a cut on the second line", {{1, 2}, {10, 11}}, {5}, "1:0-2 10:2-end"},
        {"two splits make three ranges", {{1, 10, 20}}, {5, 15}, "1:0-1 10:1-2 20:2-end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockFixture fixture(c.lines);
        const auto ranges =
            Converter::Preprocessing::SplitSequenceIntoRanges(fixture.indices, {fixture.block, c.splits});
        EXPECT_EQ(Ranges(ranges), c.ranges);
    }
}

TEST(SplitSequenceIntoRangesTest, ABlockWhoseFirstElementIsUnknownGivesNothing)
{
    BlockFixture fixture({{1, 2}});
    fixture.indices.erase(fixture.indices.begin());
    // Same numbers but different phrase objects, so none of the phrases in the first fixture's
    // block can be found in this map.
    auto other = BlockFixture({{1, 2}});
    EXPECT_TRUE(Converter::Preprocessing::SplitSequenceIntoRanges(other.indices, {fixture.block, {}}).empty());
    EXPECT_TRUE(Converter::Preprocessing::SplitSequenceIntoRanges(other.indices, {nullptr, {}}).empty());
    // A block without paragraphs has no first element to look up and gives an empty result, as the
    // null block does.
    const auto empty = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 10, 0, false);
    EXPECT_TRUE(Converter::Preprocessing::SplitSequenceIntoRanges(other.indices, {empty, {}}).empty());
}

} // namespace
