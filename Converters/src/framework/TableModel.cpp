/*
 * Answers collecting calls over a tree of table items: containers pass a call down to their
 * children, while cells answer with their own rectangle, elements or pointer. A table folds what
 * its cells report into one element set and one bounding box. Items hand out shared pointers to
 * themselves, so listing cells needs a tree owned by shared pointers.
 */
#include "converter/TableModel.h"

#include "base/Tetragon.h"
#include "text/TextBlock.h"

#include <cmath>

namespace Converter {

namespace {

constexpr float kMinimumExtent = 0.0001f;

// One flat side is enough: a box 50 wide and 0 high counts as empty. Absolute values allow either
// corner order, as BlockBox puts the upper y first.
bool IsDegenerate(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1) < kMinimumExtent || std::fabs(box.y2 - box.y1) < kMinimumExtent;
}

Math::Rectangle WithFlags(Math::Rectangle rectangle)
{
    rectangle.flag1 = true;
    rectangle.flag2 = true;
    return rectangle;
}

// The page-space box of the block's own rectangle (its rotation, flip and
// origin applied).
Math::Rectangle BlockBox(const Core::TextBlock& block)
{
    const Math::Rectangle own(block.x, block.y, block.x + block.width, block.y - block.height);
    return WithFlags(block.RectToQuad(own).GetBoundingRect());
}

} // namespace

Item::Item(const Math::Rectangle& itemRectangle) : rectangle(WithFlags(itemRectangle)) {}

void Item::CollectRectangles(std::vector<Math::Rectangle>& rectangles)
{
    for (const auto& child : children)
        child->CollectRectangles(rectangles);
}

void Item::CollectElements(ElementSet& collected, bool includeSubItems)
{
    collected.insert(elements.begin(), elements.end());
    for (const auto& child : children)
        child->CollectElements(collected, includeSubItems);
}

void Item::CollectCells(CellList& cells)
{
    for (const auto& child : children)
        child->CollectCells(cells);
}

void Item::CollectCellsAgain(CellList& cells)
{
    for (const auto& child : children)
        child->CollectCellsAgain(cells);
}

bool Item::HasText()
{
    for (const auto& child : children) {
        if (child->HasText())
            return true;
    }
    return false;
}

void Item::CollectCellsWithParent(CellParentList& cells, const std::shared_ptr<Item>&)
{
    // Cells below get this item as their parent, not the one passed in, so each pair names the
    // nearest container. shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the
    // item.
    const std::shared_ptr<Item> self = shared_from_this();
    for (const auto& child : children)
        child->CollectCellsWithParent(cells, self);
}

Cell::Cell(const Math::Rectangle& cellRectangle, const ElementSet& cellElements, const CellBackground& cellBackground,
    std::shared_ptr<CellBorder> cellBorder)
    : Item(cellRectangle), border(std::move(cellBorder)), background(cellBackground)
{
    elements = cellElements;
}

void Cell::CollectRectangles(std::vector<Math::Rectangle>& rectangles)
{
    rectangles.push_back(rectangle);
    for (const auto& item : subItems)
        item->CollectRectangles(rectangles);
}

void Cell::CollectElements(ElementSet& collected, bool includeSubItems)
{
    collected.insert(elements.begin(), elements.end());
    // Children are asked without sub-items even when the caller wants them; only this cell's own
    // subItems depend on the flag.
    for (const auto& child : children)
        child->CollectElements(collected, false);
    if (!includeSubItems)
        return;
    for (const auto& item : subItems)
        item->CollectElements(collected, true);
}

void Cell::CollectCells(CellList& cells)
{
    cells.push_back(std::static_pointer_cast<Cell>(shared_from_this()));
}

void Cell::CollectCellsAgain(CellList& cells)
{
    cells.push_back(std::static_pointer_cast<Cell>(shared_from_this()));
}

bool Cell::HasText()
{
    return !text.empty();
}

void Cell::CollectCellsWithParent(CellParentList& cells, const std::shared_ptr<Item>& parent)
{
    cells.emplace_back(std::static_pointer_cast<Cell>(shared_from_this()), parent);
}

Math::Rectangle Cell::GetTextBox() const
{
    Math::Rectangle box;
    bool any = false;
    for (const auto& block : text) {
        const Math::Rectangle next = BlockBox(*block);
        // Flat blocks are left out; a cell with no other blocks returns the default-constructed
        // rectangle.
        if (IsDegenerate(next))
            continue;
        if (!any || IsDegenerate(box)) {
            box = next;
            any = true;
            continue;
        }
        box.Unite(next);
    }
    return box;
}

Table::Table(const Math::Point& point) : Item(Math::Rectangle(point.x, point.y, point.x, point.y)) {}

void Table::CollectElements()
{
    CellList cells;
    CollectCells(cells);
    for (const auto& cell : cells) {
        // tableElements_ is added to and not cleared, so a second call keeps earlier elements.
        ElementSet fresh;
        cell->CollectElements(fresh, false);
        tableElements_.insert(fresh.begin(), fresh.end());
    }
}

void Table::ComputeBoundingBox()
{
    CellList cells;
    CollectCells(cells);
    if (cells.empty())
        return;
    Math::Rectangle box = cells.front()->rectangle;
    for (size_t i = 1; i < cells.size(); ++i) {
        const Math::Rectangle& next = cells[i]->rectangle;
        // A flat box is replaced, not united, so its position can't stretch the result: after a
        // flat cell at x 0, one from 100 to 200 makes the box start at 100.
        if (IsDegenerate(box))
            box = next;
        else if (!IsDegenerate(next))
            box.Unite(next);
    }
    rectangle = WithFlags(box);
}

} // namespace Converter
