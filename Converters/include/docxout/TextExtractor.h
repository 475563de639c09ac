// Converter::TextExtractor: one text item (a range of positions of a core
// text block) becomes a text block of the Word flow, with the block's
// paragraphs, every line measured along the text direction and cut into
// pieces at visible gaps, and runs of equal formatting with their links;
// or, for text at an angle, rotated text whose lines are groups of equally
// formatted, equally spaced characters.
#pragma once

#include "converter/ExtractedObjects.h"
#include "word/FontMetricsCorrector.h"

#include "base/Matrix.h"

#include <memory>
#include <vector>

namespace Core {
class CPhrase;
class TextBlock;
} // namespace Core

namespace Converter {

// A place in a text block: a part of a word (one phrase), or, with part
// equal to the word's part count, the end of the word (its separator).
struct TextPosition {
    size_t paragraph = 0;
    size_t word = 0;
    size_t part = 0;
    bool operator==(const TextPosition&) const = default;
};

// A range [begin, end) of a block's positions and the drawing-order index
// of its first element.
struct TextItem {
    std::shared_ptr<Core::TextBlock> block;
    int zOrder = 0;
    TextPosition begin;
    TextPosition end;
};

// The item covering the whole block.
TextItem WholeBlockItem(const std::shared_ptr<Core::TextBlock>& block, int zOrder = 0);

// One visited position with what the builders read of it.
struct VisitedPosition {
    TextPosition position;
    std::shared_ptr<Core::CPhrase> phrase;
    // The end of the last word of a line.
    bool lineEnd = false;
};
// The positions of the item in reading order.
std::vector<VisitedPosition> CollectPositions(const TextItem& item);

class TextExtractor {
public:
    // scale: one point in centimetres; it sets the gap threshold.
    TextExtractor(std::shared_ptr<FontRepository> fontRepository, float scale);

    std::shared_ptr<TextObject> BuildTextObject(const TextItem& item, const ObjectFrame& frame,
        const Math::Matrix& pageMatrix, const LinkList& links);
    std::shared_ptr<RotatedTextObject> BuildRotatedTextObject(const TextItem& item, const ObjectFrame& frame,
        const Math::Matrix& pageMatrix, LinkList links);

    FontMetricsCorrector& Metrics() { return metrics_; }

    // The parts of a phrase cut after its spaces, each with its visible
    // advance, and the visible advance of the whole phrase (text space).
    struct SplitPart {
        std::shared_ptr<Core::CPhrase> phrase;
        float advance = 0;
    };
    static std::vector<SplitPart> SplitAtSpaces(const Core::CPhrase& phrase, float& visibleAdvance);
    static float VisibleAdvance(const Core::CPhrase& phrase);

private:
    FontMetricsCorrector metrics_;
    float scale_;
};

} // namespace Converter
