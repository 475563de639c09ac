#include "xlsxout/ExcelExtraction.h"

#include "converter/CellBorder.h"
#include "converter/OverlapGrid.h"
#include "converter/PageTextPlacement.h"
#include "converter/TableModel.h"
#include "xlsxout/CellText.h"
#include "xlsxout/FreeTextGrid.h"

#include "base/Tetragon.h"
#include "content/Phrase.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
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

// The rectangle of one layout line in the block's own space, as the block's
// layout set it: from the line's left edge over its words' advances, from
// its top down by its line height (the words' extent times the paragraph's
// line spacing, or the exact spacing).
Math::Rectangle LayoutLineRect(const Core::TextBlock& block, const LineRange& range)
{
    const Core::TextParagraph& paragraph = block.paragraphs[range.paragraph];
    const auto lineHeight = [&paragraph](size_t first, size_t end) {
        float ascent = 0;
        float descent = 0;
        for (size_t w = first; w < end; ++w) {
            const Core::TextWord& word = paragraph.words[w];
            ascent = w == first ? word.GetAscent() : std::max(ascent, word.GetAscent());
            descent = w == first ? word.GetDescent() : std::min(descent, word.GetDescent());
        }
        const float natural = ascent - descent;
        if (paragraph.lineSpacingMode == 0)
            return paragraph.lineSpacing * natural;
        if (paragraph.lineSpacingMode == 1)
            return paragraph.lineSpacing;
        return natural;
    };
    // The lines before this one, from the paragraph's top.
    float top = paragraph.y - paragraph.spaceBefore;
    size_t line = 0;
    for (; line < paragraph.lineStarts.size(); ++line) {
        const size_t first = static_cast<size_t>(std::max(paragraph.lineStarts[line], 0));
        if (first >= range.first)
            break;
        const size_t end = std::min(paragraph.LineEnd(line), paragraph.words.size());
        if (first < end)
            top -= lineHeight(first, end);
    }
    float left = paragraph.x + paragraph.leftIndent;
    if (line == 0 && paragraph.firstLineIndent > 0)
        left += paragraph.firstLineIndent;
    else if (line > 0 && paragraph.firstLineIndent < 0)
        left -= paragraph.firstLineIndent;
    float width = 0;
    for (size_t w = range.first; w < range.end; ++w)
        width += w + 1 < range.end ? paragraph.words[w].GetAdvance() : paragraph.words[w].GetWidth();
    return Math::Rectangle(left, top - lineHeight(range.first, range.end), left + std::fabs(width), top);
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

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u00A0';
}

// Blanks that end a line show nothing: a cell edge that cuts a phrase of
// blanks leaves them at the end of the cell's text.
void TrimTrailingBlanks(TextLine& line)
{
    while (!line.runs.empty()) {
        std::u16string& text = line.runs.back().text;
        while (!text.empty() && IsBlank(text.back()))
            text.pop_back();
        if (!text.empty())
            return;
        line.runs.pop_back();
    }
}

