// FreeType faces: formats, names, character maps, advances, outlines and the
// start-up check of the glyph list.
#include "base/Core_Exception.h"
#include "fonts/CharacterEncodings.h"
#include "fonts/FreeTypeFace.h"

#include "font_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using namespace Core;
using fonttest::TestFont;

namespace {

// Runs first, while the process's glyph list has not been read.
TEST(FreeTypeStartup, AMissingGlyphListIsAStartUpError)
{
    // The instance's glyph list is still empty: no resource root yet.
    const std::u16string paths[3] = {u"/nonexistent", u"/tmp", u"/tmp"};
    SetResourcePaths(paths);
    try {
        CFree_Type freeType;
        FAIL() << "no error without a glyph list";
    } catch (const CFont_Exception& e) {
        EXPECT_EQ(e.GetCode(), ECE_FontEngineUnavailable);
        EXPECT_NE(std::string(e.what()).find("AdobeSingleGlyphList"), std::string::npos);
    }
    fonttest::UseBuildResources();
    EXPECT_NO_THROW(CFree_Type());
}

class FreeTypeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fonttest::UseBuildResources(); }
    CFree_Type freeType;
};

TEST_F(FreeTypeTest, TrueTypeNamesFollowTheRecordRules)
{
    struct Case {
        const char* file;
        const char16_t* family;
        const char16_t* postScript;
        const char16_t* styled;
    } cases[] = {
        // Only platform 0 records: nothing is decoded.
        {"names-platform0.ttf", u"", u"", u""},
        // Two (3, 1) family records: the first stays.
        {"names-two-windows.ttf", u"First", u"First-Regular", u""},
        // No PostScript name: the styled name stands in.
        {"names-no-ps.ttf", u"Test Fam", u"TestFam,BoldItalic", u"TestFam,BoldItalic"},
        // (1, 0) outranks (3, 1), whatever their order.
        {"names-mac-windows.ttf", u"MacFamily", u"", u""},
        // (1, 0) bytes go through the ANSI code page, Windows-1252.
        {"names-mac-bytes.ttf", u"Caf\u20AC", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto face = freeType.CreateFaceFromFile(TestFont(c.file));
        ASSERT_TRUE(face);
        EXPECT_EQ(face->GetFormat(), 1);
        const FontNames names = face->GetNames();
        EXPECT_EQ(names.GetFamily(), c.family);
        EXPECT_EQ(names.GetPostScriptName(), c.postScript);
        EXPECT_EQ(names.GetStyledName(), c.styled);
    }
}

TEST_F(FreeTypeTest, InstalledFacesGiveTheirNames)
{
    auto sans = freeType.CreateFaceFromFile(fonttest::kDejaVuSans);
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->GetNames().GetFamily(), u"DejaVu Sans");
    EXPECT_EQ(sans->GetNames().GetPostScriptName(), u"DejaVuSans");
    EXPECT_EQ(sans->GetNames().GetStyledName(), u"DejaVuSans");
    EXPECT_FALSE(sans->IsSerif());
    auto serif = freeType.CreateFaceFromFile(fonttest::kDejaVuSerifBold);
    ASSERT_TRUE(serif);
    EXPECT_EQ(serif->GetNames().GetStyledName(), u"DejaVuSerif,Bold");
    EXPECT_TRUE(serif->IsSerif());
    EXPECT_EQ(serif->GetStyleFlags(), 1);

    // A Type 1 program: full name for both the PostScript and styled names.
    auto type1 = freeType.CreateFaceFromFile(fonttest::kNimbusSans);
    ASSERT_TRUE(type1);
    EXPECT_EQ(type1->GetFormat(), 0);
    EXPECT_EQ(type1->GetNames().GetFamily(), u"Nimbus Sans");
    EXPECT_EQ(type1->GetNames().GetPostScriptName(), u"Nimbus Sans");
    EXPECT_EQ(type1->GetNames().GetStyledName(), u"Nimbus Sans");
}

