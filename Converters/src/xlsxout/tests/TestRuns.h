// Small builders of runs, lines and cells for the writer's tests.
#pragma once

#include "xlsxout/ExcelTable.h"

#include <memory>
#include <string>

namespace xlsxout_test {

using namespace Converter::ExcelConverter;

inline TextRun MakeRun(const std::u16string& text, const std::u16string& family = u"Arial", float size = 10,
    uint32_t colour = 0)
{
    TextRun run;
    run.text = text;
    run.family = family;
    run.size = size;
    run.fillColor = colour;
    return run;
}

inline TextLine Line(std::vector<TextRun> runs, float height = 0.5f)
{
    TextLine line;
    line.runs = std::move(runs);
    line.height = height;
    return line;
}

// The box does not follow from the lines, so a test that depends on the text's extent must pass
// its own.
inline std::shared_ptr<TextObject> Text(std::vector<TextLine> lines, const Box& box = Box{0, 1, 1, 0})
{
    auto text = std::make_shared<TextObject>(box, 0.0f);
    text->lines = std::move(lines);
    return text;
}

inline std::shared_ptr<Cell> CellWith(std::shared_ptr<TextObject> text, int columnSpan = 1)
{
    auto cell = std::make_shared<Cell>();
    cell->columnSpan = columnSpan;
    // A null text gives a cell with no texts, rather than one holding a null entry.
    if (text)
        cell->texts.push_back(std::move(text));
    return cell;
}

inline std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace xlsxout_test
