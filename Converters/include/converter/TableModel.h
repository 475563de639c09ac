// The tree table detection builds before a table becomes an extracted
// object: a table of rows or columns of cells, each item with its rectangle
// and the page elements that belong to it. A cell also holds its text, the
// sub-items its split text makes, its border and its background.
#pragma once

#include "base/Point.h"
#include "base/Rectangle.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Core {
class PageElement;
class TextBlock;
} // namespace Core

namespace Converter {

class Cell;
class CellBorder;
class Item;

using ElementSet = std::set<std::shared_ptr<Core::PageElement>>;
using ItemList = std::vector<std::shared_ptr<Item>>;
using CellList = std::vector<std::shared_ptr<Cell>>;
// Each cell with the item it sits in.
using CellParentList = std::vector<std::pair<std::shared_ptr<Cell>, std::shared_ptr<Item>>>;

// Items live in shared pointers: a cell hands itself out through them.
class Item : public std::enable_shared_from_this<Item> {
public:
    explicit Item(const Math::Rectangle& rectangle);
    virtual ~Item() = default;

    virtual void CollectRectangles(std::vector<Math::Rectangle>& rectangles);
    // Own elements, then the children's; a cell adds its sub-items' only
    // when asked to.
    virtual void CollectElements(ElementSet& elements, bool includeSubItems);
    virtual void CollectCells(CellList& cells);
    virtual void CollectCellsAgain(CellList& cells);
    virtual bool HasText();
    // Every cell below with the item that holds it; a cell walked from
    // itself pairs with the parent given.
    virtual void CollectCellsWithParent(CellParentList& cells, const std::shared_ptr<Item>& parent = nullptr);

    Math::Rectangle rectangle;
    ItemList children;
    ElementSet elements;
};

class Row : public Item {
public:
    using Item::Item;
};

class Column : public Item {
public:
    using Item::Item;
};

// A cell background: whether there is one, its 0xRRGGBB colour and the id of
// the element that painted it.
struct CellBackground {
    bool present = false;
    int32_t color = 0;
    int32_t wrapperId = 0;
};

class Cell : public Item {
public:
    Cell(const Math::Rectangle& rectangle, const ElementSet& cellElements, const CellBackground& cellBackground,
        std::shared_ptr<CellBorder> cellBorder);

    void CollectRectangles(std::vector<Math::Rectangle>& rectangles) override;
    void CollectElements(ElementSet& elements, bool includeSubItems) override;
    void CollectCells(CellList& cells) override;
    void CollectCellsAgain(CellList& cells) override;
    bool HasText() override;
    void CollectCellsWithParent(CellParentList& cells, const std::shared_ptr<Item>& parent = nullptr) override;

    std::shared_ptr<CellBorder> GetBorder() const { return border; }
    // The union of the page boxes of the cell's text blocks; blocks of no
    // width or height are left out.
    Math::Rectangle GetTextBox() const;

    std::vector<std::shared_ptr<Core::TextBlock>> text;
    ItemList subItems;
    std::shared_ptr<CellBorder> border;
    CellBackground background;
};

class Table : public Item {
public:
    // The table starts as the point in both corners.
    explicit Table(const Math::Point& point);

    // The element at whose place in content order the table stands.
    void SetElement(std::shared_ptr<Core::PageElement> element) { anchor_ = std::move(element); }
    std::shared_ptr<Core::PageElement> GetElement() const { return anchor_; }

    using Item::CollectElements;
    // Merges every cell's elements (without sub-items) into the table's set.
    void CollectElements();
    const ElementSet& GetTableElements() const { return tableElements_; }
    // The union of the cells' rectangles, skipping cells of no width or
    // height.
    void ComputeBoundingBox();

    // Its invisible column lines run through the gaps of all its rows'
    // text (a table ruled above and below only): they are kept where they
    // are rather than moved band by band.
    bool columnsFromText = false;

private:
    std::shared_ptr<Core::PageElement> anchor_;
    ElementSet tableElements_;
};

} // namespace Converter
