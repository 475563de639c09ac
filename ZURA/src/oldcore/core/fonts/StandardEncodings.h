// The standard encodings of simple fonts: code byte to glyph name for the
// Latin standard encoding and the three base encodings a PDF file may name,
// and glyph name to Mac OS Roman code. Built before first use, read-only
// afterwards; the tables are generated from encodings/standard_encodings.txt.
// Each table is built on its first use rather than when the library loads:
// building the five maps was a twentieth of a short command's start-up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Core {

// Code byte to glyph name, in ascending code order; codes an encoding does
// not assign are absent.
using GlyphNameEncoding = std::map<std::uint8_t, std::string>;

// The four tables as static members of a base of the simple fonts.
class StandardEncodings {
public:
    static const GlyphNameEncoding& StandardEncoding();
    static const GlyphNameEncoding& MacRomanEncoding();
    static const GlyphNameEncoding& MacExpertEncoding();
    static const GlyphNameEncoding& WinAnsiEncoding();
};

// Glyph name to Mac OS Roman code: every glyph of MacRomanEncoding at its
// code but 202, "Euro" at 219, and the Mac characters outside the Latin set.
const std::map<std::string, std::uint8_t>& MacRomanGlyphCodes();

} // namespace Core
