/*
 * Finds overlapping text blocks and divides a cell's text into sub-cells, working on page-space
 * bounding boxes. The layer builder supplies the overlap test, weights and removal steps for its
 * LayersBuilder base and appends the blocks that remain to an output list. The splitter turns
 * boxes into the reading direction, groups them into bands along one axis and gives each band a
 * strip of the cell, then tries the other axis inside each strip. Where no split applies, one
 * block per line goes into the cell and the rest is handed on as overflow.
 */
#include "converter/CellTextLayers.h"

#include "converter/CellBorder.h"
#include "converter/CellTextParamAnalyser.h"

#include "base/Rectangle.h"
#include "base/Tetragon.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Converter {

namespace {

constexpr float kMinimumOverlap = 0.0001f;

// The page-space box of the block's own rectangle, its rotation, flip and
// origin applied.
Math::Rectangle BlockBox(const Core::TextBlock& block)
{
    // The block's y is its upper edge and y grows upwards, so the height is subtracted: y 100 with
    // height 12 spans 88 to 100.
    const Math::Rectangle own(block.x, block.y, block.x + block.width, block.y - block.height);
    return block.RectToQuad(own).GetBoundingRect();
}

} // namespace

CellTextLayerBuilder::CellTextLayerBuilder(const std::vector<TextBlockPtr>* input, std::vector<TextBlockPtr>* output)
    : LayersBuilder(input), output_(output)
{
}

bool CellTextLayerBuilder::Overlaps(TextBlockPtr later, TextBlockPtr earlier)
{
    if (!later || !earlier)
        return false;
    Math::Rectangle overlap = BlockBox(*later);
    const Math::Rectangle other = BlockBox(*earlier);
    overlap.Intersect(other);
    // Both sides of the common area must reach the minimum, so blocks that merely share an edge do
    // not count as overlapping.
    return std::fabs(overlap.x2 - overlap.x1) >= kMinimumOverlap
        && std::fabs(overlap.y2 - overlap.y1) >= kMinimumOverlap;
}

// Returns false for a null block, leaving the box untouched; otherwise the result is whatever
// FromCorners reports for the block's page box.
bool CellTextLayerBuilder::GetBox(const TextBlockPtr& block, Core::OverlapGrid::Box& box) const
{
    if (!block)
        return false;
    const Math::Rectangle rectangle = BlockBox(*block);
    return Core::OverlapGrid::FromCorners(rectangle.x1, rectangle.y1, rectangle.x2, rectangle.y2, box);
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
    if (output_)
        output_->push_back(std::move(block));
}

// Sums the page box areas of the layer's blocks. Area shared by two boxes counts twice, and nodes
// without an element add nothing.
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

// Appends the top layer before the bottom one, so the order of the output list tells them apart.
// Without an output list nothing is written.
void CellTextLayerBuilder::Finish(Layer& top, Layer& bottom)
{
    if (!output_)
        return;
    for (Node* node : top)
        output_->push_back(node->element);
    for (Node* node : bottom)
        output_->push_back(node->element);
}

} // namespace Converter

namespace Converter {

namespace {

// The bounding box, ascending, of a rectangle's four corners mapped through
// the matrix.
Math::Rectangle MapBox(const Math::Matrix& matrix, const Math::Rectangle& rectangle)
{
    // All four corners are needed, because after a rotation any of them may become the extreme
    // one.
    const Math::Point corners[4] = {matrix.Transform({rectangle.x1, rectangle.y1}),
        matrix.Transform({rectangle.x2, rectangle.y1}), matrix.Transform({rectangle.x1, rectangle.y2}),
        matrix.Transform({rectangle.x2, rectangle.y2})};
    Math::Rectangle box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const Math::Point& corner : corners) {
        box.x1 = std::min(box.x1, corner.x);
        box.y1 = std::min(box.y1, corner.y);
        box.x2 = std::max(box.x2, corner.x);
        box.y2 = std::max(box.y2, corner.y);
    }
    return box;
}

// An interval along the split axis, in reading coordinates, with the blocks whose boxes fall in
// it.
struct Band {
    float low = 0;
    float high = 0;
    std::vector<TextBlockPtr> blocks;
};

bool Accepts(BaseCellTextParamAnalyser& analyser, const std::vector<TextBlockPtr>& blocks)
{
    return analyser.HasUprightText(blocks) && analyser.HasSeparateLines(blocks);
}

} // namespace

CellTextSplitter::CellTextSplitter(std::shared_ptr<Cell> cell, std::vector<TextBlockPtr> input,
    BaseCellTextParamAnalyser& analyser, std::vector<TextBlockPtr>* overflow)
    : cell_(std::move(cell)), input_(std::move(input)), analyser_(analyser), overflow_(overflow)
{
    float sine = 0;
    float cosine = 1;
    // Turning by the negative page rotation makes text lines run along x and stack along y;
    // toPage_ undoes this for the finished strips.
    Math::GetSinCos(-float(analyser_.GetPageRotation()), sine, cosine);
    toReading_ = Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
    toPage_ = toReading_.GetInverse();
}

