// The layer peeler over small graphs written out and over seeded random
// overlap graphs.
#include "converter/LayersBuilder.h"

#include <gtest/gtest.h>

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
        : Builder(input), m_overlaps(std::move(overlaps)), m_prunable(std::move(prunable)), m_weighByValue(weighByValue)
    {
    }

    bool Overlaps(Element later, Element earlier) override
    {
        ++overlapCalls;
        return m_overlaps.count({*later, *earlier}) != 0;
    }
    bool IsAnchor(Element element) override { return m_prunable.count(*element) == 0; }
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
        if ((side == 0) != (m_weights[0] <= m_weights[1]))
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
            weight += m_weighByValue ? float(*node->element % 7) : 1.0f;
        m_weights[m_weighed++ % 2] = weight;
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
    std::set<std::pair<int, int>> m_overlaps;
    std::set<int> m_prunable;
    bool m_weighByValue;
    float m_weights[2] = {0, 0};
    int m_weighed = 0;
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

} // namespace layers_builder_test
