#include "xlsxout/ExcelExtraction.h"

#include "converter/CellBorder.h"
#include "converter/TableModel.h"
#include "xlsxout/CellText.h"

#include "base/Tetragon.h"
#include "content/Phrase.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Converter::ExcelConverter {

namespace {

// Sine and cosine of a multiple of 90 degrees without rounding noise.
void QuarterSinCos(int degrees, float& sine, float& cosine)
{
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        sine = 1;
        cosine = 0;
        return;
    case 180:
        sine = 0;
        cosine = -1;
        return;
    case 270:
        sine = -1;
        cosine = 0;
        return;
    default:
        sine = 0;
        cosine = 1;
        return;
    }
}

Box BoxOf(const Math::Rectangle& r)
{
    Box box;
    box.x0 = std::min(r.x1, r.x2);
    box.x1 = std::max(r.x1, r.x2);
    box.y0 = std::max(r.y1, r.y2);
    box.y1 = std::min(r.y1, r.y2);
    return box;
}

Box MapTetragon(const Math::Matrix& matrix, Math::Tetragon quad)
{
    matrix.TransformTetragon(quad);
    return BoxOf(quad.GetBoundingRect());
}

float RelativeAngle(float blockRotation, float pageRotation)
{
    return std::fmod(blockRotation - pageRotation, 360.0f);
}

bool IsQuarterAngle(float angle)
{
    return angle == 0 || angle == 90 || angle == -90;
}

// One layout line of a block: its word range.
struct LineRange {
    size_t paragraph = 0;
    size_t first = 0;
    size_t end = 0;
};

std::vector<LineRange> LinesOf(const Core::TextBlock& block)
{
    std::vector<LineRange> lines;
    for (size_t p = 0; p < block.paragraphs.size(); ++p) {
        const Core::TextParagraph& paragraph = block.paragraphs[p];
        if (paragraph.words.empty())
            continue;
        if (paragraph.lineStarts.empty()) {
            lines.push_back({p, 0, paragraph.words.size()});
            continue;
        }
        for (size_t l = 0; l < paragraph.lineStarts.size(); ++l) {
            const size_t first = static_cast<size_t>(std::max(paragraph.lineStarts[l], 0));
            const size_t end = std::min(paragraph.LineEnd(l), paragraph.words.size());
            if (first < end)
                lines.push_back({p, first, end});
        }
    }
    return lines;
}

// The runs of one layout line, words separated by one blank.
TextLine LineText(const Core::TextBlock& block, const LineRange& range, float& height)
{
    TextLine line;
    height = 0;
    const Core::TextParagraph& paragraph = block.paragraphs[range.paragraph];
    for (size_t w = range.first; w < range.end; ++w) {
        const Core::TextWord& word = paragraph.words[w];
        for (const Core::TextWordPart& part : word.parts) {
            if (!part.phrase)
                continue;
            const Preprocessing::TextParams params(*part.phrase, {});
            if (params.text.empty())
                continue;
            AppendCharacter(line, params, params.text);
        }
        if (w + 1 < range.end && !line.runs.empty())
            line.runs.back().text += u' ';
        height = std::max(height, std::fabs(word.GetAscent() - word.GetDescent()));
    }
    height *= kCentimetresPerPoint;
    return line;
}

// The page-space box of a layout line, mapped.
Box LineBox(const Core::TextBlock& block, const LineRange& range, const Math::Matrix& matrix)
{
    const Core::TextParagraph& paragraph = block.paragraphs[range.paragraph];
    Box box;
    for (size_t w = range.first; w < range.end; ++w) {
        const Math::Rectangle wordBox = paragraph.words[w].GetBBox();
        box.Unite(MapTetragon(matrix, block.RectToQuad(wordBox)));
    }
    return box;
}

bool HasVisibleText(const TextLine& line)
{
    for (const TextRun& run : line.runs)
        for (const char16_t c : run.text)
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0xA0)
                return true;
    return false;
}

size_t IndexOf(const std::vector<float>& values, float value)
{
    const auto found = std::find(values.begin(), values.end(), value);
    return static_cast<size_t>(found - values.begin());
}

// Source side read for target side s on a page turned by the rotation.
int SourceSide(int side, int rotation)
{
    switch (((rotation % 360) + 360) % 360) {
    case 90: return (side + 3) % 4;
    case 180: return (side + 2) % 4;
    case 270: return (side + 1) % 4;
    default: return side;
    }
}

