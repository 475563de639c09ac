#include "xlsxout/CellText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace Converter::ExcelConverter {

namespace {

constexpr float kEdgeSpread = 0.2f;
constexpr int kMaxIndent = 15;

// Text that only holds the characters of a decimal number, as narrow text;
// empty when another character appears (hexadecimal, "inf", "nan" and
// letters other than an exponent are not numbers of a cell).
std::string DecimalText(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && c != u'.' && c != u'+' && c != u'-' && c != u'e' && c != u'E')
            return {};
        narrow += static_cast<char>(c);
    }
    return narrow;
}

bool ParsesAsFloat(const std::u16string& text, double& value)
{
    const std::string narrow = DecimalText(text);
    if (narrow.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(narrow.c_str(), &end);
    return end == narrow.c_str() + narrow.size() && std::isfinite(value);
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
    text.verticalAlignment = 0;
    const int empty = EmptyLinesIn(top, firstHeight);
    text.lines.insert(text.lines.begin(), static_cast<size_t>(empty), TextLine{});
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
    if (!ParsesAsFloat(text, value)) {
        std::u16string cleaned;
        for (const char16_t c : text) {
            if (c == u' ')
                continue;
            cleaned += c == u',' ? u'.' : c;
        }
        if (!ParsesAsFloat(cleaned, value))
            return false;
    }
    return value <= 31;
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
