// Converter::TextLayersBuilder: decides, on the graph of overlapping
// objects of one page, which objects form the main text flow and which are
// written as floating objects behind it (the back list, written first) or
// in front of it (the front list). An edge runs from an object drawn later
// to an overlapping one drawn earlier. Objects that are not flow text are
// peeled off the graph's ends; of the two remaining ends the lighter (by
// box area) is moved out, until only flow text connected to nothing, or the
// two last ends, are left for the flow.
#pragma once

#include "converter/ExtractedObjects.h"
#include "converter/LayersBuilder.h"

namespace Converter {

class TextLayersBuilder : public Core::LayersBuilder<ExtractedObjectPtr> {
public:
    using Base = Core::LayersBuilder<ExtractedObjectPtr>;
    // Direction of a peel or a move: towards the back takes nodes without
    // outgoing edges to the end of the back list; towards the front takes
    // nodes without incoming edges to the front of the front list.
    static constexpr int kTowardsFront = 0;
    static constexpr int kTowardsBack = 1;

    TextLayersBuilder(const ExtractedObjectList* objects, ExtractedObjectList& flow, ExtractedObjectList& backList,
        ExtractedObjectList& frontList);
    ~TextLayersBuilder() override;

    // The two boxes overlap by at least 0.0001 in both directions.
    bool AreConnected(const ExtractedObjectPtr& first, const ExtractedObjectPtr& second) const;
    // Flow text and tables that stand in the flow are never peeled as an
    // end.
    bool IsAnchored(const ExtractedObjectPtr& object) const;
    // Places the node's object, takes its edges to the neighbours on the
    // other side away, peels each neighbour that thereby becomes a
    // non-anchored end (depth first) and removes the node.
    void PeelNode(Node* node, int direction);
    // Places every node's object in order and removes the nodes; empties
    // the vector.
    void MoveNodes(Layer& nodes, int direction);
    void AddToFlow(const ExtractedObjectPtr& object);
    // Sum of the nodes' box areas.
    float GetWeight(const Layer& nodes) const;
    // The objects of the first vector, then of the second, join the flow.
    void FinishFlow(const Layer& first, const Layer& second);

    // The template's operations, answered by the ones above.
    bool Overlaps(ExtractedObjectPtr later, ExtractedObjectPtr earlier) override
    {
        return AreConnected(later, earlier);
    }
    bool IsAnchor(ExtractedObjectPtr element) override { return IsAnchored(element); }
    void RemoveChain(Node* node, int side) override { PeelNode(node, side); }
    void TakeLayer(Layer& layer, int side) override { MoveNodes(layer, side); }
    void TakeIsolated(ExtractedObjectPtr element) override { AddToFlow(element); }
    float LayerWeight(Layer& layer) override { return GetWeight(layer); }
    void Finish(Layer& top, Layer& bottom) override { FinishFlow(top, bottom); }
    // The object's bounding box, sides ordered: objects connect only where
    // these boxes meet.
    bool GetBox(const ExtractedObjectPtr& element, Core::OverlapGrid::Box& box) const override;
    // A page that prints one spot thousands of times keeps the objects past
    // the first few hundred there out of the overlap graph.
    size_t MaxOverlapDegree() const override { return kMaxOverlapDegree; }
    static constexpr size_t kMaxOverlapDegree = 256;

    // PeelEnds: the template's boundary peeling.
    void PeelEnds(int direction) { PruneBoundary(direction); }

private:
    void Place(const ExtractedObjectPtr& object, int direction);
    // The objects placed at the front so far go to the front list, the
    // last placed first (kept apart until then, so that placing is not
    // quadratic).
    void FlushFront();

    ExtractedObjectList& flow_;
    ExtractedObjectList& backList_;
    ExtractedObjectList& frontList_;
    ExtractedObjectList frontPlaced_;
};

} // namespace Converter
