// Cell text: the run rule shared by cell and free text, and the arrangement
// of a cell's text objects into one with its alignment, indent and
// small-number flag.
#pragma once

#include "xlsxout/ExcelTable.h"

#include <memory>
#include <string>
#include <vector>

namespace Converter::ExcelConverter {

// Runs split only where the family, the size or the fill colour changes.
bool SameTextParams(const TextRun& first, const TextRun& second);

// Appends the character to the line's last run when the formatting is the
// same, else starts a run with the given formatting and the character.
void AppendCharacter(TextLine& line, const TextRun& params, const std::u16string& character);

// True when the text is a decimal number as a reader would show its value
// (no thousands or decimal comma, no leading zero, no trailing zero of a
// fraction, no plus sign or exponent, at most 15 significant digits) and
// the value is not above 31.
bool IsSmallNumberText(const std::u16string& text);

// Merges the cell's text objects into the first (leaving it alone in the
// vector), then aligns it within the cell rectangle by where the text sits,
// computes its indent and sets the small-number flag; the value gets no
// leading empty lines. Nothing happens for an empty vector.
void ArrangeCellText(std::vector<std::shared_ptr<TextObject>>& texts, const Box& cell);

// Folds an angle of text relative to the page into -180..90: above 90 up to
// 180, or below -180, becomes 90; above 180, or from -180 to below -90,
// becomes -90.
float FoldFreeTextAngle(float blockRotation, float pageRotation);

// Height factor of a font family in the free-text table (0 when unlisted).
float FontHeightFactor(const std::string& family);

// Sets the run's family to "Times New Roman" unless the family is installed
// or its narrow form is one of the base font names.
void SubstituteFont(TextRun& run, const std::vector<std::u16string>& installedFamilies, const std::u16string& family);

} // namespace Converter::ExcelConverter
