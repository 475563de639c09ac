#include "fonts/FontCMap.h"

#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "cos_test_file.h"
#include "crypt_test_util.h"
#include "fonts/cmap_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

using Core::FontCMap;

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The decoded codes as "code:cid" items, codes in hexadecimal. The first
// code's CID read on its own (what a font asks for every shown character)
// must be the first item's.
std::string Decoded(const FontCMap& cmap, const std::string& bytes)
{
    std::string text;
    const std::vector<Core::CodeAndCID> codes = cmap.Decode(bytes);
    for (const Core::CodeAndCID& entry : codes)
        text += (text.empty() ? "" : " ") + ToHex(entry.code) + ":" + std::to_string(entry.cid);
    int32_t first = -1;
    EXPECT_EQ(cmap.FirstCID(bytes, first), !codes.empty()) << text;
    if (!codes.empty()) {
        EXPECT_EQ(first, codes.front().cid) << text;
    }
    return text;
}

std::string Wrapped(const std::string& body)
{
    return "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body
        + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A stream CMap held in memory, as a font's /Encoding or /ToUnicode gives it.
Core::PDFObjectStream* MemoryStream(const std::string& text)
{
    auto* stream = new Core::PDFObjectStream(text);
    stream->SetMemoryResident(true);
    return stream;
}

} // namespace

TEST(FontCMap, IdentityMapsEveryCodeToItsValue)
{
    for (const char* name : {"Identity-H", "Identity-V"}) {
        FontCMap cmap;
        Core::PDFObjectName object(name);
        ASSERT_TRUE(cmap.Load(&object, nullptr, false));
        EXPECT_TRUE(cmap.IsIdentity());
        EXPECT_EQ(cmap.GetName(), name);
        EXPECT_EQ(cmap.IsVertical(), std::string(name) == "Identity-V");
        EXPECT_EQ(Decoded(cmap, Bytes({1, 2, 3})), "0102:258");
        EXPECT_EQ(Decoded(cmap, Bytes({7})), "");
        EXPECT_EQ(cmap.CodeForCID(0x1234), Bytes({0x12, 0x34}));
        EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x30, 0x42})), u"\u3042");
        // A one-byte code (a simple font whose ToUnicode is named Identity)
        // is its own character.
        EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x30})), u"0");
        EXPECT_EQ(cmap.UnicodeForCode(Bytes({0xE9})), u"\u00E9");
        EXPECT_EQ(cmap.CodeForUnicode(u'\u3042'), Bytes({0x30, 0x42}));
        EXPECT_EQ(cmap.GetSampleCode(), Bytes({0, 0}));
    }
}

TEST(FontCMap, DecodeFollowsTheCodespaceRanges)
{
    FontCMap cmap;
    cmap.AddCodespaceRange(Bytes({0x00}), Bytes({0x80}));
    cmap.AddCodespaceRange(Bytes({0x81, 0x40}), Bytes({0x9F, 0xFC}));
    cmap.AddCIDChar(Bytes({0x41}), 34);
    cmap.AddCIDChar(Bytes({0x81, 0x40}), 633);
    EXPECT_EQ(Decoded(cmap, Bytes({0x41, 0x81, 0x40})), "41:34 8140:633");
    // A byte outside every range is a one-byte code of CID 0; decoding goes on.
    EXPECT_EQ(Decoded(cmap, Bytes({0xA0, 0x41})), "a0:0 41:34");
    // A string that ends inside a code yields the shorter code.
    EXPECT_EQ(Decoded(cmap, Bytes({0x41, 0x81})), "41:34 81:0");

    FontCMap twoByte;
    twoByte.AddCodespaceRange(Bytes({0x81, 0x40}), Bytes({0x9F, 0xFC}));
    EXPECT_EQ(Decoded(twoByte, Bytes({0x81, 0xFF})), "81:0 ff:0");

    // A high bound shorter than the low one limits the code to its length.
    FontCMap uneven;
    uneven.AddCodespaceRange(Bytes({0x00, 0x00}), Bytes({0xFF}));
    EXPECT_EQ(Decoded(uneven, Bytes({0x12, 0x34})), "12:0 34:0");
}

