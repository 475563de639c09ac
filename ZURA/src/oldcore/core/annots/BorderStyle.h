// Core::BorderStyle: an annotation's border style dictionary (/BS) in memory:
// the line width, the style and the dash pattern the outline is drawn with.
// A plain value; the annotations that draw an outline share one through a
// shared pointer. The older /Border array is a record of its own.
//
//   auto style = std::make_shared<Core::BorderStyle>();
//   if (auto* bs = PDFObjectCast<PDFObjectDictionary>(annotation->Get("BS")))
//       style->LoadDictionary(*bs);
//   annotation->Put("BS", style->SaveDictionary());
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class IPDFFile;
class PDFObjectDictionary;
struct BorderProps;

struct BorderStyle {
    // The codes of /S, in the order of their names S, D, B, I and U.
    enum Style : int32_t { Solid = 0, Dashed = 1, Beveled = 2, Inset = 3, Underline = 4 };

    BorderStyle() = default;
    explicit BorderStyle(float width) : width(width) {}

    // Reads /W, /S and, for the dashed style only, /D from the dictionary's
    // own values (references are not followed). An entry of the wrong kind,
    // or an /S naming no style, leaves its value as it was. Nested /D arrays
    // are flattened. Always true.
    bool LoadDictionary(const PDFObjectDictionary& dictionary);
    // A new dictionary with /W, /S (only for a style code of the table) and
    // /D, all numbers reals, /D written whatever the style.
    std::unique_ptr<PDFObjectDictionary> SaveDictionary() const;

    float width = 1.0f;
    int32_t style = Solid;
    std::vector<float> dash{3.0f};
};

// The border style a shape falls back on without /BS: a default one (width
// 1, solid, dash [3]) when there is no /Border record, else one taken from
// it (its width when not negative, its dash, dashed when the dash is not
// empty).
std::shared_ptr<BorderStyle> MakeBorderStyleFromBorder(const BorderProps* border);

// The border style of a shape's dictionary: /BS when it is a dictionary (a
// reference resolved); the current style when /BS is of another kind; without
// /BS, the fallback from /Border (a default style when a style is already
// set).
std::shared_ptr<BorderStyle> ReadShapeBorderStyle(const PDFObjectDictionary& dictionary, IPDFFile* file,
    const BorderProps* border, std::shared_ptr<BorderStyle> current);

} // namespace Core
