// Composite fonts read from font dictionaries: ToUnicode maps (any font),
// CID-keyed descendants (widths, vertical metrics, CIDToGIDMap, system info,
// programs) and Type 0 fonts (encoding CMaps, decoding, Unicode, used codes).
#include "fonts/font_document.h"
#include "fonts/outline_test_util.h"

#include "base/Core_Exception.h"
#include "base/PDFDiagnostics.h"
#include "content/Phrase.h"
#include "cos/InputBuffer.h"
#include "fonts/CIDFontResource.h"
#include "fonts/FontCMap.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/SystemFonts.h"
#include "fonts/Type0FontResource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace Core;
using fonttest::FontDocument;
using fonttest::Stream;

namespace {

std::string CMapText(const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body
        + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The two bytes of a CID under Identity-H.
std::string Code(int cid)
{
    return std::string{static_cast<char>(cid >> 8), static_cast<char>(cid & 0xFF)};
}

// A Type 0 font (object 10) over a descendant (11) with a descriptor (12)
// and, for CIDFontType2, the TrueType test font (13). Extra entries go into
// each dictionary; objects 14 and up are the test's own.
struct Composite {
    std::string font = "/Encoding/Identity-H";
    std::string fontName = "Test";
    std::string descendant;
    std::string descriptor;
    std::string subtype = "CIDFontType2";
    std::string systemInfo = "<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
    std::map<int, std::string> more;

    std::map<int, std::string> Objects() const
    {
        std::map<int, std::string> objects = more;
        objects[10] = "<</Type/Font/Subtype/Type0/BaseFont/Test/DescendantFonts[11 0 R]" + font + ">>";
        objects[11] = "<</Type/Font/Subtype/" + subtype + "/BaseFont/Test/CIDSystemInfo " + systemInfo
            + "/FontDescriptor 12 0 R" + descendant + ">>";
        const std::string program = subtype == "CIDFontType2" ? "/FontFile2 13 0 R" : "";
        objects[12] = "<</Type/FontDescriptor/FontName/" + fontName + "/Flags 4" + program + descriptor + ">>";
        objects[13] = Stream("", fonttest::ReadFile(fonttest::TestFont("unicode.ttf")));
        return objects;
    }
};

std::shared_ptr<Type0FontResource> LoadComposite(FontDocument& doc)
{
    return std::dynamic_pointer_cast<Type0FontResource>(doc.Font(10));
}

CText_State StateOf(const std::shared_ptr<FontResource>& font, float size)
{
    CText_State state;
    state.font.font = font;
    state.font.size = size;
    return state;
}

const std::string kToUnicode = CMapText("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                        "2 beginbfchar <41> <00660069> <43> <00E9> endbfchar");

TEST(ToUnicode, PreferredOverTheEncoding)
{
    FontDocument doc({{10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 11 0 R>>"},
        {11, Stream("", kToUnicode)}});
    auto font = doc.Font(10);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->GetToUnicode());
    EXPECT_EQ(font->GetUnicode("A"), u'f'); // the first unit of "fi"
    EXPECT_EQ(font->GetUnicode("C"), u'\u00E9');
    // A code the map leaves out reads as it would without a map: through
    // its glyph name, else as the Latin-1 character of the code.
    EXPECT_EQ(font->GetUnicode("B"), u'B');
    EXPECT_EQ(font->GetUnicode("\x80"), 0x80);
    EXPECT_EQ(font->GetCodeForUnicode(u'\u00E9'), "C");
    EXPECT_TRUE(font->HasCodeForUnicode(u'\u00E9'));
    EXPECT_EQ(font->GetCodeForUnicode(u'B'), std::string(1, '\0'));
    EXPECT_FALSE(font->HasCodeForUnicode(u'B'));
    // A code mapped to "fi" is never the code of 'f'.
    EXPECT_FALSE(font->HasCodeForUnicode(u'f'));
}

TEST(ToUnicode, CIDBlocksGiveUnicodeValues)
{
    // Not valid in a ToUnicode map, but written by some producers and read
    // by every other reader: the numbers are Unicode values. Notdef blocks
    // still map nothing.
    const std::string cmap = CMapText("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                      "1 begincidrange <41> <43> 945 endcidrange\n"
                                      "1 begincidchar <44> 128512 endcidchar\n"
                                      "1 beginnotdefrange <00> <1F> 32 endnotdefrange\n"
                                      "1 beginbfchar <45> <00E9> endbfchar");
    FontDocument doc({{10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 11 0 R>>"},
        {11, Stream("", cmap)}});
    auto font = doc.Font(10);
    ASSERT_TRUE(font);
    const FontCMap* toUnicode = font->GetToUnicode();
    ASSERT_TRUE(toUnicode);
    EXPECT_EQ(toUnicode->UnicodeForCode("A"), u"\u03B1");
    EXPECT_EQ(toUnicode->UnicodeForCode("C"), u"\u03B3");
    EXPECT_EQ(toUnicode->UnicodeForCode("D"), u"\U0001F600");
    EXPECT_EQ(toUnicode->UnicodeForCode("E"), u"\u00E9");
    EXPECT_EQ(toUnicode->UnicodeForCode("\x05"), u"");
    EXPECT_EQ(font->GetUnicode("B"), u'\u03B2');
    EXPECT_EQ(font->GetCodeForUnicode(u'\u03B2'), "B");

    // The same text as an encoding CMap keeps them as CIDs.
    FontCMap encoding;
    MemoryInputBuffer input(cmap.data(), static_cast<int32_t>(cmap.size()));
    ASSERT_TRUE(encoding.Parse(input, nullptr, false));
    EXPECT_EQ(encoding.GetCIDTable().at("B"), 946);
    EXPECT_TRUE(encoding.UnicodeForCode("B").empty());
}

TEST(ToUnicode, AnUnusableMapIsIgnored)
{
    for (const std::string& entry : {std::string("/ToUnicode 42"), std::string("/ToUnicode/NoSuchPredefinedCMap"),
             std::string("/ToUnicode 11 0 R")}) {
        FontDocument doc({{10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica" + entry + ">>"},
            {11, Stream("", "1 begincidchar <41> 1 endcidchar")}});
        auto font = doc.Font(10);
        ASSERT_TRUE(font) << entry;
        EXPECT_FALSE(font->GetToUnicode()) << entry;
        EXPECT_EQ(font->GetUnicode("B"), u'B') << entry;
        EXPECT_EQ(font->GetCodeForUnicode(u'B'), "B") << entry;
    }
}

TEST(CIDFonts, WidthsFromDWAndW)
{
    struct Case {
        std::string entries;
        std::map<int, float> widths; // CID -> width for a font size of 1
    } cases[] = {
        {"", {{0, 1.0f}, {5, 1.0f}}},
        {"/DW 300/W[1[500 600]5 7 250]", {{1, 0.5f}, {2, 0.6f}, {3, 0.3f}, {5, 0.25f}, {7, 0.25f}, {8, 0.3f}}},
        {"/W[1[-500]]", {{1, 0.5f}}},
        {"/W[1[500]1 1 700]", {{1, 0.7f}}},   // a later entry replaces an earlier one
        {"/W 14 0 R/DW 14 0 R", {{0, 1.0f}}}, // W and DW of the wrong type are ignored
        // A hostile range expands no further than the largest CID.
        {"/W[0 2000000000 500]", {{65535, 0.5f}, {0, 0.5f}}},
        {"/W[-999999999999999 2 500 -999999999999999[1 2 3]]", {{2, 0.5f}, {3, 1.0f}}},
    };
    for (const Case& c : cases) {
        Composite composite;
        composite.descendant = c.entries;
        composite.more[14] = "(text)";
        FontDocument doc(composite.Objects());
        const auto start = std::chrono::steady_clock::now();
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font) << c.entries;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.entries;
        for (const auto& [cid, width] : c.widths)
            EXPECT_FLOAT_EQ(font->GetWidth(Code(cid)), width) << c.entries << " CID " << cid;
    }
}

TEST(CIDFonts, SpaceWidthOnlyOfACodeForASpace)
{
    // A subset often leaves the space out: the code 0 that stands in for a
    // missing code has the default width, here a whole em, which is no
    // space width. Text extraction then goes by the characters instead.
    struct Case {
        const char* mapped; // the ToUnicode entry of CID 3
        float space;
    } cases[] = {{"<0020>", 0.25f}, {"<0041>", 0.0f}};
    for (const Case& c : cases) {
        Composite composite;
        composite.font = "/Encoding/Identity-H/ToUnicode 14 0 R";
        composite.descendant = "/DW 1000/W[3[250]]";
        composite.more[14] = Stream("",
            CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                     "1 beginbfchar <0003> "
                + std::string(c.mapped) + " endbfchar"));
        FontDocument doc(composite.Objects());
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font) << c.mapped;
        EXPECT_FLOAT_EQ(font->GetSpaceWidth(), c.space) << c.mapped;
    }
}

TEST(CIDFonts, VerticalMetricsOfAVerticalEncoding)
{
    Composite composite;
    composite.font = "/Encoding/Identity-V";
    // CIDs without vertical metrics of their own stand half their width
    // across: 25 is 600 wide, 26 takes the default width.
    composite.descendant = "/W[25[600]]/DW2[900 -1200]/W2[20 22 -1000 250 880 30[-1000 500 880 -900 400 800]]";
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsVertical());
    struct Case {
        int cid;
        float w1y, vx, vy;
    } cases[] = {{25, -1200, 300, 900}, {26, -1200, 500, 900}, {21, -1000, 250, 880}, {30, -1000, 500, 880},
        {31, -900, 400, 800}};
    for (const Case& c : cases) {
        const FontResource::VerticalMetrics metrics = font->GetVerticalMetrics(Code(c.cid));
        EXPECT_EQ(metrics.w1y, c.w1y) << c.cid;
        EXPECT_EQ(metrics.vx, c.vx) << c.cid;
        EXPECT_EQ(metrics.vy, c.vy) << c.cid;
    }
    // Shown at size 10, CIDs 20 and 31 move the text matrix down by 10 + 9.
    Math::Matrix tm(1, 0, 0, 1, 0, 0);
    const auto symbols = font->DecodeString(Code(20) + Code(31), StateOf(font, 10), tm);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_FLOAT_EQ(tm.e, 0);
    EXPECT_FLOAT_EQ(tm.f, -19);

    Composite plain;
    plain.font = "/Encoding/Identity-V";
    FontDocument defaults(plain.Objects());
    auto byDefault = LoadComposite(defaults);
    ASSERT_TRUE(byDefault);
    const FontResource::VerticalMetrics metrics = byDefault->GetVerticalMetrics(Code(7));
    EXPECT_EQ(metrics.w1y, -1000);
    EXPECT_EQ(metrics.vx, 500);
    EXPECT_EQ(metrics.vy, 880);
}

TEST(CIDFonts, GlyphIndicesThroughCIDToGIDMap)
{
    struct Case {
        std::string entries;
        std::map<int, std::uint32_t> glyphs; // CID -> glyph index
    } cases[] = {
        {"", {{0x41, 0x41u}, {0x42, 0x42u}}},
        {"/CIDToGIDMap/Identity", {{0x41, 0x41u}}},
        {"/CIDToGIDMap/StandardEncoding", {{0x41, 0x41u}}},
        {"/CIDToGIDMap 14 0 R", {{0, 7u}, {1, 0x109u}, {2, 0u}, {0x41, 0u}}},
    };
    for (const Case& c : cases) {
        Composite composite;
        composite.descendant = c.entries;
        composite.more[14] = Stream("", std::string("\x00\x07\x01\x09", 4));
        FontDocument doc(composite.Objects());
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font) << c.entries;
        for (const auto& [cid, glyph] : c.glyphs)
            EXPECT_EQ(font->GetGlyphIndex(Code(cid)), glyph) << c.entries << " CID " << cid;
    }
}

