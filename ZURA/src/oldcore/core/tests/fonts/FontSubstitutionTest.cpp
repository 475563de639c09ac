// Installed fonts standing in for others: names without subset tags, the
// style fallback order, the face that replaces a font without a program,
// and the face chosen for a character by its script.
#include "fonts/FontSubstitution.h"

#include "font_test_util.h"
#include "fonts/FontCMap.h"
#include "standard-fonts/FontDescription.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/system_fonts_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Core;
using Names = std::set<std::u16string>;

TEST(FontSubstitution, SubsetTagsAreStrippedOnlyWhenWellFormed)
{
    struct Case {
        std::u16string name;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"ABCDEF+Arial,Bold", u"Arial,Bold"},
        {u"ABCDE+Arial", u"ABCDE+Arial"},
        {u"abcdef+Arial", u"abcdef+Arial"},
        {u"ABCDEF+", u"ABCDEF+"},
        {u"ABCDEFG+Arial", u"ABCDEFG+Arial"},
        {u"ABC1EF+Arial", u"ABC1EF+Arial"},
        {u"Arial", u"Arial"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripSubsetPrefixes({c.name}), Names{c.expected});
    EXPECT_EQ(StripSubsetPrefixes({u"ABCDEF+Arial", u"Arial", u"XYZXYZ+Times"}), (Names{u"Arial", u"Times"}));
    EXPECT_EQ(GetNameSet(u""), Names{});
    EXPECT_EQ(GetNameSet(u"QWERTY+Candara"), Names{u"Candara"});
}

TEST(FontSubstitution, StylesFallBackToTheNearestOne)
{
    EXPECT_EQ(StyleFallbackOrder(0), (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(StyleFallbackOrder(1), (std::array<int, 4>{1, 3, 0, 2}));
    EXPECT_EQ(StyleFallbackOrder(2), (std::array<int, 4>{2, 3, 0, 1}));
    EXPECT_EQ(StyleFallbackOrder(3), (std::array<int, 4>{3, 1, 2, 0}));
}

TEST(FontSubstitution, FaceNameSetHoldsFamilyAndStyledName)
{
    fonttest::UseBuildResources();
    CFree_Type freeType;
    auto face = freeType.CreateFaceFromFile(fonttest::kDejaVuSerifBold);
    ASSERT_TRUE(face);
    const Names names = GetFaceNameSet(*face, u"ABCDEF+Whatever");
    EXPECT_EQ(names.count(u"DejaVu Serif"), 1u);
    EXPECT_EQ(names.count(face->GetNames().styledName), 1u);
    EXPECT_EQ(names.size(), 2u);
}

namespace {

class SubstitutionWithTestFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZURA_REQUIRE_INSTALLED_TEST_FONTS();
        fonttest::UseBuildResources();
        fonts = std::make_unique<SystemFonts>(std::vector<std::string>{fonttest::InstalledTestFontFolder()});
    }

    std::string Match(const std::string& name, std::u16string family, float weight, int flags,
        const CIDSystemInfo* ordering = nullptr)
    {
        FontDescription descriptor;
        descriptor.FontName = name;
        descriptor.FontFamily = std::move(family);
        descriptor.FontWeight = weight;
        descriptor.Flags = flags;
        SystemFonts::FontEntry entry;
        if (!MatchSystemFont(*fonts, name, descriptor, ordering, entry))
            return "-";
        return entry.path.substr(entry.path.rfind('/') + 1);
    }

    std::string Fallback(char16_t character, bool serif)
    {
        SystemFonts::FontEntry entry;
        if (!FindScriptFallbackFont(*fonts, character, serif, entry))
            return "-";
        return entry.path.substr(entry.path.rfind('/') + 1);
    }

    std::unique_ptr<SystemFonts> fonts;
};

} // namespace

