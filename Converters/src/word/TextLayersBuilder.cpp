#include "word/TextLayersBuilder.h"

#include <cmath>

namespace Converter {

TextLayersBuilder::TextLayersBuilder(const ExtractedObjectList* objects, ExtractedObjectList& flow,
    ExtractedObjectList& backList, ExtractedObjectList& frontList)
    : Base(objects), m_flow(flow), m_backList(backList), m_frontList(frontList)
{
}

bool TextLayersBuilder::AreConnected(const ExtractedObjectPtr& first, const ExtractedObjectPtr& second) const
{
    Math::Rectangle overlap = first->GetBoundingBox();
    return overlap.Intersect(second->GetBoundingBox());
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
    return object->IsFlowText();
}

void TextLayersBuilder::Place(const ExtractedObjectPtr& object, int direction)
{
    if (direction != kTowardsFront)
        m_backList.push_back(object);
    else
        m_frontList.insert(m_frontList.begin(), object);
}

void TextLayersBuilder::RemoveEdgeBetween(Node* node, Node* neighbour, int direction)
{
    // Towards the back the neighbour points at the node; towards the front
    // the node points at the neighbour.
    Node* from = direction != kTowardsFront ? neighbour : node;
    Node* to = direction != kTowardsFront ? node : neighbour;
    for (auto it = from->successors.begin(); it != from->successors.end(); ++it) {
        if (it->neighbour == to) {
            RemoveEdge(it, from);
            return;
        }
    }
}

void TextLayersBuilder::PeelNode(Node* node, int direction)
{
    const bool back = direction != kTowardsFront;
    std::vector<Node*> neighbours;
    for (const Entry& entry : back ? node->predecessors : node->successors)
        neighbours.push_back(entry.neighbour);
    Place(node->element, direction);
    for (Node* neighbour : neighbours) {
        RemoveEdgeBetween(node, neighbour, direction);
        const bool end = back ? neighbour->successors.empty() : neighbour->predecessors.empty();
        if (end && !IsAnchored(neighbour->element))
            PeelNode(neighbour, direction);
    }
    RemoveNode(node, direction);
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
    m_flow.push_back(object);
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
    for (const Node* node : first)
        m_flow.push_back(node->element);
    for (const Node* node : second)
        m_flow.push_back(node->element);
}

} // namespace Converter
