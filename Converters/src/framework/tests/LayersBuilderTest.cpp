// The layer peeler over small graphs written out and over seeded random
// overlap graphs; the graph built with boxes against the one of testing
// every pair.
#include "LayersGraphCheck.h"

#include "converter/LayersBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace layers_builder_test {

using Element = std::shared_ptr<int>;
using Builder = Core::LayersBuilder<Element>;

// Overlaps from a set of (later, earlier) value pairs; weight = layer size
// (or the sum of the values); every call is written into a log.
class RecordingBuilder : public Builder {
public:
    RecordingBuilder(const std::vector<Element>* input, std::set<std::pair<int, int>> overlaps,
        std::set<int> prunable = {}, bool weighByValue = false)
        : Builder(input), overlaps_(std::move(overlaps)), prunable_(std::move(prunable)), weighByValue_(weighByValue)
    {
    }

    bool Overlaps(Element later, Element earlier) override
    {
        ++overlapCalls;
        return overlaps_.count({*later, *earlier}) != 0;
    }
    bool IsAnchor(Element element) override { return prunable_.count(*element) == 0; }
    void RemoveChain(Node* node, int side) override
    {
        log += "prune" + std::to_string(side) + ":" + std::to_string(*node->element) + " ";
        reached[*node->element]++;
        RemoveNode(node, side);
    }
    void TakeLayer(Layer& layer, int side) override
    {
        // The weighing just before chose this side: the top unless it was
        // strictly heavier.
        if ((side == 0) != (weights_[0] <= weights_[1]))
            wrongSide = true;
        log += "take" + std::to_string(side) + ":" + Names(layer) + " ";
        for (Node* node : layer) {
            reached[*node->element]++;
            RemoveNode(node, side);
        }
        layer.clear();
    }
    void TakeIsolated(Element element) override
    {
        log += "iso:" + std::to_string(*element) + " ";
        reached[*element]++;
    }
    float LayerWeight(Layer& layer) override
    {
        float weight = 0;
        for (Node* node : layer)
            weight += weighByValue_ ? float(*node->element % 7) : 1.0f;
        weights_[weighed_++ % 2] = weight;
        return weight;
    }
    void Finish(Layer& top, Layer& bottom) override
    {
        log += "finish:" + Names(top) + "|" + Names(bottom);
        std::set<Node*> seen;
        for (Layer* layer : {&top, &bottom})
            for (Node* node : *layer)
                if (seen.insert(node).second)
                    reached[*node->element]++;
        ++finishCalls;
    }

    static std::string Names(const Layer& layer)
    {
        std::string names = "[";
        for (Node* node : layer)
            names += (names.size() > 1 ? "," : "") + std::to_string(*node->element);
        return names + "]";
    }

    std::string log;
    std::map<int, int> reached;
    int overlapCalls = 0;
    int finishCalls = 0;
    bool wrongSide = false;

private:
    std::set<std::pair<int, int>> overlaps_;
    std::set<int> prunable_;
    bool weighByValue_;
    float weights_[2] = {0, 0};
    int weighed_ = 0;
};

std::vector<Element> Elements(int count)
{
    std::vector<Element> elements;
    for (int i = 0; i < count; ++i)
        elements.push_back(std::make_shared<int>(i));
    return elements;
}