TEST(CIDFonts, ProgramsStylesAndNames)
{
    Composite trueType;
    trueType.descriptor = "/Ascent 800/Descent -200";
    FontDocument doc(trueType.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    const auto& descendant = font->GetDescendant();
    EXPECT_EQ(descendant->GetProgramOrigin(), 0);
    ASSERT_TRUE(descendant->GetFace());
    EXPECT_EQ(font->GetFamilyName().number, 1);
    EXPECT_EQ(font->GetFamilyName().name, u"Test");
    EXPECT_EQ(font->GetStyle(), 0);
    EXPECT_FLOAT_EQ(font->GetAscent(), 0.8f);
    EXPECT_FLOAT_EQ(font->GetDescent(), -0.2f);
    EXPECT_EQ(descendant->GetCIDSystemInfo().Ordering, "Identity");

    // A CIDFontType0 without a program of its own draws with the serif or
    // sans substitute, in the style of its name.
    Composite cff;
    cff.subtype = "CIDFontType0";
    cff.fontName = "ABCDEF+Sub-Bold";
    cff.systemInfo = "<</Registry(Adobe)/Ordering(Identity)/Supplement 2.5>>";
    FontDocument substitute(cff.Objects());
    auto substituted = LoadComposite(substitute);
    ASSERT_TRUE(substituted);
    EXPECT_EQ(substituted->GetDescendant()->GetProgramOrigin(), 2);
    EXPECT_EQ(substituted->GetDescendant()->GetCIDSystemInfo().Supplement, 0);
    ASSERT_TRUE(substituted->GetDescendant()->GetFace());
    EXPECT_EQ(substituted->GetDescendant()->GetStyle(), 1);
    EXPECT_EQ(substituted->GetFamilyName().number, 0);
}

TEST(CompositeFonts, LoadingErrors)
{
    // Each case changes one entry of the Composite, on a CIDFontType2 or a
    // CIDFontType0 descendant; object 14 is the case's own.
    const auto S = &Composite::systemInfo;
    struct Case {
        const char* what;
        bool cff;
        std::string Composite::*field;
        std::string value;
        std::string object14;
        std::string error;
    } cases[] = {
        {"TrueType program for CFF", true, &Composite::descriptor, "/FontFile2 13 0 R", "", "Bad font file."},
        {"system info not a dictionary", false, S, "14 0 R", "(x)", "Bad object type."},
        {"system info without Ordering", false, S, "<</Registry(Adobe)/Supplement 0>>", "",
            "Dictionary have not entry: Ordering"},
        {"Registry a name", false, S, "<</Registry/Adobe/Ordering(Identity)>>", "", "Bad object type."},
        {"no Encoding", false, &Composite::font, "", "", "Dictionary have not entry: Encoding"},
        {"Encoding a number", false, &Composite::font, "/Encoding 5", "", "Bad font encoding"},
    };
    for (const Case& c : cases) {
        Composite composite;
        if (c.cff)
            composite.subtype = "CIDFontType0";
        composite.*c.field = c.value;
        if (!c.object14.empty())
            composite.more[14] = c.object14;
        FontDocument doc(composite.Objects());
        EXPECT_EQ(doc.LoadError(10), c.error) << c.what;
    }
    FontDocument noDescriptor({{10, "<</Type/Font/Subtype/Type0/Encoding/Identity-H/DescendantFonts[11 0 R]>>"},
        {11, "<</Type/Font/Subtype/CIDFontType2/BaseFont/X/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)>>>>"},
        {12, "<</Type/Font/Subtype/Type0/Encoding/Identity-H/DescendantFonts[]>>"},
        {13, "<</Type/Font/Subtype/Type0/Encoding/Identity-H/DescendantFonts[14 0 R]>>"},
        {14, "<</Type/Font/Subtype/CIDFontType2/BaseFont/X>>"},
        {15, "<</Type/Font/Subtype/Type0/Encoding/Identity-H/DescendantFonts[16 0 R]>>"},
        {16,
            "<</Type/Font/Subtype/CIDFontType2/FontDescriptor 17 0 R"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)>>>>"},
        {17, "<</Type/FontDescriptor/FontName/X/Flags 4>>"}});
    EXPECT_EQ(noDescriptor.LoadError(10), ""); // read by its name, see below
    EXPECT_EQ(noDescriptor.LoadError(12), "Bad object type.");
    EXPECT_EQ(noDescriptor.LoadError(13), "Dictionary have not entry: CIDSystemInfo");
    EXPECT_EQ(noDescriptor.LoadError(15), "font without BaseFont entry");
}

// A damaged /W, /W2 or /CIDToGIDMap is recorded and costs the font that
// entry past the damage, not its program: the font loads with its own
// program and the widths read before the damage.
TEST(CompositeFonts, DamagedMetricsAndGlyphMapsKeepTheProgram)
{
    struct Case {
        const char* what;
        bool cff;
        std::string descendant;
        std::string object14;
        std::string diagnostic;
        std::map<int, float> widths; // CID -> width for a font size of 1
        std::map<int, std::uint32_t> glyphs;
    } cases[] = {
        {"W range backwards", false, "/W[1[400]10 5 300]", "", "Bad widths definition.", {{1, 0.4f}, {5, 1.0f}}, {}},
        {"W real second", false, "/W[1 2.5 300]", "", "Bad widths definition.", {{1, 1.0f}}, {}},
        {"W incomplete", false, "/W[1 2]", "", "Bad widths definition.", {}, {}},
        {"W lone first", false, "/W[1]", "", "Bad object type.", {}, {}},
        {"W name first", false, "/W[/x[1]]", "", "Bad object type.", {}, {}},
        {"W name width", false, "/W[1[/a]]", "", "Bad object type.", {}, {}},
        {"W2 range backwards", false, "/W[2[700]]/W2[20 19 1 2 3]", "", "Bad vertical metrics definition.", {{2, 0.7f}},
            {}},
        {"W2 partial triple", false, "/W2[30[1 2]]", "", "Bad vertical metrics definition.", {}, {}},
        {"CIDToGIDMap odd", false, "/CIDToGIDMap 14 0 R", Stream("", std::string("\0\3\0\2\0", 5)),
            "Bad CIDToGIDMap data", {}, {{0, 3u}, {1, 2u}, {2, 0u}}},
        {"CIDToGIDMap name", false, "/CIDToGIDMap/Other", "", "Bad CIDToGIDMap name.", {}, {{2, 2u}}},
        {"CIDToGIDMap number", false, "/CIDToGIDMap 3", "", "Bad CIDToGIDMap object.", {}, {{2, 2u}}},
        {"CIDToGIDMap undecodable", false, "/CIDToGIDMap 14 0 R", Stream("/Filter/FlateDecode", "not deflate"),
            "Load Stream failed.", {}, {{2, 2u}}},
        // A CFF descendant reads the map as a TrueType one does (OpenType
        // programs whose CFF is not CID-keyed come with one).
        {"CIDToGIDMap on CFF", true, "/CIDToGIDMap 14 0 R", Stream("", std::string("\0\3\0\2\0", 5)),
            "Bad CIDToGIDMap data", {}, {{0, 3u}, {1, 2u}, {2, 0u}}},
    };
    for (const Case& c : cases) {
        Composite composite;
        if (c.cff)
            composite.subtype = "CIDFontType0";
        composite.descendant = c.descendant;
        if (!c.object14.empty())
            composite.more[14] = c.object14;
        FontDocument doc(composite.Objects());
        std::shared_ptr<Type0FontResource> font;
        EXPECT_NO_THROW(font = LoadComposite(doc)) << c.what;
        ASSERT_TRUE(font) << c.what;
        if (!c.cff) {
            EXPECT_EQ(font->GetDescendant()->GetProgramOrigin(), 0) << c.what;
            ASSERT_TRUE(font->GetDescendant()->GetFace()) << c.what;
        }
        bool recorded = false;
        for (const PDFDiagnostic& d : doc.document.GetFile().GetDiagnostics().Get())
            recorded = recorded || d.text.find(c.diagnostic) != std::string::npos;
        EXPECT_TRUE(recorded) << c.what;
        for (const auto& [cid, width] : c.widths)
            EXPECT_FLOAT_EQ(font->GetWidth(Code(cid)), width) << c.what << " CID " << cid;
        for (const auto& [cid, glyph] : c.glyphs)
            EXPECT_EQ(font->GetGlyphIndex(Code(cid)), glyph) << c.what << " CID " << cid;
    }
}

TEST(CIDFonts, WithoutDescriptorReadByNameWidthsAndCollection)
{
    FontDocument doc({
        {10, "<</Type/Font/Subtype/Type0/BaseFont/HeiseiMin-W3/Encoding/90ms-RKSJ-H/DescendantFonts[11 0 R]>>"},
        {11,
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/HeiseiMin-W3/DW 900/W[231 326 500]"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>>>"},
        // Vertical, and no name of its own: the parent's.
        {12,
            "<</Type/Font/Subtype/Type0/BaseFont/Ryumin-Light-V/Encoding/V/DescendantFonts[<</Type/Font"
            "/Subtype/CIDFontType0/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 1>>>>]>>"},
    });
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->GetFontDescriptor());
    EXPECT_EQ(font->GetFontDescriptor()->FontName, "HeiseiMin-W3");
    EXPECT_EQ(font->GetFontDescriptor()->fontFile.fontFileKind, 0);
    ASSERT_TRUE(font->GetUnicodeCMap());
    // Shift-JIS codes, their text by the collection's Unicode map.
    Math::Matrix tm;
    const auto symbols = font->DecodeString("A\x93\xfa\x96\x7b", StateOf(font, 1), tm);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].unicode, u'A');
    EXPECT_EQ(symbols[1].unicode, u'\u65E5');
    EXPECT_EQ(symbols[2].unicode, u'\u672C');
    EXPECT_FLOAT_EQ(symbols[0].width, 0.5f);
    EXPECT_FLOAT_EQ(symbols[1].width, 0.9f);
    // Without an installed font for it: the substitute, with glyphs.
    EXPECT_EQ(font->GetDescendant()->GetProgramOrigin(), 2);
    EXPECT_TRUE(font->GetDescendant()->GetFace());
    EXPECT_FALSE(doc.document.GetFile().GetDiagnostics().Empty());

    auto vertical = std::dynamic_pointer_cast<Type0FontResource>(doc.Font(12));
    ASSERT_TRUE(vertical);
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(vertical->GetDescendant()->GetBaseFont(), "Ryumin-Light-V");
    EXPECT_EQ(vertical->GetUnicode("\x24\x22"), u'\u3042');
    EXPECT_FLOAT_EQ(vertical->GetWidth("\x24\x22"), 1.0f);
}

