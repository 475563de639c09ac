/*
 * Builds the XML of one table as a string, from the table's properties and grid down to rows,
 * cells and their text. WriteTable fixes the table at its place on the page and WriteFlowTable
 * lets it follow the text; both then share WriteTableWith. Sizes come from the row and column
 * boundaries in centimetres, and an empty slot in a row is one covered by a spanning cell. A row
 * that does not fit this grid is left out, and the rest of the table is still written.
 */
#include "docx/TableWriter.h"

#include "docx/Properties.h"
#include "docx/TextBlockWriter.h"
#include "docx/VmlShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Converter::WordConverter {

namespace {

constexpr float kTwipsPerCm = 566.92914f;
// 72 points to the inch divided by 2.54, rounded to two decimals.
constexpr float kPointsPerCm = 28.35f;

// Twips are integers in the schemas of both dialects.
std::u16string Twips(float centimetres)
{
    // The product is formed in double and rounded with halves away from zero, so 2.54 cm gives
    // 1440. A negative length stays negative.
    return FormatGeneral(std::round(static_cast<double>(centimetres) * kTwipsPerCm));
}

// A DOCX colour is six hexadecimal digits; the 2003 dialect's tables keep
// the leading "#" its readers were given so far.
std::u16string ColorText(int32_t color, bool docx)
{
    // Room for "#", six digits and the closing zero. The mask keeps the number within six digits,
    // and the padding turns 0xff into "#0000ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(color) & 0xFFFFFFu);
    return docx ? std::u16string(text + 1, text + 7) : std::u16string(text, text + 7);
}

// Halves away from zero.
int RoundAngle(float angle)
{
    return static_cast<int>(angle >= 0 ? std::floor(angle + 0.5f) : std::ceil(angle - 0.5f));
}

// 90 and -270 are the same turn, and so are 270 and -90. Turned text runs along the vertical
// edges, in opposite directions for the two turns; other angles are handled like level text and
// use the horizontal edges.
WritingOrigin OriginFor(const Math::Rectangle& rect, int angle)
{
    // rect: y2 the top edge, y1 the bottom edge.
    if (angle == 90 || angle == -270)
        return {rect.y2, rect.y1, false};
    if (angle == 270 || angle == -90)
        return {rect.y1, rect.y2, true};
    return {rect.x1, rect.x2, false};
}

} // namespace

// Checks that the slots a wide cell covers are empty. A span of 3 sets pending to 2, so two empty
// slots must follow before the next cell; after only one, pending is still 1 and the row is
// refused. A span that runs past the end of the row is not noticed here but in WriteTableRow.
bool TableWriter::IsValidRow(const std::vector<std::shared_ptr<TableCell>>& row)
{
    int pending = 0;
    for (const auto& entry : row) {
        if (!entry) {
            --pending;
            continue;
        }
        if (pending > 0)
            return false;
        if (entry->columnSpan > 1)
            pending = entry->columnSpan - 1;
    }
    return true;
}

std::u16string TableWriter::WriteTable(const TableObject& table) const
{
    return WriteTableWith(table, WriteTableProperties(table));
}

std::u16string TableWriter::WriteFlowTable(const TableObject& table, float indentLeft) const
{
    return WriteTableWith(table, WriteFlowTableProperties(table, indentLeft));
}

// The part both kinds of table share; only the properties passed in differ.
std::u16string TableWriter::WriteTableWith(const TableObject& table, const std::u16string& properties) const
{
    std::u16string text = u"<w:tbl>\n";
    text += properties;
    text += WriteTableGrid(table);
    // The stated row count and the stored rows may differ, so the smaller one keeps the index into
    // cells in range.
    const int rows = std::min<int>(table.rowCount, static_cast<int>(table.cells.size()));
    for (int r = 0; r < rows; ++r) {
        if (IsValidRow(table.cells[r]))
            text += WriteTableRow(table, r);
    }
    text += u"</w:tbl>\n";
    return text;
}

// Makes a floating table, measured from the page's left and top edges, with y2 as the top of the
// rectangle.
std::u16string TableWriter::WriteTableProperties(const TableObject& table) const
{
    const Math::Rectangle& r = table.rect;
    // The schema's order: the position before the width.
    std::u16string text = u"<w:tblPr>\n";
    text += u"<w:tblpPr  w:vertAnchor=\"page\" w:horzAnchor=\"page\" w:tblpX=\"" + Twips(r.x1) + u"\" w:tblpY=\""
        + Twips(r.y2) + u"\"/>\n";
    text += u"<w:tblW w:w=\"" + Twips(std::fabs(r.x2 - r.x1)) + u"\" w:type=\"dxa\"/>\n";
    // No borders for the table as a whole: each cell states its own four through WriteCellBorder.
    text += u"<w:tblBorders>\n</w:tblBorders>\n";
    text += u"</w:tblPr>\n";
    return text;
}

