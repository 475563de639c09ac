/*
 * Builds an Excel XML spreadsheet as UTF-16 text and saves it to disk. WriteWorksheet turns one
 * table into a Worksheet element, asking StyleManager for a style id per cell, and RichText or
 * NumberText supplies the cell content. WorkbookText then joins the collected styles and the
 * finished worksheets, and WriteWorkbookFile stores the result under a generated name. Worksheets
 * must be built first, with the same StyleManager, because the Styles block precedes them in the
 * file but is known only once their cells have been visited.
 */
#include "xlsxout/WorkbookWriter.h"

#include "converter/PathFunctions.h"
#include "converter/ReadingOrder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace Converter::ExcelConverter {

namespace {

constexpr double kPointsPerCentimetre = 28.35;
const char16_t* const kHtmlNamespace = u"http://www.w3.org/TR/REC-html40";

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Number(long value)
{
    return Widen(std::to_string(value));
}

std::u16string Attribute(const char16_t* name, const std::u16string& value)
{
    return std::u16string(u" ") + name + u"=\"" + value + u"\"";
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The defaults show up only when a text has no runs at all: its blank lines are then written in
// size 12, black, with an empty face name.
struct RunFormat {
    std::u16string face;
    long size = 12;
    int32_t colour = 0;
    bool bold = false;
    bool italic = false;
};

RunFormat FormatOf(const TextRun& run)
{
    RunFormat format;
    format.face = RunFace(run.family);
    // Sizes are cut to whole numbers, so 11.9 becomes 11 and 0.8 becomes 0. The range check keeps
    // the cast defined; a size that fails it also becomes 0, which makes RichText leave the run
    // out.
    format.size = std::isfinite(run.size) && std::fabs(run.size) < 1e6f ? static_cast<long>(run.size) : 0;
    format.colour = static_cast<int32_t>(run.fillColor & 0xFFFFFFu);
    format.bold = run.bold;
    format.italic = run.italic;
    return format;
}

// Expects text that is already escaped. The line break is added after escaping, since its
// ampersand would otherwise be escaped too, and the tags close in reverse order to keep the XML
// well formed.
void WriteRunElement(std::u16string& out, const RunFormat& format, const std::u16string& escapedText, bool lineBreak)
{
    if (format.bold)
        out += u"<B>";
    if (format.italic)
        out += u"<I>";
    out += u"<Font" + Attribute(u"html:Size", Number(format.size)) + Attribute(u"html:Face", EscapeXml(format.face))
        + Attribute(u"html:Color", ColourText(format.colour)) + u">";
    out += escapedText;
    if (lineBreak)
        out += u"&#10;";
    out += u"</Font>";
    if (format.italic)
        out += u"</I>";
    if (format.bold)
        out += u"</B>";
}

std::u16string RichText(const TextObject& text)
{
    RunFormat current;
    // Blank lines at the top have no run before them, so they borrow the format of the first run
    // that follows.
    for (const TextLine& line : text.lines)
        if (!line.runs.empty()) {
            current = FormatOf(line.runs.front());
            break;
        }
    std::u16string out;
    for (size_t l = 0; l < text.lines.size(); ++l) {
        const TextLine& line = text.lines[l];
        if (line.runs.empty()) {
            // A blank line becomes a break on its own, in the format of the last run written.
            WriteRunElement(out, current, u"", true);
            continue;
        }
        const bool lastLine = l + 1 == text.lines.size();
        for (size_t r = 0; r < line.runs.size(); ++r) {
            const RunFormat format = FormatOf(line.runs[r]);
            if (format.size <= 0)
                continue;
            // Right-to-left words come from the page in drawing order;
            // the reader shows cell text by the bidirectional algorithm.
            WriteRunElement(out, format, EscapeXml(ToLogicalOrder(line.runs[r].text)),
                r + 1 == line.runs.size() && !lastLine);
            current = format;
        }
    }
    return out;
}

// A number's value is its text as the page shows it: the flag is only set
// on text written the way the reader shows the number.
std::u16string NumberText(const TextObject& text)
{
    if (text.lines.empty() || text.lines.back().runs.empty())
        return {};
    // Escaping keeps a flag set by other means from breaking the file.
    return EscapeXml(text.lines.back().runs.back().text);
}

void WriteData(std::u16string& out, const TextObject& text)
{
    out += u"<ss:Data" + Attribute(u"ss:Type", text.smallNumber ? u"Number" : u"String")
        + Attribute(u"xmlns", kHtmlNamespace) + u">";
    out += text.smallNumber ? NumberText(text) : RichText(text);
    out += u"</ss:Data>\n";
}

// A cell that starts inside the span of a cell to its left makes the row
// unwritable: each covered column needs a null slot.
bool RowIsConsistent(const CellRow& row)
{
    // Counts the covered columns still to come. A span of 3 sets it to 2 and two null slots bring
    // it to 0, so the next cell is accepted; after only one null slot it is 1 and the row is
    // refused. Further empty slots take it below zero, which does no harm because only a positive
    // count matters.
    long pending = 0;
    for (const auto& slot : row) {
        if (!slot) {
            --pending;
            continue;
        }
        if (pending > 0)
            return false;
        if (slot->columnSpan > 1)
            pending = slot->columnSpan - 1;
    }
    return true;
}

} // namespace

std::u16string EscapeXml(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Each continue acts on the for loop, not the switch, so an escaped character skips the
        // checks below.
        switch (c) {
        case u'&': out += u"&amp;"; continue;
        case u'<': out += u"&lt;"; continue;
        case u'>': out += u"&gt;"; continue;
        case u'"': out += u"&quot;"; continue;
        case u'\'': out += u"&apos;"; continue;
        default: break;
        }
        // Characters XML does not allow (controls, U+FFFE, U+FFFF, a lone
        // surrogate) would make the whole file unreadable; they are dropped.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            continue;
        if (IsHighSurrogate(c)) {
            if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                out += c;
                // Advancing i consumes the low half together with the high one; otherwise the next
                // pass would take it for a lone surrogate and drop it.
                out += text[++i];
            }
            continue;
        }
        if (IsLowSurrogate(c))
            continue;
        out += c;
    }
    return out;
}

