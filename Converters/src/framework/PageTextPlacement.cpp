#include "converter/PageTextPlacement.h"

#include "converter/CellTextLayers.h"
#include "converter/CellTextParamAnalyser.h"
#include "converter/InvisibleCellBorderAverager.h"
#include "converter/TablePrepass.h"

#include "content/Phrase.h"
#include "text/TextBlock.h"
#include "text/TextBlockAssembler.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace Converter {

namespace {

// The sequence number of the text object a run came from; runs made here
// from other runs have none and count as drawn first.
int32_t SequenceOf(const Core::PhrasesStoreWrapper& store)
{
    if (const auto* wrapper = dynamic_cast<const PhrasesStoreWrapper*>(&store))
        return wrapper->id;
    return 0;
}

// Where the run lies on the page. The box a run keeps is in its upright
// frame, which is page space only for text that is neither turned nor
// mirrored; other text is placed by the page boxes of its phrases.
Math::Rectangle StoreBox(Core::PhrasesStoreWrapper& store, const Core::TextOrientationKey& key)
{
    if (key.angle == 0 && !key.mirrored) {
        if (auto* wrapper = dynamic_cast<PhrasesStoreWrapper*>(&store))
            return wrapper->GetBoundingBox();
        return store.GetBox();
    }
    Math::Rectangle box = store.GetBox();
    bool first = true;
    for (const auto& phrase : store.GetPhrases()) {
        const Math::Rectangle next = phrase->GetBBox();
        const Math::Rectangle ascending(std::min(next.x1, next.x2), std::min(next.y1, next.y2),
            std::max(next.x1, next.x2), std::max(next.y1, next.y2));
        if (first)
            box = ascending;
        else
            box = Math::Rectangle(std::min(box.x1, ascending.x1), std::min(box.y1, ascending.y1),
                std::max(box.x2, ascending.x2), std::max(box.y2, ascending.y2));
        first = false;
    }
    return box;
}

// Text set flush with a table's rules (no padding) reaches past the rule's
// end by the rounding of its glyph boxes.
constexpr float kCellSlack = 0.5f;

// Inclusive on every side, with the slack; the cell's rectangle may run
// either way in y.
bool CellContains(const Math::Rectangle& cell, const Math::Rectangle& box)
{
    const float x0 = std::min(cell.x1, cell.x2) - kCellSlack, x1 = std::max(cell.x1, cell.x2) + kCellSlack;
    const float y0 = std::min(cell.y1, cell.y2) - kCellSlack, y1 = std::max(cell.y1, cell.y2) + kCellSlack;
    const float bx0 = std::min(box.x1, box.x2), bx1 = std::max(box.x1, box.x2);
    const float by0 = std::min(box.y1, box.y2), by1 = std::max(box.y1, box.y2);
    return x0 <= bx0 && bx1 <= x1 && y0 <= by0 && by1 <= y1;
}

// Whether any word of the block is there to show.
bool HasWords(const Core::TextBlock& block)
{
    return std::any_of(block.paragraphs.begin(), block.paragraphs.end(),
        [](const Core::TextParagraph& paragraph) { return !paragraph.words.empty(); });
}

void Report(const ProgressFunction& progress, float value)
{
    if (!progress)
        return;
    // Every entry of a layer weighs the layer's whole share: keep the sum
    // within the page.
    float percent = std::min(value, 100.0f);
    progress(percent);
}

// The runs of `records` waiting in cells become text blocks, filed by the
// lowest sequence number among the runs each cell received.
void BuildCellTexts(CellTextRecordList& records, const Core::TextOrientationKey& key, const ProgressFunction& progress,
    float& base, float step)
{
    for (CellTextRecord& record : records) {
        if (record.pending.empty())
            continue;
        std::vector<TextBlockPtr>& blocks = record.blocks[record.lowestSequence];
        BuildTextBlocks(record.pending, key, blocks, progress, base, step);
        record.pending.clear();
    }
}

bool IsSubCellItem(const Item& item)
{
    return dynamic_cast<const Table*>(&item) == nullptr;
}

void CollectItemTextBlocks(const Item& item, std::vector<TextBlockPtr>& blocks)
{
    if (const auto* cell = dynamic_cast<const Cell*>(&item)) {
        CollectCellTextBlocks(*cell, blocks);
        return;
    }
    for (const auto& child : item.children)
        if (child)
            CollectItemTextBlocks(*child, blocks);
}

// The table's cells hold text, their own or that of the sub-cells their
// split text made.
bool TableHasText(Table& table)
{
    CellList cells;
    table.CollectCells(cells);
    std::vector<TextBlockPtr> blocks;
    for (const auto& cell : cells) {
        CollectCellTextBlocks(*cell, blocks);
        if (!blocks.empty())
            return true;
    }
    return false;
}

int CountColumns(Table& table)
{
    std::vector<Math::Rectangle> rectangles;
    table.CollectRectangles(rectangles);
    std::set<float> edges;
    for (const Math::Rectangle& r : rectangles) {
        edges.insert(std::min(r.x1, r.x2));
        edges.insert(std::max(r.x1, r.x2));
    }
    return static_cast<int>(edges.size()) - 1;
}

void RemoveRecordsOfLayer(CellTextRecordList& records, int32_t layer)
{
    records.erase(std::remove_if(records.begin(), records.end(),
                      [layer](const CellTextRecord& record) { return record.layer == layer; }),
        records.end());
}

} // namespace

