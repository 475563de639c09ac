// Core::LayersBuilder: orders objects that lie on top of each other into
// layers. It builds an overlap graph (an edge from an object drawn later to
// an earlier one it covers) and repeatedly peels one of its two boundary
// layers: the objects nothing covers (the top side, 0) or the objects that
// cover nothing (the bottom side, 1), always the lighter of the two by the
// derived class's weight, the top on equal weight. The derived class says
// which objects overlap, which may be pruned from the boundaries, how a
// layer weighs and what becomes of a peeled layer; it may also give each
// object a box, so that building the graph skips pairs whose boxes do not
// meet instead of testing every pair.
#pragma once

#include "converter/OverlapGrid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <unordered_set>
#include <vector>

namespace Core {

template <typename T>
class LayersBuilder {
public:
    struct Node;
    struct Entry;
    struct Edge {
        Node* from;
        Node* to;
        // The edge's entries in from's successors and to's predecessors, so
        // that an edge goes in constant time.
        typename std::list<Entry>::iterator fromEntry;
        typename std::list<Entry>::iterator toEntry;
    };
    using EdgeList = std::list<Edge>;
    struct Entry {
        Node* neighbour;
        typename EdgeList::iterator edge;
    };
    struct Node {
        explicit Node(T value) : element(std::move(value)) {}
        // Edges to the earlier nodes this one covers.
        std::list<Entry> successors;
        // Edges from the later nodes that cover this one.
        std::list<Entry> predecessors;
        T element;
        typename std::list<Node*>::iterator position;
    };
    using Layer = std::vector<Node*>;

    explicit LayersBuilder(const std::vector<T>* input) : input_(input) {}
    LayersBuilder(const LayersBuilder&) = delete;
    LayersBuilder& operator=(const LayersBuilder&) = delete;
    virtual ~LayersBuilder() { DestroyGraph(); }

    // True when `later` (later in the input) covers `earlier`.
    virtual bool Overlaps(T later, T earlier) = 0;
    // False for elements that PruneBoundary may remove from a boundary.
    virtual bool IsAnchor(T element) = 0;
    // Removes every non-anchor node without edges on the side, through
    // RemoveChain.
    virtual void PruneBoundary(int side)
    {
        std::vector<Node*> pruned;
        for (Node* node : nodes_)
            if (!IsAnchor(node->element) && (side == 0 ? node->predecessors.empty() : node->successors.empty()))
                pruned.push_back(node);
        for (Node* node : pruned)
            RemoveChain(node, side);
    }
    // Removes a boundary node and whatever goes with it; ends by removing
    // the node (RemoveNode).
    virtual void RemoveChain(Node* node, int side) = 0;
    // A peeled boundary layer: must remove its nodes (RemoveNode on the same
    // side) and leave the vector empty.
    virtual void TakeLayer(Layer& layer, int side) = 0;
    // The element of a node that is both top and bottom, just before the
    // node is removed.
    virtual void TakeIsolated(T element) = 0;
    virtual float LayerWeight(Layer& layer) = 0;
    // The two last boundary layers, once every remaining node lies in one.
    virtual void Finish(Layer& top, Layer& bottom) = 0;
    // A box for the graph building to skip pairs with: Overlaps must answer
    // false for two elements whose boxes do not meet with a positive width
    // and height (OverlapGrid::Meet). False when the element has no such box
    // (the default): it is then tested against every other element.
    virtual bool GetBox(const T&, OverlapGrid::Box&) const { return false; }
    // A boxed object that overlaps more earlier objects than this gets no
    // edges and is taken with the isolated ones: a cluster of thousands of
    // objects on top of each other (a page that prints one spot over and
    // over) would make the graph quadratic in size. No bound by default.
    virtual size_t MaxOverlapDegree() const { return SIZE_MAX; }

    void Build()
    {
        BuildGraph();
        PruneBoundary(0);
        PruneBoundary(1);
        Layer top = CollectBoundary(0);
        Layer bottom = CollectBoundary(1);
        RemoveIsolated(top, bottom);
        int taken = TakeLighter(top, bottom);
        while (nodes_.size() != top.size() + bottom.size()) {
            PruneBoundary(taken);
            (taken == 0 ? top : bottom) = CollectBoundary(taken);
            // Taking a side can leave nodes of the kept side without edges
            // on the pruned side too; those the pruning removed are gone
            // from the kept vector as well.
            DropRemoved(taken == 0 ? bottom : top);
            RemoveIsolated(top, bottom);
            taken = TakeLighter(top, bottom);
        }
        Finish(top, bottom);
    }

    // Removes the edges on the node's side (side 0: to its successors;
    // otherwise: from its predecessors), then the node. The other side must
    // have no edges left.
    void RemoveNode(Node* node, int side)
    {
        if (side != 0) {
            while (!node->predecessors.empty())
                RemoveEdge(node->predecessors.front().edge);
        } else {
            while (!node->successors.empty())
                RemoveEdge(node->successors.begin(), node);
        }
        nodes_.erase(node->position);
        delete node;
    }

    const std::vector<T>* GetInput() const { return input_; }
    size_t NodeCount() const { return nodes_.size(); }

protected:
    // Every node, in creation order.
    const std::list<Node*>& Nodes() const { return nodes_; }

