// The standard font table: order and names, descriptions row by row, glyph
// widths, copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "standard-fonts/StandardFontTable.h"
#include "standard-fonts/standard_font_afm_facts.h"

namespace {

using Core::StandardFontTable;

// Compares the table's fourteen entries with values written out here and with facts taken from
// Adobe's AFM files. All three lists use one order, so an index means the same font in the table,
// in kRows and in kFacts: 0 to 11 are the Latin fonts, 12 is Symbol and 13 is ZapfDingbats. Tests
// read the shared table through Table(), which builds it on first use, and must not change it. The
// copy tests therefore alter only their own objects, to show that an entry does not change with
// its copy.
const StandardFontTable& Table()
{
    return StandardFontTable::Initialize(ZURA_RESOURCES_DIR "/fonts/standard");
}

struct DescriptionRow {
    const char* name;
    const char16_t* family;
    // A sum of bits from the PDF font descriptor: 66 is 64 + 2, italic and serif, while the
    // upright Times fonts have only the 2.
    int flags;
    // In the order x1, y1, x2, y2: lower left corner, then upper right.
    float box[4];
    float ascent;
    float descent;
    float missingWidth;
};

// The values every standard description must hold, in table order.
const DescriptionRow kRows[] = {
    {"Times-Roman", u"Times", 2, {-168, -218, 1000, 898}, 683, -217, 0},
    {"Times-Bold", u"Times", 2, {-168, -218, 1000, 935}, 683, -217, 0},
    {"Times-Italic", u"Times", 66, {-169, -217, 1010, 883}, 683, -217, 0},
    {"Times-BoldItalic", u"Times", 66, {-200, -218, 996, 921}, 683, -217, 0},
    {"Helvetica", u"Helvetica", 0, {-166, -225, 1000, 931}, 718, -207, 0},
    {"Helvetica-Bold", u"Helvetica", 0, {-170, -228, 1003, 962}, 718, -207, 0},
    {"Helvetica-Oblique", u"Helvetica", 64, {-170, -225, 1116, 931}, 718, -207, 0},
    {"Helvetica-BoldOblique", u"Helvetica", 64, {-174, -228, 1114, 962}, 718, -207, 0},
    {"Courier", u"Courier", 2, {-23, -250, 715, 805}, 629, -157, 600},
    {"Courier-Bold", u"Courier", 2, {-113, -250, 749, 801}, 629, -157, 600},
    {"Courier-Oblique", u"Courier", 66, {-27, -250, 849, 805}, 629, -157, 600},
    {"Courier-BoldOblique", u"Courier", 66, {-57, -250, 869, 801}, 629, -157, 600},
    {"Symbol", u"Symbol", 4, {-180, -293, 1090, 1010}, 0, 0, 0},
    {"ZapfDingbats", u"ZapfDingbats", 4, {-1, -143, 981, 820}, 0, 0, 0},
};
// The tests index kRows by table position, so a row added or lost must stop the build and not lead
// to a read past the end.
static_assert(std::size(kRows) == StandardFontTable::Count);

TEST(StandardFontTable, DescriptionsHoldTheirRowsValues)
{
    for (std::size_t i = 0; i < StandardFontTable::Count; ++i) {
        const DescriptionRow& row = kRows[i];
        const Core::FontDescription& d = Table()[i].description;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(d.FontName, row.name);
        EXPECT_EQ(d.FontFamily, row.family);
        EXPECT_EQ(d.FontWeight, 0.0f);
        EXPECT_EQ(d.Flags, row.flags);
        EXPECT_EQ(d.FontBBox.x1, row.box[0]);
        EXPECT_EQ(d.FontBBox.y1, row.box[1]);
        EXPECT_EQ(d.FontBBox.x2, row.box[2]);
        EXPECT_EQ(d.FontBBox.y2, row.box[3]);
        // Both flags are true in every entry, because constructing or copying a FontDescription
        // sets them, whatever the rectangle passed in held.
        EXPECT_TRUE(d.FontBBox.flag1);
        EXPECT_TRUE(d.FontBBox.flag2);
        EXPECT_EQ(d.Ascent, row.ascent);
        EXPECT_EQ(d.Descent, row.descent);
        EXPECT_EQ(d.MissingWidth, row.missingWidth);
        EXPECT_EQ(d.fontFile.fontFileKind, 1);
        // The flag is false although the next line finds the bytes present, so it must not be used
        // to tell whether an entry has a program.
        EXPECT_FALSE(d.fontFile.fontFileLoaded);
        EXPECT_FALSE(d.fontFile.fontFileData.empty());
        // FixedPitch, Nonsymbolic and ForceBold are never set.
        EXPECT_EQ(d.Flags & (1 | 32 | 262144), 0);
    }
}

// The hand-held values agree with Adobe's AFM files, read at build time.
TEST(StandardFontTable, DescriptionsAgreeWithTheAfmFiles)
{
    for (std::size_t i = 0; i < StandardFontTable::Count; ++i) {
        const StandardFontAfm::Facts& afm = StandardFontAfm::kFacts[i];
        const Core::FontDescription& d = Table()[i].description;
        SCOPED_TRACE(afm.fontName);
        EXPECT_EQ(d.FontName, afm.fontName);
        // Narrows each UTF-16 unit to one char, which is exact only because the family names are
        // plain ASCII.
        EXPECT_EQ(std::string(d.FontFamily.begin(), d.FontFamily.end()), afm.familyName);
        EXPECT_EQ(d.FontBBox.x1, afm.box[0]);
        EXPECT_EQ(d.FontBBox.y1, afm.box[1]);
        EXPECT_EQ(d.FontBBox.x2, afm.box[2]);
        EXPECT_EQ(d.FontBBox.y2, afm.box[3]);
        // Fonts whose AFM gives no Ascender/Descender hold 0 ("not given").
        EXPECT_EQ(d.Ascent, afm.hasAscender ? afm.ascender : 0);
        // hasAscender decides for both values; there is no separate flag for the descender. Symbol
        // and ZapfDingbats hold 0 for both.
        EXPECT_EQ(d.Descent, afm.hasAscender ? afm.descender : 0);
    }
}

TEST(StandardFontTable, FindsEntriesByExactPostScriptName)
{
    const struct {
        const char* name;
        std::size_t index;
    } cases[] = {
        {"Times-Roman", 0},   {"Courier-Oblique", 10}, {"ZapfDingbats", 13}, {"Symbol", 12},
        {"times-roman", 14},  {"Arial", 14},            {"TimesNewRoman", 14}, {"", 14},
        {"Times-Roman ", 14}, {"Times", 14},
    };
    // A name that is not found gives 14, the table's Count. Case, a trailing space and a bare
    // family name all matter, and aliases such as "Arial" are not resolved.
    for (const auto& c : cases)
        EXPECT_EQ(Table().IndexOf(c.name), c.index) << c.name;
    // Indexing with the not-found value throws, so a caller who skips the check gets an exception
    // and not a read past the end.
    EXPECT_THROW(Table()[StandardFontTable::Count], std::out_of_range);
}

TEST(StandardFontTable, WidthMapsHoldEveryAfmGlyph)
{
    std::size_t total = 0;
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < StandardFontTable::Count; ++i) {
        const Core::GlyphWidthMap& widths = Table()[i].widths;
        EXPECT_EQ(widths.size(), i < 12 ? 315u : i == 12 ? 190u : 202u) << i;
        total += widths.size();
        for (const auto& [name, width] : widths) {
            distinct.insert(name);
            // Both limits are reached: 138 is "a82" in ZapfDingbats and 1042 is "arrowboth" in
            // Symbol.
            EXPECT_GE(width, 138.0f);
            EXPECT_LE(width, 1042.0f);
        }
    }
    // 12 * 315 + 190 + 202 = 4172.
    EXPECT_EQ(total, 4172u);
    // The Latin fonts share their 315 names, so there are at most 315 + 190 + 202 = 707. Names
    // found in more than one set, such as "space", bring that down by 54 to 653.
    EXPECT_EQ(distinct.size(), 653u);
}