void CollectCellTextBlocks(const Cell& cell, std::vector<TextBlockPtr>& blocks)
{
    blocks.insert(blocks.end(), cell.text.begin(), cell.text.end());
    // Nested tables keep their own text; only the sub-cells of a split
    // belong to the cell.
    for (const auto& item : cell.subItems)
        if (item && IsSubCellItem(*item))
            CollectItemTextBlocks(*item, blocks);
}

void CollectCellRecords(const TableLayerList& tables, CellTextRecordList& records)
{
    for (const auto& [table, layer] : tables) {
        if (!table)
            continue;
        CellParentList cells;
        table->CollectCellsWithParent(cells);
        for (auto& [cell, parent] : cells) {
            CellTextRecord record;
            record.item = parent;
            record.cell = cell;
            record.layer = layer;
            records.push_back(std::move(record));
        }
    }
}

void AssignStoresToCells(StoreList& stores, const Core::TextOrientationKey& key, CellTextRecordList& records)
{
    if (records.empty())
        return;
    StoreList left;
    for (auto& store : stores) {
        const int32_t sequence = SequenceOf(*store);
        const Math::Rectangle box = StoreBox(*store, key);
        // The cells of one table do not overlap; a cell that contains
        // another holds a nested table, whose own cell is the one the text
        // belongs to: of the cells containing the run the smallest takes it,
        // the first of equals.
        CellTextRecord* taker = nullptr;
        float takerArea = 0;
        for (CellTextRecord& record : records) {
            const Cell& cell = *record.cell;
            // A background painted after the text would hide it.
            if (cell.background.present && cell.background.wrapperId > sequence)
                continue;
            if (!CellContains(cell.rectangle, box))
                continue;
            const float area =
                std::fabs((cell.rectangle.x2 - cell.rectangle.x1) * (cell.rectangle.y2 - cell.rectangle.y1));
            if (!taker || area < takerArea) {
                taker = &record;
                takerArea = area;
            }
        }
        if (!taker) {
            left.push_back(std::move(store));
            continue;
        }
        taker->lowestSequence = taker->lowestSequence < 0 ? sequence : std::min(taker->lowestSequence, sequence);
        taker->pending.push_back(std::move(store));
    }
    stores = std::move(left);
}