// The process-wide catalogue holds the installed fonts of the folder while
// the guard lives.
class InstalledCatalogue {
public:
    explicit InstalledCatalogue(const std::string& folder)
    {
        SetSystemFonts(std::make_shared<SystemFonts>(std::vector<std::string>{folder}));
    }
    ~InstalledCatalogue() { ReleaseSystemFonts(); }
    InstalledCatalogue(const InstalledCatalogue&) = delete;
    InstalledCatalogue& operator=(const InstalledCatalogue&) = delete;
};

TEST(CIDFonts, WithoutProgramDrawnWithTheInstalledFontByCharacter)
{
    const std::string ipaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    if (access(ipaGothic.c_str(), R_OK) != 0)
        GTEST_SKIP() << "IPAGothic is not installed (fonts-ipafont-gothic)";
    InstalledCatalogue catalogue(ipaGothic.substr(0, ipaGothic.rfind('/')));
    CFree_Type freeType;
    const auto ipa = freeType.CreateFaceFromFile(ipaGothic, 0);
    ASSERT_TRUE(ipa);
    ipa->SelectWindowsUnicodeCharmap();

    // CIDFontType0 and CIDFontType2 named after the installed font, under
    // Identity-H (codes are Adobe-Japan1 CIDs); a ToUnicode map that says
    // something else of CID 843 changes the text but not the glyph.
    for (const char* subtype : {"CIDFontType0", "CIDFontType2"}) {
        Composite composite;
        composite.subtype = subtype;
        composite.fontName = "IPAGothic";
        composite.systemInfo = "<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>";
        composite.font += "/ToUnicode 14 0 R";
        composite.more[14] = Stream("",
            CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                     "1 beginbfchar <034B> <0058> endbfchar"));
        std::map<int, std::string> objects = composite.Objects();
        objects[12] = "<</Type/FontDescriptor/FontName/IPAGothic/Flags 4>>";
        FontDocument doc(objects);
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font) << subtype;
        const auto& descendant = font->GetDescendant();
        EXPECT_EQ(descendant->GetProgramOrigin(), 1) << subtype;
        ASSERT_TRUE(descendant->GetFace()) << subtype;
        EXPECT_EQ(descendant->GetFace()->GetNames().GetFamily(), u"IPAGothic") << subtype;
        EXPECT_EQ(font->GetUnicode(Code(843)), u'X') << subtype;
        struct Case {
            int cid;
            char16_t character;
        } cases[] = {{843, u'\u3042'}, {34, u'A'}};
        for (const Case& c : cases) {
            const std::uint32_t glyph = font->GetGlyphIndex(Code(c.cid));
            EXPECT_NE(glyph, 0u) << subtype << " CID " << c.cid;
            EXPECT_EQ(glyph, ipa->GetCharIndex(c.character)) << subtype << " CID " << c.cid;
        }
    }

    // A descendant without a descriptor finds the installed font of its
    // collection too.
    FontDocument bare({{10,
        "<</Type/Font/Subtype/Type0/BaseFont/HeiseiMin-W3/Encoding/90ms-RKSJ-H"
        "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/HeiseiMin-W3"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>>>]>>"}});
    auto font = LoadComposite(bare);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetDescendant()->GetProgramOrigin(), 1);
    EXPECT_EQ(font->GetGlyphIndex("\x93\xfa"), ipa->GetCharIndex(u'\u65E5'));
}

