/*
 * Judges whether a cell's text blocks can stand together as plain lines, measured against the page
 * rotation. One step moves blocks with unsuitable orientation from the cell's list to the page's
 * list. The two checks then test a list for equal rotation and for lines that do not share a
 * vertical range.
 */
#include "converter/CellTextParamAnalyser.h"

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <utility>

namespace Converter {

namespace {

// The page-space bounding box of the block's own rectangle.
Math::Rectangle PageBox(const Core::TextBlock& block)
{
    return block.RectToQuad(Math::Rectangle(block.x, block.y, block.x + block.width, block.y - block.height))
        .GetBoundingRect();
}

// The rotation by `degrees` counter-clockwise about the origin.
Math::Matrix Rotation(float degrees)
{
    float sine = 0;
    float cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    return Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
}

} // namespace

bool BaseCellTextParamAnalyser::HasSeparateLines(const TextBlockList& blocks)
{
    // Turned back by the page rotation, the reading direction runs along x
    // and lines stack along y.
    const Math::Matrix upright = Rotation(-static_cast<float>(pageRotation_));
    std::vector<std::pair<float, float>> bands;
    for (const auto& block : blocks) {
        const Math::Rectangle box = PageBox(*block);
        const float top = upright.Transform({box.x1, box.y2}).y;
        const float bottom = upright.Transform({box.x2, box.y1}).y;
        const float low = std::min(top, bottom);
        const float high = std::max(top, bottom);
        for (const auto& [otherLow, otherHigh] : bands) {
            // Touching bands count as sharing a line.
            if (low <= otherHigh && otherLow <= high)
                return false;
        }
        bands.emplace_back(low, high);
    }
    return true;
}

// Blocks keep their relative order in both lists. Flipped blocks leave the cell, as does any turn
// other than none or a quarter: on a page at 90, a block at 270 differs by 180 and goes to the
// page text.
void CellTextParamAnalyser::SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText)
{
    const float page = static_cast<float>(GetPageRotation());
    const auto staysInCell = [page](const std::shared_ptr<Core::TextBlock>& block) {
        if (block->flipped)
            return false;
        const float turn = block->rotation - page;
        return turn == 0 || turn == 90 || turn == -90 || turn == 270 || turn == -270;
    };
    TextBlockList kept;
    for (auto& block : cellText) {
        if (staysInCell(block))
            kept.push_back(std::move(block));
        else
            pageText.push_back(std::move(block));
    }
    cellText = std::move(kept);
}

bool CellTextParamAnalyser::HasUprightText(const TextBlockList& blocks)
{
    // A lone block passes at any rotation. With two or more, each must match the page exactly, so
    // a quarter-turned block that may stay in the cell still fails here.
    if (blocks.size() < 2)
        return true;
    const float page = static_cast<float>(GetPageRotation());
    return std::all_of(blocks.begin(), blocks.end(),
        [page](const std::shared_ptr<Core::TextBlock>& block) { return block->rotation == page; });
}

} // namespace Converter