// Without a position element the table stays in the flow of the text, and indentLeft, in
// centimetres, sets how far in it starts.
std::u16string TableWriter::WriteFlowTableProperties(const TableObject& table, float indentLeft) const
{
    const Math::Rectangle& r = table.rect;
    std::u16string text = u"<w:tblPr>\n";
    text += u"<w:tblW w:w=\"" + Twips(std::fabs(r.x2 - r.x1)) + u"\" w:type=\"dxa\"/>\n";
    text += u"<w:tblInd w:w=\"" + Twips(indentLeft) + u"\" w:type=\"dxa\"/>\n";
    text += u"<w:tblBorders>\n</w:tblBorders>\n";
    // The grid's widths as written, whatever the cells hold.
    text += u"<w:tblLayout w:type=\"fixed\"/>\n";
    // No cell margins but those each cell gives: the text keeps its place.
    text +=
        u"<w:tblCellMar>\n<w:left w:w=\"0\" w:type=\"dxa\"/>\n<w:right w:w=\"0\" w:type=\"dxa\"/>\n</w:tblCellMar>\n";
    text += u"</w:tblPr>\n";
    return text;
}

std::u16string TableWriter::WriteTableGrid(const TableObject& table) const
{
    std::u16string text = u"<w:tblGrid>\n";
    const auto& bounds = table.columnBoundaries;
    // Each pair of neighbouring boundaries makes one column: 0, 2 and 5 cm give widths of 1134 and
    // 1701 twips. Starting at 1 also covers an empty list, which gives an empty grid.
    for (size_t i = 1; i < bounds.size(); ++i)
        text += u"<w:gridCol w:w=\"" + Twips(bounds[i] - bounds[i - 1]) + u"\"/>\n";
    text += u"</w:tblGrid>\n";
    return text;
}

// With the exact rule Word keeps the given height whatever the cell holds, so the rows stay where
// the boundaries put them.
std::u16string TableWriter::WriteRowProperties(float height) const
{
    return u"<w:trPr>\n<w:trHeight w:val=\"" + Twips(height) + (context_.docx ? u"\" w:hRule" : u"\" w:h-rule")
        + u"=\"exact\"/>\n</w:trPr>\n";
}

// Returns an empty string for a row that does not fit the boundaries. The text is built locally,
// so a row found wrong halfway leaves no open element in the table.
std::u16string TableWriter::WriteTableRow(const TableObject& table, int row) const
{
    const auto& rows = table.rowBoundaries;
    const auto& columns = table.columnBoundaries;
    // A row lies between two boundaries, so row 2 needs entries 2 and 3.
    if (row < 0 || static_cast<size_t>(row) + 1 >= rows.size())
        return {};
    const auto& entries = table.cells[row];
    std::u16string text = u"<w:tr>\n";
    text += WriteRowProperties(rows[row + 1] - rows[row]);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& cell = entries[i];
        // A covered slot writes nothing, because the w:gridSpan of the cell to its left already
        // accounts for it.
        if (!cell)
            continue;
        const size_t span = static_cast<size_t>(std::max(cell->columnSpan, 1));
        // With 4 slots and 5 boundaries, a cell at 2 may span 2: its last slot is 3 and its right
        // edge is boundary 4. A span of 3 would read past both lists, so the whole row is dropped.
        if (i + span - 1 >= entries.size() || i + span >= columns.size())
            return {};
        // y1 the bottom edge, y2 the top edge.
        const Math::Rectangle rect(columns[i], rows[row + 1], columns[i + span], rows[row]);
        text += WriteTableCell(*cell, rect);
    }
    text += u"</w:tr>\n";
    return text;
}

std::u16string TableWriter::WriteTableCell(const TableCell& cell, const Math::Rectangle& rect) const
{
    // Word requires a paragraph in each cell and reports the document as damaged without one. This
    // one also stands in when a cell has texts but they produce no content.
    static const std::u16string kEmptyParagraph = u"<w:p><w:r><w:t></w:t></w:r></w:p>\n";
    std::u16string text = u"<w:tc>\n";
    text += WriteCellProperties(cell, rect);
    std::u16string content;
    if (!cell.texts.empty())
        content = WriteCellContent(cell, rect);
    text += content.empty() ? kEmptyParagraph : content;
    text += u"</w:tc>\n";
    return text;
}