TEST(StandardFontTable, WidthLookupsAreExact)
{
    const struct {
        const char* font;
        const char* glyph;
        float width;  // negative: absent
    } cases[] = {
        {"Times-Roman", "space", 250},     {"Helvetica", "space", 278},
        {"ZapfDingbats", "space", 278},    {"Courier", "space", 600},
        {"Helvetica", "fraction", 167},    {"Helvetica", "at", 1015},
        {"Helvetica-Oblique", "at", 1015}, {"Times-Roman", "A", 722},
        {"Times-Roman", "a", 444},         {"Times-Roman", "AE", 889},
        {"Times-Roman", "Space", -1},      {"Times-Roman", "", -1},
        {"Times-Roman", "alpha", -1},      {"Symbol", "A", -1},
        {"Helvetica", "a1", -1},           {"ZapfDingbats", "a1", 974},
        {"ZapfDingbats", "a10", 692},      {"ZapfDingbats", "a163", 1016},
        {"ZapfDingbats", "a82", 138},      {"ZapfDingbats", "a191", 918},
        {"Times-Italic", "A", 611},        {"Times-Bold", "W", 1000},
        {"Times-Italic", "emdash", 889},   {"Symbol", "alpha", 631},
        {"Symbol", "Alpha", 722},          {"Symbol", "summation", 713},
        {"Symbol", "arrowboth", 1042},     {"Symbol", "apple", 790},
        {"Times-Roman", "Euro", 500},      {"Times-BoldItalic", "Euro", 500},
        {"Helvetica-Bold", "Euro", 556},   {"Courier-BoldOblique", "Euro", 600},
        {"Symbol", "Euro", 750},           {"ZapfDingbats", "Euro", -1},
    };
    for (const auto& c : cases) {
        const std::size_t index = Table().IndexOf(c.font);
        // A name that is not found would make the next line throw. Stopping here reports which
        // font was wrong.
        ASSERT_LT(index, StandardFontTable::Count) << c.font;
        const Core::GlyphWidthMap& widths = Table()[index].widths;
        // The map accepts a string_view as a key, so the lookup builds no temporary std::string.
        const auto it = widths.find(std::string_view(c.glyph));
        if (c.width < 0) {
            EXPECT_EQ(it, widths.end()) << c.font << " " << c.glyph;
        } else {
            // ASSERT and not EXPECT, because the next line dereferences the iterator and end()
            // must not get that far.
            ASSERT_NE(it, widths.end()) << c.font << " " << c.glyph;
            EXPECT_EQ(it->second, c.width) << c.font << " " << c.glyph;
        }
    }
}

