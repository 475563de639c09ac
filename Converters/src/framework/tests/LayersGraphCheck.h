// Test support: the overlap graph a layers builder makes, compared with the
// plain construction that tests every pair of elements.
#pragma once

#include "converter/LayersBuilder.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <vector>

namespace layers_graph_check {

// A graph by node-list position: each node's element and the positions of
// its successors and of its predecessors, in entry order.
template <typename T>
struct Graph {
    std::vector<T> elements;
    std::vector<std::vector<size_t>> successors;
    std::vector<std::vector<size_t>> predecessors;
};

// The reference: nodes from the last input element to the first, each
// tested against every node made before it, in order, the later element
// first; the same element twice makes no edge.
template <typename T, typename Overlaps>
Graph<T> AllPairs(const std::vector<T>& input, Overlaps overlaps)
{
    Graph<T> graph;
    graph.elements.assign(input.rbegin(), input.rend());
    const size_t n = graph.elements.size();
    graph.successors.resize(n);
    graph.predecessors.resize(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (graph.elements[j] == graph.elements[i] || !overlaps(graph.elements[j], graph.elements[i]))
                continue;
            graph.successors[j].push_back(i);
            graph.predecessors[i].push_back(j);
        }
    }
    return graph;
}

// A builder that records its graph as built, before the first pruning.
template <typename Base, typename T>
class Recorded : public Base {
public:
    using Base::Base;
    using Node = typename Base::Node;

    void PruneBoundary(int side) override
    {
        if (!recorded) {
            recorded = true;
            const std::list<Node*>& nodes = this->Nodes();
            std::map<const Node*, size_t> position;
            for (const Node* node : nodes)
                position.emplace(node, position.size());
            for (const Node* node : nodes) {
                graph.elements.push_back(node->element);
                graph.successors.emplace_back();
                for (const auto& entry : node->successors)
                    graph.successors.back().push_back(position.at(entry.neighbour));
                graph.predecessors.emplace_back();
                for (const auto& entry : node->predecessors)
                    graph.predecessors.back().push_back(position.at(entry.neighbour));
            }
        }
        Base::PruneBoundary(side);
    }

    bool recorded = false;
    Graph<T> graph;
};

template <typename T>
void ExpectSameGraph(const Graph<T>& actual, const Graph<T>& expected)
{
    EXPECT_TRUE(actual.elements == expected.elements);
    EXPECT_EQ(actual.successors, expected.successors);
    EXPECT_EQ(actual.predecessors, expected.predecessors);
}

} // namespace layers_graph_check
