// Simple fonts read from font dictionaries: the factory, standard fonts and
// their aliases, encodings and /Differences, TrueType code maps and widths.
#include "fonts/font_document.h"
#include "fonts/outline_test_util.h"

#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/Type0FontResource.h"
#include "standard-fonts/StandardFontTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace Core;
using fonttest::FontDocument;
using fonttest::Stream;

namespace {

// A TrueType font on one of the test fonts, with descriptor flags and more
// font dictionary entries.
std::map<int, std::string> TrueTypeFont(const std::string& file, int flags, const std::string& entries)
{
    return {{10, "<</Type/Font/Subtype/TrueType/BaseFont/Test/FontDescriptor 11 0 R" + entries + ">>"},
        {11, "<</Type/FontDescriptor/FontName/Test/Flags " + std::to_string(flags) + "/FontFile2 12 0 R>>"},
        {12, Stream("", fonttest::ReadFile(fonttest::TestFont(file)))}};
}

TEST(FontFactory, ChoosesTheClassBySubtype)
{
    FontDocument doc({{10, "<</Type/Font/Subtype/OpenType/BaseFont/Helvetica>>"},
        {11, "<</Type/Font/Subtype/Type0/DescendantFonts[12 0 R]>>"}, {12, "<</Type/Font/Subtype/CIDFontType2>>"},
        {13, "<</Type/Font/Subtype/Type0/DescendantFonts[14 0 R]>>"}, {14, "<</Type/Font/Subtype/CIDFontType7>>"},
        {15, "<</Type/Font/Subtype/Type0>>"}, {16, "42"}, {17, "<</Type/Font/BaseFont/Helvetica>>"}});
    auto openType = doc.Font(10);
    ASSERT_TRUE(openType);
    EXPECT_STREQ(openType->GetSubtypeName(), "Type1");
    auto type0 = std::dynamic_pointer_cast<Type0FontResource>(doc.Create(11));
    ASSERT_TRUE(type0);
    EXPECT_EQ(type0->GetDescendantKind(), 1);
    EXPECT_EQ(doc.LoadError(13), "Unknown Descendant Font");
    EXPECT_EQ(doc.LoadError(15), "Dictionary have not entry: DescendantFonts");
    EXPECT_FALSE(doc.Font(16));
    EXPECT_EQ(doc.LoadError(17), "Dictionary have not entry: Subtype");
}

TEST(StandardFonts, AliasesAndMissingDescriptors)
{
    FontDocument doc({{10, "<</Type/Font/Subtype/Type1/BaseFont/Arial,BoldItalic>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Arial-BoldItalic>>"},
        {12, "<</Type/Font/Subtype/TrueType/BaseFont/Arial,BoldItalic>>"},
        {13, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[255/x/y]>>>>"},
        {14, "<</Type/Font/Subtype/Type1/BaseFont/Courier/FontDescriptor 15 0 R>>"},
        {15, "<</Type/FontDescriptor/FontName/Courier/Flags 32/FontFile2 16 0 R>>"}, {16, Stream("", "x")},
        {17, "<</Type/Font/Subtype/Type1/FontDescriptor 18 0 R>>"},
        {18, "<</Type/FontDescriptor/FontName/Courier/Flags 32>>"}});
    auto font = std::dynamic_pointer_cast<Type1FontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFontDescriptor()->FontName, "Helvetica-BoldOblique");
    EXPECT_EQ(font->GetProgramOrigin(), 0);
    EXPECT_FLOAT_EQ(font->GetWidth("A"), 0.722f); // Helvetica-BoldOblique's A
    EXPECT_NE(font->GetGlyphIndex("A"), 0u);
    EXPECT_EQ(font->GetEncoding().at(39), "quoteright"); // the program's own encoding

    EXPECT_EQ(doc.LoadError(11), "Not standard font.");
    // A TrueType named like a standard font, without widths or a program:
    // the standard font's widths, as for Type 1.
    auto trueType = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(12));
    ASSERT_TRUE(trueType);
    EXPECT_FLOAT_EQ(trueType->GetWidth("A"), 0.722f);

    auto wrapped = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(13));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetEncoding().at(255), "x");
    EXPECT_EQ(wrapped->GetEncoding().at(0), "y");

    EXPECT_EQ(doc.LoadError(14), "Bad font file.");
    EXPECT_EQ(doc.LoadError(17), "font without BaseFont entry");
}

