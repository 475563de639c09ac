/*
 * Builds the text of a ToUnicode CMap by walking the glyph map in ascending order, dropping glyphs
 * whose code is not in use, and emitting the rest in counted blocks between a fixed header and
 * trailer.
 */
#include "fonts/ToUnicode_Writer.h"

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

const char kTrailer[] = "endcmap CMapName currentdict /CMap defineresource pop end end\n";

void WriteBlock(std::string& text, const std::string& entries, int count)
{
    text += std::to_string(count);
    text += " beginbfchar\n";
    text += entries;
    text += "endbfchar\n";
}

} // namespace

std::string WriteToUnicodeCMap(const std::map<std::uint16_t, std::uint16_t>& glyphToUnicode,
    const std::set<std::string>& usedCodes)
{
    std::string text = kHeader;
    std::string pending;
    int count = 0;
    for (const auto& [glyph, unicode] : glyphToUnicode) {
        // The high byte comes first, and zero bytes count: glyph 3 gives the two bytes 00 03,
        // which must match the strings in usedCodes exactly.
        const std::string code{static_cast<char>(glyph >> 8), static_cast<char>(glyph & 0xFF)};
        if (usedCodes.count(code) == 0)
            continue;
        char line[16];
        std::snprintf(line, sizeof line, "<%04x><%04x>\n", static_cast<unsigned>(glyph),
            static_cast<unsigned>(unicode));
        pending += line;
        // The count stands before the entries, so they are held back until a block is full: 250
        // used glyphs give blocks of 100, 100 and 50.
        if (++count == kEntriesPerBlock) {
            WriteBlock(text, pending, count);
            pending.clear();
            count = 0;
        }
    }
    // Exactly 200 entries leave nothing pending here, and no used glyph at all gives a CMap
    // without any block.
    if (count != 0)
        WriteBlock(text, pending, count);
    text += kTrailer;
    return text;
}

} // namespace Core
