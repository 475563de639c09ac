// The XML Spreadsheet 2003 workbook: each table becomes the text of one
// Worksheet element as it arrives; at the end the file is assembled, in
// UTF-16 little-endian, from the header, the styles and the worksheets.
#pragma once

#include "xlsxout/ExcelTable.h"
#include "xlsxout/StyleManager.h"

#include <string>
#include <vector>

namespace Converter::ExcelConverter {

class WorksheetManager {
public:
    void Append(std::u16string worksheet) { worksheets_.push_back(std::move(worksheet)); }
    size_t Count() const { return worksheets_.size(); }
    bool Empty() const { return worksheets_.empty(); }
    const std::vector<std::u16string>& Worksheets() const { return worksheets_; }

private:
    std::vector<std::u16string> worksheets_;
};

// Escapes &, <, >, " and ' for element text and attribute values.
std::u16string EscapeXml(const std::u16string& text);
// "#" and six lowercase hexadecimal digits of the low 24 bits.
std::u16string ColourText(int32_t colour);
// The face a run is written with: a subset prefix "ABCDEF+" removed.
std::u16string RunFace(const std::u16string& family);
// A boundary difference in centimetres as whole points (28.35 per cm,
// rounded half away from zero).
long WidthInPoints(float centimetres);
// A row height: six significant digits, trailing zeros dropped.
std::u16string HeightText(float centimetres);

// The Worksheet element of a table, named "Table N" with N the number of
// worksheets already made.
std::u16string WriteWorksheet(const TableObject& table, size_t sheetNumber, StyleManager& styles);

// The complete file text, byte-order mark first.
std::u16string WorkbookText(const WorksheetManager& worksheets, const StyleManager& styles);

// Writes the workbook as "<folder>/<uuid>.xml" and returns its path; on a
// failed write the partial file is removed and the path is empty.
std::string WriteWorkbookFile(const std::string& folder, const WorksheetManager& worksheets,
    const StyleManager& styles);

// Writes UTF-16LE text to a file as two bytes per character.
bool WriteUtf16File(const std::string& path, const std::u16string& text);

} // namespace Converter::ExcelConverter
