// The description of one VML element before it is written: the entries of
// its style attribute, its mirror flags, its plain XML attributes and the
// opacities of its fill and stroke children. The setters turn numbers,
// colours and choices into property text with fixed units and formats; the
// two writers emit a caller-chosen list of entries, so one description can
// serve several elements.
#pragma once

#include "docx/Utf16Stream.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Converter::WordConverter {

// A key list: the property names to write, in order.
using VmlKeys = std::vector<std::u16string>;

class VmlProperties {
public:
    std::u16string& operator[](const std::u16string& name) { return entries_[name]; }
    bool Has(const std::u16string& name) const { return entries_.count(name) != 0; }
    const std::u16string* Find(const std::u16string& name) const;
    void Erase(const std::u16string& name) { entries_.erase(name); }

    void SetPagePosition();
    void SetOffset(float left, float top);
    void SetSize(float width, float height);
    void SetZIndex(int32_t index);
    void SetRotation(float degrees);
    void SetMargins(float left, float top, float right, float bottom);
    void SetPadding(float left, float top, float right, float bottom);
    // The family is escaped for the apostrophe-delimited style attribute.
    void SetFontFamily(const std::u16string& family);
    void SetFontSize(float points);
    void SetColor(uint32_t color);
    void SetFillColor(uint32_t color);
    void SetStrokeColor(uint32_t color);
    void SetFill(bool fill);
    void SetStroke(bool stroke);
    void SetOpacity(float opacity);
    void SetStrokeWeight(float points);
    void SetMiterLimit(float limit);
    void SetCoordOrigin(float x, float y);
    void SetCoordSize(float width, float height);
    // 0 horizontal, 1 vertical, 2 vertical-ideographic, 3
    // horizontal-ideographic; other values set nothing.
    void SetLayoutFlow(int flow);
    void SetLayoutFlowAlt();
    // The shape grows to hold its text rather than cutting it off.
    void SetFitShapeToText();
    // 0 left, 1 right, 2 center, 3 justify; other values set nothing.
    void SetTextAlign(int align);
    void SetImageSource(const std::u16string& name);
    // Callers escape the target first.
    void SetHref(const std::u16string& target);

private:
    std::map<std::u16string, std::u16string> entries_;
};

struct VmlShape {
    explicit VmlShape(Common::Utf16Stream& stream) : out(&stream) {}
    VmlProperties style;
    bool flipX = false;
    bool flipY = false;
    VmlProperties attributes;
    float fillOpacity = 1;
    float strokeOpacity = 1;
    Common::Utf16Stream* out;
};

// "style='name:text; ...flip:xy;' " over the present names of keys.
std::u16string WriteStyle(const VmlShape& shape, const VmlKeys& keys);
// name="text" followed by a blank, for every present name of keys.
std::u16string WriteAttributes(const VmlProperties& properties, const VmlKeys& keys);

// Number texts shared by the VML writers: fixed notation with five
// decimals, and a stream's default formatting (six significant digits).
std::u16string FormatFixed5(float value);
std::u16string FormatGeneral(double value);
// ceiling(value x 1000), the product in single precision.
std::u16string FormatThousandths(float value);

} // namespace Converter::WordConverter
