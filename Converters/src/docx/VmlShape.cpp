/*
 * Collects the style values and attributes of a VML shape and writes them as markup text. The
 * setters turn each value into its final text, unit included, and store it under its VML name, so
 * setting one again replaces it. Nothing is written until WriteStyle or WriteAttributes is called
 * with a list of keys: the list decides which values appear and in what order, and a stored value
 * it does not name is left out.
 */
#include "docx/VmlShape.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace Converter::WordConverter {

namespace {

// Widens char by char, which is right for ASCII only; here it is given formatted numbers and
// colours.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Only the low 24 bits count: 0xFF00FF80 gives #00ff80. The array holds exactly the #, six digits
// and the closing zero.
std::u16string ColorText(uint32_t color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(color & 0xFFFFFFu));
    return Widen(text);
}

// Texts go between apostrophes in the style attribute, which also sits
// inside XML: the markup characters and the delimiter become references.
std::u16string EscapeStyleText(const std::u16string& text)
{
    std::u16string result;
    for (char16_t unit : text) {
        switch (unit) {
        case u'&': result += u"&amp;"; break;
        case u'<': result += u"&lt;"; break;
        case u'>': result += u"&gt;"; break;
        case u'\'': result += u"&apos;"; break;
        case u'"': result += u"&quot;"; break;
        // XML 1.0 forbids most control characters even as references, so they become spaces.
        default: result += unit < 32 ? u' ' : unit;
        }
    }
    return result;
}

std::u16string CoordPair(float x, float y)
{
    return FormatThousandths(x) + u" " + FormatThousandths(y);
}

} // namespace

// Writes five decimals, so 1.5 becomes 1.50000. The largest float has 39 digits before the point
// and still fits the array.
std::u16string FormatFixed5(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(value));
    return Widen(text);
}

// The classic locale keeps the decimal point and adds no digit grouping whatever the global locale
// is. The stream's default of six significant digits applies: 0.3333333 gives 0.333333.
std::u16string FormatGeneral(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return Widen(stream.str());
}

std::u16string FormatThousandths(float value)
{
    // The product is rounded to float before ceil sees it. 0.007f is slightly more than 0.007, and
    // in double the product would be just above 7 and go up to 8; as a float it is 7. True
    // fractions do go up: 1.2341 gives 1235.
    const float product = value * 1000.0f;
    return FormatGeneral(std::ceil(static_cast<double>(product)));
}

