// The last step of the table pre-pass: every run of the page's text goes
// into a cell of one of the tables just found or into the page's own text,
// as text blocks of lines. Cell text that something drawn later covers, or
// that stands rotated, moves out to the page text; overlapping strata in a
// cell are thinned; the cells' texts are built (split into sub-cells where
// they fall into bands); tables that end up without text, or wider than the
// output allows, are dropped again, their text going to the page text.
#pragma once

#include "converter/BaseConverter.h"
#include "converter/ElementWrappers.h"
#include "converter/TableExtraction.h"
#include "converter/TableModel.h"

#include "base/Rectangle.h"
#include "text/PhrasesStoreWrapper.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Converter {

class BaseCellTextParamAnalyser;

using TextBlockPtr = std::shared_ptr<Core::TextBlock>;
using StoreList = std::vector<std::shared_ptr<Core::PhrasesStoreWrapper>>;
using TableLayerList = std::vector<std::pair<std::shared_ptr<Table>, int32_t>>;

// Cells with more text blocks than this are not thinned: the layers
// builder keeps an edge for every overlapping pair, so text drawn over
// itself thousands of times would take seconds and hundreds of megabytes.
// The cell's text is then built from its blocks as they are, which keeps
// the blocks of separate lines and gives the rest to the page text.
constexpr size_t kMaxLayeredCellBlocks = 500;

// One cell of a table during text placement.
struct CellTextRecord {
    std::shared_ptr<Item> item;
    std::shared_ptr<Cell> cell;
    // The layer number of the cell's table.
    int32_t layer = 0;
    // The lowest sequence number of the runs placed into the cell from the
    // text-layer entry in hand; -1 for none.
    int32_t lowestSequence = -1;
    StoreList pending;
    // The cell's text blocks, by the lowest sequence number of the runs
    // that made them: text of separate strata stays apart.
    std::map<int32_t, std::vector<TextBlockPtr>> blocks;
};

using CellTextRecordList = std::vector<CellTextRecord>;

// One record per cell of every table, in table-list order, cells in tree
// order.
void CollectCellRecords(const TableLayerList& tables, CellTextRecordList& records);

// Each entry of each text layer: runs a cell contains go to that cell, the
// rest becomes page text. Progress runs from 0 to 100 over the layers.
void PlaceTextLayers(std::vector<Core::TextOrientationMap>& textLayers, std::vector<TextBlockPtr>& pageText,
    CellTextRecordList& records, const ProgressFunction& progress);

// Moves the runs of one entry that a cell contains into that cell's
// pending runs (the innermost cell when a nested table's cell contains the
// run too); a cell whose background was painted after the text takes none
// of it. `key` is the runs' orientation.
void AssignStoresToCells(StoreList& stores, const Core::TextOrientationKey& key, CellTextRecordList& records);

// The text blocks of the runs, one line a paragraph, appended to `output`
// in reading order. `key` is the runs' orientation; `base` advances by
// `step` once the runs are used up.
void BuildTextBlocks(StoreList& stores, const Core::TextOrientationKey& key, std::vector<TextBlockPtr>& output,
    const ProgressFunction& progress, float& base, float step);

// Moves the cell text of the table of layer `tableLayer` that one of the
// boxes drawn between the table and that text overlaps to the page text.
void MoveCoveredCellText(const std::map<int, Math::Rectangle>& boxes, CellTextRecordList& records,
    std::vector<TextBlockPtr>& pageText, int32_t tableLayer);

// Thins the overlapping strata of every cell's text (of at most
// kMaxLayeredCellBlocks blocks); the dropped blocks become page text.
void LayerCellText(CellTextRecordList& records, std::vector<TextBlockPtr>& pageText);

// The rest of the pass once the text is placed: rotated and covered text
// out, strata thinned, the cells' texts built, tables without text or with
// too many columns dropped, invisible boundaries averaged.
void FinishCellTexts(const WrapperList& wrappers, TableLayerList& tables, CellTextRecordList& records,
    std::vector<TextBlockPtr>& pageText, const std::shared_ptr<BaseCellTextParamAnalyser>& analyser);

// The text blocks of a cell and of the sub-cells its split text made, in
// tree order.
void CollectCellTextBlocks(const Cell& cell, std::vector<TextBlockPtr>& blocks);

} // namespace Converter
