// Standard encodings, the Mac OS Roman glyph codes, the named tables and
// glyph list of CharacterEncodings and their code converters.
#include "fonts/CharacterEncodings.h"
#include "fonts/StandardEncodings.h"

#include "font_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// Counts catch a lost or added row, and sampled codes catch a shifted or swapped one. The samples
// favour codes where the tables disagree: 39 is quoteright in the standard table but quotesingle
// in Mac Roman.
TEST(StandardEncodings, SizesAndTellingRows)
{
    EXPECT_EQ(StandardEncodings::StandardEncoding().size(), 149u);
    EXPECT_EQ(StandardEncodings::MacRomanEncoding().size(), 208u);
    EXPECT_EQ(StandardEncodings::MacExpertEncoding().size(), 165u);
    // 224 is the number of codes from 32 to 255, which leaves no gaps in that range if nothing
    // lies below it; hence 127, 160 and 173 carry names too.
    EXPECT_EQ(StandardEncodings::WinAnsiEncoding().size(), 224u);
    struct Row {
        const GlyphNameEncoding* table;
        int code;
        const char* name;
    } rows[] = {
        {&StandardEncodings::StandardEncoding(), 39, "quoteright"},
        {&StandardEncodings::StandardEncoding(), 96, "quoteleft"},
        {&StandardEncodings::StandardEncoding(), 193, "grave"},
        {&StandardEncodings::StandardEncoding(), 245, "dotlessi"},
        {&StandardEncodings::MacRomanEncoding(), 39, "quotesingle"},
        {&StandardEncodings::MacRomanEncoding(), 202, "space"},
        {&StandardEncodings::MacRomanEncoding(), 219, "currency"},
        {&StandardEncodings::MacRomanEncoding(), 255, "caron"},
        {&StandardEncodings::MacExpertEncoding(), 34, "Hungarumlautsmall"},
        {&StandardEncodings::MacExpertEncoding(), 251, "Ringsmall"},
        {&StandardEncodings::WinAnsiEncoding(), 128, "Euro"},
        {&StandardEncodings::WinAnsiEncoding(), 127, "bullet"},
        {&StandardEncodings::WinAnsiEncoding(), 160, "space"},
        {&StandardEncodings::WinAnsiEncoding(), 173, "hyphen"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.table->at(static_cast<std::uint8_t>(row.code)), row.name) << row.code;
    // Absence is tested with count, because at would throw for a missing code.
    for (int code : {127, 173, 176, 240})
        EXPECT_EQ(StandardEncodings::MacRomanEncoding().count(static_cast<std::uint8_t>(code)), 0u) << code;
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(StandardEncodings::StandardEncoding().count(static_cast<std::uint8_t>(code)), 0u);
}

// This map runs from name to code, so a name has one code: space gives 32, although the encoding
// above also has it at 202. It also differs from that encoding at 219, which is Euro here and
// currency there, and at 240, which is apple here and unassigned there.
TEST(StandardEncodings, MacRomanGlyphCodes)
{
    EXPECT_EQ(MacRomanGlyphCodes().size(), 222u);
    EXPECT_EQ(MacRomanGlyphCodes().at("apple"), 240);
    EXPECT_EQ(MacRomanGlyphCodes().at("Euro"), 219);
    EXPECT_EQ(MacRomanGlyphCodes().count("currency"), 0u);
    EXPECT_EQ(MacRomanGlyphCodes().at("space"), 32);
}

TEST(CharacterEncodings, FilesAreReadAsRecords)
{
    // Two records for 0x41, the later one wins; a short last record is ignored.
    const std::string table("\x41\0\0\0\x10\0"
                            "\x40\xA4\0\0\0\x4E"
                            "\x41\0\0\0\x42\0"
                            "\x01\x02",
        20);
    // A record is six bytes, a four-byte code and a two-byte Unicode value, both low byte first:
    // 40 A4 00 00 00 4E maps 0xA440 to 0x4E00. The explicit length of 20 (three records and two
    // stray bytes) keeps the string from ending at its first zero byte.
    const EncodingTable parsed = CharacterEncodings::ParseEncodingTable(table);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed.at(0xA440), 0x4E00);
    EXPECT_EQ(parsed.at(0x41), 0x42);
    MapCodeConverter converter(&parsed);
    EXPECT_EQ(converter.Convert(0xA440), 0x4E00);
    // A code without an entry comes back as its low 16 bits. The lookup must use the whole code:
    // cut to 0x41 first, it would find the entry and give 0x42.
    EXPECT_EQ(converter.Convert(0x10041), 0x0041);

    // Out of order, a name given twice (the later record wins), a short
    // last record.
    const std::string list("Aacute=\x00\xC1\n"
                           "A=\x00\x41\n"
                           "Aacute=\x00\xC2\n"
                           "B=\x00\x42\n"
                           "broken=\x01",
        38);
    // Here the value after the equals sign is two bytes, high byte first, unlike the encoding
    // table: 00 C1 is 0xC1. The last record has just one value byte, so "broken" adds no name and
    // three remain.
    const GlyphList glyphs = CharacterEncodings::ParseGlyphList(list);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs.at("Aacute"), 0xC2);
    EXPECT_EQ(glyphs.at("A"), 0x41);
    EXPECT_EQ(glyphs.at("B"), 0x42);
}

