#include "word/TextLayersBuilder.h"

#include "word/MainContentLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Converter {

TextLayersBuilder::TextLayersBuilder(const ExtractedObjectList* objects, ExtractedObjectList& flow,
    ExtractedObjectList& backList, ExtractedObjectList& frontList)
    : Base(objects), flow_(flow), backList_(backList), frontList_(frontList)
{
}

namespace {

// A table's box less the reach of its rules above and below, which the
// lines next to it may overlap.
Math::Rectangle LayerBox(const ExtractedObject& object)
{
    Math::Rectangle box = object.GetBoundingBox();
    if (!IsFlowTable(object))
        return box;
    const float slack = std::min(kTableSlack, std::fabs(box.y1 - box.y2) / 4);
    if (box.y1 > box.y2) {
        box.y1 -= slack;
        box.y2 += slack;
    } else {
        box.y1 += slack;
        box.y2 -= slack;
    }
    return box;
}

} // namespace

bool TextLayersBuilder::AreConnected(const ExtractedObjectPtr& first, const ExtractedObjectPtr& second) const
{
    Math::Rectangle overlap = LayerBox(*first);
    return overlap.Intersect(LayerBox(*second));
}

bool TextLayersBuilder::GetBox(const ExtractedObjectPtr& element, Core::OverlapGrid::Box& box) const
{
    if (!element)
        return false;
    const Math::Rectangle rectangle = element->GetBoundingBox();
    return Core::OverlapGrid::FromCorners(rectangle.x1, rectangle.y1, rectangle.x2, rectangle.y2, box);
}

bool TextLayersBuilder::IsAnchored(const ExtractedObjectPtr& object) const
{
    return object->IsFlowText() || IsFlowTable(*object);
}

TextLayersBuilder::~TextLayersBuilder()
{
    FlushFront();
}

void TextLayersBuilder::Place(const ExtractedObjectPtr& object, int direction)
{
    if (direction != kTowardsFront)
        backList_.push_back(object);
    else
        frontPlaced_.push_back(object);
}

void TextLayersBuilder::FlushFront()
{
    // Each object placed at the front stands before those placed earlier.
    frontList_.insert(frontList_.begin(), frontPlaced_.rbegin(), frontPlaced_.rend());
    frontPlaced_.clear();
}

void TextLayersBuilder::PeelNode(Node* node, int direction)
{
    // Depth first, as a recursion would go, on a stack of its own: a chain
    // of tens of thousands of overlapping objects must not exhaust the
    // thread's stack. Each frame holds the edges its node had towards the
    // peeled side when it was placed; a neighbour that thereby becomes a
    // non-anchored end is peeled before the node's next edge goes.
    const bool back = direction != kTowardsFront;
    struct Frame {
        Node* node;
        std::vector<EdgeList::iterator> edges;
        size_t next = 0;
    };
    const auto open = [&](Node* peeled) {
        Place(peeled->element, direction);
        Frame frame{peeled, {}, 0};
        for (const Entry& entry : back ? peeled->predecessors : peeled->successors)
            frame.edges.push_back(entry.edge);
        return frame;
    };
    std::vector<Frame> stack;
    stack.push_back(open(node));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.edges.size()) {
            RemoveNode(frame.node, direction);
            stack.pop_back();
            continue;
        }
        const EdgeList::iterator edge = frame.edges[frame.next++];
        // Towards the back the neighbour points at the node; towards the
        // front the node points at the neighbour.
        Node* neighbour = back ? edge->from : edge->to;
        RemoveEdge(edge);
        const bool end = back ? neighbour->successors.empty() : neighbour->predecessors.empty();
        if (end && !IsAnchored(neighbour->element))
            stack.push_back(open(neighbour));
    }
}

void TextLayersBuilder::MoveNodes(Layer& nodes, int direction)
{
    for (Node* node : nodes) {
        Place(node->element, direction);
        RemoveNode(node, direction);
    }
    nodes.clear();
}

void TextLayersBuilder::AddToFlow(const ExtractedObjectPtr& object)
{
    flow_.push_back(object);
}

float TextLayersBuilder::GetWeight(const Layer& nodes) const
{
    float weight = 0;
    for (const Node* node : nodes) {
        const Math::Rectangle box = node->element->GetBoundingBox();
        weight += std::fabs(box.x2 - box.x1) * std::fabs(box.y2 - box.y1);
    }
    return weight;
}

void TextLayersBuilder::FinishFlow(const Layer& first, const Layer& second)
{
    FlushFront();
    for (const Node* node : first)
        flow_.push_back(node->element);
    for (const Node* node : second)
        flow_.push_back(node->element);
}

} // namespace Converter
