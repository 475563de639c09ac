#include "converter/CellTextLayers.h"

#include "base/Rectangle.h"
#include "base/Tetragon.h"
#include "text/TextBlock.h"

#include <cmath>

namespace Converter {

namespace {

constexpr float kMinimumOverlap = 0.0001f;

// The page-space box of the block's own rectangle, its rotation, flip and
// origin applied.
Math::Rectangle BlockBox(const Core::TextBlock& block)
{
    const Math::Rectangle own(block.x, block.y, block.x + block.width, block.y - block.height);
    return block.RectToQuad(own).GetBoundingRect();
}

} // namespace

CellTextLayerBuilder::CellTextLayerBuilder(const std::vector<TextBlockPtr>* input, std::vector<TextBlockPtr>* output)
    : LayersBuilder(input), m_output(output)
{
}

bool CellTextLayerBuilder::Overlaps(TextBlockPtr later, TextBlockPtr earlier)
{
    if (!later || !earlier)
        return false;
    Math::Rectangle overlap = BlockBox(*later);
    const Math::Rectangle other = BlockBox(*earlier);
    overlap.Intersect(other);
    return std::fabs(overlap.x2 - overlap.x1) >= kMinimumOverlap
        && std::fabs(overlap.y2 - overlap.y1) >= kMinimumOverlap;
}

// Pruning never removes a block.
bool CellTextLayerBuilder::IsAnchor(TextBlockPtr)
{
    return true;
}

void CellTextLayerBuilder::RemoveChain(Node* node, int side)
{
    RemoveNode(node, side);
}

// A peeled stratum is dropped.
void CellTextLayerBuilder::TakeLayer(Layer& layer, int side)
{
    for (Node* node : layer)
        RemoveNode(node, side);
    layer.clear();
}

void CellTextLayerBuilder::TakeIsolated(TextBlockPtr block)
{
    if (m_output)
        m_output->push_back(std::move(block));
}

float CellTextLayerBuilder::LayerWeight(Layer& layer)
{
    float weight = 0;
    for (Node* node : layer) {
        if (!node->element)
            continue;
        const Math::Rectangle box = BlockBox(*node->element);
        weight += std::fabs(box.x2 - box.x1) * std::fabs(box.y2 - box.y1);
    }
    return weight;
}

void CellTextLayerBuilder::Finish(Layer& top, Layer& bottom)
{
    if (!m_output)
        return;
    for (Node* node : top)
        m_output->push_back(node->element);
    for (Node* node : bottom)
        m_output->push_back(node->element);
}

} // namespace Converter