TEST(StandardFontTable, WidthMapsAreInByteOrder)
{
    const Core::GlyphWidthMap& times = Table()[0].widths;
    auto it = times.begin();
    EXPECT_EQ((it++)->first, "A");
    // Names compare byte by byte: a prefix comes first, and 'E' (0x45) comes before 'a' (0x61), so
    // "AE" precedes "Aacute".
    EXPECT_EQ((it++)->first, "AE");
    EXPECT_EQ((it++)->first, "Aacute");
    EXPECT_EQ(times.rbegin()->first, "zero");

    const Core::GlyphWidthMap& dingbats = Table()[13].widths;
    it = dingbats.begin();
    EXPECT_EQ((it++)->first, "a1");
    // The order is by bytes and not by number, so "a10" and "a100" come before "a2".
    EXPECT_EQ((it++)->first, "a10");
    EXPECT_EQ((it++)->first, "a100");
    EXPECT_EQ(dingbats.rbegin()->first, "space");
}

TEST(StandardFontTable, FamiliesShareAndDifferAsTheMetricsSay)
{
    // Counts the glyphs of entry a whose width differs in entry b. at() throws for a name that b
    // lacks, so it suits only fonts with the same names, and a name found only in b would go
    // unnoticed.
    auto differences = [](std::size_t a, std::size_t b) {
        int count = 0;
        for (const auto& [name, width] : Table()[a].widths)
            count += Table()[b].widths.at(name) != width;
        return count;
    };
    EXPECT_EQ(differences(4, 6), 0);  // Helvetica-Oblique is Helvetica
    EXPECT_EQ(differences(5, 7), 0);  // Helvetica-BoldOblique is Helvetica-Bold
    EXPECT_EQ(differences(0, 2), 114);
    EXPECT_EQ(differences(1, 3), 99);
    // Entries 8 to 11 are the Courier fonts, where every glyph has the width that their
    // descriptions give as MissingWidth.
    for (std::size_t i = 8; i < 12; ++i) {
        for (const auto& [name, width] : Table()[i].widths)
            ASSERT_EQ(width, 600.0f) << i << " " << name;
    }
    // The twelve Latin fonts share one set of names.
    for (std::size_t i = 1; i < 12; ++i) {
        // With both end iterators given, std::equal also fails on different lengths. The maps are
        // sorted, so equal sets of names match position by position.
        EXPECT_TRUE(std::equal(Table()[0].widths.begin(), Table()[0].widths.end(), Table()[i].widths.begin(),
                               Table()[i].widths.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }))
            << i;
    }
}