TEST(LayersBuilderTest, SmallGraphsPeelAsDescribed)
{
    struct Case {
        const char* name;
        int count;
        std::set<std::pair<int, int>> overlaps;
        std::set<int> prunable;
        const char* log;
    };
    const Case cases[] = {
        {"empty input", 0, {}, {}, "take0:[] finish:[]|[]"},
        // Isolated nodes go in node-list order: the input reversed.
        {"nothing overlaps", 3, {}, {}, "iso:2 iso:1 iso:0 take0:[] finish:[]|[]"},
        {"the later covers the earlier", 2, {{1, 0}}, {}, "take0:[1] finish:[]|[0]"},
        {"a chain of three", 3, {{2, 1}, {1, 0}}, {}, "take0:[2] take0:[1] finish:[]|[0]"},
        {"a chain of four", 4, {{3, 2}, {2, 1}, {1, 0}}, {}, "take0:[3] take0:[2] take0:[1] finish:[]|[0]"},
        {"a lighter bottom is taken", 3, {{2, 0}, {1, 0}}, {}, "take1:[0] finish:[2,1]|[]"},
        {"prunable top of a chain", 3, {{2, 1}, {1, 0}}, {2}, "prune0:2 take0:[1] finish:[]|[0]"},
        {"prunable bottom of a chain", 3, {{2, 1}, {1, 0}}, {0}, "prune1:0 take0:[2] finish:[]|[1]"},
        {"prunable isolated node", 2, {}, {0}, "prune0:0 iso:1 take0:[] finish:[]|[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Element> input = Elements(c.count);
        RecordingBuilder builder(&input, c.overlaps, c.prunable);
        builder.Build();
        EXPECT_EQ(builder.log, c.log);
        EXPECT_EQ(builder.overlapCalls, c.count * (c.count - 1) / 2);
        EXPECT_FALSE(builder.wrongSide);
    }
}

TEST(LayersBuilderTest, TheSameElementTwiceMakesTwoNodesWithoutAnEdge)
{
    const Element shared = std::make_shared<int>(5);
    const std::vector<Element> input{shared, shared};
    // Would be an edge if the pair were ever tested.
    RecordingBuilder builder(&input, {{5, 5}});
    builder.Build();
    EXPECT_EQ(builder.overlapCalls, 0);
    EXPECT_EQ(builder.log, "iso:5 iso:5 take0:[] finish:[]|[]");
}

TEST(LayersBuilderTest, NodesLeftByTheDerivedClassAreFreedWithTheBuilder)
{
    const std::vector<Element> input = Elements(3);
    std::weak_ptr<int> watched = input[0];
    {
        std::vector<Element> copy = input;
        RecordingBuilder builder(&copy, {{1, 0}, {2, 1}});
        builder.Build();
        EXPECT_EQ(builder.NodeCount(), 1u); // the one that reached Finish
    }
    EXPECT_EQ(watched.use_count(), 1); // only the input holds it again
}

// Every element reaches exactly one end, the loop ends and the lighter side
// is always taken, the top on equal weight, over 1,000 random graphs.
TEST(LayersBuilderTest, RandomOverlapGraphsPeelEveryElementOnce)
{
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        std::mt19937 random(seed);
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        const double density = std::uniform_real_distribution<double>(0.0, 0.4)(random);
        std::bernoulli_distribution edge(density);
        std::set<std::pair<int, int>> overlaps;
        for (int later = 1; later < count; ++later)
            for (int earlier = 0; earlier < later; ++earlier)
                if (edge(random))
                    overlaps.insert({later, earlier});
        std::set<int> prunable;
        const bool withPruning = seed % 3 == 0;
        if (withPruning)
            for (int i = 0; i < count; ++i)
                if (random() % 4 == 0)
                    prunable.insert(i);
        const std::vector<Element> input = Elements(count);
        RecordingBuilder builder(&input, overlaps, prunable, seed % 2 == 0);
        builder.Build();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + builder.log);
        ASSERT_EQ(builder.finishCalls, 1);
        ASSERT_FALSE(builder.wrongSide);
        ASSERT_EQ(builder.overlapCalls, count * (count - 1) / 2);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(builder.reached[i], 1) << "element " << i;
        if (!withPruning) {
            ASSERT_EQ(builder.log.find("prune"), std::string::npos);
        }
    }
}

// An element with a box; `boxed` false hides the box from the graph
// building, and such elements then overlap by their ids alone.
struct Item {
    int id = 0;
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    bool boxed = true;
};
using ItemPtr = std::shared_ptr<Item>;

// Boxed elements overlap where their boxes share at least 0.0001 each way,
// except for some pairs picked by their ids, so the relation is not
// symmetric and not every meeting pair is an edge.
class BoxBuilder : public Core::LayersBuilder<ItemPtr> {
public:
    explicit BoxBuilder(const std::vector<ItemPtr>* input) : LayersBuilder(input) {}

    bool Overlaps(ItemPtr later, ItemPtr earlier) override
    {
        ++overlapCalls;
        if (!later->boxed || !earlier->boxed)
            return (later->id * 3 + earlier->id) % 4 == 0;
        const float width = std::min(later->x2, earlier->x2) - std::max(later->x1, earlier->x1);
        const float height = std::min(later->y2, earlier->y2) - std::max(later->y1, earlier->y1);
        return width >= 0.0001f && height >= 0.0001f && (later->id * 7 + earlier->id) % 5 != 0;
    }
    bool GetBox(const ItemPtr& item, Core::OverlapGrid::Box& box) const override
    {
        return item->boxed && Core::OverlapGrid::FromCorners(item->x1, item->y1, item->x2, item->y2, box);
    }
    bool IsAnchor(ItemPtr) override { return true; }
    void RemoveChain(Node* node, int side) override { RemoveNode(node, side); }
    void TakeLayer(Layer& layer, int side) override
    {
        for (Node* node : layer)
            RemoveNode(node, side);
        layer.clear();
    }
    void TakeIsolated(ItemPtr) override {}
    float LayerWeight(Layer& layer) override { return float(layer.size()); }
    void Finish(Layer&, Layer&) override {}