bool IsBlankSymbol(const Core::CPhrase& phrase, size_t index)
{
    std::u16string text;
    Core::AppendSymbolText(text, phrase, index);
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// The page box of the block's glyphs from the first to the last that shows
// something in each phrase; false when no glyph does.
bool InkBox(const Core::TextBlock& block, Math::Rectangle& box)
{
    bool found = false;
    for (const Core::TextParagraph& paragraph : block.paragraphs)
        for (const Core::TextWord& word : paragraph.words)
            for (const Core::TextWordPart& part : word.parts) {
                if (!part.phrase)
                    continue;
                const Core::CPhrase& phrase = *part.phrase;
                const size_t count = phrase.GetSymbols().size();
                size_t first = 0;
                while (first < count && IsBlankSymbol(phrase, first))
                    ++first;
                if (first == count)
                    continue;
                size_t last = count - 1;
                while (last > first && IsBlankSymbol(phrase, last))
                    --last;
                Math::Rectangle ink = phrase.GetSymbolBBox(static_cast<int>(first));
                const Math::Rectangle end = phrase.GetSymbolBBox(static_cast<int>(last));
                ink = Math::Rectangle(std::min({ink.x1, ink.x2, end.x1, end.x2}),
                    std::min({ink.y1, ink.y2, end.y1, end.y2}), std::max({ink.x1, ink.x2, end.x1, end.x2}),
                    std::max({ink.y1, ink.y2, end.y1, end.y2}));
                if (!found)
                    box = ink;
                else
                    box = Math::Rectangle(std::min(box.x1, ink.x1), std::min(box.y1, ink.y1), std::max(box.x2, ink.x2),
                        std::max(box.y2, ink.y2));
                found = true;
            }
    return found;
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

// A cell's texts in reading order. Angles turn counter-clockwise: text at 90
// reads upwards and its next line lies to the right, so the line with the
// smallest left edge comes first; text at -90 reads downwards and its next
// line lies to the left, so the largest right edge comes first.
void SortTexts(std::vector<std::shared_ptr<TextObject>>& texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        const float angle = a->rotation;
        if (angle == 90 || angle == -270)
            return a->bounds.x0 < b->bounds.x0;
        if (angle == -90 || angle == 270)
            return a->bounds.x1 > b->bounds.x1;
        return a->bounds.y1 < b->bounds.y1;
    });
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

Math::Matrix PageMatrix(int rotation, const Math::Rectangle& cropBox, float scale)
{
    const float k = scale;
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
        TrimTrailingBlanks(line);
        line.height = std::fabs(MapTetragon(matrix, block.RectToQuad(LayoutLineRect(block, range))).Height());
        text->lines.push_back(std::move(line));
    }
    // Upright text is aligned by where its glyphs are: blanks before or
    // after them do not move it towards an edge.
    Math::Rectangle ink;
    if (text->rotation == 0 && InkBox(block, ink)) {
        const Box inked = MapRectangle(matrix, ink);
        if (inked.x0 < text->bounds.x1 && inked.x1 > text->bounds.x0) {
            text->bounds.x0 = std::max(text->bounds.x0, inked.x0);
            text->bounds.x1 = std::min(text->bounds.x1, inked.x1);
        }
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
    // A cell's text is its own and that of the sub-cells into which the
    // page analysis split it.
    std::vector<std::vector<std::shared_ptr<Core::TextBlock>>> texts(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        CollectCellTextBlocks(*cells[i], texts[i]);
    for (const auto& cell : cells) {
        const Box box = MapRectangle(matrix, cell->rectangle);
        boxes.push_back(box);
        rowEdges.insert(box.y0);
        rowEdges.insert(box.y1);
        columnEdges.insert(box.x0);
        columnEdges.insert(box.x1);
    }
    // A cell holding one turned text becomes two columns wide, split at its
    // midpoint, when it covers one row and one column. The block's own angle
    // on the page decides, so that text along the page's axes keeps its cell
    // whole on a page of any /Rotate.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (texts[i].size() != 1 || !texts[i].front())
            continue;
        if (IsQuarterAngle(texts[i].front()->rotation))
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
        for (const auto& block : texts[i])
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

namespace {

// The characters of a block in reading order, with their phrases.
std::vector<Core::TextCharRef> BlockCharacters(const Core::TextBlock& block)
{
    std::vector<Core::TextCharRef> out;
    for (const Core::TextParagraph& paragraph : block.paragraphs)
        for (const Core::TextWord& word : paragraph.words)
            for (const Core::TextWordPart& part : word.parts)
                for (const Core::TextCharRef& character : part.characters)
                    if (character.phrase && character.index < character.phrase->GetSymbols().size())
                        out.push_back(character);
    return out;
}

size_t CountBlockCharacters(const Core::TextBlock& block)
{
    size_t count = 0;
    for (const Core::TextParagraph& paragraph : block.paragraphs)
        for (const Core::TextWord& word : paragraph.words)
            for (const Core::TextWordPart& part : word.parts)
                for (const Core::TextCharRef& character : part.characters)
                    if (character.phrase && character.index < character.phrase->GetSymbols().size())
                        ++count;
    return count;
}

bool IsPile(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks, const std::vector<size_t>& chosen)
{
    if (chosen.size() <= Core::kPileDepth)
        return false;
    std::vector<Core::OverlapGrid::Box> boxes(chosen.size());
    std::vector<bool> present(chosen.size(), false);
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Math::Rectangle r = blocks[chosen[i]]->GetBoundingBox();
        present[i] = Core::OverlapGrid::FromCorners(r.x1, r.y1, r.x2, r.y2, boxes[i]);
    }
    const std::vector<size_t> piles = Core::FindPiles(boxes, present);
    return std::any_of(piles.begin(), piles.end(), [](size_t first) { return first != SIZE_MAX; });
}

bool HasVisibleCharacter(const Core::TextBlock& block)
{
    for (const Core::TextParagraph& paragraph : block.paragraphs)
        for (const Core::TextWord& word : paragraph.words)
            for (const char16_t c : word.GetText())
                if (c != u' ' && c != u'\r' && c != u'\n')
                    return true;
    return false;
}

// How much of the box's width a wide-spaced last character gives: when the
// advance of the last character of the block's last word exceeds twice its
// glyph's width (character or word spacing after it), the width of that
// character's phrase, as long as it is narrower than the box; else 0.
float TrailingSpacing(const Core::TextBlock& block, float boxWidth)
{
    if (block.paragraphs.empty() || block.paragraphs.back().words.empty())
        return 0;
    const Core::TextWord& word = block.paragraphs.back().words.back();
    const Core::TextCharRef* last = nullptr;
    for (const Core::TextWordPart& part : word.parts)
        for (const Core::TextCharRef& character : part.characters)
            if (character.phrase && character.index < character.phrase->GetSymbols().size())
                last = &character;
    if (last == nullptr)
        return 0;
    const Core::CPhrase& phrase = *last->phrase;
    const auto& symbol = phrase.GetSymbols()[last->index];
    const Core::CText_State& state = phrase.GetTextState();
    const float natural = symbol.width * state.font.size * state.horizontalScale / 100;
    if (!(symbol.xAdvance > 2 * natural))
        return 0;
    const float textWidth = phrase.GetTextSize().first;
    return textWidth < std::fabs(boxWidth) ? textWidth : 0;
}

// The smallest glyph width and height over the boxes' blocks give the
// tolerances of the boundary merging; none found gives 0.
std::pair<float, float> GlyphTolerances(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks,
    const std::vector<TextBox>& boxes)
{
    float width = 100;
    float height = 100;
    for (const TextBox& box : boxes)
        for (const size_t b : box.blocks)
            for (const Core::TextCharRef& character : BlockCharacters(*blocks[b])) {
                const Math::Rectangle glyph = character.phrase->GetSymbolBBox(static_cast<int>(character.index));
                width = std::min(width, std::fabs(glyph.x2 - glyph.x1));
                height = std::min(height, std::fabs(glyph.y2 - glyph.y1));
            }
    return {width == 100 ? 0.0f : 0.8f * width, height == 100 ? 0.0f : 0.4f * height};
}

} // namespace

std::vector<Core::TextCharRef> GlyphsLeftToRight(const std::vector<Core::TextCharRef>& characters)
{
    // Each phrase's glyph positions once: its upright origin plus the
    // advances of the glyphs before, scaled into the upright frame.
    std::map<const Core::CPhrase*, std::vector<float>> positions;
    std::vector<std::pair<float, size_t>> order;
    order.reserve(characters.size());
    for (size_t i = 0; i < characters.size(); ++i) {
        const Core::CPhrase& phrase = *characters[i].phrase;
        auto [entry, added] = positions.try_emplace(&phrase);
        if (added) {
            const Math::Matrix frame = phrase.GetRenderingMatrix();
            float advance = 0;
            for (const auto& symbol : phrase.GetSymbols()) {
                entry->second.push_back(frame.e + frame.a * advance);
                advance += symbol.xAdvance;
            }
        }
        const std::vector<float>& x = entry->second;
        order.emplace_back(characters[i].index < x.size() ? x[characters[i].index] : 0.0f, i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Core::TextCharRef> sorted;
    sorted.reserve(characters.size());
    for (const auto& [x, i] : order)
        sorted.push_back(characters[i]);
    return sorted;
}

// The block's rectangle turned by its angle to the page (two corners only),
// lowered by 0.15 of its first line's tallest word, narrowed by a trailing
// spacing and moved inward to hundredths.
GridRect TextBoxRect(const Core::TextBlock& block, int pageRotation)
{
    GridRect rect{block.x, block.y - block.height, block.x + block.width, block.y};
    const float angle = std::fmod(block.rotation - static_cast<float>(pageRotation), 360.0f);
    if (angle != 0) {
        float sine = 0;
        float cosine = 1;
        if (std::fmod(angle, 90.0f) == 0) {
            QuarterSinCos(static_cast<int>(angle), sine, cosine);
        } else {
            const double radians = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
            sine = static_cast<float>(std::sin(radians));
            cosine = static_cast<float>(std::cos(radians));
        }
        const auto turn = [&](float x, float y) {
            return std::pair<float, float>{cosine * x - sine * y, sine * x + cosine * y};
        };
        const auto [ax, ay] = turn(rect.x0, rect.y1);
        const auto [bx, by] = turn(rect.x1, rect.y0);
        rect = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    }
    float tallest = 0;
    if (!block.paragraphs.empty()) {
        const Core::TextParagraph& first = block.paragraphs.front();
        size_t end = first.words.size();
        for (const int32_t start : first.lineStarts)
            if (start > 0) {
                end = std::min(end, static_cast<size_t>(start));
                break;
            }
        for (size_t w = 0; w < end; ++w)
            tallest = std::max(tallest, first.words[w].Measure().second);
    }
    rect.y0 -= 0.15f * tallest;
    rect.y1 -= 0.15f * tallest;
    rect.x1 -= TrailingSpacing(block, rect.x1 - rect.x0);
    rect.x0 = std::ceil(100 * rect.x0) / 100;
    rect.y0 = std::ceil(100 * rect.y0) / 100;
    rect.x1 = std::floor(100 * rect.x1) / 100;
    rect.y1 = std::floor(100 * rect.y1) / 100;
    return rect;
}

namespace {

void AppendGlyph(TextLine& line, const Core::TextCharRef& character, const std::vector<std::u16string>& installed,
    float& fontFactor)
{
    std::u16string text;
    Core::AppendSymbolText(text, *character.phrase, character.index);
    TextRun run = Preprocessing::TextParams(*character.phrase, {});
    fontFactor = std::max(fontFactor, FontHeightFactor(Narrow(run.family)));
    SubstituteFont(run, installed, run.family);
    AppendCharacter(line, run, text);
}

} // namespace

std::shared_ptr<TableObject> BuildFreeTextTable(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks,
    const Math::Matrix& matrix, int rotation, const std::vector<std::u16string>& installedFamilies)
{
    std::vector<TextBox> boxes;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto& block = blocks[b];
        if (!block || block->width == 0 || block->height == 0 || !HasVisibleCharacter(*block))
            continue;
        TextBox box;
        box.pageRotation = rotation;
        box.blocks = {b};
        box.rect = TextBoxRect(*block, rotation);
        const auto characters = BlockCharacters(*block);
        box.characters = characters.size();
        if (!characters.empty())
            box.baselines = {characters.front().phrase->GetRenderingMatrix().f};
        boxes.push_back(std::move(box));
    }
    if (boxes.empty())
        return nullptr;
    const auto [toleranceX, toleranceY] = GlyphTolerances(blocks, boxes);
    std::vector<float> columns;
    std::vector<float> rows;
    const std::vector<GridRow> grid = FreeTextGrid(toleranceX, toleranceY).Build(std::move(boxes), columns, rows);
    if (grid.empty() || columns.size() < 2 || rows.size() < 2)
        return nullptr;

    // Cell texts first: the rows' font factors widen the row heights.
    struct Placed {
        std::shared_ptr<Cell> cell;
        size_t row = 0;
        size_t column = 0;
    };
    std::vector<Placed> placed;
    std::vector<float> rowFactor(grid.size(), 0.0f);
    std::vector<GridRect> rowRect(grid.size());
    Box bounds;
    for (size_t r = 0; r < grid.size(); ++r) {
        for (const TextBox& box : grid[r]) {
            GridRect& united = rowRect[r];
            if (united.IsDegenerate()) {
                united = box.rect;
            } else if (!box.rect.IsDegenerate()) {
                united = {std::min(united.x0, box.rect.x0), std::min(united.y0, box.rect.y0),
                    std::max(united.x1, box.rect.x1), std::max(united.y1, box.rect.y1)};
            }
            const Box mapped =
                MapRectangle(matrix, Math::Rectangle(box.rect.x0, box.rect.y0, box.rect.x1, box.rect.y1));
            bounds.Unite(mapped);
            const bool single = box.blocks.size() == 1;
            const float angle =
                single ? FoldFreeTextAngle(blocks[box.blocks.front()]->rotation, static_cast<float>(rotation)) : 0.0f;
            auto text = std::make_shared<TextObject>(mapped, angle);
            TextLine line;
            // A block's words in reading order, a blank between words and
            // between lines (and after the text already in the line).
            const auto appendBlock = [&](const Core::TextBlock& block) {
                for (const LineRange& range : LinesOf(block)) {
                    float lineHeight = 0;
                    TextLine part = LineText(block, range, lineHeight);
                    line.height = std::max(line.height, lineHeight);
                    if (part.runs.empty())
                        continue;
                    if (!line.runs.empty())
                        line.runs.back().text += u' ';
                    for (TextRun& run : part.runs) {
                        rowFactor[r] = std::max(rowFactor[r], FontHeightFactor(Narrow(run.family)));
                        SubstituteFont(run, installedFamilies, run.family);
                        AppendCharacter(line, run, run.text);
                    }
                }
            };
            if (single) {
                line.height = 0;
                appendBlock(*blocks[box.blocks.front()]);
            } else if (IsPile(blocks, box.blocks)) {
                // Blocks printed on top of each other have no order along
                // the line: each block's text whole, in the order drawn.
                line.height = 0;
                for (const size_t b : box.blocks)
                    appendBlock(*blocks[b]);
            } else {
                // Glyphs of several blocks read left to right.
                std::vector<Core::TextCharRef> characters;
                for (const size_t b : box.blocks) {
                    const auto more = BlockCharacters(*blocks[b]);
                    characters.insert(characters.end(), more.begin(), more.end());
                }
                for (const auto& character : GlyphsLeftToRight(characters))
                    AppendGlyph(line, character, installedFamilies, rowFactor[r]);
            }
            text->lines.push_back(std::move(line));
            auto cell = std::make_shared<Cell>();
            cell->texts.push_back(std::move(text));
            // Spans over the page-space boundaries (rows ascending, bottom first).
            const auto firstColumn = std::find(columns.begin(), columns.end(), box.rect.x0);
            const size_t c0 = firstColumn == columns.end() ? 0 : static_cast<size_t>(firstColumn - columns.begin());
            const auto lastColumn = std::find_if(columns.begin() + static_cast<std::ptrdiff_t>(c0), columns.end(),
                [&](float x) { return x >= box.rect.x1; });
            cell->columnSpan = lastColumn == columns.end()
                ? 1
                : std::max<int32_t>(static_cast<int32_t>(lastColumn - columns.begin()) - static_cast<int32_t>(c0), 1);
            const auto top = std::find(rows.begin(), rows.end(), box.rect.y1);
            const size_t r0 = top == rows.end() ? 0 : static_cast<size_t>(top - rows.begin());
            cell->rowSpan = 1;
            for (size_t j = r0 + 1; j-- > 0;)
                if (rows[j] <= box.rect.y0) {
                    cell->rowSpan = std::max<int32_t>(static_cast<int32_t>(r0 - j), 1);
                    break;
                }
            placed.push_back({std::move(cell), r, static_cast<size_t>(box.column)});
        }
    }
    if (placed.empty())
        return nullptr;

    // Sizes in centimetres: every boundary scaled by 1.1, a column widened
    // by 0.8 of the widest average glyph of the boxes ending on it, a row by
    // its fonts' height factor, each widening carried to the boundaries after.
    constexpr float kPoint = 0.035277776f;
    constexpr float kSizeFactor = 1.1f;
    std::vector<float> columnBoundaries;
    float extra = 0;
    // A merged box counts the characters of all its blocks.
    const auto characterCount = [&blocks](const TextBox& box) {
        size_t count = 0;
        for (const size_t b : box.blocks)
            count += CountBlockCharacters(*blocks[b]);
        return static_cast<float>(std::max<size_t>(count, 1));
    };
    for (const float x : columns) {
        float widest = 0;
        for (const GridRow& row : grid)
            for (const TextBox& box : row)
                if (box.rect.x1 == x)
                    widest = std::max(widest, box.rect.Width() * 0.8f * kPoint / characterCount(box));
        extra += widest;
        columnBoundaries.push_back(x * kPoint * kSizeFactor + extra);
    }
    std::vector<float> ascending;
    extra = 0;
    for (const float y : rows) {
        for (size_t r = grid.size(); r-- > 0;)
            if (!grid[r].empty() && rowRect[r].y1 == y)
                extra += rowFactor[r] * rowRect[r].Height() * kPoint * kSizeFactor;
        ascending.push_back(y * kPoint * kSizeFactor + extra);
    }
    // The worksheet reads the boundaries from the top row down.
    std::vector<float> rowBoundaries;
    for (size_t j = ascending.size(); j-- > 0;)
        rowBoundaries.push_back(ascending.back() - ascending[j]);

    auto table = std::make_shared<TableObject>(bounds);
    table->columnBoundaries = std::move(columnBoundaries);
    table->rowBoundaries = std::move(rowBoundaries);
    table->rowCount = static_cast<int32_t>(grid.size());
    table->columnCount = static_cast<int32_t>(columns.size() - 1);
    table->rows.assign(grid.size(), CellRow(columns.size() - 1));
    for (Placed& p : placed)
        if (p.column < columns.size() - 1 && !table->rows[p.row][p.column])
            table->rows[p.row][p.column] = std::move(p.cell);
    return table;
}

void CellTextParamAnalyser::SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText)
{
    // A worksheet shows a cell's text nowhere but in its cell: text turned
    // by any angle (upside down too) stays, and a cell holding one such
    // text is split at its midpoint by the table step. Only mirrored text
    // leaves.
    TextBlockList kept;
    for (auto& block : cellText) {
        if (block && !block->flipped && std::isfinite(block->rotation))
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
            angles.insert(static_cast<long>(static_cast<float>(referenceAngle_) - block->rotation));
    return angles.size() == 1 && *angles.begin() == 0;
}

} // namespace Converter::ExcelConverter