TEST_F(SubstitutionWithTestFonts, MissingProgramsAreReplacedByNameFamilyAndStyle)
{
    constexpr int kItalic = 64;
    // An exact PostScript or styled name wins at once, whatever the
    // descriptor says of family and style.
    EXPECT_EQ(Match("LiberationSerif-Bold", u"", 400, 0), "LiberationSerif-Bold.ttf");
    EXPECT_EQ(Match("LiberationSerif-Bold", u"Courier", 400, kItalic), "LiberationSerif-Bold.ttf");
    // A family that contains the name's leading letters: the first face
    // whose weight and slant agree.
    EXPECT_EQ(Match("DejaVu-Foo", u"", 700, 0), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(Match("Liberation-Foo", u"", 700, kItalic), "LiberationSerif-BoldItalic.ttf");
    // No face of the family agrees in style: no match.
    EXPECT_EQ(Match("DejaVu-Foo", u"", 700, kItalic), "-");
    EXPECT_EQ(Match("Foo", u"WenQuanYi", 700, 0), "-");
    // With a Japanese ordering the CJK fallback steps in.
    const CIDSystemInfo japan{"Adobe", "Japan1", 6};
    const CIDSystemInfo korea{"Adobe", "Korea1", 2};
    EXPECT_EQ(Match("KozMinPro-Regular", u"", 400, 2, &japan), "ipam.ttf");
    EXPECT_EQ(Match("KozGoPro-Medium", u"", 500, 0, &japan), "ipag.ttf");
    EXPECT_EQ(Match("HYSMyeongJo-Medium", u"", 400, 2, &korea), "LiberationSerif-Regular.ttf");
    EXPECT_EQ(Match("Unknown", u"", 400, 0), "-");
}

TEST_F(SubstitutionWithTestFonts, CharactersFindAFontForTheirScript)
{
    // Hiragana and ideographs: IPA (Mincho for serif fonts).
    EXPECT_EQ(Fallback(u'あ', false), "ipag.ttf");
    EXPECT_EQ(Fallback(u'漢', true), "ipam.ttf");
    // Armenian and Georgian: DejaVu.
    EXPECT_EQ(Fallback(u'\u0531', false), "DejaVuSans.ttf");
    EXPECT_EQ(Fallback(u'\u10D0', true), "DejaVuSerif.ttf");
    // Other blocks: Liberation.
    EXPECT_EQ(Fallback(u'\u00E9', true), "LiberationSerif-Regular.ttf");
    EXPECT_EQ(Fallback(u'\u0416', false), "LiberationSans-Regular.ttf");
}

// The Chinese and Korean collections find the Noto CJK face of their
// script, serif or not as the descriptor says; Japanese finds it too when
// IPA is not installed.
TEST(FontSubstitution, CjkCollectionsFindTheNotoFaceOfTheirScript)
{
    const std::string folder = "/usr/share/fonts/opentype/noto";
    if (access((folder + "/NotoSansCJK-Regular.ttc").c_str(), R_OK) != 0
        || access((folder + "/NotoSerifCJK-Regular.ttc").c_str(), R_OK) != 0)
        GTEST_SKIP() << "Noto CJK is not installed (fonts-noto-cjk)";
    fonttest::UseBuildResources();
    SystemFonts fonts(std::vector<std::string>{folder});
    struct Case {
        const char* ordering;
        int flags;
        std::u16string family;
    } cases[] = {
        {"GB1", 4, u"Noto Sans CJK SC"},
        {"GB1", 6, u"Noto Serif CJK SC"},
        {"CNS1", 4, u"Noto Sans CJK TC"},
        {"CNS1", 2, u"Noto Serif CJK TC"},
        {"Korea1", 4, u"Noto Sans CJK KR"},
        {"Korea1", 6, u"Noto Serif CJK KR"},
        {"Japan1", 4, u"Noto Sans CJK JP"},
    };
    for (const Case& c : cases) {
        FontDescription descriptor;
        descriptor.FontName = "STSong-Light";
        descriptor.Flags = c.flags;
        descriptor.FontWeight = 400;
        const CIDSystemInfo collection{"Adobe", c.ordering, 2};
        SystemFonts::FontEntry entry;
        ASSERT_TRUE(MatchSystemFont(fonts, descriptor.FontName, descriptor, &collection, entry)) << c.ordering;
        EXPECT_EQ(entry.family, c.family) << c.ordering << " " << c.flags;
        EXPECT_EQ(entry.style, 0) << c.ordering;
    }
}