TEST(SimpleFontEncodings, DifferencesAndNamedEncodings)
{
    FontDocument doc({
        {10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/MacExpertEncoding>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[65/A 65/B]>>>>"},
        {12, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[/A]>>>>"},
        {13, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Type/Font>>>>"},
        {14, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding 7>>"},
        {15,
            "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding"
            "/Differences[32/a/b 39/c]>>>>"},
    });
    auto expert = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(10));
    ASSERT_TRUE(expert);
    EXPECT_EQ(expert->GetEncoding().at(33), "exclamsmall");
    auto replaced = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(11));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->GetEncoding().at(65), "B");
    EXPECT_EQ(doc.LoadError(12), "Bad object type.");
    EXPECT_EQ(doc.LoadError(13), "Bad encoding type");
    EXPECT_EQ(doc.LoadError(14), "Bad Encoding entry in Font dictionary");
    auto win = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(15));
    ASSERT_TRUE(win);
    EXPECT_EQ(win->GetEncoding().at(32), "a");
    EXPECT_EQ(win->GetEncoding().at(33), "b");
    EXPECT_EQ(win->GetEncoding().at(39), "c");
    EXPECT_EQ(win->GetEncoding().at(128), "Euro");
    // Unicode through the encoding and the glyph list, and back.
    EXPECT_EQ(win->GetUnicode("\x80"), 0x20AC);
    EXPECT_EQ(win->GetCodeForUnicode(0x20AC), "\x80");
    EXPECT_EQ(win->GetCodeForUnicode(0x4E00), std::string(1, '\0'));
    EXPECT_FALSE(win->HasCodeForUnicode(0x4E00));
    EXPECT_EQ(win->GetUnicode("a"), 'a'); // "a" has no code 97 entry: read as Latin-1
    EXPECT_EQ(win->GetSampleCode(), std::string(1, '\x20'));
}

TEST(TrueTypeFonts, GlyphNamesThroughTheUnicodeMap)
{
    FontDocument doc(TrueTypeFont("unicode.ttf", 32,
        "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/uni20AC 66/uni20ac 67/B.sc"
        " 68/A_B 69/zzz]>>/FirstChar 65/LastChar 66/Widths[600 -250]"));
    auto font = std::dynamic_pointer_cast<TrueTypeFontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetGlyphIndex("\x80"), 4u);    // Euro through U+20AC
    EXPECT_EQ(font->GetGlyphIndex("A"), 4u);       // uni20AC
    EXPECT_EQ(font->GetEncoding().count('B'), 0u); // uni20ac: lower-case digits are dropped
    EXPECT_EQ(font->GetGlyphIndex("B"), 0u);
    EXPECT_EQ(font->GetGlyphIndex("C"), 3u);       // B.sc read as B
    EXPECT_EQ(font->GetEncoding().at('D'), "A_B"); // a ligature of two: value 0x00410042, no glyph
    EXPECT_EQ(font->GetGlyphIndex("D"), 0u);
    EXPECT_EQ(font->GetEncoding().at('E'), "zzz"); // an unknown name enters with the glyph of U+0000
    EXPECT_FLOAT_EQ(font->GetWidth("A"), 0.6f);
    EXPECT_FLOAT_EQ(font->GetWidth("B"), 0.25f); // negative widths become positive
    EXPECT_FALSE(font->IsSubset());
}

// A program with a symbol map and no Unicode map lists its glyphs by code
// byte, whether the descriptor calls the font symbolic or not and whatever
// its encoding names the code (other readers draw them so).
TEST(TrueTypeFonts, SymbolMapsGiveTheGlyphsWhateverTheFlags)
{
    struct Case {
        int flags;
        const char* entries;
    };
    for (const Case& c : {Case{4, ""}, Case{4, "/Encoding/WinAnsiEncoding"}, Case{32, "/Encoding/WinAnsiEncoding"},
             Case{32, ""}, Case{32, "/Encoding<</Differences[65/bullet]>>"}}) {
        SCOPED_TRACE(std::to_string(c.flags) + c.entries);
        FontDocument doc(TrueTypeFont("symbol.ttf", c.flags, c.entries));
        auto font = std::dynamic_pointer_cast<TrueTypeFontResource>(doc.Font(10));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetProgramOrigin(), 0);
        EXPECT_EQ(font->GetFace()->GetGlyphName(font->GetGlyphIndex("A")), "g41");
    }
}