TEST(FontCMap, RangesEnumerateEveryBytePositionAndKeepTheFirstMapping)
{
    FontCMap cmap;
    cmap.AddCIDRange(Bytes({0x81, 0x40}), Bytes({0x81, 0x42}), 633);
    cmap.AddCIDRange(Bytes({0x81, 0x41}), Bytes({0x81, 0x41}), 9);
    EXPECT_EQ(cmap.GetCIDTable().at(Bytes({0x81, 0x40})), 633);
    EXPECT_EQ(cmap.GetCIDTable().at(Bytes({0x81, 0x41})), 634);
    EXPECT_EQ(cmap.GetCIDTable().at(Bytes({0x81, 0x42})), 635);

    FontCMap wide;
    wide.AddCIDRange(Bytes({0x00, 0x00}), Bytes({0x01, 0xFF}), 1);
    ASSERT_EQ(wide.GetCIDTable().size(), 512u);
    EXPECT_EQ(wide.GetCIDTable().at(Bytes({0x00, 0xFF})), 256);
    EXPECT_EQ(wide.GetCIDTable().at(Bytes({0x01, 0x00})), 257);
    EXPECT_EQ(wide.GetCIDTable().at(Bytes({0x01, 0xFF})), 512);

    // Each byte position runs on its own: in <01FE> <0203> the second
    // position's high byte is below its low byte, so it holds FE only and
    // the range is 01FE, 02FE.
    FontCMap perByte;
    perByte.AddCIDRange(Bytes({0x01, 0xFE}), Bytes({0x02, 0x03}), 5);
    EXPECT_EQ(perByte.GetCIDTable().size(), 2u);
    EXPECT_EQ(perByte.GetCIDTable().at(Bytes({0x02, 0xFE})), 6);

    // Bounds of different lengths enumerate nothing.
    FontCMap uneven;
    uneven.AddCIDRange(Bytes({0x01}), Bytes({0x02, 0x03}), 5);
    uneven.AddBFRange(Bytes({}), Bytes({}), u"A");
    EXPECT_TRUE(uneven.GetCIDTable().empty());
    EXPECT_TRUE(uneven.GetUnicodeTable().empty());
}

TEST(FontCMap, BFRangesStepTheText)
{
    FontCMap cmap;
    cmap.AddBFRange(Bytes({0x00, 0x10}), Bytes({0x00, 0x12}), u"A");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x12})), u"C");
    cmap.AddBFRange(Bytes({0x00, 0x20}), Bytes({0x00, 0x22}), u"\uFFFF");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x20})), u"\uFFFF");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x21})), u"");
    // Only the last unit steps: a ligature range.
    cmap.AddBFRange(Bytes({0x00, 0x30}), Bytes({0x00, 0x31}), u"fi");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x31})), u"fj");

    Core::PDFObjectArray strings;
    strings.Adopt(new Core::PDFObjectHexString(Bytes({0x00, 0x58})));
    strings.Adopt(new Core::PDFObjectHexString(Bytes({0x59})));
    strings.Adopt(new Core::PDFObjectInt(7));
    cmap.AddBFRangeArray(Bytes({0x00, 0x40}), Bytes({0x00, 0x44}), strings);
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x40})), u"X");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x41})), u"Y");
    // An element that is no string maps nothing; beyond the end the last
    // element holds.
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x42})), u"");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x44})), u"");
}

TEST(FontCMap, ReverseLookupsTakeTheFirstCodeInCodeOrder)
{
    FontCMap cmap;
    cmap.AddBFChar(Bytes({0x00, 0x07}), u"f");
    cmap.AddBFChar(Bytes({0x00, 0x03}), u"fi");
    cmap.AddBFChar(Bytes({0x00, 0x05}), u"f");
    cmap.AddCIDChar(Bytes({0x00, 0x09}), 3);
    cmap.AddCIDChar(Bytes({0x00, 0x02}), 3);
    EXPECT_EQ(cmap.CodeForUnicode(u'f'), Bytes({0x00, 0x05}));
    EXPECT_EQ(cmap.CodeForUnicode(u'i'), "");
    EXPECT_EQ(cmap.CodeForCID(3), Bytes({0x00, 0x02}));
    EXPECT_EQ(cmap.CodeForCID(4), "");
    EXPECT_EQ(cmap.UnicodeForCID(5), u'f');
    EXPECT_EQ(cmap.UnicodeForCID(4), 0);
    EXPECT_EQ(cmap.GetSampleCode(), Bytes({0x00, 0x02}));
    EXPECT_EQ(FontCMap().GetSampleCode(), "");

    EXPECT_EQ(FontCMap::CodeToNumber(""), 0u);
    EXPECT_EQ(FontCMap::CodeToNumber(Bytes({1, 2, 3, 4})), 0x01020304u);
    EXPECT_THROW(
        {
            try {
                FontCMap::CodeToNumber(Bytes({1, 2, 3, 4, 5}));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "cid value too big");
                throw;
            }
        },
        std::runtime_error);
}

