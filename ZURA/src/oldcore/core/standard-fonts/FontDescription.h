// Core::FontDescription: the metrics and program of a font, as a font
// descriptor or the table of standard fonts gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Rectangle.h"

namespace Core {

// The font program a description carries, as a font descriptor's FontFile,
// FontFile2 or FontFile3 stream gives it.
struct FontFile {
    // 0 no program, 1 "FontFile" (Type 1), 2 "FontFile2" (TrueType),
    // 3 "FontFile3" of Subtype "Type1C", 4 of "CIDFontType0C", 5 of "OpenType".
    std::int32_t fontFileKind = 0;
    // The whole font file. It holds zero bytes, so its length is explicit.
    std::string fontFileData;
    // True only when the bytes were read from one of the document's streams.
    bool fontFileLoaded = false;
};

// What a PDF font descriptor says of one font. A plain record: fonts share
// theirs, a standard-font table entry holds its own. Copies and field-wise
// construction always set both flags of the box to true; nothing reads them.
struct FontDescription {
    std::string FontName;      // "FontName", bytes
    std::u16string FontFamily; // "FontFamily"
    float FontWeight = 0;      // "FontWeight", 0 when not given
    std::int32_t Flags = 0;    // PDF font flags: 2 Serif, 4 Symbolic, 0x10000 AllCap ...
    Math::Rectangle FontBBox;  // lower-left x, lower-left y, upper-right x, upper-right y
    float Ascent = 0;          // 0 when not given
    float Descent = 0;         // 0 when not given
    FontFile fontFile;
    float MissingWidth = 0; // width of a code without one of its own, 0 when not given

    FontDescription() = default;

    // Field-wise construction. Takes only the four coordinates of the box and
    // validates nothing.
    FontDescription(const std::string& fontName, const std::u16string& fontFamily, float fontWeight, std::int32_t flags,
        const Math::Rectangle& fontBBox, float ascent, float descent, FontFile file, float missingWidth);

    // Copy: every member, strings into storage of their own, box flags true.
    FontDescription(const FontDescription& source);
    FontDescription& operator=(const FontDescription& source);
    FontDescription(FontDescription&&) noexcept = default;
    FontDescription& operator=(FontDescription&&) noexcept = default;
    ~FontDescription() = default;
};

} // namespace Core
