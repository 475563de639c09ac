/*
 * Gives cells that look alike a shared style id and writes those looks out as the Styles block of
 * an Excel XML workbook. GetStyleId reduces a cell to a CellStyle, searches styles_ for an equal
 * one and appends it if none matches. The id goes into worksheet text at once, while WriteStyles
 * emits the collected list later, so cells have to be registered before WriteStyles runs. Equality
 * follows what reaches the output: border widths count by their written weight, and a fill colour
 * matters only when there is a fill.
 */
#include "xlsxout/StyleManager.h"

#include "xlsxout/CellText.h"
#include "xlsxout/WorkbookWriter.h"

#include <charconv>
#include <cmath>

namespace Converter::ExcelConverter {

namespace {

// Copies byte by byte without decoding, so it is right only for ASCII such as the digits passed
// here.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Number(long value)
{
    return Widen(std::to_string(value));
}

// Fixed notation with four decimals, independent of the process locale.
std::u16string Fixed4(float value)
{
    // The largest float has 39 digits before the point; with a sign, the point and four decimals
    // that is 45 characters, so 64 are enough. A size of 9.5 becomes 9.5000.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 4);
    return result.ec == std::errc{} ? Widen(std::string(buffer, result.ptr)) : u"0.0000";
}

bool SameSide(const CellBorderSide& first, const CellBorderSide& second)
{
    // Comparing weights instead of raw widths lets 0.6 and 1.2, both written as weight 1, share a
    // style.
    if (BorderWeight(first.width) != BorderWeight(second.width))
        return false;
    if (!first.present && !second.present)
        return true;
    return first.present && second.present && first.value == second.value;
}

// The value is inserted as it stands, so text taken from the document must go through EscapeXml
// first.
std::u16string Attribute(const char16_t* name, const std::u16string& value)
{
    return std::u16string(u" ") + name + u"=\"" + value + u"\"";
}

} // namespace

// Maps a width to a weight from 1 to 3. 0.2 rounds to 0 and is raised to 1, 2.5 rounds to 3, and 7
// is capped at 3. Positive infinity gives 3; NaN and negative infinity give 1.
int BorderWeight(float width)
{
    if (!std::isfinite(width))
        return width > 0 ? 3 : 1;
    const double rounded = std::round(static_cast<double>(width));
    if (rounded <= 0)
        return 1;
    if (rounded >= 4)
        return 3;
    return static_cast<int>(rounded);
}

bool CellStyle::HasSameBorders(const CellStyle& other) const
{
    for (size_t side = 0; side < borders.size(); ++side)
        if (!SameSide(borders[side], other.borders[side]))
            return false;
    return true;
}

// The id is left out on purpose of the comparison: a candidate has none yet when GetStyleId looks
// for its match.
bool CellStyle::IsSame(const CellStyle& other) const
{
    if (hasFill != other.hasFill || (hasFill && fillColour != other.fillColour))
        return false;
    if (!HasSameBorders(other))
        return false;
    // MakeStyle allocates a new NumberStyle for each number cell, so pointers would never match;
    // presence is compared first, then the contents.
    if (static_cast<bool>(numberFont) != static_cast<bool>(other.numberFont))
        return false;
    if (numberFont
        && (numberFont->face != other.numberFont->face || numberFont->colour != other.numberFont->colour
            || numberFont->size != other.numberFont->size))
        return false;
    return verticalAlignment == other.verticalAlignment && horizontalAlignment == other.horizontalAlignment
        && rotation == other.rotation && indent == other.indent;
}

CellStyle StyleManager::MakeStyle(const Cell& cell) const
{
    CellStyle style;
    style.hasFill = cell.hasFill;
    style.fillColour = cell.fillColour;
    style.borders = cell.borders;
    // Without a text the style keeps only fill and borders, and the other fields stay at their
    // defaults.
    if (cell.texts.empty() || !cell.texts.back())
        return style;
    const TextObject& text = *cell.texts.back();
    // A worksheet turns text by -90 to 90 degrees: other angles fold into
    // that range as free text does (upside down shows as 90); a rotation
    // outside the int range is no angle at all.
    const float angle = std::isfinite(text.rotation) && std::fabs(text.rotation) < 1e6f
        ? (text.rotation >= -90 && text.rotation <= 90 ? text.rotation : FoldFreeTextAngle(text.rotation, 0))
        : 0.0f;
    // The cast drops the fraction, so 45.9 degrees is stored as 45 and anything between -1 and 1
    // counts as unrotated.
    style.rotation = static_cast<int32_t>(angle);
    style.verticalAlignment = text.verticalAlignment;
    style.horizontalAlignment = text.horizontalAlignment;
    // Only number cells carry a font in the style, taken from the last run of the last line, the
    // same run NumberText reads. Other cells get their fonts from the markup RichText writes.
    if (text.smallNumber && !text.lines.empty() && !text.lines.back().runs.empty()) {
        const TextRun& run = text.lines.back().runs.back();
        style.numberFont = std::make_shared<NumberStyle>(NumberStyle{
            run.family, static_cast<int32_t>(run.fillColor & 0xFFFFFFu) & 0xFFFFFF, run.size});
    } else if (style.rotation == 0 && text.indent > 0) {
        style.indent = text.indent;
    }
    return style;
}

std::u16string StyleManager::GetStyleId(const Cell& cell)
{
    CellStyle candidate = MakeStyle(cell);
    for (const CellStyle& style : styles_)
        if (style.IsSame(candidate))
            return style.id;
    // The counter advances only for a new look, so ids stay unique and one already written into a
    // worksheet keeps its meaning.
    candidate.id = u"s" + Number(counter_++);
    styles_.push_back(candidate);
    return candidate.id;
}

std::u16string StyleManager::WriteStyles() const
{
    // Indexed by position in CellStyle::borders, so this order must match the order in which the
    // sides are stored there.
    static const char16_t* const kSides[] = {u"Left", u"Top", u"Right", u"Bottom"};
    std::u16string out;
    out += u"<Styles>\n";
    out += u"<Style ss:ID=\"Default\" ss:Name=\"Normal\">\n";
    out += u"<Alignment ss:Vertical=\"Top\" ss:WrapText=\"1\"/>\n";
    out += u"<Font ss:FontName=\"Times New Roman\" x:CharSet=\"204\" x:Family=\"Roman\" ss:Size=\"10\"/>\n";
    out += u"</Style>\n";
    for (const CellStyle& style : styles_) {
        out += u"<Style" + Attribute(u"ss:ID", style.id) + u">\n";
        // Codes without a case of their own fall back to Top here and to Left below.
        const char16_t* vertical = style.verticalAlignment == 1 ? u"Center"
            : style.verticalAlignment == 2                      ? u"Bottom"
                                                                : u"Top";
        const char16_t* horizontal = style.horizontalAlignment == 1 ? u"Center"
            : style.horizontalAlignment == 4                        ? u"Right"
                                                                    : u"Left";
        out += u"<Alignment" + Attribute(u"ss:Vertical", vertical) + Attribute(u"ss:Horizontal", horizontal);
        if (style.indent != 0)
            out += Attribute(u"ss:Indent", Number(style.indent));
        if (style.rotation != 0)
            out += Attribute(u"ss:Rotate", Number(style.rotation));
        out += u" ss:WrapText=\"1\"/>\n";
        if (style.hasFill)
            out += u"<Interior" + Attribute(u"ss:Color", ColourText(style.fillColour)) + u" ss:Pattern=\"Solid\"/>\n";
        out += u"<Borders>\n";
        for (size_t side = 0; side < style.borders.size(); ++side) {
            const CellBorderSide& border = style.borders[side];
            // Sides that are not present are left out, so the Borders element may end up empty.
            if (!border.present)
                continue;
            out += u"<Border" + Attribute(u"ss:Position", kSides[side])
                + Attribute(u"ss:Color", ColourText(border.value)) + u" ss:LineStyle=\"Continuous\""
                + Attribute(u"ss:Weight", Number(BorderWeight(border.width))) + u"/>\n";
        }
        out += u"</Borders>\n";
        if (style.numberFont)
            out += u"<Font" + Attribute(u"ss:Size", Fixed4(style.numberFont->size))
                + Attribute(u"ss:FontName", EscapeXml(style.numberFont->face))
                + Attribute(u"ss:Color", ColourText(style.numberFont->colour)) + u"/>\n";
        out += u"</Style>\n";
    }
    out += u"</Styles>\n";
    return out;
}

} // namespace Converter::ExcelConverter