TEST(FontCMapParser, PredefinedLayoutTakesOverOnlyWhatMaps)
{
    FontCMap cmap;
    ASSERT_TRUE(ParseCMapText(cmap, Wrapped(R"(/CIDSystemInfo 3 dict dup begin
  /Registry (Adobe) def
  /Ordering (Ja\(pa\)n\061) def
  /Supplement 6 def
end def
/CMapName /Test-H def
/CMapVersion 11.001 def
/CMapType 1 def
/XUID [1 10 25404 9] def
/WMode 1 def
/UnknownKey 12 def
4 def
2 begincodespacerange
<00> <80> < 8 1 4 > <9FFC>
endcodespacerange
3 begincidrange
<20> <7e> 1
<8140> <817e> 633
<8180> <81ac> 696
<8240> <8241> 800
<8250> <8251> 900
endcidrange
1 beginnotdefrange
<00> <1f> 231
endnotdefrange
1 begincidchar
<80> 97
endcidchar)")));
    EXPECT_EQ(cmap.GetName(), "Test-H");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Registry, "Adobe");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Ordering, "Ja(pa)n1");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Supplement, 6);
    EXPECT_EQ(cmap.GetWritingMode(), 1);
    EXPECT_EQ(cmap.GetCodespaceRanges().size(), 2u);
    EXPECT_TRUE(cmap.GetCodespaceRanges().count({Bytes({0x81, 0x40}), Bytes({0x9F, 0xFC})}));
    // All five entries count though the block announced three.
    EXPECT_EQ(Decoded(cmap, Bytes({0x41, 0x81, 0x41, 0x82, 0x51, 0x05, 0x80})), "41:34 8141:634 8251:901 05:236 80:97");
}

TEST(FontCMapParser, ToUnicodeStreamWithRangesArraysAndGlyphNames)
{
    FontCMap cmap;
    ASSERT_TRUE(ParseCMapText(cmap, R"(/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def
/CMapName /Adobe-Identity-UCS def
1 begincodespacerange <0000> <FFFF> endcodespacerange
2 beginbfrange
<0000> <0005> <0020>
<0006> <0007> [<0041> <0042>]
endbfrange
3 beginbfchar
<0008> <00660069>
<0009> /space
<000A> <410042>
<000B> <41>
endbfchar
endcmap
CMapName currentdict /CMap defineresource pop
end
end
)"));
    EXPECT_EQ(cmap.GetName(), "Adobe-Identity-UCS");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Ordering, "UCS");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x03})), u"#");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x07})), u"B");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x08})), u"fi");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x09})), u"");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x0A})), u"AB");
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x0B})), u"A");
}

TEST(FontCMapParser, ScannerCases)
{
    struct Case {
        const char* what;
        std::string body;
        std::string name;
        std::string registry;
    };
    const std::vector<Case> cases = {
        {"a line feed ends a name", "/CMapName\n/X def", "X", ""},
        {"escaped parenthesis, nesting and octal", "/CIDSystemInfo << /Registry (a\\(b(c)d\\101) >> def", "",
            "a(b(c)dA"},
        {"line ends in strings read as CR", "/CIDSystemInfo << /Registry (a\r\nb\\\nc) >> def", "", "a\rbc"},
        {"name escapes", "/CMapName /A#42#4#zC def", "ABC", ""},
        {"a number straight before def", "/CMapType 2 def 5 def /CMapName /N def", "N", ""},
        {"a comment hides keywords", "% endcmap begincidrange\n/CMapName /C def", "C", ""},
    };
    for (const Case& c : cases) {
        FontCMap cmap;
        EXPECT_TRUE(ParseCMapText(cmap, Wrapped(c.body))) << c.what;
        EXPECT_EQ(cmap.GetName(), c.name) << c.what;
        EXPECT_EQ(cmap.GetCIDSystemInfo().Registry, c.registry) << c.what;
    }
}