// Splits the cell into strips along one axis. With fewer than two bands it returns false and
// leaves input_ and the cell as they were, so the caller can try the other axis. On success the
// blocks belong to the new sub-cells and input_ is empty.
bool CellTextSplitter::SplitCellText(int axis)
{
    if (!cell_)
        return false;
    const bool vertical = axis == kVertical;
    std::vector<Band> bands;
    for (const TextBlockPtr& block : input_) {
        if (!block)
            continue;
        const Math::Rectangle box = MapBox(toReading_, BlockBox(*block));
        Band band{vertical ? box.y1 : box.x1, vertical ? box.y2 : box.x2, {block}};
        // A block can bridge bands that were apart, so the scan repeats until nothing joins. With
        // bands 0 to 10 and 20 to 30, a block from 8 to 22 first grows to 0 to 22 and then to 0 to
        // 30. Intervals that only touch are joined too.
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = bands.begin(); it != bands.end(); ++it) {
                if (it->low <= band.high && band.low <= it->high) {
                    band.low = std::min(band.low, it->low);
                    band.high = std::max(band.high, it->high);
                    band.blocks.insert(band.blocks.end(), it->blocks.begin(), it->blocks.end());
                    bands.erase(it);
                    merged = true;
                    // The erase invalidates the iterator and the band has grown, so the scan
                    // starts again from the first band.
                    break;
                }
            }
        }
        bands.push_back(std::move(band));
    }
    if (bands.size() < 2)
        return false;

    input_.clear();
    std::stable_sort(bands.begin(), bands.end(),
        [](const Band& first, const Band& second) { return first.low < second.low; });
    const Math::Rectangle cellBox = MapBox(toReading_, cell_->rectangle);
    // The outer bands are stretched to the cell's edges and each gap is shared at its middle, so
    // the strips cover the cell without holes. Bands ending at 10 and starting at 20 both move to
    // 15.
    bands.front().low = vertical ? cellBox.y1 : cellBox.x1;
    bands.back().high = vertical ? cellBox.y2 : cellBox.x2;
    for (size_t i = 0; i + 1 < bands.size(); ++i) {
        const float middle = (bands[i].high + bands[i + 1].low) / 2;
        bands[i].high = middle;
        bands[i + 1].low = middle;
    }

    std::shared_ptr<Item> item;
    if (vertical)
        item = std::make_shared<Column>(cell_->rectangle);
    else
        item = std::make_shared<Row>(cell_->rectangle);
    cell_->subItems.push_back(item);
    const Math::Rectangle& outer = cell_->rectangle;
    const BorderParams invisible{};
    // A strip's side takes the parent's border only where it lies exactly on the parent's edge;
    // the cuts between strips stay invisible.
    auto side = [&](int which, bool onEdge) -> BorderParams {
        return onEdge && cell_->border ? cell_->border->GetParams(which) : invisible;
    };
    for (Band& band : bands) {
        Math::Rectangle strip = cellBox;
        if (vertical) {
            strip.y1 = band.low;
            strip.y2 = band.high;
        } else {
            strip.x1 = band.low;
            strip.x2 = band.high;
        }
        const Math::Rectangle page = MapBox(toPage_, strip);
        auto border = std::make_shared<EachSideParamsBorder>(side(0, page.x1 == outer.x1), side(1, page.y2 == outer.y2),
            side(2, page.x2 == outer.x2), side(3, page.y1 == outer.y1));
        auto sub = std::make_shared<Cell>(page, ElementSet{}, cell_->background, border);
        item->children.push_back(sub);
        // The nested splitter gets its own copy of the blocks, so band.blocks is still intact to
        // become the strip's text when no further split is found. The recursion ends because each
        // split leaves fewer blocks per band.
        CellTextSplitter again(sub, band.blocks, analyser_, overflow_);
        if (!again.SplitCellText(vertical ? kHorizontal : kVertical))
            sub->text = std::move(band.blocks);
    }
    return true;
}

// Fills the cell with the first block found on each line; input_ keeps the later blocks that share
// a line with one already chosen. After a block spanning 0 to 10, one spanning 8 to 15 is held
// back. It uses cell_ unchecked, so the caller must have tested it.
void CellTextSplitter::PlaceFirstLines()
{
    std::vector<TextBlockPtr> firstLines;
    std::vector<TextBlockPtr> rest;
    std::vector<std::pair<float, float>> extents;
    for (const TextBlockPtr& block : input_) {
        if (!block)
            continue;
        const Math::Rectangle box = MapBox(toReading_, BlockBox(*block));
        const bool shared = std::any_of(extents.begin(), extents.end(),
            [&](const std::pair<float, float>& extent) { return box.y1 <= extent.second && extent.first <= box.y2; });
        if (shared) {
            rest.push_back(block);
        } else {
            firstLines.push_back(block);
            extents.emplace_back(box.y1, box.y2);
        }
    }
    input_ = std::move(rest);
    // Gives up lines from the end until the analyser accepts what is left, so the earliest blocks
    // have priority.
    while (!firstLines.empty() && !Accepts(analyser_, firstLines)) {
        if (overflow_)
            overflow_->push_back(firstLines.back());
        firstLines.pop_back();
    }
    cell_->text.insert(cell_->text.end(), firstLines.begin(), firstLines.end());
}

std::vector<TextBlockPtr> CellTextSplitter::BuildCellText(int axis)
{
    if (cell_) {
        const int other = axis == kVertical ? kHorizontal : kVertical;
        // The order of the tests matters: acceptable text is never split, and the second axis is
        // tried only after the first has failed. After a successful split input_ is empty, so
        // nothing more is added to the overflow below.
        if (Accepts(analyser_, input_) || (!SplitCellText(axis) && !SplitCellText(other)))
            PlaceFirstLines();
    }
    if (overflow_)
        overflow_->insert(overflow_->end(), input_.begin(), input_.end());
    return input_;
}

} // namespace Converter
