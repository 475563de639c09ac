#include "xlsxout/CellText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace Converter::ExcelConverter {

namespace {

constexpr float kEdgeSpread = 0.2f;
constexpr int kMaxIndent = 15;

// Digits a reader keeps of a number: past them a double shows other digits.
constexpr int kMaxSignificantDigits = 15;

// Whether the text is a decimal number written the way a spreadsheet shows
// the value it stores: an optional minus, an integer part without leading
// zeros, an optional fraction without trailing zeros. Anything a reader
// would show differently ("007", "1,5", "12,345", "+3", ".5", "1e1", "2.50",
// "-0") is not, so that the cell keeps what the page shows.
bool IsNumberAsWritten(const std::u16string& text, double& value)
{
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t i = text.size() > 0 && text[0] == u'-' ? 1 : 0;
    const size_t integerStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == u'0'))
        return false;
    size_t fractionDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++fractionDigits;
        }
        if (fractionDigits == 0 || text[i - 1] == u'0')
            return false;
    }
    if (i != text.size())
        return false;
    // Zeros before the first significant digit of a fraction carry none.
    size_t significant = integerDigits + fractionDigits;
    for (size_t k = integerStart; k < text.size() && (text[k] == u'0' || text[k] == u'.'); ++k)
        if (text[k] == u'0')
            --significant;
    if (significant > kMaxSignificantDigits)
        return false;
    const std::string narrow(text.begin(), text.end());
    value = std::strtod(narrow.c_str(), nullptr);
    // "-0" and "-0.0..." would show without their sign.
    return !(text[0] == u'-' && value == 0) && std::isfinite(value);
}

struct Indent {
    int value = 0;
    bool accepted = true;
};

// The indent level for a gap in centimetres: 3.5 levels a centimetre, a
// level above 15 replaced by 0 and not accepted.
Indent IndentFor(const TextObject& text, const Box& cell, int alignment)
{
    const float gap = alignment == 3 ? text.bounds.x0 - cell.x0 : cell.x1 - text.bounds.x1;
    const double levels = std::trunc(static_cast<double>(gap) * 3.5);
    if (!(levels <= kMaxIndent))
        return Indent{0, false};
    return Indent{static_cast<int>(levels), true};
}

int DefaultAlignment(const std::vector<std::shared_ptr<TextObject>>& texts)
{
    if (texts.size() < 2)
        return 3;
    float minLeft = texts[0]->bounds.x0;
    float maxLeft = minLeft;
    float minRight = texts[0]->bounds.x1;
    float maxRight = minRight;
    for (const auto& text : texts) {
        minLeft = std::min(minLeft, text->bounds.x0);
        maxLeft = std::max(maxLeft, text->bounds.x0);
        minRight = std::min(minRight, text->bounds.x1);
        maxRight = std::max(maxRight, text->bounds.x1);
    }
    return maxRight - minRight <= kEdgeSpread && maxLeft - minLeft > kEdgeSpread ? 4 : 3;
}

// Whole empty lines that fit in a gap, for a line height; none for a line
// without height.
int EmptyLinesIn(float gap, float lineHeight)
{
    if (!(lineHeight > 0))
        return 0;
    const double lines = std::trunc(static_cast<double>(gap) / lineHeight);
    // A gap of thousands of lines is a fault of the input, not layout.
    if (!(lines > 0))
        return 0;
    return static_cast<int>(std::min(lines, 1000.0));
}

void MergeInto(TextObject& first, const TextObject& other)
{
    if (!first.lines.empty()) {
        const int empty = EmptyLinesIn(other.bounds.y1 - first.bounds.y0, first.lines.back().height);
        first.lines.insert(first.lines.end(), static_cast<size_t>(empty), TextLine{});
    }
    first.lines.insert(first.lines.end(), other.lines.begin(), other.lines.end());
    first.bounds.Unite(other.bounds);
}

void AlignHorizontally(TextObject& text, const Box& cell, int defaultAlignment)
{
    if (text.lines.size() != 1) {
        text.horizontalAlignment = defaultAlignment;
        text.indent = IndentFor(text, cell, defaultAlignment).value;
        return;
    }
    const float left = text.bounds.x0 - cell.x0;
    const float right = cell.x1 - text.bounds.x1;
    const float height = std::fabs(text.bounds.y1 - text.bounds.y0);
    if (right > left && left <= height) {
        text.horizontalAlignment = 3;
        text.indent = IndentFor(text, cell, 3).value;
        return;
    }
    if (right <= left && right <= height) {
        text.horizontalAlignment = 4;
        return;
    }
    if (std::min(left, right) >= 0.75f * std::max(left, right)) {
        text.horizontalAlignment = 1;
        return;
    }
    const Indent leftIndent = IndentFor(text, cell, 3);
    if (text.rotation == 0 && leftIndent.accepted) {
        text.horizontalAlignment = 3;
        text.indent = leftIndent.value;
        return;
    }
    text.horizontalAlignment = right <= left ? 4 : 3;
}