    int overlapCalls = 0;
};

struct BoxCase {
    unsigned seed;
    int count;
    // Coordinates are multiples of the step in 0..span, so small spans give
    // equal coordinates and touching edges.
    float step;
    int span;
    // Shares, in percent, of boxes that are zero-sized (a point or a
    // line), that hide their box, that carry an infinite or NaN coordinate,
    // and of input places that repeat an earlier element.
    int zeroSized;
    int unboxed;
    int unbounded;
    int repeated;
};

std::vector<ItemPtr> RandomItems(const BoxCase& c)
{
    std::mt19937 random(c.seed);
    const auto percent = [&](int share) { return int(random() % 100) < share; };
    const auto coordinate = [&] { return c.step * float(random() % unsigned(c.span + 1)); };
    std::vector<ItemPtr> items;
    for (int i = 0; i < c.count; ++i) {
        if (!items.empty() && percent(c.repeated)) {
            items.push_back(items[random() % items.size()]);
            continue;
        }
        auto item = std::make_shared<Item>();
        item->id = i;
        item->x1 = coordinate();
        item->y1 = coordinate();
        item->x2 = item->x1 + coordinate() / 4;
        item->y2 = item->y1 + coordinate() / 4;
        if (percent(c.zeroSized))
            (random() % 2 ? item->x2 : item->y2) = random() % 2 ? item->x1 : item->y1;
        if (percent(c.unbounded)) {
            const float values[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::quiet_NaN()};
            float* sides[] = {&item->x1, &item->y1, &item->x2, &item->y2};
            *sides[random() % 4] = values[random() % 3];
        }
        // A box a ten-thousandth off a lattice line: just over or under the
        // least overlap against its neighbours.
        if (random() % 8 == 0)
            item->x1 += random() % 2 ? 0.0001f : -0.00005f;
        item->boxed = !percent(c.unboxed);
        items.push_back(item);
    }
    return items;
}

// Skipping pairs by their boxes leaves the graph of testing every pair: the
// same edges, each node's successors and predecessors in the same order.
TEST(LayersBuilderTest, BoxedGraphEqualsTheGraphOfAllPairs)
{
    const BoxCase cases[] = {
        {1, 0, 1, 10, 0, 0, 0, 0},
        {2, 1, 1, 10, 0, 0, 0, 0},
        {3, 60, 1, 4, 10, 0, 0, 0},
        {4, 200, 1, 10, 20, 0, 0, 0},
        {5, 300, 0.5f, 40, 10, 5, 0, 5},
        {6, 300, 1, 1000, 0, 0, 0, 0},
        {7, 250, 1, 3, 30, 10, 5, 10},
        {8, 400, 0.25f, 100, 5, 2, 3, 2},
        {9, 150, 1, 1, 50, 0, 10, 0},
        {10, 120, 1, 20, 0, 100, 0, 0},
        {11, 500, 1e6f, 50, 10, 1, 2, 1},
        {12, 300, 1e-3f, 30, 20, 3, 5, 3},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const std::vector<ItemPtr> input = RandomItems(c);
        layers_graph_check::Recorded<BoxBuilder, ItemPtr> builder(&input);
        builder.Build();
        ASSERT_TRUE(builder.recorded);
        BoxBuilder reference(&input);
        const auto expected = layers_graph_check::AllPairs(input,
            [&](const ItemPtr& later, const ItemPtr& earlier) { return reference.Overlaps(later, earlier); });
        layers_graph_check::ExpectSameGraph(builder.graph, expected);
    }
}

// Boxes that touch but never overlap cost no Overlaps call at all.
TEST(LayersBuilderTest, PairsWhoseBoxesDoNotMeetAreNotTested)
{
    std::vector<ItemPtr> input;
    for (int i = 0; i < 3000; ++i)
        input.push_back(std::make_shared<Item>(Item{
            i, float(i % 60), float(i / 60), float(i % 60 + 1), float(i / 60 + 1)}));
    BoxBuilder builder(&input);
    builder.Build();
    EXPECT_EQ(builder.overlapCalls, 0);
    EXPECT_EQ(builder.NodeCount(), 0u);
}

} // namespace layers_builder_test