// A font's own program draws its glyphs as they are, the widths only placing
// them; the substitute for a missing program is fitted to the widths.
TEST(SimpleFonts, OnlyStandInProgramsAreFittedToTheWidths)
{
    FontDocument embedded(TrueTypeFont("unicode.ttf", 32, "/FirstChar 65/LastChar 65/Widths[900]"));
    auto font = std::dynamic_pointer_cast<TrueTypeFontResource>(embedded.Font(10));
    ASSERT_TRUE(font);
    const std::uint32_t glyph = font->GetGlyphIndex("A");
    ASSERT_NE(glyph, 0u);
    fonttest::OutlineRecorder drawn;
    font->GetGlyphOutline(glyph, font->GetWidth("A"), drawn);
    EXPECT_EQ(drawn.Text(), fonttest::Outline(*font->GetFace(), glyph));

    FontDocument missing({{10,
                              "<</Type/Font/Subtype/Type1/BaseFont/NoSuchFont/FirstChar 65/LastChar 65/Widths[2000]"
                              "/FontDescriptor 11 0 R>>"},
        {11, "<</Type/FontDescriptor/FontName/NoSuchFont/Flags 32>>"}});
    auto substitute = std::dynamic_pointer_cast<SymbolFontResource>(missing.Font(10));
    ASSERT_TRUE(substitute);
    ASSERT_NE(substitute->GetProgramOrigin(), 0);
    const std::uint32_t standIn = substitute->GetGlyphIndex("A");
    ASSERT_NE(standIn, 0u);
    fonttest::OutlineRecorder fitted;
    substitute->GetGlyphOutline(standIn, 2.0f, fitted);
    fonttest::OutlineRecorder wide;
    substitute->GetFace()->DecomposeGlyph(standIn, 2.0f, wide);
    EXPECT_EQ(fitted.Text(), wide.Text());
    EXPECT_NE(fitted.Text(), fonttest::Outline(*substitute->GetFace(), standIn));
}

// A symbolic program without /Encoding: where the standard names give a code
// nothing, the name the program gives the code's glyph tells its character.
TEST(TrueTypeFonts, SymbolicFontsReadCharactersFromTheProgramsGlyphNames)
{
    FontDocument doc(TrueTypeFont("symbol-named.ttf", 4, ""));
    auto font = doc.Font(10);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetUnicode("\x15"), u'\u2013');
    EXPECT_EQ(font->GetUnicode("\x1C"), u'\uFB01');
    EXPECT_EQ(font->GetUnicode("A"), u'A');    // the standard name first, not "g41"
    EXPECT_EQ(font->GetUnicode("\x16"), 0x16); // no glyph: the code itself
}

TEST(TrueTypeFonts, WidthFallbackUsesTheFontsOwnCodeMapping)
{
    // No /Widths and no MissingWidth: the face's advance of the glyph the
    // code shows. Code 65 shows B (advance 700) here, not the A that the
    // face's Unicode map gives for 0x41.
    FontDocument custom(TrueTypeFont("unicode.ttf", 32, "/Encoding<</Differences[65/B]>>"));
    auto font = custom.Font(10);
    ASSERT_TRUE(font);
    EXPECT_FLOAT_EQ(font->GetWidth("A"), 0.7f);
    // A symbolic font whose codes go through F000-F0FF: code 0x41 is glyph
    // g41 (advance 500), while the Unicode map gives nothing for 0x41.
    FontDocument symbolic(TrueTypeFont("symbol.ttf", 4, ""));
    auto symbol = symbolic.Font(10);
    ASSERT_TRUE(symbol);
    EXPECT_FLOAT_EQ(symbol->GetWidth("A"), 0.5f);
}