void AlignVertically(TextObject& text, const Box& cell)
{
    const float top = text.bounds.y1 - cell.y1;
    const float bottom = cell.y0 - text.bounds.y0;
    const float smaller = std::min(top, bottom);
    const float larger = std::max(top, bottom);
    if (text.rotation != 0) {
        if (smaller >= 0.5f * larger)
            text.verticalAlignment = 1;
        else
            text.verticalAlignment = bottom > top ? 0 : 2;
        return;
    }
    if (smaller >= 0.75f * larger) {
        text.verticalAlignment = 1;
        return;
    }
    const float firstHeight = text.lines.empty() ? 0 : text.lines.front().height;
    const float lastHeight = text.lines.empty() ? 0 : text.lines.back().height;
    if (firstHeight > top) {
        text.verticalAlignment = 0;
        return;
    }
    if (0.2f * lastHeight >= bottom) {
        text.verticalAlignment = 2;
        return;
    }
    // Text that starts lower in the cell keeps its value: no empty lines go
    // before it; it takes the edge it sits nearer to.
    text.verticalAlignment = bottom < top ? 2 : 0;
}

} // namespace

bool SameTextParams(const TextRun& first, const TextRun& second)
{
    return first.family == second.family && first.size == second.size && first.fillColor == second.fillColor;
}

void AppendCharacter(TextLine& line, const TextRun& params, const std::u16string& character)
{
    if (!line.runs.empty() && SameTextParams(line.runs.back(), params)) {
        line.runs.back().text += character;
        return;
    }
    TextRun run = params;
    run.text = character;
    line.runs.push_back(std::move(run));
}

bool IsSmallNumberText(const std::u16string& text)
{
    double value = 0;
    return IsNumberAsWritten(text, value) && value <= 31;
}

void ArrangeCellText(std::vector<std::shared_ptr<TextObject>>& texts, const Box& cell)
{
    // Null entries carry nothing to merge.
    std::erase(texts, nullptr);
    if (texts.empty())
        return;
    const int defaultAlignment = DefaultAlignment(texts);
    TextObject& first = *texts.front();
    for (size_t i = 1; i < texts.size(); ++i)
        MergeInto(first, *texts[i]);
    texts.resize(1);

    AlignHorizontally(first, cell, defaultAlignment);
    AlignVertically(first, cell);

    first.smallNumber = first.lines.size() == 1 && first.lines.front().runs.size() == 1
        && IsSmallNumberText(first.lines.front().runs.front().text);
}

float FoldFreeTextAngle(float blockRotation, float pageRotation)
{
    const float angle = std::fmod(blockRotation - pageRotation, 360.0f);
    if ((angle > 90 && angle <= 180) || angle < -180)
        return 90;
    if (angle > 180 || (angle >= -180 && angle < -90))
        return -90;
    return angle;
}

float FontHeightFactor(const std::string& family)
{
    static const std::map<std::string, float> factors = [] {
        std::map<std::string, float> table;
        table["DilleniaUPC"] = 1.2f;
        for (const char* name :
            {"EucrosiaUPC", "FreesiaUPC", "IrisUPC", "JasmineUPC", "ZWAdobeF", "KodchiangUPC", "PalaceScriptMT"})
            table[name] = 0.9f;
        for (const char* name : {"LuzSans-Book", "Constantia", "DokChampa", "FootlightMTLight", "Ravie",
                 "HighTowerText", "Mistral", "Nyala", "Times"})
            table[name] = 0.35f;
        table["Gabriola"] = 0.37f;
        table["Helvetica"] = 0.1f;
        return table;
    }();
    const auto found = factors.find(family);
    return found == factors.end() ? 0.0f : found->second;
}

void SubstituteFont(TextRun& run, const std::vector<std::u16string>& installedFamilies, const std::u16string& family)
{
    static const std::set<std::string> baseFonts{"courier", "Helvetica", "Symbol", "Times", "zapf-dingbats"};
    if (std::find(installedFamilies.begin(), installedFamilies.end(), family) != installedFamilies.end())
        return;
    std::string narrow;
    for (const char16_t c : family)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    if (baseFonts.count(narrow) != 0)
        return;
    run.family = u"Times New Roman";
}

} // namespace Converter::ExcelConverter
