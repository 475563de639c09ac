#pragma once

// The 14 standard PDF fonts: Times, Helvetica and Courier in four styles
// each, then Symbol and ZapfDingbats. Each entry holds the font's description
// (with its Type 1 program in PFB form) and the advance width of every glyph
// that Adobe's metrics list for the font. The table is built once, read-only
// afterwards, and may then be read from any thread without a lock.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/Core_Exception.h"
#include "standard-fonts/FontDescription.h"

namespace Core {

// Glyph name to advance width in 1/1000 of the text size. Names compare byte
// by byte; a name that is a prefix of another sorts first.
using GlyphWidthMap = std::map<std::string, float, std::less<>>;

// The table could not be built: a font program is missing, unreadable or not
// a PFB file. The message names the file and how to provide it. It belongs
// to the core's exception family with the code ECE_FontEngineUnavailable.
class StandardFontError : public CCore_Exception {
public:
    explicit StandardFontError(const std::string& message) : CCore_Exception(ECE_FontEngineUnavailable, message) {}
};

// One standard font. Copies own copies of both members, program bytes included.
struct StandardFontData {
    FontDescription description;
    GlyphWidthMap widths;

    // The builders of the 14 entries, in table order. Each reads its font's
    // Type 1 program from fontFolder and throws StandardFontError when it
    // cannot.
    static StandardFontData CreateTimesRoman(const std::string& fontFolder);
    static StandardFontData CreateTimesBold(const std::string& fontFolder);
    static StandardFontData CreateTimesItalic(const std::string& fontFolder);
    static StandardFontData CreateTimesBoldItalic(const std::string& fontFolder);
    static StandardFontData CreateHelvetica(const std::string& fontFolder);
    static StandardFontData CreateHelveticaBold(const std::string& fontFolder);
    static StandardFontData CreateHelveticaOblique(const std::string& fontFolder);
    static StandardFontData CreateHelveticaBoldOblique(const std::string& fontFolder);
    static StandardFontData CreateCourier(const std::string& fontFolder);
    static StandardFontData CreateCourierBold(const std::string& fontFolder);
    static StandardFontData CreateCourierOblique(const std::string& fontFolder);
    static StandardFontData CreateCourierBoldOblique(const std::string& fontFolder);
    static StandardFontData CreateSymbol(const std::string& fontFolder);
    static StandardFontData CreateZapfDingbats(const std::string& fontFolder);
};

class StandardFontTable {
public:
    // The number of entries; as an index it means "no standard font".
    static constexpr std::size_t Count = 14;

    // Builds entries 0 to 13 in order, each in its own slot. When entry k
    // fails, entries k-1 down to 0 are destroyed and the failure goes on.
    // Entries are destroyed in reverse order, 13 first.
    explicit StandardFontTable(const std::string& fontFolder);
    StandardFontTable(const StandardFontTable&) = delete;
    StandardFontTable& operator=(const StandardFontTable&) = delete;

    // Entry 0 to 13; throws std::out_of_range for any other index.
    const StandardFontData& operator[](std::size_t index) const { return entries_.at(index); }

    // The index of the entry whose PostScript name equals name byte for byte,
    // or Count when none does. Aliases ("Arial", ...) are not entries.
    std::size_t IndexOf(std::string_view name) const;

    // The process's table. Initialize builds it from fontFolder at core
    // start; Instance returns it, building it from DefaultStandardFontFolder()
    // on first use when Initialize has not run. The first successful build
    // wins; a failed build leaves no table and throws StandardFontError.
    static const StandardFontTable& Initialize(const std::string& fontFolder);
    static const StandardFontTable& Instance();

private:
    std::array<StandardFontData, Count> entries_;
};

// The folder of the standard Type 1 programs when none is given: the
// environment variable ZURA_STANDARD_FONTS_DIR when set and not empty,
// otherwise Debian's folder of the fonts-urw-base35 programs.
std::string DefaultStandardFontFolder();

} // namespace Core