// Some writers put the font file's path, slashes and spaces and all, where
// the CMap name goes; the definition is skipped and the map still read.
TEST(FontCMapParser, ADefinitionWithAnUnreadableValueIsSkipped)
{
    FontCMap cmap;
    EXPECT_TRUE(ParseCMapText(cmap,
        Wrapped("/CMapName //home/u/.fonts/Sabon LT Std/Sabon-Roman.otf,000-UTF16 def\n/CMapType 2 def\n"
                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                "1 beginbfchar <0049> <0068> endbfchar\n/WMode (a) 1 2 def")));
    EXPECT_EQ(cmap.GetName(), "");
    EXPECT_EQ(cmap.GetWritingMode(), 0);
    EXPECT_EQ(cmap.UnicodeForCode(Bytes({0x00, 0x49})), u"h");

    // Skipping stops at anything but plain values: a block, an array or the
    // end of the text after an unfinished definition is still an error.
    for (const std::string body :
        {"/CMapName /A /B 1 beginbfchar <01> <0041> endbfchar def", "/CMapName /A /B", "/CMapName /A [1] def"}) {
        FontCMap refused;
        EXPECT_FALSE(ParseCMapText(refused, Wrapped(body))) << body;
    }
}

TEST(FontCMapParser, RefusedTextsKeepWhatWasAdded)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no begincmap", "/CMapName /X def 1 begincidchar <41> 1 endcidchar endcmap"},
        {"ends before endcmap", "begincmap 1 begincidchar <41> 1 endcidchar"},
        {"a second begincmap after endcmap", "begincmap 1 begincidchar <41> 1 endcidchar endcmap begincmap"},
        {"a range block missing its CID",
            "begincmap 1 begincidchar <41> 1 endcidchar 1 begincidrange <42> <43> endcidrange endcmap"},
        {"an unfinished string", "begincmap 1 begincidchar <41> 1 endcidchar /A (abc"},
        {"a name used as a statement", "begincmap 1 begincidchar <41> 1 endcidchar /A /B usecmap endcmap"},
    };
    for (const Case& c : cases) {
        FontCMap cmap;
        EXPECT_FALSE(ParseCMapText(cmap, c.text)) << c.what;
        EXPECT_EQ(cmap.GetCIDTable().count("A"), std::string(c.what) == "no begincmap" ? 0u : 1u) << c.what;
    }

    // Text after endcmap is never read.
    FontCMap trailer;
    EXPECT_TRUE(ParseCMapText(trailer, "begincmap endcmap 1 begincidchar <41> 1 endcidchar ( [ <<"));
    EXPECT_TRUE(trailer.GetCIDTable().empty());
}

TEST(FontCMapParser, DeeplyNestedValuesAreRefusedWithoutRecursingOn)
{
    for (const std::string open : {"[", "<< /K "}) {
        std::string body = "/V ";
        for (int i = 0; i < 100000; ++i)
            body += open;
        FontCMap cmap;
        EXPECT_FALSE(ParseCMapText(cmap, Wrapped(body))) << open;
    }
    // Nesting within the bound keeps each value in its own container.
    FontCMap cmap;
    EXPECT_TRUE(ParseCMapText(cmap,
        Wrapped("/CIDSystemInfo << /Registry (R) /Inner << /Ordering (O) >> /List [[1] [2]] >> def")));
    EXPECT_EQ(cmap.GetCIDSystemInfo().Registry, "R");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Ordering, "");
}