TEST(SimpleFonts, WidthsSubsetsAndMissingPrograms)
{
    FontDocument doc({{10,
                          "<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Widths/FirstChar 32/LastChar 126"
                          "/Widths[1 2 3 4 5 6 7 8 9 10]/FontDescriptor 11 0 R>>"},
        {11,
            "<</Type/FontDescriptor/FontName/ABCDEF+Widths/Flags 34/MissingWidth 333"
            "/FontFile3 12 0 R>>"},
        {12, Stream("/Subtype/Type1", "x")},
        {13, "<</Type/Font/Subtype/Type1/BaseFont/ABC+Widths/FontDescriptor 11 0 R>>"}});
    auto font = std::dynamic_pointer_cast<SymbolFontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    EXPECT_FLOAT_EQ(font->GetWidth(" "), 0.001f);
    EXPECT_FLOAT_EQ(font->GetWidth(")"), 0.01f);
    EXPECT_FLOAT_EQ(font->GetWidth("*"), 0.333f);
    EXPECT_TRUE(font->IsSubset());
    EXPECT_TRUE(font->IsSerif());
    // FontFile3 of /Subtype /Type1 is no program: the serif substitute.
    EXPECT_EQ(font->GetProgramOrigin(), 2);
    ASSERT_TRUE(font->GetFace());
    EXPECT_EQ(font->GetFace()->GetNames().GetFamily(), u"Nimbus Roman");
    EXPECT_EQ(font->GetFamilyName().name, u"ABCDEF+Widths");
    auto notSubset = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(13));
    ASSERT_TRUE(notSubset);
    EXPECT_FALSE(notSubset->IsSubset());
}

// The program of a standard font as its table holds it.
const std::string& StandardProgram(const char* name)
{
    return StandardFontTable::Instance()[GetStandardFontIndex(name)].description.fontFile.fontFileData;
}

TEST(FontDescriptors, MissingFlagsReadAsZeroOrAsTheProgramSays)
{
    const std::string symbolProgram = StandardProgram("Symbol");
    FontDocument doc({
        // A TrueType program with only a symbol map: its codes go through it.
        {10, "<</Type/Font/Subtype/TrueType/BaseFont/Test/FontDescriptor 11 0 R>>"},
        {11, "<</Type/FontDescriptor/FontName/Test/FontFile2 12 0 R>>"},
        {12, Stream("", fonttest::ReadFile(fonttest::TestFont("symbol.ttf")))},
        // A TrueType program with a Unicode map: codes by glyph name.
        {13, "<</Type/Font/Subtype/TrueType/BaseFont/Test/FontDescriptor 14 0 R>>"},
        {14, "<</Type/FontDescriptor/FontName/Test/Flags/Six/FontFile2 15 0 R>>"},
        {15, Stream("", fonttest::ReadFile(fonttest::TestFont("unicode.ttf")))},
        // A Type 1 program with an encoding of its own: /Differences apply
        // to it.
        {16, "<</Type/Font/Subtype/Type1/BaseFont/Sym/FontDescriptor 17 0 R/Encoding<</Differences[66/B]>>>>"},
        {17, "<</Type/FontDescriptor/FontName/Sym/FontFile 18 0 R>>"},
        {18, Stream("/Length1 " + std::to_string(symbolProgram.size()) + "/Length2 0/Length3 0", symbolProgram)},
        // No program: the sans substitute.
        {19, "<</Type/Font/Subtype/Type1/BaseFont/Unknown/FontDescriptor 20 0 R>>"},
        {20, "<</Type/FontDescriptor/FontName/Unknown>>"},
    });
    auto symbolic = std::dynamic_pointer_cast<TrueTypeFontResource>(doc.Font(10));
    ASSERT_TRUE(symbolic);
    EXPECT_EQ(symbolic->GetFontDescriptor()->Flags, 4);
    EXPECT_EQ(symbolic->GetFace()->GetGlyphName(symbolic->GetGlyphIndex("A")), "g41");

    auto latin = std::dynamic_pointer_cast<TrueTypeFontResource>(doc.Font(13));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->GetFontDescriptor()->Flags, 0);
    EXPECT_EQ(latin->GetFace()->GetGlyphName(latin->GetGlyphIndex("B")), "B");

    auto type1 = std::dynamic_pointer_cast<Type1FontResource>(doc.Font(16));
    ASSERT_TRUE(type1);
    EXPECT_EQ(type1->GetProgramOrigin(), 0);
    EXPECT_EQ(type1->GetFontDescriptor()->Flags, 4);
    EXPECT_EQ(type1->GetEncoding().at('a'), "alpha");
    EXPECT_EQ(type1->GetEncoding().at('B'), "B");
    EXPECT_EQ(type1->GetUnicode("a"), u'\u03B1');

    auto substituted = std::dynamic_pointer_cast<Type1FontResource>(doc.Font(19));
    ASSERT_TRUE(substituted);
    EXPECT_EQ(substituted->GetFontDescriptor()->Flags, 0);
    EXPECT_EQ(substituted->GetProgramOrigin(), 2);
    EXPECT_FALSE(substituted->IsSerif());
    EXPECT_NE(substituted->GetGlyphIndex("A"), 0u);
    EXPECT_FALSE(doc.document.GetFile().GetDiagnostics().Empty());
}

