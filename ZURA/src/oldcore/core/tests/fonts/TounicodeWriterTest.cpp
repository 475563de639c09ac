// The ToUnicode CMap text of a font whose codes are two-byte glyph indices:
// the exact header and trailer, bfchar blocks of at most 100 entries, lower-
// case hexadecimal entries, and only the codes in use.
#include "fonts/ToUnicodeWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;

namespace {

const std::string kHeader = "/CIDInit/ProcSet findresource begin\n"
                            "12 dict begin\n"
                            "begincmap\n"
                            "/CIDSystemInfo\n"
                            "<< /Registry (Adobe)/Ordering (UCS)/Supplement 0 >> def\n"
                            "/CMapName/Adobe-Identity-UCS def\n"
                            "/CMapType 2 def\n"
                            "1 begincodespacerange\n"
                            "<0000><FFFF>\n"
                            "endcodespacerange\n";
const std::string kTrailer = "endcmap CMapName currentdict /CMap defineresource pop end end\n";

std::string Code(std::uint16_t glyph)
{
    return std::string{static_cast<char>(glyph >> 8), static_cast<char>(glyph & 0xFF)};
}

// The counts on the "N beginbfchar" lines, in order.
std::vector<int> BlockCounts(const std::string& text)
{
    std::vector<int> counts;
    std::size_t at = 0;
    while ((at = text.find(" beginbfchar\n", at)) != std::string::npos) {
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        counts.push_back(std::stoi(text.substr(lineStart, at - lineStart)));
        at += 1;
    }
    return counts;
}

} // namespace

TEST(ToUnicodeWriter, UsedCodesFallIntoBlocksOfAtMostAHundred)
{
    struct Case {
        int used;
        std::vector<int> blocks;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {100, {100}}, {101, {100, 1}}, {250, {100, 100, 50}}};
    for (const auto& c : cases) {
        std::map<std::uint16_t, std::uint16_t> map;
        std::set<std::string> used;
        // Every other glyph of 600 is used up to the count: unused ones
        // between them give no entries.
        for (std::uint16_t glyph = 1; glyph <= 600; ++glyph) {
            map[glyph] = static_cast<std::uint16_t>(0x4E00 + glyph);
            if (glyph % 2 == 0 && static_cast<int>(used.size()) < c.used)
                used.insert(Code(glyph));
        }
        const std::string text = WriteToUnicodeCMap(map, used);
        EXPECT_EQ(BlockCounts(text), c.blocks) << c.used << " codes";
        EXPECT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
        EXPECT_EQ(text.substr(text.size() - kTrailer.size()), kTrailer);
        if (c.used == 0) {
            EXPECT_EQ(text, kHeader + kTrailer);
        }
    }
}

TEST(ToUnicodeWriter, EntriesAreLowerCaseHexOfTheCodesInUseOnly)
{
    const std::map<std::uint16_t, std::uint16_t> map = {{0x00A3, 0x00E9}, {0x0ABC, 0xFEDC}, {0x0010, 0x0041}};
    // 0x0010 unused; 0x0777 used but without a Unicode value; a one-byte
    // and a three-byte code never match a glyph.
    const std::set<std::string> used = {
        Code(0x00A3), Code(0x0ABC), Code(0x0777), std::string(1, '\xA3'), std::string("\x00\xA3\x00", 3)};
    const std::string text = WriteToUnicodeCMap(map, used);
    EXPECT_EQ(text, kHeader + "2 beginbfchar\n<00a3><00e9>\n<0abc><fedc>\nendbfchar\n" + kTrailer);
}

// The map of a font made from an installed face lists every glyph, in the
// spaced layout, and an empty map still has its one (empty) block.
TEST(ToUnicodeWriter, IdentityMapOfEveryGlyph)
{
    struct Case {
        int entries;
        std::vector<int> blocks;
    };
    const Case cases[] = {{0, {0}}, {100, {100}}, {200, {100, 100}}, {250, {100, 100, 50}}};
    for (const auto& c : cases) {
        std::map<std::uint16_t, std::uint16_t> map;
        for (int i = 0; i < c.entries; ++i)
            map[static_cast<std::uint16_t>(3 + i)] = static_cast<std::uint16_t>(0x20 + i);
        const std::string text = WriteIdentityToUnicodeCMap(map);
        EXPECT_EQ(BlockCounts(text), c.blocks) << c.entries << " entries";
        EXPECT_EQ(text.substr(text.size() - kTrailer.size()), kTrailer);
    }
    const std::string text = WriteIdentityToUnicodeCMap({{3, 0x20}, {0x1A2B, 0x4E2D}});
    EXPECT_EQ(text,
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
        "/Ordering (UCS)\n/Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "2 beginbfchar\n<0003> <0020>\n<1a2b> <4e2d>\nendbfchar\n"
            + kTrailer);
}