TEST(FontCMapParser, OverlongTokensAreRefused)
{
    FontCMap cmap;
    EXPECT_FALSE(ParseCMapText(cmap, Wrapped("/" + std::string(20000, 'a') + " 1 def")));
    EXPECT_FALSE(ParseCMapText(cmap, Wrapped("(" + std::string(20000, 'a') + ") def")));
    EXPECT_TRUE(ParseCMapText(cmap, Wrapped("/CMapName /" + std::string(16000, 'a') + " def")));
    EXPECT_EQ(cmap.GetName().size(), 16000u);
}

// A range asking for more codes than a CMap may map fails the parse at once,
// before it adds anything, instead of expanding 2^32 entries.
TEST(FontCMapParser, HugeRangesFailFastWithoutExpanding)
{
    const std::vector<std::string> bodies = {
        "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
        "1 begincidrange <00000000> <FFFFFFFF> 0 endcidrange",
        "1 beginbfrange <00000000> <FFFFFFFF> <0000> endbfrange",
        "1 beginbfrange <00000000> <FFFFFFFF> [<0041>] endbfrange",
        "1 beginnotdefrange <0000000000000000> <FFFFFFFFFFFFFFFF> 1 endnotdefrange",
    };
    for (const std::string& body : bodies) {
        const auto start = std::chrono::steady_clock::now();
        FontCMap cmap;
        EXPECT_FALSE(ParseCMapText(cmap, Wrapped(body))) << body;
        EXPECT_TRUE(cmap.GetCIDTable().empty());
        EXPECT_TRUE(cmap.GetUnicodeTable().empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << body;
    }

    // Many ranges that each fit count together.
    std::string many = "9 beginbfrange\n";
    for (int i = 0; i < 9; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "<%02X0000> <%02XFFFF> <0000>\n", i, i);
        many += line;
    }
    FontCMap cmap;
    EXPECT_FALSE(ParseCMapText(cmap, Wrapped(many + "endbfrange")));
    EXPECT_EQ(cmap.GetUnicodeTable().size(), 8u * 65536);

    // An identity ToUnicode range is well within the bound.
    FontCMap identity;
    EXPECT_TRUE(ParseCMapText(identity, Wrapped("1 beginbfrange <0000> <FFFF> <0000> endbfrange")));
    EXPECT_EQ(identity.GetUnicodeTable().size(), 65536u);
}

TEST(FontCMapLoad, StreamsReadTheirDictionaryAndParent)
{
    CosTestFile file;
    Core::PDFObjectStream* stream = MemoryStream(Wrapped("/CMapName /Inner def 1 begincidchar <41> 7 endcidchar"));
    stream->SetEntry("CMapName", Core::PDFObjectName("Outer"));
    stream->SetEntry("WMode", Core::PDFObjectInt(1));
    Core::PDFObjectDictionary info;
    info.Set("Registry", Core::PDFObjectLiteral(std::string("Adobe")));
    info.Set("Ordering", Core::PDFObjectLiteral(std::string("Korea1")));
    info.Set("Supplement", Core::PDFObjectReal(2.0f));
    stream->SetEntry("CIDSystemInfo", info);
    stream->SetEntry("UseCMap", Core::PDFObjectName("Identity-H"));
    file.Put(5, stream);

    FontCMap cmap;
    Core::PDFObjectReference reference(5, 0);
    ASSERT_TRUE(cmap.Load(&reference, &file, false));
    // The text's own CMapName is read after the dictionary's.
    EXPECT_EQ(cmap.GetName(), "Inner");
    EXPECT_EQ(cmap.GetWritingMode(), 1);
    EXPECT_EQ(cmap.GetCIDSystemInfo().Ordering, "Korea1");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Supplement, 2);
    EXPECT_TRUE(cmap.IsIdentity());

    // A parent's definitions are not taken over.
    file.Put(6, MemoryStream(Wrapped("/CMapName /Parent def /WMode 1 def 1 begincidchar <41> 9 endcidchar")));
    Core::PDFObjectStream* child = MemoryStream(Wrapped("2 begincidchar <41> 1 <42> 2 endcidchar"));
    child->SetEntry("UseCMap", Core::PDFObjectReference(6, 0));
    file.Put(7, child);
    FontCMap inherited;
    Core::PDFObjectReference childReference(7, 0);
    inherited.Load(&childReference, &file, false);
    EXPECT_EQ(inherited.GetName(), "");
    EXPECT_EQ(inherited.GetWritingMode(), 0);
    EXPECT_EQ(inherited.GetCIDTable().at("A"), 9);
    EXPECT_EQ(inherited.GetCIDTable().at("B"), 2);

    file.decodeSucceeds = false;
    FontCMap undecodable;
    EXPECT_FALSE(undecodable.Load(&childReference, &file, false));
    Core::PDFObjectInt number(3);
    EXPECT_FALSE(undecodable.Load(&number, &file, false));
}