    Node* AddNode(T element)
    {
        Node* node = new Node(std::move(element));
        nodes_.push_back(node);
        node->position = std::prev(nodes_.end());
        return node;
    }

    typename EdgeList::iterator AddEdge(Node* from, Node* to)
    {
        edges_.push_back(Edge{from, to, {}, {}});
        const auto edge = std::prev(edges_.end());
        from->successors.push_back(Entry{to, edge});
        to->predecessors.push_back(Entry{from, edge});
        edge->fromEntry = std::prev(from->successors.end());
        edge->toEntry = std::prev(to->predecessors.end());
        return edge;
    }

    // The entry is one of from's successors.
    void RemoveEdge(typename std::list<Entry>::iterator entry, Node* from)
    {
        (void)from;
        RemoveEdge(entry->edge);
    }

    void RemoveEdge(typename EdgeList::iterator edge)
    {
        edge->to->predecessors.erase(edge->toEntry);
        edge->from->successors.erase(edge->fromEntry);
        edges_.erase(edge);
    }

    Layer CollectBoundary(int side) const
    {
        Layer layer;
        for (Node* node : nodes_)
            if (side == 0 ? node->predecessors.empty() : node->successors.empty())
                layer.push_back(node);
        return layer;
    }

    // Takes, in top's order, the nodes both layers hold. Sets, not searches,
    // so that a page of thousands of unconnected objects stays linear.
    void RemoveIsolated(Layer& top, Layer& bottom)
    {
        const std::unordered_set<Node*> inBottom(bottom.begin(), bottom.end());
        std::unordered_set<Node*> taken;
        Layer kept;
        for (Node* node : top) {
            if (inBottom.count(node) == 0) {
                kept.push_back(node);
                continue;
            }
            TakeIsolated(node->element);
            taken.insert(node);
            RemoveNode(node, 0);
        }
        top = std::move(kept);
        if (!taken.empty()) {
            bottom.erase(std::remove_if(bottom.begin(), bottom.end(),
                             [&](Node* node) { return taken.count(node) != 0; }),
                bottom.end());
        }
    }

    void DestroyGraph()
    {
        for (Node* node : nodes_)
            delete node;
        nodes_.clear();
        edges_.clear();
    }

private:
    // The input from its last element to its first, each node tested
    // against every node made before it (the later elements), in node-list
    // order. Pairs whose boxes do not meet cannot overlap and are skipped;
    // the edges and their order are those of testing every pair.
    void BuildGraph()
    {
        if (!input_)
            return;
        // Nodes left in the list from before have no box.
        std::vector<Node*> nodes(nodes_.begin(), nodes_.end());
        const size_t kept = nodes.size();
        for (auto it = input_->rbegin(); it != input_->rend(); ++it)
            nodes.push_back(AddNode(*it));
        std::vector<OverlapGrid::Box> boxes(nodes.size());
        std::vector<bool> boxed(nodes.size(), false);
        std::vector<size_t> unboxed;
        for (size_t i = 0; i < nodes.size(); ++i) {
            // A box out of order, or with a NaN coordinate, counts as none.
            OverlapGrid::Box& box = boxes[i];
            boxed[i] = i >= kept && GetBox(nodes[i]->element, box) && box.x1 <= box.x2 && box.y1 <= box.y2;
            if (!boxed[i] && i < kept)
                unboxed.push_back(i);
        }
        OverlapGrid grid(boxes, boxed);
        std::vector<size_t> meeting;
        std::vector<size_t> candidates;
        for (size_t i = kept; i < nodes.size(); ++i) {
            Node* node = nodes[i];
            const auto test = [&](size_t j) {
                Node* other = nodes[j];
                if (!(other->element == node->element) && Overlaps(other->element, node->element))
                    AddEdge(other, node);
            };
            if (!boxed[i]) {
                for (size_t j = 0; j < i; ++j)
                    test(j);
                unboxed.push_back(i);
                continue;
            }
            // One more than the budget says the node is over it.
            const size_t budget = MaxOverlapDegree();
            grid.Earlier(i, meeting, budget == SIZE_MAX ? budget : budget + 1);
            if (meeting.size() > budget)
                continue;
            candidates.clear();
            std::merge(meeting.begin(), meeting.end(), unboxed.begin(), unboxed.end(), std::back_inserter(candidates));
            for (const size_t j : candidates)
                test(j);
        }
    }

    void DropRemoved(Layer& layer) const
    {
        const std::unordered_set<Node*> present(nodes_.begin(), nodes_.end());
        layer.erase(std::remove_if(layer.begin(), layer.end(), [&](Node* node) { return present.count(node) == 0; }),
            layer.end());
    }

    int TakeLighter(Layer& top, Layer& bottom)
    {
        const float topWeight = LayerWeight(top);
        const float bottomWeight = LayerWeight(bottom);
        if (topWeight > bottomWeight) {
            TakeLayer(bottom, 1);
            return 1;
        }
        TakeLayer(top, 0);
        return 0;
    }

    EdgeList edges_;
    std::list<Node*> nodes_;
    const std::vector<T>* input_;
};

} // namespace Core