void PlaceTextLayers(std::vector<Core::TextOrientationMap>& textLayers, std::vector<TextBlockPtr>& pageText,
    CellTextRecordList& records, const ProgressFunction& progress)
{
    if (textLayers.empty())
        return;
    float base = 0;
    const float layerShare = 100.0f / static_cast<float>(textLayers.size());
    for (Core::TextOrientationMap& layer : textLayers) {
        for (auto& [key, stores] : layer) {
            AssignStoresToCells(stores, key, records);
            const size_t parts = records.size() + (stores.empty() ? 0 : 1);
            const float step = parts == 0 ? 0 : layerShare / static_cast<float>(parts);
            BuildCellTexts(records, key, progress, base, step);
            if (!stores.empty())
                BuildTextBlocks(stores, key, pageText, progress, base, step);
            for (CellTextRecord& record : records)
                record.lowestSequence = -1;
        }
    }
}

void BuildTextBlocks(StoreList& stores, const Core::TextOrientationKey& key, std::vector<TextBlockPtr>& output,
    const ProgressFunction& progress, float& base, float step)
{
    // A run without phrases has no line to give.
    stores.erase(std::remove_if(stores.begin(), stores.end(),
                     [](const auto& store) { return !store || store->IsEmpty(); }),
        stores.end());
    const size_t start = stores.size();
    Core::TextBlockAssembler assembler;
    // Taking lines keeps the runs left in reading order; a run put back is
    // put in its place.
    std::stable_sort(stores.begin(), stores.end(), Core::CompareRunsReadingOrder);
    // The searches take the runs in as far as they look, so that thousands
    // stacked at one spot are not all scanned for every line.
    assembler.HoldRuns(stores);
    while (assembler.RunsLeft(stores)) {
        std::vector<Core::TextExtractionParagraph> lines;
        lines.emplace_back(assembler.ExtractFirstLine(stores));
        while (assembler.RunsLeft(stores)) {
            Core::TextExtractionLine next = assembler.FindNextLine(lines.back().firstLine, stores);
            if (!next.HasWords())
                break;
            if (!assembler.BlockContinues(lines, next, assembler.TakeInBeside(lines, next, stores))) {
                // Something stands beside the line: it starts a block of
                // its own, read in its turn among the runs left.
                auto store = std::make_shared<Core::PhrasesStoreWrapper>();
                for (const auto& phrase : next.phrases)
                    store->Add(phrase);
                store->Close();
                const auto place = std::upper_bound(stores.begin(), stores.end(), store, Core::CompareRunsReadingOrder);
                stores.insert(place, std::move(store));
                break;
            }
            lines.emplace_back(std::move(next));
        }
        float left = lines.front().x;
        float right = lines.front().x + lines.front().width;
        for (const Core::TextExtractionParagraph& line : lines) {
            left = std::min(left, line.x);
            right = std::max(right, line.x + line.width);
        }
        TextBlockPtr block = Core::BuildTextBlockInPlace(std::move(lines), key);
        // The layout widens a block to its widest word with the space after
        // it; the block's rectangle is the extent of its lines, so that a
        // cell's text box ends where its text does.
        if (block && right > left && block->width > right - left)
            block->width = right - left;
        if (block && HasWords(*block))
            output.push_back(std::move(block));
        const size_t runsLeft = stores.size() + assembler.RunsWaiting();
        Report(progress, base + static_cast<float>(start - runsLeft) * step / static_cast<float>(start));
    }
    base += step;
}

void MoveCoveredCellText(const std::map<int, Math::Rectangle>& boxes, CellTextRecordList& records,
    std::vector<TextBlockPtr>& pageText, int32_t tableLayer)
{
    if (boxes.empty())
        return;
    for (CellTextRecord& record : records) {
        if (record.layer != tableLayer)
            continue;
        for (auto& [layer, blocks] : record.blocks) {
            const int low = std::min(tableLayer, layer);
            const int high = std::max(tableLayer, layer);
            const auto first = boxes.lower_bound(low);
            const auto last = boxes.upper_bound(high);
            if (first == last)
                continue;
            std::vector<TextBlockPtr> kept;
            for (TextBlockPtr& block : blocks) {
                const Math::Rectangle box = block->GetBoundingBox();
                const bool covered = std::any_of(first, last, [&](const auto& entry) {
                    Math::Rectangle overlap = box;
                    return overlap.Intersect(entry.second);
                });
                if (covered)
                    pageText.push_back(std::move(block));
                else
                    kept.push_back(std::move(block));
            }
            blocks = std::move(kept);
        }
    }
}