TEST_F(FreeTypeTest, WhatIsNotAnOutlineFontGivesNoFace)
{
    EXPECT_FALSE(freeType.CreateFace(std::string()));
    EXPECT_FALSE(freeType.CreateFace("not a font at all"));
    EXPECT_FALSE(freeType.CreateFaceFromFile("/nonexistent/font.ttf"));
    // A bitmap font (BDF) opens in FreeType but is not a format the core uses.
    const std::string bdf = "STARTFONT 2.1\nFONT -x-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
                            "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
                            "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                            "FF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nENDCHAR\nENDFONT\n";
    EXPECT_FALSE(freeType.CreateFace(bdf));
}

TEST_F(FreeTypeTest, Type1BuiltInEncodingComesFromTheAdobeMap)
{
    auto face = freeType.CreateFaceFromFile(fonttest::kNimbusSans);
    ASSERT_TRUE(face);
    // FreeType puts its synthesized Unicode map first and the program's own
    // (platform 7) second.
    const auto ids = face->GetCharmapIds();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0].first, 3);
    EXPECT_EQ(ids[1].first, 7);
    const auto encoding = face->GetBuiltInEncoding();
    EXPECT_EQ(encoding.at(0x41), "A");
    EXPECT_EQ(encoding.at(39), "quoteright");
    EXPECT_EQ(encoding.at(96), "quoteleft");
    EXPECT_EQ(encoding.count(0x80), 0u);
}

TEST_F(FreeTypeTest, CodeMapsTakeTheLowByte)
{
    auto symbol = freeType.CreateFaceFromFile(TestFont("symbol.ttf"));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->FindCharmap(3, 0), 0);
    EXPECT_EQ(symbol->FindCharmap(3, 1), -1);
    const auto codes = symbol->GetSymbolCodeMap();
    EXPECT_EQ(codes.size(), 224u);
    EXPECT_EQ(symbol->GetGlyphName(codes.at(0x41)), "g41");

    auto mac = freeType.CreateFaceFromFile(TestFont("macroman.ttf"));
    ASSERT_TRUE(mac);
    const auto macCodes = mac->GetMacRomanCodeMap();
    ASSERT_EQ(macCodes.size(), 3u);
    EXPECT_EQ(macCodes.at(0xDB), 3u);
}

TEST_F(FreeTypeTest, UnicodeMapsAndAdvances)
{
    auto face = freeType.CreateFaceFromFile(TestFont("unicode.ttf"));
    ASSERT_TRUE(face);
    const auto toGlyph = face->GetUnicodeToGlyphMap();
    EXPECT_EQ(toGlyph.at(0x20AC), 4u);
    EXPECT_EQ(toGlyph.at(0xA0), 5u);
    // Never a control character or U+00A0.
    const auto toUnicode = face->GetGlyphToUnicodeMap(false);
    EXPECT_EQ(toUnicode.count(5), 0u);
    EXPECT_EQ(toUnicode.at(4), 0x20AC);
    for (const auto& entry : toUnicode)
        EXPECT_GE(entry.second, 0x20);

    const auto advances = face->GetGlyphAdvances();
    EXPECT_FLOAT_EQ(advances.at(1), 500.0f);
    EXPECT_FLOAT_EQ(advances.at(3), 700.0f);
    const Math::Rectangle box = face->GetBBox();
    EXPECT_FLOAT_EQ(box.x1, 100.0f);
    EXPECT_FLOAT_EQ(box.y2, 700.0f);
    EXPECT_FALSE(face->IsAllCap());
}

struct Recorder : IOutlineConverter {
    std::vector<Math::Point> points;
    void MoveTo(const Math::Point& p) override { points.push_back(p); }
    void LineTo(const Math::Point& p) override { points.push_back(p); }
    void ConicTo(const Math::Point& c, const Math::Point& p) override
    {
        points.push_back(c);
        points.push_back(p);
    }
    void CubicTo(const Math::Point& c1, const Math::Point& c2, const Math::Point& p) override
    {
        points.push_back(c1);
        points.push_back(c2);
        points.push_back(p);
    }
};

