// The text of one table cell with overlapping strata peeled away: of two
// strata of text blocks lying on top of each other the one of smaller total
// area goes, so that text drawn over other text does not end up twice in
// the cell.
#pragma once

#include "converter/LayersBuilder.h"
#include "converter/TableModel.h"

#include "base/Matrix.h"

#include <memory>
#include <vector>

namespace Core {
class TextBlock;
}

namespace Converter {

class BaseCellTextParamAnalyser;

using TextBlockPtr = std::shared_ptr<Core::TextBlock>;

class CellTextLayerBuilder : public Core::LayersBuilder<TextBlockPtr> {
public:
    // `input`: the cell's blocks; `output` (the caller's) receives every
    // block that overlaps no other, then the blocks of the two strata left
    // at the end.
    CellTextLayerBuilder(const std::vector<TextBlockPtr>* input, std::vector<TextBlockPtr>* output);

    bool Overlaps(TextBlockPtr later, TextBlockPtr earlier) override;
    bool IsAnchor(TextBlockPtr block) override;
    void RemoveChain(Node* node, int side) override;
    void TakeLayer(Layer& layer, int side) override;
    void TakeIsolated(TextBlockPtr block) override;
    float LayerWeight(Layer& layer) override;
    void Finish(Layer& top, Layer& bottom) override;
    // The block's page-space box: blocks overlap only where these meet.
    bool GetBox(const TextBlockPtr& block, Core::OverlapGrid::Box& box) const override;

private:
    std::vector<TextBlockPtr>* output_;
};

// Divides a cell whose text falls into separate bands, side by side or one
// above the other, into a row or a column of sub-cells, one per band, each
// split again the other way; text that forms one band is placed as the
// analyser allows, the rest goes to the overflow list. Works in the reading
// frame of the page rotation the analyser holds.
class CellTextSplitter {
public:
    // Bands side by side (along x of the reading frame) make a row, bands
    // one above the other (along y) a column.
    enum Axis : int { kHorizontal = 0, kVertical = 1 };

    // `input`: the blocks placed in the cell; `overflow` (the caller's)
    // receives the blocks the cell cannot hold.
    CellTextSplitter(std::shared_ptr<Cell> cell, std::vector<TextBlockPtr> input, BaseCellTextParamAnalyser& analyser,
        std::vector<TextBlockPtr>* overflow);

    // Tries one axis; on success the input is empty and the cell holds a
    // row or column item of sub-cells.
    bool SplitCellText(int axis);
    // Splits along the axis or the other one unless the analyser accepts
    // the whole text as it is, else keeps the blocks of distinct lines that
    // the analyser accepts as the cell's text. Returns the blocks left over,
    // which also go to the overflow list.
    std::vector<TextBlockPtr> BuildCellText(int axis);

private:
    void PlaceFirstLines();

    std::shared_ptr<Cell> cell_;
    std::vector<TextBlockPtr> input_;
    BaseCellTextParamAnalyser& analyser_;
    std::vector<TextBlockPtr>* overflow_;
    // Page space to the reading frame and back.
    Math::Matrix toReading_;
    Math::Matrix toPage_;
};

} // namespace Converter