// Without a program, a font of the Chinese and Korean collections draws
// with the Noto CJK face made for its script (serif or not as its
// descriptor says), by the character its collection gives each CID; in
// vertical writing the face's vertical forms stand in.
TEST(CIDFonts, ChineseAndKoreanCollectionsDrawWithNotoCjk)
{
    const std::string folder = "/usr/share/fonts/opentype/noto";
    if (access((folder + "/NotoSansCJK-Regular.ttc").c_str(), R_OK) != 0
        || access((folder + "/NotoSerifCJK-Regular.ttc").c_str(), R_OK) != 0)
        GTEST_SKIP() << "Noto CJK is not installed (fonts-noto-cjk)";
    InstalledCatalogue catalogue(folder);
    struct Case {
        const char* ordering;
        const char* encoding;
        int flags;
        std::u16string family;
        char16_t character;
    } cases[] = {
        {"GB1", "UniGB-UCS2-H", 4, u"Noto Sans CJK SC", u'\u4E2D'},
        {"GB1", "UniGB-UCS2-H", 6, u"Noto Serif CJK SC", u'\u4E2D'},
        {"CNS1", "UniCNS-UCS2-H", 4, u"Noto Sans CJK TC", u'\u4E2D'},
        {"Korea1", "UniKS-UCS2-H", 4, u"Noto Sans CJK KR", u'\uD55C'},
        {"Korea1", "UniKS-UCS2-H", 6, u"Noto Serif CJK KR", u'\uD55C'},
        {"GB1", "UniGB-UCS2-V", 4, u"Noto Sans CJK SC", u'\u300C'},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.ordering) + " " + c.encoding + " " + std::to_string(c.flags);
        FontDocument doc({{10,
                              std::string("<</Type/Font/Subtype/Type0/BaseFont/Missing/Encoding/") + c.encoding
                                  + "/DescendantFonts[11 0 R]>>"},
            {11,
                std::string("<</Type/Font/Subtype/CIDFontType0/BaseFont/Missing/CIDSystemInfo<</Registry(Adobe)"
                            "/Ordering(")
                    + c.ordering + ")/Supplement 2>>/FontDescriptor 12 0 R>>"},
            {12, "<</Type/FontDescriptor/FontName/Missing/Flags " + std::to_string(c.flags) + ">>"}});
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font) << name;
        const auto& descendant = font->GetDescendant();
        EXPECT_EQ(descendant->GetProgramOrigin(), 1) << name;
        const auto& face = descendant->GetFace();
        ASSERT_TRUE(face) << name;
        EXPECT_EQ(face->GetNames().GetFamily(), c.family) << name;
        const std::string code{static_cast<char>(c.character >> 8), static_cast<char>(c.character & 0xFF)};
        EXPECT_EQ(font->GetUnicode(code), c.character) << name;
        face->SelectWindowsUnicodeCharmap();
        const std::uint32_t horizontal = face->GetCharIndex(c.character);
        ASSERT_NE(horizontal, 0u) << name;
        if (font->IsVertical()) {
            EXPECT_NE(font->GetGlyphIndex(code), horizontal) << name;
            EXPECT_EQ(font->GetGlyphIndex(code), face->GetVerticalGlyph(c.character)) << name;
        } else {
            EXPECT_EQ(font->GetGlyphIndex(code), horizontal) << name;
        }
    }
}