TEST(SimpleFontEncodings, AnUnknownEncodingNameKeepsTheFontsOwnEncoding)
{
    FontDocument doc({
        {10, "<</Type/Font/Subtype/Type1/BaseFont/Symbol/Encoding/NULL>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Symbol>>"},
        {12, "<</Type/Font/Subtype/Type1/BaseFont/Symbol/Encoding/WinAnsiEncoding>>"},
    });
    auto unknown = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(10));
    auto absent = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(11));
    auto named = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(12));
    ASSERT_TRUE(unknown && absent && named);
    EXPECT_EQ(unknown->GetEncoding(), absent->GetEncoding());
    EXPECT_EQ(unknown->GetEncoding().at('a'), "alpha");
    EXPECT_EQ(unknown->GetUnicode("a"), u'\u03B1');
    EXPECT_EQ(unknown->GetGlyphIndex("a"), absent->GetGlyphIndex("a"));
    // A name of a table still selects it.
    EXPECT_EQ(named->GetEncoding().at('a'), "a");
}

struct CodeCharacter {
    std::string code;
    char16_t unicode;
};

// Each code reads as its character.
void ExpectCharacters(const FontResource& font, const std::vector<CodeCharacter>& cases)
{
    for (const CodeCharacter& c : cases)
        EXPECT_EQ(font.GetUnicode(c.code), c.unicode) << static_cast<int>(c.code[0]);
}