void LayerCellText(CellTextRecordList& records, std::vector<TextBlockPtr>& pageText)
{
    for (CellTextRecord& record : records) {
        std::vector<TextBlockPtr> all;
        for (const auto& [layer, blocks] : record.blocks)
            all.insert(all.end(), blocks.begin(), blocks.end());
        if (all.size() < 2 || all.size() > kMaxLayeredCellBlocks)
            continue;
        std::vector<TextBlockPtr> kept;
        {
            CellTextLayerBuilder builder(&all, &kept);
            builder.Build();
        }
        const std::unordered_set<const Core::TextBlock*> keep = [&] {
            std::unordered_set<const Core::TextBlock*> set;
            for (const auto& block : kept)
                set.insert(block.get());
            return set;
        }();
        for (auto& [layer, blocks] : record.blocks) {
            for (size_t i = blocks.size(); i-- > 0;) {
                if (keep.count(blocks[i].get()))
                    continue;
                pageText.push_back(std::move(blocks[i]));
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

void FinishCellTexts(const WrapperList& wrappers, TableLayerList& tables, CellTextRecordList& records,
    std::vector<TextBlockPtr>& pageText, const std::shared_ptr<BaseCellTextParamAnalyser>& analyser)
{
    if (analyser)
        for (CellTextRecord& record : records)
            for (auto& [layer, blocks] : record.blocks)
                analyser->SeparateRotatedText(blocks, pageText);

    for (const auto& [table, layer] : tables) {
        ElementSet own;
        table->CollectElements(own, false);
        std::set<const Core::PageElement*> skipped;
        for (const auto& element : own)
            skipped.insert(element.get());
        std::map<int, Math::Rectangle> boxes;
        for (const auto& wrapper : wrappers)
            wrapper->CollectBoundingBox(boxes, skipped);
        MoveCoveredCellText(boxes, records, pageText, layer);
    }

    LayerCellText(records, pageText);

    for (CellTextRecord& record : records) {
        std::vector<TextBlockPtr> blocks;
        for (auto& [layer, entry] : record.blocks)
            blocks.insert(blocks.end(), entry.begin(), entry.end());
        record.blocks.clear();
        if (blocks.empty())
            continue;
        if (!analyser) {
            record.cell->text.insert(record.cell->text.end(), blocks.begin(), blocks.end());
            continue;
        }
        CellTextSplitter splitter(record.cell, std::move(blocks), *analyser, &pageText);
        splitter.BuildCellText(CellTextSplitter::kVertical);
    }

    for (size_t i = 0; i < tables.size();) {
        if (TableHasText(*tables[i].first)) {
            ++i;
            continue;
        }
        RemoveRecordsOfLayer(records, tables[i].second);
        tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(i));
    }

    const float angle = analyser ? static_cast<float>(analyser->GetPageRotation()) : 0.0f;
    for (const auto& [table, layer] : tables)
        if (!table->columnsFromText)
            InvisibleCellBorderAverager(table, angle).AverageBorders();

    if (analyser && analyser->LimitsColumnCount()) {
        const int32_t limit = analyser->GetMaxColumnCount();
        for (size_t i = 0; i < tables.size();) {
            Table& table = *tables[i].first;
            if (limit < 0 || CountColumns(table) <= limit) {
                ++i;
                continue;
            }
            CellList cells;
            table.CollectCells(cells);
            for (const auto& cell : cells)
                CollectCellTextBlocks(*cell, pageText);
            RemoveRecordsOfLayer(records, tables[i].second);
            tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    if (analyser && !analyser->AllowsTextInCells()) {
        for (CellTextRecord& record : records) {
            pageText.insert(pageText.end(), record.cell->text.begin(), record.cell->text.end());
            record.cell->text.clear();
        }
    }
}

} // namespace Converter