TEST(CharacterEncodings, ConvertersByEncodingTag)
{
    fonttest::UseBuildResources();
    // Packs four characters into a number, first character highest, so "unic" becomes 0x756E6963.
    // Going through uint8_t keeps a negative char from spreading sign bits over the other bytes.
    const auto tag = [](const char* t) {
        return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16)
            | (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
    };
    // The result is 16 bits wide, so a code above 0xFFFF loses its upper part instead of becoming
    // a surrogate pair.
    EXPECT_EQ(CreateCodeConverter(tag("unic"))->Convert(0x1F600), 0xF600);
    EXPECT_EQ(CreateCodeConverter(tag("big5"))->Convert(0xA440), 0x4E00);
    EXPECT_EQ(CreateCodeConverter(tag("big5"))->Convert(0x41), 0x41);
    // Symbol fonts often place their codes at 0xF000 and up; 0xF061 stands for 0x61, which is
    // alpha in the Symbol encoding.
    EXPECT_EQ(CreateCodeConverter(tag("symb"))->Convert(0xF061), 0x03B1); // alpha
    EXPECT_EQ(CreateCodeConverter(tag("ADBC"))->Convert(0xE9), 0xE9);     // eacute through Latin-1
    EXPECT_THROW(CreateCodeConverter(tag("lat2")), std::runtime_error);
    // The same table twice is the same table.
    auto encodings = CharacterEncodings::GetInstance();
    EXPECT_EQ(&encodings->GetEncoding(u"Big5Encoding"), &encodings->GetEncoding(u"Big5Encoding"));
    // An unknown table name yields an empty table, whereas an unknown tag above throws.
    EXPECT_TRUE(encodings->GetEncoding(u"NoSuchTable").empty());
    // Adobe's 4,281 names and the TeX fonts' names that Adobe's list lacks;
    // where the two lists differ, Adobe's meaning stays.
    const GlyphList& glyphs = encodings->GetGlyphList();
    EXPECT_GT(glyphs.size(), 4281u + 250u);
    EXPECT_EQ(glyphs.at("Aacute"), 0xC1);
    EXPECT_EQ(glyphs.at("angbracketleft"), 0x27E8);
    EXPECT_EQ(glyphs.at("phi"), 0x03C6);
    EXPECT_EQ(glyphs.at("phi1"), 0x03D5);
    EXPECT_EQ(glyphs.count("altselector"), 0u); // a TeX placeholder outside Unicode
}

} // namespace
