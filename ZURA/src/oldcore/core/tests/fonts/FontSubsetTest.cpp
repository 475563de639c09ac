// Font programs cut down to the glyphs in use: every kept glyph keeps its
// outline (composite glyphs with their components), its advance and its
// index; layout tables go; the bytes are the same each time; a face of a
// collection comes out as a font of its own; bad input fails.
#include "fonts/FontSubset.h"

#include "font_test_util.h"
#include "fonts/outline_test_util.h"
#include "fonts/FreeTypeFace.h"
#include "filters/Flate_Filter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

using namespace Core;

namespace {

const std::string kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

using fonttest::Outline;

// The table tags of an sfnt font program.
std::set<std::string> TableTags(const std::string& program)
{
    std::set<std::string> tags;
    if (program.size() < 12)
        return tags;
    const unsigned count = (static_cast<unsigned char>(program[4]) << 8) | static_cast<unsigned char>(program[5]);
    for (unsigned i = 0; i < count && 12 + 16 * i + 4 <= program.size(); ++i)
        tags.insert(program.substr(12 + 16 * i, 4));
    return tags;
}

std::set<std::uint32_t> GlyphsOf(FreeTypeFace& face, const std::u16string& text)
{
    face.SelectWindowsUnicodeCharmap();
    std::set<std::uint32_t> glyphs;
    for (char16_t c : text)
        glyphs.insert(face.GetCharIndex(c));
    return glyphs;
}

} // namespace

TEST(FontSubset, KeptGlyphsKeepTheirOutlinesAdvancesAndIndices)
{
    fonttest::UseBuildResources();
    CFree_Type freeType;
    const std::string program = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(program.empty());
    auto original = freeType.CreateFace(program);
    ASSERT_TRUE(original);
    // Accented letters are composite glyphs in DejaVu Sans; their components
    // are not asked for.
    const std::set<std::uint32_t> glyphs = GlyphsOf(*original, u"Grüße\u2603123éÅ");
    ASSERT_EQ(glyphs.count(0), 0u);

    const auto subset = SubsetFontProgram(program, 0, glyphs);
    ASSERT_TRUE(subset);
    EXPECT_LT(subset->size(), program.size() / 10);
    EXPECT_EQ(SubsetFontProgram(program, 0, glyphs), subset) << "not deterministic";

    auto cut = freeType.CreateFace(*subset);
    ASSERT_TRUE(cut);
    EXPECT_GT(cut->GetGlyphCount(), *glyphs.rbegin());
    std::set<std::uint32_t> checked = glyphs;
    checked.insert(0);
    for (std::uint32_t glyph : checked) {
        EXPECT_EQ(cut->GetGlyphAdvance(glyph), original->GetGlyphAdvance(glyph)) << "glyph " << glyph;
        const std::string outline = Outline(*original, glyph);
        EXPECT_FALSE(outline.empty()) << "glyph " << glyph;
        EXPECT_EQ(Outline(*cut, glyph), outline) << "glyph " << glyph;
    }
    // A glyph not asked for is empty.
    const std::uint32_t q = *GlyphsOf(*original, u"Q").begin();
    ASSERT_NE(q, 0u);
    EXPECT_TRUE(Outline(*cut, q).empty());

    const std::set<std::string> tags = TableTags(*subset);
    for (const char* layout : {"GSUB", "GPOS", "GDEF", "kern"})
        EXPECT_EQ(tags.count(layout), 0u) << layout;
    for (const char* needed : {"glyf", "loca", "hmtx", "head", "maxp"})
        EXPECT_EQ(tags.count(needed), 1u) << needed;
}