TEST(StandardFontTable, ACopyOfAnEntryIsEqualAndIndependent)
{
    const Core::StandardFontData& entry = Table()[8];
    Core::StandardFontData copy(entry);
    EXPECT_EQ(copy.description.FontName, entry.description.FontName);
    EXPECT_EQ(copy.description.fontFile.fontFileData, entry.description.fontFile.fontFileData);
    // Equal contents at different addresses: the copy has a buffer of its own, which the changes
    // below depend on.
    EXPECT_NE(copy.description.fontFile.fontFileData.data(), entry.description.fontFile.fontFileData.data());
    EXPECT_EQ(copy.widths, entry.widths);

    // Taken before the copy is changed, so that the last check can show the entry's bytes did not
    // move.
    const char* bytes = entry.description.fontFile.fontFileData.data();
    copy.widths["A"] = 1;
    copy.widths.erase("B");
    copy.description.fontFile.fontFileKind = 2;  // as a TrueType font does with its copy
    // XOR with a nonzero value changes the byte whatever it was, so the two programs are certain
    // to differ.
    copy.description.fontFile.fontFileData[10] ^= 0x55;
    EXPECT_EQ(entry.widths.at("A"), 600.0f);
    EXPECT_EQ(entry.widths.count("B"), 1u);
    EXPECT_EQ(entry.description.fontFile.fontFileKind, 1);
    EXPECT_NE(copy.description.fontFile.fontFileData, entry.description.fontFile.fontFileData);
    EXPECT_EQ(entry.description.fontFile.fontFileData.data(), bytes);
}

TEST(FontDescription, ConstructionAndCopiesSetTheBoxFlags)
{
    const Math::Rectangle box(-1, -2, 3, 4);
    // A rectangle made from four numbers starts with its flags false and a default one with both
    // true, so the flags found on d below come from FontDescription and not from box.
    EXPECT_FALSE(box.flag1);
    const Math::Rectangle empty;
    EXPECT_TRUE(empty.flag1 && empty.flag2);

    // The length is given because the bytes contain zeros: without it the string would end after
    // two bytes.
    std::string program("\x80\x01\0\0\0\0\x80\x03", 8);
    Core::FontDescription d("Name", u"Family", 400, 34, box, 700, -200,
                            Core::FontFile{3, program, true}, 250);
    EXPECT_EQ(d.FontName, "Name");
    EXPECT_EQ(d.FontFamily, u"Family");
    EXPECT_EQ(d.FontWeight, 400);
    EXPECT_EQ(d.Flags, 34);
    EXPECT_EQ(d.FontBBox.x1, -1);
    EXPECT_EQ(d.FontBBox.y2, 4);
    EXPECT_TRUE(d.FontBBox.flag1 && d.FontBBox.flag2);
    EXPECT_EQ(d.Ascent, 700);
    EXPECT_EQ(d.Descent, -200);
    EXPECT_EQ(d.fontFile.fontFileKind, 3);
    EXPECT_EQ(d.fontFile.fontFileData.size(), 8u);  // zero bytes kept
    EXPECT_EQ(d.fontFile.fontFileData, program);
    EXPECT_TRUE(d.fontFile.fontFileLoaded);
    EXPECT_EQ(d.MissingWidth, 250);

    // Cleared on the source, so a copy that merely took over the rectangle would have false flags.
    // Copy construction and assignment each have to set them again.
    d.FontBBox.flag1 = d.FontBBox.flag2 = false;
    const Core::FontDescription copy(d);
    EXPECT_TRUE(copy.FontBBox.flag1 && copy.FontBBox.flag2);
    EXPECT_EQ(copy.FontBBox.x1, -1);
    EXPECT_EQ(copy.fontFile.fontFileData, program);
    // Assignment to an existing object is separate code from the copy constructor, so it is
    // checked on its own.
    Core::FontDescription assigned;
    assigned = d;
    EXPECT_TRUE(assigned.FontBBox.flag1 && assigned.FontBBox.flag2);
    EXPECT_EQ(assigned.FontName, "Name");
}

}  // namespace
