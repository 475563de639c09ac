// The geometric layout of a page's free text: text boxes (one or more text
// blocks each) on column and row boundaries derived from the boxes' edges,
// with overlapping boxes merged or pushed apart, narrow columns and low rows
// removed, columns snapped together and wide gaps split. Page space, y up.
#pragma once

#include <cstddef>
#include <vector>

namespace Converter::ExcelConverter {

struct GridRect {
    float x0 = 0;
    float y0 = 0; // bottom
    float x1 = 0;
    float y1 = 0; // top

    float Width() const;
    float Height() const;
    bool IsDegenerate() const;
};

// One or more merged text blocks. `blocks` holds the caller's block indices,
// `baselines` the baseline of each block's first character and
// `characters` the character count of the box's first block.
struct TextBox {
    int pageRotation = 0;
    std::vector<size_t> blocks;
    int column = -1;
    GridRect rect;
    std::vector<float> baselines;
    size_t characters = 0;

    void Merge(const TextBox& other);
};

using GridRow = std::vector<TextBox>;

// The overlap decisions between two boxes.
class IIntersectStartegy {
public:
    virtual ~IIntersectStartegy() = default;
    virtual bool Intersects(const TextBox& a, const TextBox& b, GridRect& overlap) const = 0;
    virtual bool ShouldMerge(const TextBox& a, const TextBox& b) const = 0;
    virtual bool ShouldSeparateColumns(const TextBox& a, const TextBox& b) const = 0;
    virtual bool ShouldSeparateRows(const TextBox& a, const TextBox& b) const = 0;
};

// Merges boxes that share their top-left corner, overlap by more than 0.6 of
// either area or start on one baseline; otherwise separates them along the
// thinner side of the overlap.
class MergeBySqeareStartegy : public IIntersectStartegy {
public:
    bool Intersects(const TextBox& a, const TextBox& b, GridRect& overlap) const override;
    bool ShouldMerge(const TextBox& a, const TextBox& b) const override;
    bool ShouldSeparateColumns(const TextBox& a, const TextBox& b) const override;
    bool ShouldSeparateRows(const TextBox& a, const TextBox& b) const override;
};

class FreeTextGrid {
public:
    FreeTextGrid(float toleranceX, float toleranceY);

    // Lays the boxes out; fills both boundary vectors (ascending) and returns
    // one row per row interval, top row first, each box with its column.
    std::vector<GridRow> Build(std::vector<TextBox> boxes, std::vector<float>& columns, std::vector<float>& rows);

    // The single passes, open for tests.
    void MergeColumnBoundaries(std::vector<TextBox>& boxes, std::vector<float>& columns) const;
    void MergeRowBoundaries(std::vector<TextBox>& boxes, std::vector<float>& rows) const;
    static bool ResolveOverlaps(std::vector<TextBox>& boxes, std::vector<float>& columns, std::vector<float>& rows);
    static void ForceMergeOverlaps(std::vector<TextBox>& boxes, std::vector<float>& rows);
    void RemoveNarrowColumns(std::vector<TextBox>& boxes, std::vector<float>& columns) const;
    void RemoveLowRows(std::vector<TextBox>& boxes, std::vector<float>& rows) const;
    static void DropUnusedColumnBoundaries(const std::vector<TextBox>& boxes, std::vector<float>& columns);
    static void DropUnusedRowBoundaries(const std::vector<TextBox>& boxes, std::vector<float>& rows);
    static void SnapColumns(std::vector<TextBox>& boxes, std::vector<float>& columns, const std::vector<float>& rows);
    static void SplitWideGaps(const std::vector<TextBox>& boxes, std::vector<float>& columns, std::vector<float>& rows);
    static std::vector<GridRow> BuildRows(std::vector<TextBox>& boxes, const std::vector<float>& columns,
        const std::vector<float>& rows);

private:
    float toleranceX_;
    float toleranceY_;
};

} // namespace Converter::ExcelConverter