TEST(SimpleFontEncodings, UniAndUGlyphNamesGiveTheirCharacters)
{
    FontDocument doc({{10,
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[1/uni0053/u00E9/u1F600/g3"
        " 65/uni0042 66/uni00660069 67/uni0043.sc]>>>>"}});
    auto font = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    ExpectCharacters(*font,
        {
            {"\x01", u'S'},
            {"\x02", u'\u00E9'},
            {"\x03", u'\xD83D'}, // the first unit of U+1F600
            {"\x04", u'\x04'},   // a name that says nothing: the code itself
            {"A", u'B'},         // not the letter of the base encoding
            {"B", u'f'},         // the first of two characters
            {"C", u'C'},
        });
    EXPECT_EQ(font->GetCodeForUnicode(u'\u00E9'), "\x02");
}

// TeX's fonts seldom carry a ToUnicode map: their own glyph names give the
// text, and many of them are not in Adobe's list.
TEST(SimpleFontEncodings, TeXGlyphNamesGiveTheirCharacters)
{
    FontDocument doc({{10,
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[1/angbracketleft/circlecopyrt"
        "/visiblespace/ct/phi/dotlessj/ff/angbracketright.alt/Ifractur]>>>>"}});
    auto font = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    ExpectCharacters(*font,
        {
            {"\x01", u'\u27E8'},
            {"\x02", u'\u20DD'},
            {"\x03", u'\u2423'},
            {"\x04", u'\x04'},   // a name for several characters is not in the list
            {"\x05", u'\u03C6'}, // Adobe's meaning where the lists differ
            {"\x06", u'\uF6BE'},
            {"\x07", u'\uFB00'},
            {"\x08", u'\u27E9'}, // a suffix does not hide the name
            {"\x09", u'\u2111'},
        });
    EXPECT_EQ(font->GetCodeForUnicode(u'\u27E8'), "\x01");
    // Writing "S" finds the glyph named S, not one whose name only begins
    // with that letter's reading (SS, Germandbls).
    FontDocument letters({{10,
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[1/Germandbls/SS/S]>>>>"}});
    auto lettersFont = std::dynamic_pointer_cast<SimpleFontResource>(letters.Font(10));
    ASSERT_TRUE(lettersFont);
    EXPECT_EQ(lettersFont->GetCodeForUnicode(u'S'), "\x03");
}

// A CFF program (FontFile3 /Type1C) of a font without /Encoding brings its
// own encoding, as TeX's fonts do: code 11 is ff, 65 B and 123 endash. Its
// codes find their glyphs and read as their glyph names' characters, also
// with a ToUnicode map that lists only some codes: the map wins for those.
TEST(SimpleFontEncodings, CffProgramsOwnEncodingGivesGlyphsAndText)
{
    const std::string toUnicode = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                                  "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                  "1 beginbfchar <41> <0058> endbfchar\n"
                                  "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    struct Case {
        const char* label;
        std::string fontEntries;
        std::vector<CodeCharacter> characters;
    };
    const Case cases[] = {
        {"own encoding", "", {{"\x0B", u'\uFB00'}, {"A", u'B'}, {"{", u'\u2013'}}},
        {"with a partial ToUnicode map", "/ToUnicode 13 0 R", {{"\x0B", u'\uFB00'}, {"A", u'X'}, {"{", u'\u2013'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontDocument doc({{10,
                              "<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+OwnEncoding/FontDescriptor 11 0 R"
                                  + c.fontEntries + ">>"},
            {11, "<</Type/FontDescriptor/FontName/ABCDEF+OwnEncoding/Flags 4/FontFile3 12 0 R>>"},
            {12, Stream("/Subtype/Type1C", fonttest::ReadFile(fonttest::TestFont("own-encoding.cff")))},
            {13, Stream("", toUnicode)}});
        auto font = std::dynamic_pointer_cast<Type1FontResource>(doc.Font(10));
        ASSERT_TRUE(font);
        ASSERT_EQ(font->GetProgramOrigin(), 0); // the embedded program, not a substitute
        for (const auto& [code, name] : std::map<std::uint8_t, std::string>{{11, "ff"}, {65, "B"}, {123, "endash"}}) {
            const auto entry = font->GetEncoding().find(code);
            EXPECT_TRUE(entry != font->GetEncoding().end() && entry->second == name) << static_cast<int>(code);
        }
        EXPECT_EQ(font->GetGlyphIndex("\x0B"), 1u);
        EXPECT_EQ(font->GetGlyphIndex("A"), 2u);
        EXPECT_EQ(font->GetGlyphIndex("{"), 3u);
        EXPECT_EQ(font->GetGlyphIndex("a"), 0u); // a code the program's encoding leaves out
        ExpectCharacters(*font, c.characters);
    }
}

TEST(SimpleFonts, WidthsPastTheLastCodeAreNotKept)
{
    // Codes are single bytes: from /FirstChar 32 on, 224 widths can be
    // looked up, whatever the array holds.
    std::string widths;
    for (int i = 0; i < 1000; ++i)
        widths += std::to_string(i) + " ";
    FontDocument doc({{10,
                          "<</Type/Font/Subtype/Type1/BaseFont/Long/FirstChar 32/LastChar 126/Widths[" + widths
                              + "]/FontDescriptor 11 0 R>>"},
        {11, "<</Type/FontDescriptor/FontName/Long/Flags 32>>"}});
    auto font = std::dynamic_pointer_cast<SimpleFontResource>(doc.Font(10));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetWidths().size(), 224u);
    EXPECT_FLOAT_EQ(font->GetWidth("\xFF"), 0.223f);
}

TEST(GlyphNames, ToUtf16)
{
    fonttest::UseBuildResources();
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"A", std::string("\x00\x41", 2)},
        {"uni20AC", "\x20\xAC"},
        {"uni20ac", ""},
        {"uniD800", ""},
        {"u1F600", std::string("\xD8\x3D\xDE\x00", 4)}, // past the first plane: a surrogate pair
        {"u20AC", "\x20\xAC"},
        {"u10FFFF", "\xDB\xFF\xDF\xFF"},
        {"u110000", ""},
        {"u20A", ""},
        {"u1234567", ""},
        {"uDC00", ""},
        {"uni00660069", std::string("\x00\x66\x00\x69", 4)}, // one character a group of four
        {"uni0066006", ""},
        {"uni0066D800", ""},
        {"uni", ""},
        {"uni0041_u00E9.alt", std::string("\x00\x41\x00\xE9", 4)},
        {"f_i", std::string("\x00\x66\x00\x69", 4)},
        {"a.sc", std::string("\x00\x61", 2)},
        {".notdef", ""},
        {"zzz", std::string("\x00\x00", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphNameToUtf16(c.name), c.bytes) << c.name;
    std::uint32_t value = 1;
    EXPECT_TRUE(ParseUppercaseHex("", value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(ParseUppercaseHex("00e9", value));
}

} // namespace
