// The text of one table cell with overlapping strata peeled away: of two
// strata of text blocks lying on top of each other the one of smaller total
// area goes, so that text drawn over other text does not end up twice in
// the cell.
#pragma once

#include "converter/LayersBuilder.h"

#include <memory>
#include <vector>

namespace Core {
class TextBlock;
}

namespace Converter {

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

private:
    std::vector<TextBlockPtr>* m_output;
};

} // namespace Converter