void SortTexts(std::vector<std::shared_ptr<TextObject>>& texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        const float angle = a->rotation;
        if (angle == 90 || angle == -270)
            return a->bounds.x1 > b->bounds.x1;
        if (angle == -90 || angle == 270)
            return a->bounds.x0 < b->bounds.x0;
        return a->bounds.y1 < b->bounds.y1;
    });
}

// Values closer than the tolerance share one boundary (the first met).
std::vector<float> ClusterValues(std::vector<float> values, float tolerance)
{
    std::sort(values.begin(), values.end());
    std::vector<float> out;
    for (const float v : values)
        if (out.empty() || v - out.back() > tolerance)
            out.push_back(v);
    return out;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

size_t ClusterIndex(const std::vector<float>& clusters, float value, float tolerance)
{
    for (size_t i = clusters.size(); i-- > 0;)
        if (value >= clusters[i] - tolerance)
            return i;
    return 0;
}

} // namespace

Math::Matrix PageMatrix(int rotation, const Math::Rectangle& cropBox)
{
    const float k = kCentimetresPerPoint;
    Math::Matrix m(k, 0, 0, -k, 0, 0);
    float sine = 0;
    float cosine = 1;
    QuarterSinCos(-rotation, sine, cosine);
    m = Math::Matrix(cosine, sine, -sine, cosine, 0, 0) * m;
    Math::Tetragon corners(cropBox);
    m.TransformTetragon(corners);
    const Math::Rectangle bounds = corners.GetBoundingRect();
    return m * Math::Matrix(1, 0, 0, 1, -std::min(bounds.x1, bounds.x2), -std::min(bounds.y1, bounds.y2));
}

Box MapRectangle(const Math::Matrix& matrix, const Math::Rectangle& rectangle)
{
    return MapTetragon(matrix, Math::Tetragon(rectangle));
}

std::shared_ptr<TextObject> BuildTextObject(const Core::TextBlock& block, const Math::Matrix& matrix,
    float pageRotation)
{
    auto text = std::make_shared<TextObject>(MapRectangle(matrix, block.GetBoundingBox()),
        RelativeAngle(block.rotation, pageRotation));
    for (const LineRange& range : LinesOf(block)) {
        float height = 0;
        TextLine line = LineText(block, range, height);
        line.height = height;
        text->lines.push_back(std::move(line));
    }
    return text;
}

std::shared_ptr<TableObject> CreateTable(const ::Converter::Table& source, const Math::Matrix& matrix, int rotation)
{
    CellList cells;
    const_cast<::Converter::Table&>(source).CollectCells(cells);
    auto table = std::make_shared<TableObject>(MapRectangle(matrix, source.rectangle));

    std::set<float> rowEdges;
    std::set<float> columnEdges;
    std::vector<Box> boxes;
    for (const auto& cell : cells) {
        const Box box = MapRectangle(matrix, cell->rectangle);
        boxes.push_back(box);
        rowEdges.insert(box.y0);
        rowEdges.insert(box.y1);
        columnEdges.insert(box.x0);
        columnEdges.insert(box.x1);
    }
    // A cell holding one turned text becomes two columns wide, split at its
    // midpoint, when it covers one row and one column.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i]->text.size() != 1 || !cells[i]->text.front())
            continue;
        if (IsQuarterAngle(RelativeAngle(cells[i]->text.front()->rotation, static_cast<float>(rotation))))
            continue;
        const Box& box = boxes[i];
        const auto rowSpan = std::distance(rowEdges.lower_bound(box.y1), rowEdges.lower_bound(box.y0));
        const auto columnSpan = std::distance(columnEdges.lower_bound(box.x0), columnEdges.lower_bound(box.x1));
        if (rowSpan == 1 && columnSpan == 1)
            columnEdges.insert(box.x0 + (box.x1 - box.x0) * 0.5f);
    }
    table->rowBoundaries.assign(rowEdges.begin(), rowEdges.end());
    table->columnBoundaries.assign(columnEdges.begin(), columnEdges.end());
    table->rowCount = std::max<int32_t>(static_cast<int32_t>(table->rowBoundaries.size()) - 1, 0);
    table->columnCount = std::max<int32_t>(static_cast<int32_t>(table->columnBoundaries.size()) - 1, 0);
    table->rows.assign(static_cast<size_t>(table->rowCount), CellRow(static_cast<size_t>(table->columnCount)));

    for (size_t i = 0; i < cells.size(); ++i) {
        const Box& box = boxes[i];
        CellPosition position;
        position.firstColumn = IndexOf(table->columnBoundaries, box.x0);
        position.endColumn = IndexOf(table->columnBoundaries, box.x1);
        position.firstRow = IndexOf(table->rowBoundaries, box.y1);
        position.endRow = IndexOf(table->rowBoundaries, box.y0);
        if (position.firstRow >= static_cast<size_t>(table->rowCount)
            || position.firstColumn >= static_cast<size_t>(table->columnCount))
            continue;
        auto& slot = table->rows[position.firstRow][position.firstColumn];
        if (slot)
            continue;
        auto cell = std::make_shared<Cell>();
        for (const auto& block : cells[i]->text)
            if (block)
                cell->texts.push_back(BuildTextObject(*block, matrix, static_cast<float>(rotation)));
        SortTexts(cell->texts);
        if (!cell->texts.empty())
            ArrangeCellText(cell->texts, CellRect(*table, position));
        if (const auto& border = cells[i]->border) {
            for (int side = 0; side < 4; ++side) {
                const int from = SourceSide(side, rotation);
                cell->borders[static_cast<size_t>(side)] =
                    CellBorderSide{border->GetColor(from), border->GetWidth(from), border->IsVisible(from)};
            }
        }
        // Ends that lie before their starts (or were not found) span one.
        const auto span = [](size_t first, size_t end, size_t count) {
            return end > first && end < count ? static_cast<int32_t>(end - first) : 1;
        };
        cell->rowSpan = span(position.firstRow, position.endRow, table->rowBoundaries.size());
        cell->columnSpan = span(position.firstColumn, position.endColumn, table->columnBoundaries.size());
        cell->hasFill = cells[i]->background.present;
        cell->fillColour = cells[i]->background.color;
        slot = std::move(cell);
    }
    return table;
}

