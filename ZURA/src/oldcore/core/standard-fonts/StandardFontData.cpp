// The 14 entry builders: each font's description values, the file of its
// Type 1 program, and its glyph widths.

#include <cstdint>
#include <utility>

#include "standard-fonts/StandardFontPrograms.h"
#include "standard-fonts/StandardFontTable.h"
#include "standard-fonts/StandardGlyphWidth.h"

namespace Core {

namespace {

constexpr std::int32_t kSerif = 2;
constexpr std::int32_t kSymbolic = 4;
constexpr std::int32_t kItalic = 64;

// Family name, box, ascent and descent are those of Adobe's AFM file of the
// font; Symbol's and ZapfDingbats' files give no ascent or descent, so theirs
// stay 0 (not given). The flags mark Serif for Times and Courier, Italic for
// the slanted styles and Symbolic for Symbol and ZapfDingbats, nothing else:
// Courier carries no FixedPitch bit. Courier's missing width is its one glyph
// width. The programs are URW's metric-compatible fonts of fonts-urw-base35.
struct EntryValues {
    const char* postScriptName;
    const char16_t* familyName;
    std::int32_t flags;
    float box[4];
    float ascent;
    float descent;
    float missingWidth;
    const char* programFile;
};

constexpr EntryValues kEntries[StandardFontTable::Count] = {
    {"Times-Roman", u"Times", kSerif, {-168, -218, 1000, 898}, 683, -217, 0, "NimbusRoman-Regular.pfb"},
    {"Times-Bold", u"Times", kSerif, {-168, -218, 1000, 935}, 683, -217, 0, "NimbusRoman-Bold.pfb"},
    {"Times-Italic", u"Times", kSerif | kItalic, {-169, -217, 1010, 883}, 683, -217, 0, "NimbusRoman-Italic.pfb"},
    {"Times-BoldItalic", u"Times", kSerif | kItalic, {-200, -218, 996, 921}, 683, -217, 0,
        "NimbusRoman-BoldItalic.pfb"},
    {"Helvetica", u"Helvetica", 0, {-166, -225, 1000, 931}, 718, -207, 0, "NimbusSans-Regular.pfb"},
    {"Helvetica-Bold", u"Helvetica", 0, {-170, -228, 1003, 962}, 718, -207, 0, "NimbusSans-Bold.pfb"},
    {"Helvetica-Oblique", u"Helvetica", kItalic, {-170, -225, 1116, 931}, 718, -207, 0, "NimbusSans-Italic.pfb"},
    {"Helvetica-BoldOblique", u"Helvetica", kItalic, {-174, -228, 1114, 962}, 718, -207, 0,
        "NimbusSans-BoldItalic.pfb"},
    {"Courier", u"Courier", kSerif, {-23, -250, 715, 805}, 629, -157, 600, "NimbusMonoPS-Regular.pfb"},
    {"Courier-Bold", u"Courier", kSerif, {-113, -250, 749, 801}, 629, -157, 600, "NimbusMonoPS-Bold.pfb"},
    {"Courier-Oblique", u"Courier", kSerif | kItalic, {-27, -250, 849, 805}, 629, -157, 600, "NimbusMonoPS-Italic.pfb"},
    {"Courier-BoldOblique", u"Courier", kSerif | kItalic, {-57, -250, 869, 801}, 629, -157, 600,
        "NimbusMonoPS-BoldItalic.pfb"},
    {"Symbol", u"Symbol", kSymbolic, {-180, -293, 1090, 1010}, 0, 0, 0, "StandardSymbolsPS.pfb"},
    {"ZapfDingbats", u"ZapfDingbats", kSymbolic, {-1, -143, 981, 820}, 0, 0, 0, "D050000L.pfb"},
};

// Program first, then the description, then the widths; whatever was made
// before a failure is released on the way out.
StandardFontData BuildEntry(std::size_t index, const std::string& fontFolder)
{
    const EntryValues& values = kEntries[index];
    FontFile program{1, ReadStandardFontProgram(fontFolder, values.programFile, values.postScriptName), false};
    const Math::Rectangle box(values.box[0], values.box[1], values.box[2], values.box[3]);
    StandardFontData entry{FontDescription(values.postScriptName, values.familyName, 0, values.flags, box,
                               values.ascent, values.descent, std::move(program), values.missingWidth),
        {}};
    for (const StandardGlyphWidth& glyph : StandardGlyphWidths(index))
        entry.widths[glyph.name] = glyph.width;
    return entry;
}

} // namespace

StandardFontData StandardFontData::CreateTimesRoman(const std::string& f)
{
    return BuildEntry(0, f);
}
StandardFontData StandardFontData::CreateTimesBold(const std::string& f)
{
    return BuildEntry(1, f);
}
StandardFontData StandardFontData::CreateTimesItalic(const std::string& f)
{
    return BuildEntry(2, f);
}
StandardFontData StandardFontData::CreateTimesBoldItalic(const std::string& f)
{
    return BuildEntry(3, f);
}
StandardFontData StandardFontData::CreateHelvetica(const std::string& f)
{
    return BuildEntry(4, f);
}
StandardFontData StandardFontData::CreateHelveticaBold(const std::string& f)
{
    return BuildEntry(5, f);
}
StandardFontData StandardFontData::CreateHelveticaOblique(const std::string& f)
{
    return BuildEntry(6, f);
}
StandardFontData StandardFontData::CreateHelveticaBoldOblique(const std::string& f)
{
    return BuildEntry(7, f);
}
StandardFontData StandardFontData::CreateCourier(const std::string& f)
{
    return BuildEntry(8, f);
}
StandardFontData StandardFontData::CreateCourierBold(const std::string& f)
{
    return BuildEntry(9, f);
}
StandardFontData StandardFontData::CreateCourierOblique(const std::string& f)
{
    return BuildEntry(10, f);
}
StandardFontData StandardFontData::CreateCourierBoldOblique(const std::string& f)
{
    return BuildEntry(11, f);
}
StandardFontData StandardFontData::CreateSymbol(const std::string& f)
{
    return BuildEntry(12, f);
}
StandardFontData StandardFontData::CreateZapfDingbats(const std::string& f)
{
    return BuildEntry(13, f);
}

} // namespace Core