// An embedded program's glyphs keep their shapes whatever /W says: the
// widths place them. (unicode.ttf's glyph 1 has an advance of 500.)
TEST(CIDFonts, EmbeddedGlyphsKeepTheirShapesWhereWPlacesThem)
{
    Composite composite;
    composite.descendant = "/CIDToGIDMap/Identity/W[1[1500]2[300]]";
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->GetDescendant()->GetProgramOrigin(), 0);
    const auto& face = font->GetDescendant()->GetFace();
    ASSERT_TRUE(face);
    for (int cid : {1, 2}) {
        fonttest::OutlineRecorder drawn;
        font->GetGlyphOutline(font->GetGlyphIndex(Code(cid)), font->GetWidth(Code(cid)), drawn);
        EXPECT_EQ(drawn.Text(), fonttest::Outline(*face, static_cast<std::uint32_t>(cid))) << "CID " << cid;
    }
    Math::Matrix tm(1, 0, 0, 1, 0, 0);
    font->DecodeString(Code(1) + Code(2), StateOf(font, 10), tm);
    EXPECT_FLOAT_EQ(tm.e, 18.0f); // 10 * (1.5 + 0.3)
}

TEST(CompositeFonts, MissingPredefinedCMapsRaiseCode71)
{
    // A missing encoding CMap is a missing resource.
    Composite encoding;
    encoding.font = "/Encoding/NoSuchCMap-H";
    {
        FontDocument doc(encoding.Objects());
        try {
            doc.Font(10);
            ADD_FAILURE() << encoding.font;
        } catch (const CCore_Exception& error) {
            EXPECT_EQ(error.GetCode(), ECE_CMapMissing);
        }
    }
    // A collection of another name has no Unicode map anywhere: the font
    // loads without one, its CIDs without text, and the page's other text
    // reads as it is.
    Composite collection;
    collection.systemInfo = "<</Registry(Nobody)/Ordering(Nothing)/Supplement 0>>";
    {
        FontDocument doc(collection.Objects());
        auto font = LoadComposite(doc);
        ASSERT_TRUE(font);
        EXPECT_FALSE(font->GetUnicodeCMap());
    }
    // With a ToUnicode map the collection's Unicode map is not needed.
    collection.font += "/ToUnicode 14 0 R";
    collection.more[14] = Stream("", kToUnicode);
    FontDocument withToUnicode(collection.Objects());
    auto font = LoadComposite(withToUnicode);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->GetUnicodeCMap());
}

