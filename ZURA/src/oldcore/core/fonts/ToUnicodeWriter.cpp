#include "fonts/ToUnicodeWriter.h"

#include <cstdio>

namespace Core {

namespace {

// Readers of ToUnicode streams take bfchar blocks of at most 100 entries.
constexpr int kEntriesPerBlock = 100;

const char kHeader[] = "/CIDInit/ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo\n"
                       "<< /Registry (Adobe)/Ordering (UCS)/Supplement 0 >> def\n"
                       "/CMapName/Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n"
                       "<0000><FFFF>\n"
                       "endcodespacerange\n";

// The same map in the spaced layout of the fonts made from installed files.
const char kIdentityHeader[] = "/CIDInit /ProcSet findresource begin\n"
                               "12 dict begin\n"
                               "begincmap\n"
                               "/CIDSystemInfo\n"
                               "<< /Registry (Adobe)\n"
                               "/Ordering (UCS)\n"
                               "/Supplement 0 >> def\n"
                               "/CMapName /Adobe-Identity-UCS def\n"
                               "/CMapType 2 def\n"
                               "1 begincodespacerange\n"
                               "<0000> <FFFF>\n"
                               "endcodespacerange\n";

const char kTrailer[] = "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Writes the entries that keep() accepts, in glyph order, in full blocks of
// 100 and one last block with the rest; with emptyBlock an empty map gives
// one block of 0 entries.
template <class Keep>
std::string WriteCMap(const char* header, const char* entryFormat, const std::map<std::uint16_t, std::uint16_t>& map,
    Keep keep, bool emptyBlock)
{
    std::string text = header;
    std::string pending;
    int count = 0;
    const auto flush = [&] {
        text += std::to_string(count);
        text += " beginbfchar\n";
        text += pending;
        text += "endbfchar\n";
        pending.clear();
        count = 0;
    };
    for (const auto& [glyph, unicode] : map) {
        if (!keep(glyph))
            continue;
        char line[24];
        std::snprintf(line, sizeof line, entryFormat, static_cast<unsigned>(glyph), static_cast<unsigned>(unicode));
        pending += line;
        if (++count == kEntriesPerBlock)
            flush();
    }
    if (count != 0 || (emptyBlock && map.empty()))
        flush();
    text += kTrailer;
    return text;
}

} // namespace

std::string WriteToUnicodeCMap(const std::map<std::uint16_t, std::uint16_t>& glyphToUnicode,
    const std::set<std::string>& usedCodes)
{
    return WriteCMap(
        kHeader, "<%04x><%04x>\n", glyphToUnicode,
        [&](std::uint16_t glyph) {
            const std::string code{static_cast<char>(glyph >> 8), static_cast<char>(glyph & 0xFF)};
            return usedCodes.count(code) != 0;
        },
        false);
}

std::string WriteIdentityToUnicodeCMap(const std::map<std::uint16_t, std::uint16_t>& glyphToUnicode)
{
    return WriteCMap(
        kIdentityHeader, "<%04x> <%04x>\n", glyphToUnicode, [](std::uint16_t) { return true; }, true);
}

} // namespace Core