TEST(FontSubset, AFaceOfACollectionBecomesAFontOfItsOwn)
{
    fonttest::UseBuildResources();
    const std::string program = fonttest::ReadFile(kCollection);
    if (program.empty())
        GTEST_SKIP() << kCollection << " is not installed";
    CFree_Type freeType;
    auto second = freeType.CreateFaceFromFile(kCollection, 1);
    ASSERT_TRUE(second);
    const std::set<std::uint32_t> glyphs = GlyphsOf(*second, u"Mono 文字");

    const auto subset = SubsetFontProgram(program, 1, glyphs);
    ASSERT_TRUE(subset);
    EXPECT_NE(subset->substr(0, 4), "ttcf");
    auto cut = freeType.CreateFace(*subset);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetNames().GetPostScriptName(), u"WenQuanYiMicroHeiMono");
    for (std::uint32_t glyph : glyphs) {
        EXPECT_EQ(Outline(*cut, glyph), Outline(*second, glyph)) << "glyph " << glyph;
        EXPECT_EQ(cut->GetGlyphAdvance(glyph), second->GetGlyphAdvance(glyph)) << "glyph " << glyph;
    }
}

TEST(FontSubset, InputThatCannotBeSubsetFails)
{
    const std::string program = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(program.empty());
    struct Case {
        std::string name;
        std::string bytes;
        unsigned face;
    };
    const Case cases[] = {
        {"empty", std::string(), 0},
        {"not a font", std::string(4096, 'x'), 0},
        {"face past the end", program, 1},
        {"cut short", program.substr(0, 200), 0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SubsetFontProgram(c.bytes, c.face, {36, 37})) << c.name;
    // Glyph indices the face lacks are passed over.
    EXPECT_TRUE(SubsetFontProgram(program, 0, {36, 1000000}));
}

// CFF outlines with glyph indices kept: the glyphs left out cost next to
// nothing once the program is compressed as it is embedded, even when the
// kept glyphs lie tens of thousands of slots apart, and the kept ones keep
// their outlines and advances at their own indices.
TEST(FontSubset, CffGlyphsLeftOutCostNothingOnceCompressed)
{
    fonttest::UseBuildResources();
    struct Case {
        const char* file;
        unsigned face;
        std::u16string text;
        std::size_t compressedLimit;
    };
    const Case cases[] = {
        {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", 0, u"Hello World", 8000},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, u"Hello 日本語", 20000},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 1, u"Hello 한국어", 20000},
    };
    CFree_Type freeType;
    for (const Case& c : cases) {
        const std::string program = fonttest::ReadFile(c.file);
        if (program.empty()) {
            std::cout << "skipped: " << c.file << " is not installed\n";
            continue;
        }
        auto original = freeType.CreateFaceFromFile(c.file, c.face);
        ASSERT_TRUE(original) << c.file;
        const std::set<std::uint32_t> glyphs = GlyphsOf(*original, c.text);
        const auto subset = SubsetFontProgram(program, c.face, glyphs);
        ASSERT_TRUE(subset) << c.file;
        EXPECT_EQ(subset->substr(0, 4), "OTTO") << c.file;

        std::uint8_t* packed = nullptr;
        std::int32_t packedLength = 0;
        ASSERT_TRUE(FlateEncode(reinterpret_cast<const std::uint8_t*>(subset->data()),
            static_cast<std::int32_t>(subset->size()), packed, packedLength));
        delete[] packed;
        EXPECT_LT(static_cast<std::size_t>(packedLength), c.compressedLimit) << c.file << " face " << c.face;

        auto cut = freeType.CreateFace(*subset);
        ASSERT_TRUE(cut) << c.file;
        EXPECT_GT(cut->GetGlyphCount(), *glyphs.rbegin());
        for (std::uint32_t glyph : glyphs) {
            EXPECT_EQ(cut->GetGlyphAdvance(glyph), original->GetGlyphAdvance(glyph)) << c.file << " glyph " << glyph;
            EXPECT_EQ(Outline(*cut, glyph), Outline(*original, glyph)) << c.file << " glyph " << glyph;
        }
        // A glyph between two kept ones is there, empty.
        const std::uint32_t between = *glyphs.rbegin() - 1;
        if (glyphs.count(between) == 0) {
            EXPECT_TRUE(Outline(*cut, between).empty()) << c.file;
        }
    }
}