TEST(Type0Fonts, EmbeddedCMapSplitsCodesByItsCodeSpace)
{
    const std::string cmap = CMapText("2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
                                      "1 begincidrange <41> <43> 100 endcidrange\n"
                                      "1 begincidchar <8140> 633 endcidchar");
    Composite composite;
    composite.font = "/Encoding 14 0 R";
    composite.descendant = "/DW 250/W[100[500 600]633[1000]]";
    composite.more[14] = Stream("/Type/CMap/CMapName/Test-H", cmap);
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->IsVertical());
    const std::string bytes = "\x41\x81\x40\xA0\x42";
    Math::Matrix tm(2, 0, 0, 2, 10, 20);
    const auto symbols = font->DecodeString(bytes, StateOf(font, 1), tm);
    const std::vector<std::string> codes = {"\x41", "\x81\x40", "\xA0", "\x42"};
    const std::vector<float> widths = {0.5f, 1.0f, 0.25f, 0.6f};
    ASSERT_EQ(symbols.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(symbols[i].code, codes[i]) << i;
        EXPECT_FLOAT_EQ(symbols[i].width, widths[i]) << i;
    }
    EXPECT_FLOAT_EQ(tm.e, 10 + 2 * 2.35f);
    EXPECT_FLOAT_EQ(tm.f, 20);
    EXPECT_EQ(font->EncodeSymbols(symbols), bytes);
    EXPECT_EQ(font->GetCID("\x81\x40"), 633);
    EXPECT_EQ(font->GetSampleCode(), "\x41");
    // Without a Unicode map of the collection (Adobe-Identity) a code's
    // Unicode is its CID.
    EXPECT_EQ(font->GetUnicode("\x42"), 101);
    EXPECT_FLOAT_EQ(font->GetWidth(""), 0.25f);

    // A code that no code-space range holds still adds its CID, 0.
    const std::string unmapped = "\xA0";
    font->AddUsedCode(&unmapped, 1);
    EXPECT_EQ(font->GetDescendant()->GetUsedCIDs().count(0), 1u);
    EXPECT_EQ(font->GetUsedCodes().count(unmapped), 1u);
}