// A stream that names itself as its parent, directly or through another,
// stops at a bounded depth instead of exhausting the stack.
TEST(FontCMapLoad, ParentLoopsEnd)
{
    CosTestFile file;
    Core::PDFObjectStream* first = MemoryStream(Wrapped("1 begincidchar <41> 1 endcidchar"));
    first->SetEntry("UseCMap", Core::PDFObjectReference(9, 0));
    file.Put(8, first);
    Core::PDFObjectStream* second = MemoryStream(Wrapped("1 begincidchar <42> 2 endcidchar"));
    second->SetEntry("UseCMap", Core::PDFObjectReference(8, 0));
    file.Put(9, second);
    FontCMap cmap;
    Core::PDFObjectReference reference(8, 0);
    EXPECT_TRUE(cmap.Load(&reference, &file, false));
    EXPECT_EQ(cmap.GetCIDTable().size(), 2u);
}

TEST(FontCMapLoad, PredefinedNames)
{
    UseStagedResources();
    FontCMap cmap;
    Core::PDFObjectName name("UniJIS-UCS2-H");
    ASSERT_TRUE(cmap.Load(&name, nullptr, false));
    EXPECT_EQ(cmap.GetName(), "UniJIS-UCS2-H");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Registry, "Adobe");
    EXPECT_EQ(cmap.GetCIDSystemInfo().Ordering, "Japan1");
    EXPECT_EQ(Decoded(cmap, Bytes({0x30, 0x42, 0x30, 0x44})), "3042:843 3044:845");

    // The vertical CMap takes its horizontal parent's mappings through
    // "usecmap" but keeps its own name and writing mode.
    FontCMap vertical;
    Core::PDFObjectName verticalName("UniJIS-UCS2-V");
    ASSERT_TRUE(vertical.Load(&verticalName, nullptr, false));
    EXPECT_EQ(vertical.GetName(), "UniJIS-UCS2-V");
    EXPECT_TRUE(vertical.IsVertical());
    EXPECT_EQ(Decoded(vertical, Bytes({0x30, 0x42})), "3042:843");

    // A name without a file, or one that would leave the CMap folder, is a
    // missing CMap (ECE_CMapMissing), for a parent named by a stream as well.
    for (const char* missing : {"No-Such-CMap", "../CMap/UniJIS-UCS2-H", "..", ""}) {
        FontCMap none;
        Core::PDFObjectName object(missing);
        try {
            none.Load(&object, nullptr, false);
            ADD_FAILURE() << missing;
        } catch (const Core::CCore_Exception& error) {
            EXPECT_EQ(error.GetCode(), Core::ECE_CMapMissing) << missing;
        }
    }
    CosTestFile file;
    Core::PDFObjectStream* child = MemoryStream(Wrapped(""));
    child->SetEntry("UseCMap", Core::PDFObjectName("No-Such-CMap"));
    file.Put(3, child);
    Core::PDFObjectReference reference(3, 0);
    FontCMap withParent;
    EXPECT_THROW(withParent.Load(&reference, &file, false), Core::CCore_Exception);
}

// Every CMap that the build stages parses, and is read as the CMap its file
// is named after.
TEST(FontCMapLoad, EveryStagedCMapParses)
{
    UseStagedResources();
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZURA_RESOURCES_DIR "/CMap")) {
        const std::string name = entry.path().filename().string();
        FontCMap cmap;
        Core::PDFObjectName object(name);
        EXPECT_TRUE(cmap.Load(&object, nullptr, false)) << name;
        EXPECT_FALSE(cmap.GetCodespaceRanges().empty() && cmap.GetUnicodeTable().empty()) << name;
        ++count;
    }
    EXPECT_GT(count, 200u);
}