std::shared_ptr<TableObject> BuildFreeTextTable(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks,
    const Math::Matrix& matrix, int rotation, const std::vector<std::u16string>& installedFamilies)
{
    struct PlacedLine {
        TextLine line;
        Box box;
        float blockLeft = 0;
        float angle = 0;
        // The largest height factor of the line's font families.
        float fontFactor = 0;
    };
    std::vector<PlacedLine> placed;
    for (const auto& block : blocks) {
        if (!block)
            continue;
        const Box blockBox = MapRectangle(matrix, block->GetBoundingBox());
        const float angle = FoldFreeTextAngle(block->rotation, static_cast<float>(rotation));
        for (const LineRange& range : LinesOf(*block)) {
            float height = 0;
            TextLine line = LineText(*block, range, height);
            if (!HasVisibleText(line))
                continue;
            line.height = height;
            float fontFactor = 0;
            for (TextRun& run : line.runs) {
                fontFactor = std::max(fontFactor, FontHeightFactor(Narrow(run.family)));
                SubstituteFont(run, installedFamilies, run.family);
            }
            Box box = LineBox(*block, range, matrix);
            if (box.IsDegenerate())
                box = blockBox;
            placed.push_back({std::move(line), box, blockBox.x0, angle, fontFactor});
        }
    }
    if (placed.empty())
        return nullptr;
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedLine& a, const PlacedLine& b) {
        return a.box.y1 < b.box.y1 || (a.box.y1 == b.box.y1 && a.box.x0 < b.box.x0);
    });

    // Lines whose tops lie within half a line of the row's first share it.
    std::vector<size_t> rowOf(placed.size());
    std::vector<float> rowTops;
    for (size_t i = 0; i < placed.size(); ++i) {
        const float tolerance = 0.5f * std::max(placed[i].box.Height(), 0.1f);
        if (rowTops.empty() || placed[i].box.y1 - rowTops.back() > tolerance)
            rowTops.push_back(placed[i].box.y1);
        rowOf[i] = rowTops.size() - 1;
    }
    // Columns come from the rows that hold several lines side by side; a
    // line alone in its row goes to the column at or left of its start, so
    // that prose adds no boundary between the columns of a table.
    constexpr float kColumnTolerance = 0.3f;
    std::vector<size_t> linesInRow(rowTops.size());
    for (const size_t row : rowOf)
        ++linesInRow[row];
    std::vector<float> lefts;
    float leftmost = placed.front().blockLeft;
    float right = 0;
    float bottom = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (linesInRow[rowOf[i]] > 1)
            lefts.push_back(placed[i].blockLeft);
        leftmost = std::min(leftmost, placed[i].blockLeft);
        right = std::max(right, placed[i].box.x1);
        bottom = std::max(bottom, placed[i].box.y0);
    }
    lefts.push_back(leftmost);
    std::vector<float> columns = ClusterValues(lefts, kColumnTolerance);
    columns.push_back(std::max(right, columns.back() + 0.1f));

    Box bounds;
    for (const PlacedLine& line : placed)
        bounds.Unite(line.box);
    auto table = std::make_shared<TableObject>(bounds);
    std::vector<float> rowBoundaries = rowTops;
    rowBoundaries.push_back(std::max(bottom, rowTops.back() + 0.1f));

    // Sizes: every boundary scaled by 1.1; a row widened by its fonts'
    // height factor, a column by 0.8 of the widest average glyph of the
    // lines that end in it, each widening carried to the boundaries after.
    std::vector<float> rowFactor(rowTops.size(), 0.0f);
    std::vector<float> columnExtra(columns.size(), 0.0f);
    for (size_t i = 0; i < placed.size(); ++i) {
        rowFactor[rowOf[i]] = std::max(rowFactor[rowOf[i]], placed[i].fontFactor);
        const size_t column =
            std::min(ClusterIndex(columns, placed[i].blockLeft, kColumnTolerance), columns.size() - 2);
        size_t characters = 0;
        for (const TextRun& run : placed[i].line.runs)
            characters += run.text.size();
        const float glyph =
            std::fabs(placed[i].box.Width()) * 0.8f / static_cast<float>(std::max<size_t>(characters, 1));
        columnExtra[column + 1] = std::max(columnExtra[column + 1], glyph);
    }
    constexpr float kSizeFactor = 1.1f;
    float extra = 0;
    for (size_t j = 0; j < rowBoundaries.size(); ++j) {
        if (j > 0)
            extra += rowFactor[j - 1] * std::fabs(rowBoundaries[j] - rowBoundaries[j - 1]) * kSizeFactor;
        rowBoundaries[j] = rowBoundaries[j] * kSizeFactor + extra;
    }
    extra = 0;
    std::vector<float> columnBoundaries = columns;
    for (size_t i = 0; i < columnBoundaries.size(); ++i) {
        extra += columnExtra[i];
        columnBoundaries[i] = columnBoundaries[i] * kSizeFactor + extra;
    }
    table->rowBoundaries = std::move(rowBoundaries);
    table->columnBoundaries = std::move(columnBoundaries);
    table->rowCount = static_cast<int32_t>(rowTops.size());
    table->columnCount = static_cast<int32_t>(columns.size() - 1);
    table->rows.assign(rowTops.size(), CellRow(columns.size() - 1));
    for (size_t i = 0; i < placed.size(); ++i) {
        const size_t column = ClusterIndex(columns, placed[i].blockLeft, kColumnTolerance);
        auto& slot = table->rows[rowOf[i]][std::min(column, columns.size() - 2)];
        if (!slot) {
            slot = std::make_shared<Cell>();
            slot->texts.push_back(std::make_shared<TextObject>(placed[i].box, placed[i].angle));
        }
        TextObject& text = *slot->texts.front();
        // Two lines in one slot read as one line, a blank between them.
        if (!text.lines.empty() && !text.lines.back().runs.empty() && !placed[i].line.runs.empty()) {
            text.lines.back().runs.back().text += u' ';
            for (const TextRun& run : placed[i].line.runs)
                AppendCharacter(text.lines.back(), run, run.text);
        } else {
            text.lines.push_back(std::move(placed[i].line));
        }
        text.bounds.Unite(placed[i].box);
    }
    return table;
}

void CellTextParamAnalyser::SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText)
{
    TextBlockList kept;
    for (auto& block : cellText) {
        const float difference = block ? static_cast<float>(m_referenceAngle) - block->rotation : 0;
        if (block && !block->flipped && difference >= -90 && difference <= 90)
            kept.push_back(std::move(block));
        else
            pageText.push_back(std::move(block));
    }
    cellText = std::move(kept);
}

bool CellTextParamAnalyser::HasUprightText(const TextBlockList& blocks)
{
    if (blocks.size() < 2)
        return true;
    std::set<long> angles;
    for (const auto& block : blocks)
        if (block && std::isfinite(block->rotation))
            angles.insert(static_cast<long>(static_cast<float>(m_referenceAngle) - block->rotation));
    return angles.size() == 1 && *angles.begin() == 0;
}

} // namespace Converter::ExcelConverter