// Keeps the low 24 bits and writes six hex digits, highest first, with leading zeros: 255 gives
// #0000ff.
std::u16string ColourText(int32_t colour)
{
    static const char16_t kDigits[] = u"0123456789abcdef";
    const uint32_t value = static_cast<uint32_t>(colour) & 0xFFFFFFu;
    std::u16string out = u"#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
    return out;
}

// Strips the tag that PDF puts before the name of a subset font, six capitals and a plus sign:
// ABCDEF+Arial gives Arial, while abcdef+Arial is returned unchanged. The minimum of 8 characters
// guarantees a name remains after the plus.
std::u16string RunFace(const std::u16string& family)
{
    if (family.size() < 8 || family[6] != u'+')
        return family;
    for (size_t i = 0; i < 6; ++i)
        if (family[i] < u'A' || family[i] > u'Z')
            return family;
    return family.substr(7);
}

long WidthInPoints(float centimetres)
{
    const double points = static_cast<double>(centimetres) * kPointsPerCentimetre;
    // Rejects values that lround might not fit into a long. For normal input, 2.54 cm is 72.009
    // points and gives 72.
    if (!std::isfinite(points) || std::fabs(points) > 1e9)
        return 0;
    return std::lround(points);
}

std::u16string HeightText(float centimetres)
{
    // The absolute value makes the result the same whether row boundaries rise or fall.
    const double points = std::fabs(static_cast<double>(centimetres)) * kPointsPerCentimetre;
    char buffer[64];
    // Six significant digits, written with a point in any locale: 1 cm gives 28.35.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, points, std::chars_format::general, 6);
    return result.ec == std::errc{} ? Widen(std::string(buffer, result.ptr)) : u"0";
}