// Returns null for a value that was never set, which the writers take as a reason to leave the key
// out.
const std::u16string* VmlProperties::Find(const std::u16string& name) const
{
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

// The three values belong together: they make the offsets from SetOffset count from the edges of
// the page.
void VmlProperties::SetPagePosition()
{
    entries_[u"mso-position-horizontal-relative"] = u"page";
    entries_[u"mso-position-vertical-relative"] = u"page";
    entries_[u"position"] = u"absolute";
}

void VmlProperties::SetOffset(float left, float top)
{
    entries_[u"left"] = FormatFixed5(left) + u"cm";
    entries_[u"top"] = FormatFixed5(top) + u"cm";
}

void VmlProperties::SetSize(float width, float height)
{
    entries_[u"width"] = FormatFixed5(width) + u"cm";
    entries_[u"height"] = FormatFixed5(height) + u"cm";
}

void VmlProperties::SetZIndex(int32_t index)
{
    entries_[u"z-index"] = Widen(std::to_string(index));
}

void VmlProperties::SetRotation(float degrees)
{
    entries_[u"rotation"] = FormatGeneral(degrees);
}

void VmlProperties::SetMargins(float left, float top, float right, float bottom)
{
    entries_[u"margin-left"] = FormatFixed5(left) + u"pt";
    entries_[u"margin-top"] = FormatFixed5(top) + u"pt";
    entries_[u"margin-right"] = FormatFixed5(right) + u"pt";
    entries_[u"margin-bottom"] = FormatFixed5(bottom) + u"pt";
}

void VmlProperties::SetPadding(float left, float top, float right, float bottom)
{
    entries_[u"padding-left"] = FormatFixed5(left) + u"pt";
    entries_[u"padding-top"] = FormatFixed5(top) + u"pt";
    entries_[u"padding-right"] = FormatFixed5(right) + u"pt";
    entries_[u"padding-bottom"] = FormatFixed5(bottom) + u"pt";
}

void VmlProperties::SetFontFamily(const std::u16string& family)
{
    // The quotes around the name are safe inside the apostrophe-delimited
    // style; the name itself may hold any character.
    entries_[u"font-family"] = u"\"" + EscapeStyleText(family) + u"\", serif";
}

void VmlProperties::SetFontSize(float points)
{
    entries_[u"font-size"] = FormatFixed5(points) + u"pt";
}

void VmlProperties::SetColor(uint32_t color)
{
    entries_[u"color"] = ColorText(color);
}

void VmlProperties::SetFillColor(uint32_t color)
{
    entries_[u"fillcolor"] = ColorText(color);
}

void VmlProperties::SetStrokeColor(uint32_t color)
{
    entries_[u"strokecolor"] = ColorText(color);
}

// VML names the switches "filled" and "stroked" ("fill" and "stroke" are
// child elements): readers ignore other names and fill and outline the shape.
void VmlProperties::SetFill(bool fill)
{
    entries_[u"filled"] = fill ? u"true" : u"false";
}

void VmlProperties::SetStroke(bool stroke)
{
    entries_[u"stroked"] = stroke ? u"true" : u"false";
}

void VmlProperties::SetOpacity(float opacity)
{
    entries_[u"opacity"] = FormatGeneral(opacity);
}

void VmlProperties::SetStrokeWeight(float points)
{
    entries_[u"strokeweight"] = FormatGeneral(points) + u"pt";
}

void VmlProperties::SetMiterLimit(float limit)
{
    entries_[u"miterlimit"] = FormatGeneral(limit);
}

void VmlProperties::SetCoordOrigin(float x, float y)
{
    entries_[u"coordorigin"] = CoordPair(x, y);
}

void VmlProperties::SetCoordSize(float width, float height)
{
    entries_[u"coordsize"] = CoordPair(width, height);
}

void VmlProperties::SetFitShapeToText()
{
    entries_[u"mso-fit-shape-to-text"] = u"t";
}

// A flow outside 0 to 3 leaves any earlier value as it was, and the check keeps the table index in
// range.
void VmlProperties::SetLayoutFlow(int flow)
{
    static const char16_t* const kFlows[] = {
        u"horizontal", u"vertical", u"vertical-ideographic", u"horizontal-ideographic"};
    if (flow >= 0 && flow <= 3)
        entries_[u"layout-flow"] = kFlows[flow];
}

void VmlProperties::SetLayoutFlowAlt()
{
    entries_[u"mso-layout-flow-alt"] = u"bottom-to-top";
}

// As with the layout flow, numbers outside the table change nothing.
void VmlProperties::SetTextAlign(int align)
{
    static const char16_t* const kAligns[] = {u"left", u"right", u"center", u"justify"};
    if (align >= 0 && align <= 3)
        entries_[u"text-align"] = kAligns[align];
}

void VmlProperties::SetImageSource(const std::u16string& name)
{
    entries_[u"src"] = u"wordml://" + name;
}

void VmlProperties::SetHref(const std::u16string& target)
{
    entries_[u"href"] = target;
}

// The style is delimited by apostrophes, so a value may hold double quotes, as the font family
// does. Keys without a value are skipped; the flip comes from the shape's own flags and goes last.
// With left at 1.5 and flipX set the result is style='left:1.50000cm; flip:x;' and a space, so
// that attributes can follow directly.
std::u16string WriteStyle(const VmlShape& shape, const VmlKeys& keys)
{
    std::u16string text = u"style='";
    for (const std::u16string& key : keys) {
        if (const std::u16string* value = shape.style.Find(key))
            text += key + u":" + *value + u"; ";
    }
    if (shape.flipX || shape.flipY) {
        text += u"flip:";
        if (shape.flipX)
            text += u"x";
        if (shape.flipY)
            text += u"y";
        text += u";";
    }
    text += u"' ";
    return text;
}

// Values stand between double quotes here, so one that holds such quotes itself, like the font
// family, belongs in the style instead. Each attribute ends in a space, which lets the results be
// joined.
std::u16string WriteAttributes(const VmlProperties& properties, const VmlKeys& keys)
{
    std::u16string text;
    for (const std::u16string& key : keys) {
        if (const std::u16string* value = properties.Find(key))
            text += key + u"=\"" + *value + u"\" ";
    }
    return text;
}

} // namespace Converter::WordConverter