TEST(Type0Fonts, PredefinedCMapWithTheCollectionsUnicodeMap)
{
    Composite composite;
    composite.font = "/Encoding/90ms-RKSJ-H";
    composite.subtype = "CIDFontType0";
    composite.systemInfo = "<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>";
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->GetUnicodeCMap());
    EXPECT_EQ(font->GetUnicode("\x82\xA0"), u'\u3042'); // hiragana a
    EXPECT_EQ(font->GetUnicode("A"), u'A');
    // The collection's first CID of a character (here a proportional form)
    // need not be in the encoding: the character then gets the code 0.
    EXPECT_EQ(font->GetCodeForUnicode(u'\u3042'), std::string(1, '\0'));
    // Shift-JIS: one byte for ASCII, two for the lead bytes 81-9F.
    Math::Matrix tm;
    EXPECT_EQ(font->DecodeString("A\x82\xA0"
                                 "B",
                      StateOf(font, 1), tm)
                  .size(),
        3u);

    // Under Identity-H the code of a character is its first CID in the
    // collection.
    composite.font = "/Encoding/Identity-H";
    FontDocument identity(composite.Objects());
    auto byCID = LoadComposite(identity);
    ASSERT_TRUE(byCID);
    EXPECT_EQ(byCID->GetCodeForUnicode(u'\u3042'), Code(0x020E));
    EXPECT_EQ(byCID->GetUnicode(Code(0x020E)), u'\u3042');
}