std::u16string WriteWorksheet(const TableObject& table, size_t sheetNumber, StyleManager& styles)
{
    std::u16string out;
    out += u"<Worksheet" + Attribute(u"ss:Name", u"Table " + Widen(std::to_string(sheetNumber))) + u">\n";
    out += u"<Table>\n";
    const auto& columns = table.columnBoundaries;
    // Each column lies between two neighbouring boundaries, so four boundaries give three columns,
    // and i serves directly as the column index, which starts at 1.
    for (size_t i = 1; i < columns.size(); ++i)
        out += u"<Column" + Attribute(u"ss:Index", Number(static_cast<long>(i))) + u" ss:AutoFitWidth=\"0\""
            + Attribute(u"ss:Width", Number(WidthInPoints(columns[i] - columns[i - 1]))) + u"/>\n";
    const auto& boundaries = table.rowBoundaries;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const CellRow& row = table.rows[r];
        // A skipped row leaves a gap, but the rows after it stay in place because each one states
        // its own index.
        if (!RowIsConsistent(row))
            continue;
        // A row without both boundaries (a malformed table) gets no height.
        const float height = r + 1 < boundaries.size() ? boundaries[r + 1] - boundaries[r] : 0.0f;
        out += u"<Row" + Attribute(u"ss:Index", Number(static_cast<long>(r + 1))) + u" ss:AutoFitHeight=\"0\""
            + Attribute(u"ss:Height", HeightText(height)) + u">\n";
        for (size_t c = 0; c < row.size(); ++c) {
            const auto& cell = row[c];
            if (!cell)
                continue;
            out += u"<Cell" + Attribute(u"ss:Index", Number(static_cast<long>(c + 1)));
            // MergeAcross and MergeDown count the cells added to the first, so a span of 3 is
            // written as 2.
            if (cell->columnSpan > 1)
                out += Attribute(u"ss:MergeAcross", Number(cell->columnSpan - 1));
            if (cell->rowSpan > 1)
                out += Attribute(u"ss:MergeDown", Number(cell->rowSpan - 1));
            // This call may add a style, which is why the manager is passed in as non-const.
            out += Attribute(u"ss:StyleID", styles.GetStyleId(*cell));
            // Content is written only for a single, non-null text. Any other cell is still emitted
            // as an empty element, so that its fill and borders appear.
            if (cell->texts.size() == 1 && cell->texts.front()) {
                out += u">\n";
                WriteData(out, *cell->texts.front());
                out += u"</Cell>\n";
            } else {
                out += u"/>\n";
            }
        }
        out += u"</Row>\n";
    }
    out += u"</Table>\n";
    out += u"</Worksheet>\n";
    return out;
}

std::u16string WorkbookText(const WorksheetManager& worksheets, const StyleManager& styles)
{
    std::u16string out;
    // The byte order mark has to be the very first character; WriteUtf16File turns it into the
    // bytes FF FE.
    out += u'\xFEFF';
    // The file is UTF-16, and its declaration says so: a UTF-16 file that
    // declares another encoding is rejected by XML parsers.
    out += u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    out += u"<?mso-application progid=\"Excel.Sheet\"?>\n";
    out += u"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
           u" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
           u" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
           u" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
           u" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n";
    out += u"<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"/>\n";
    // Reads the styles as they stand now, so a style id handed out after this point would have no
    // definition in the file.
    out += styles.WriteStyles();
    for (const std::u16string& worksheet : worksheets.Worksheets())
        out += worksheet;
    out += u"</Workbook>\r\n";
    return out;
}

bool WriteUtf16File(const std::string& path, const std::u16string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text) {
        // Low byte first, spelled out by hand, so the file is little-endian whatever the byte
        // order of the machine.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Syncing makes disk errors show up before success is reported. The results are kept in
    // separate flags so that the file is closed even when an earlier step failed.
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && closed)
        return true;
    // A partly written file is removed, so a false result leaves no broken workbook behind.
    std::remove(path.c_str());
    return false;
}

std::string WriteWorkbookFile(const std::string& folder, const WorksheetManager& worksheets, const StyleManager& styles)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += Common::GenerateUuidString() + ".xml";
    // An empty string tells the caller that the file could not be written; otherwise the full path
    // is returned.
    if (!WriteUtf16File(path, WorkbookText(worksheets, styles)))
        return {};
    return path;
}

} // namespace Converter::ExcelConverter