TEST_F(FreeTypeTest, OutlinesStretchToTheGivenWidth)
{
    auto face = freeType.CreateFaceFromFile(TestFont("unicode.ttf"));
    ASSERT_TRUE(face);
    Recorder stretched;
    face->DecomposeGlyph(1, 0.6f, stretched); // advance 500 drawn 600 wide
    ASSERT_EQ(stretched.points.size(), 5u);
    EXPECT_NEAR(stretched.points[0].x, 120.0f, 0.01);
    EXPECT_NEAR(stretched.points[2].x, 480.0f, 0.01);
    EXPECT_NEAR(stretched.points[2].y, 700.0f, 0.01);
    // Without a width the glyph keeps its own advance.
    Recorder own;
    face->DecomposeGlyph(1, own);
    Recorder atAdvance;
    face->DecomposeGlyph(1, 0.5f, atAdvance);
    ASSERT_EQ(own.points.size(), atAdvance.points.size());
    for (std::size_t i = 0; i < own.points.size(); ++i) {
        EXPECT_FLOAT_EQ(own.points[i].x, atAdvance.points[i].x);
        EXPECT_FLOAT_EQ(own.points[i].y, atAdvance.points[i].y);
    }
    Recorder missing;
    face->DecomposeGlyph(999, 1.0f, missing);
    EXPECT_TRUE(missing.points.empty());

    // A glyph drawn again comes from the face's recorded outline: each width
    // still stretches it as the first drawing did.
    Recorder natural;
    face->DecomposeGlyph(1, 0.5f, natural);
    ASSERT_EQ(natural.points.size(), 5u);
    EXPECT_NEAR(natural.points[0].x, 100.0f, 0.01);
    EXPECT_NEAR(natural.points[2].x, 400.0f, 0.01);
    Recorder again;
    face->DecomposeGlyph(1, 0.6f, again);
    ASSERT_EQ(again.points.size(), stretched.points.size());
    for (std::size_t i = 0; i < again.points.size(); ++i) {
        EXPECT_EQ(again.points[i].x, stretched.points[i].x) << i;
        EXPECT_EQ(again.points[i].y, stretched.points[i].y) << i;
    }
    Recorder stillMissing;
    face->DecomposeGlyph(999, 1.0f, stillMissing);
    EXPECT_TRUE(stillMissing.points.empty());
}

// The vertical forms of an OpenType face come from its GSUB features; a
// character without one, and a face without them, give the plain glyph.
TEST_F(FreeTypeTest, VerticalFormsOfACharacter)
{
    const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (access(noto.c_str(), R_OK) != 0)
        GTEST_SKIP() << "Noto CJK is not installed (fonts-noto-cjk)";
    auto face = freeType.CreateFaceFromFile(noto, 0);
    ASSERT_TRUE(face);
    face->SelectWindowsUnicodeCharmap();
    for (char32_t bracket : {U'\u300C', U'\uFF08', U'\u3001'}) {
        const std::uint32_t plain = face->GetCharIndex(bracket);
        ASSERT_NE(plain, 0u);
        EXPECT_NE(face->GetVerticalGlyph(bracket), plain) << static_cast<std::uint32_t>(bracket);
        EXPECT_NE(face->GetVerticalGlyph(bracket), 0u);
    }
    EXPECT_EQ(face->GetVerticalGlyph(U'\u4E2D'), face->GetCharIndex(U'\u4E2D'));
    EXPECT_EQ(face->GetVerticalGlyph(U'\U0010FFFD'), 0u);

    auto plainFace = freeType.CreateFaceFromFile(TestFont("unicode.ttf"));
    ASSERT_TRUE(plainFace);
    plainFace->SelectWindowsUnicodeCharmap();
    EXPECT_EQ(plainFace->GetVerticalGlyph(U'A'), plainFace->GetCharIndex(U'A'));
}

} // namespace