std::u16string TableWriter::WriteCellProperties(const TableCell& cell, const Math::Rectangle& rect) const
{
    const bool docx = context_.docx;
    // A DOCX cell's properties come in the schema's order: width, span,
    // merge, borders, shading, margins, text direction.
    std::u16string text = u"<w:tcPr>\n";
    text += u"<w:tcW w:w=\"" + Twips(rect.x2 - rect.x1)
        + (docx ? u"\" w:type=\"dxa\"/>\n" : u"\" w:type=\"dxa\" w:h-rule=\"exact\"/>\n");
    const std::u16string shading = cell.shadingPresent
        ? u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + ColorText(cell.shadingColor, docx) + u"\"/>\n"
        : std::u16string();
    if (!docx)
        text += shading;
    text += u"<w:gridSpan w:val=\"" + FormatGeneral(std::max(cell.columnSpan, 1)) + u"\"/>\n";
    std::u16string merge;
    // 1 begins a vertical merge and 2 continues the cell above; with other values the cell stands
    // alone.
    if (cell.verticalMerge == 1)
        merge = docx ? u"<w:vMerge w:val=\"restart\"/>\n" : u"<w:vmerge w:val=\"restart\"/>\n";
    else if (cell.verticalMerge == 2)
        merge = docx ? u"<w:vMerge/>\n" : u"<w:vmerge/>\n";
    if (docx)
        text += merge;
    text += u"<w:tcBorders>\n";
    // The records are stored as left, top, right, bottom but written as top, left, bottom, right,
    // hence the mixed indexes.
    text += WriteCellBorder(u"top", cell.borders[1]);
    text += WriteCellBorder(u"left", cell.borders[0]);
    text += WriteCellBorder(u"bottom", cell.borders[3]);
    text += WriteCellBorder(u"right", cell.borders[2]);
    text += u"</w:tcBorders>\n";
    if (docx)
        text += shading;
    else
        text += merge;
    if (!cell.texts.empty()) {
        const int angle = static_cast<int>(cell.texts.front()->angle);
        std::u16string direction;
        if (angle == 90 || angle == -270)
            direction = docx ? u"<w:textDirection w:val=\"tbRl\"/>\n" : u"<w:textFlow w:val=\"tb-rl\"/>\n";
        else if (angle == 270 || angle == -90)
            direction = docx ? u"<w:textDirection w:val=\"btLr\"/>\n" : u"<w:textFlow w:val=\"bt-lr\"/>\n";
        if (!docx)
            text += direction;
        float minX = cell.texts.front()->rect.x1;
        float maxX = cell.texts.front()->rect.x2;
        // Finds the outermost edges over all blocks. Both edges are compared on each side, so a
        // rectangle with x1 and x2 swapped still counts correctly.
        for (const auto& block : cell.texts) {
            minX = std::min({minX, block->rect.x1, block->rect.x2});
            maxX = std::max({maxX, block->rect.x1, block->rect.x2});
        }
        // The margins are the gaps between the cell's edges and its text: in a cell from 2 to 8 cm
        // with text from 2.5 to 7, they are 0.5 and 1 cm, or 283 and 567 twips. Text that sticks
        // out of the cell gives 0, not a negative margin.
        const float left = std::max(0.0f, minX - rect.x1);
        const float right = std::max(0.0f, rect.x2 - maxX);
        text += u"<w:tcMar>\n";
        if (angle != 90 && angle != -270)
            text += u"<w:left w:w=\"" + Twips(left) + u"\" w:type=\"dxa\"/>\n";
        if (angle != -90 && angle != 270)
            text += u"<w:right w:w=\"" + Twips(right) + u"\" w:type=\"dxa\"/>\n";
        text += u"</w:tcMar>\n";
        if (docx)
            text += direction;
    }
    text += u"</w:tcPr>\n";
    return text;
}

std::u16string TableWriter::WriteCellBorder(const std::u16string& name, const CellBorderRecord& border) const
{
    // A missing border is stated as nil, so the side does not take a line from the table's
    // settings.
    if (!border.present)
        return u"<w:" + name + u" w:val=\"nil\"/>\n";
    if (!context_.docx) {
        return u"<w:" + name + u" w:val=\"single\" w:sz=\"" + FormatFixed5(border.width * kPointsPerCm)
            + u"\" w:color=\"" + ColorText(border.color, false) + u"\"/>\n";
    }
    // Eighths of a point, from 2 to 96 as the schema allows.
    const double eighths = std::clamp(std::round(static_cast<double>(border.width) * kPointsPerCm * 8), 2.0, 96.0);
    // A width of 0.05 cm is 11.34 eighths and is written as 11, while a hairline of 0.005 cm is
    // raised to 2.
    return u"<w:" + name + u" w:val=\"single\" w:sz=\"" + FormatGeneral(eighths) + u"\" w:space=\"0\" w:color=\""
        + ColorText(border.color, true) + u"\"/>\n";
}

// Needs at least one text block, which WriteTableCell checks before calling. The stream is
// declared before the paragraph because the paragraph keeps a pointer to it.
std::u16string TableWriter::WriteCellContent(const TableCell& cell, const Math::Rectangle& rect) const
{
    Common::Utf16StringStream stream;
    ParagraphProperty paragraph(stream, Dialect{context_.wordVersion, context_.docx});
    const TextObject& first = *cell.texts.front();
    if (first.angle != 0) {
        // A turned cell shows its first block only: Word turns a cell's
        // text as a whole.
        const int angle = RoundAngle(first.angle);
        // The origin comes from the block's own rectangle and not from the cell's, which only
        // level text uses.
        WriteFrameParagraphs(context_, stream, first.paragraphs, OriginFor(first.rect, angle));
        return stream.str();
    }
    ExtractedObjectList blocks(cell.texts.begin(), cell.texts.end());
    WriteCellParagraphs(context_, paragraph, blocks, rect);
    return stream.str();
}

} // namespace Converter::WordConverter