TEST(Type0Fonts, IdentityOrderingHasNoUnicodeMap)
{
    Composite composite;
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->GetUnicodeCMap());
    EXPECT_EQ(font->GetUnicode(Code(0x0411)), 0x0411);
    EXPECT_EQ(font->GetUnicode(""), 0);
    EXPECT_EQ(font->GetCodeForUnicode(u'A'), std::string(1, '\0'));
    EXPECT_EQ(font->GetSampleCode(), std::string(2, '\0'));
}

TEST(Type0Fonts, ModifiedFontsKeepTheSpaceInTheirUsedCodes)
{
    Composite composite;
    composite.font += "/ToUnicode 14 0 R";
    composite.more[14] = Stream("",
        CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                 "2 beginbfchar <0003> <0020> <0024> <0041> endbfchar"));
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->IsModified());
    font->SetModified(true);
    EXPECT_TRUE(font->IsModified());
    EXPECT_TRUE(font->GetDescendant()->IsModified());
    EXPECT_EQ(font->GetUsedCodes().count(Code(3)), 1u);
    EXPECT_EQ(font->GetDescendant()->GetUsedCIDs().count(3), 1u);
    // Glyph 0x24 does not exist in the five-glyph test font; glyph 1 does.
    EXPECT_EQ(font->GetCodeForUnicode(u'A'), Code(0x24));
    EXPECT_FALSE(font->HasGlyphForUnicode(u'A'));
    EXPECT_FALSE(font->HasGlyphForUnicode(u'Z'));
}

TEST(Type0Fonts, DescendantsAnswerOnlyThroughTheirParent)
{
    Composite composite;
    FontDocument doc(composite.Objects());
    auto font = LoadComposite(doc);
    ASSERT_TRUE(font);
    const auto& descendant = font->GetDescendant();
    EXPECT_THROW(descendant->GetWidth(Code(1)), CFont_Exception);
    EXPECT_THROW(descendant->GetGlyphIndex(Code(1)), CFont_Exception);
    EXPECT_THROW(descendant->UnicodeFromCode(Code(1)), CFont_Exception);
    EXPECT_TRUE(descendant->HasGlyphForUnicode(u'A'));
    EXPECT_STREQ(descendant->GetSubtypeName(), "CIDFontType2");
}

} // namespace
