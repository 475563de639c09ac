// The font families new text finds: installed families by name, format and
// nearest style, the document's own fonts before installed ones, a face of
// a collection told apart by its index, the font for a character the
// current font lacks, and the document's ZapfDingbats font.
#include "fonts/FontFamilyIndex.h"

#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include "fonts/SystemFonts.h"
#include "resources/Repository.h"

#include "font_test_util.h"
#include "fonts/system_fonts_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Core;

namespace {

// A font that reports what the test says: its family, style and the
// characters it shows; for a font made from an installed face, its file.
class FakeFont : public FontResource {
public:
    FakeFont(std::u16string family, int format, int style, std::u16string shows, bool type3 = false)
        : key_{std::move(family), format}, fontStyle_(style), shows_(std::move(shows)), type3_(type3)
    {
    }
    FontKey GetFamilyName() override { return key_; }
    int GetStyle() override { return fontStyle_; }
    bool HasGlyphForUnicode(char16_t c) const override { return shows_.find(c) != std::u16string::npos; }
    bool IsType3() const override { return type3_; }
    float GetWidth(const std::string&) const override { return 0; }
    std::uint32_t GetGlyphIndex(const std::string&) const override { return 0; }
    const char* GetSubtypeName() const override { return "Fake"; }

    std::string file;
    int face = 0;

protected:
    void LoadFontDictionary(PDFObjectDictionary&, IPDFFile*) override {}

private:
    FontKey key_;
    int fontStyle_;
    std::u16string shows_;
    bool type3_;
};

std::string FileName(const std::shared_ptr<FontResource>& font)
{
    auto fake = std::dynamic_pointer_cast<FakeFont>(font);
    if (!fake)
        return "-";
    return fake->file.substr(fake->file.rfind('/') + 1);
}

class FamilyIndexWithTestFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZURA_REQUIRE_INSTALLED_TEST_FONTS();
        fonttest::UseBuildResources();
        fonts = std::make_unique<SystemFonts>(std::vector<std::string>{fonttest::InstalledTestFontFolder()});
        index.BuildSystemIndex(fonts.get());
        // Fonts from installed faces: Japanese from IPA, Cyrillic from the
        // rest, Latin everywhere.
        make = [this](const std::string& path, int face) {
            ++made;
            const bool ipa = path.find("/ipa") != std::string::npos;
            auto font = std::make_shared<FakeFont>(u"", 1, 0, ipa ? u"Aあ" : u"AЖ");
            font->file = path;
            font->face = face;
            return font;
        };
    }

    std::unique_ptr<SystemFonts> fonts;
    FontFamilyIndex index;
    FontFamilyIndex::SystemFontMaker make;
    int made = 0;
};

} // namespace

TEST_F(FamilyIndexWithTestFonts, InstalledFamiliesGiveTheNearestStyle)
{
    const FontKey sans{u"Liberation Sans", 1};
    // Installed as regular and bold only.
    struct Case {
        int style;
        const char* file;
    };
    const Case cases[] = {{0, "LiberationSans-Regular.ttf"}, {1, "LiberationSans-Bold.ttf"},
        {2, "LiberationSans-Regular.ttf"}, {3, "LiberationSans-Bold.ttf"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileName(index.CreateFont(sans, c.style, false, make)), c.file) << "style " << c.style;
    // Each face's font is made once, with the modified flag of that request.
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(index.CreateFont(sans, 0, true, make)->IsModified());

    EXPECT_EQ(index.CreateFont(FontKey{u"Liberation Sans", 0}, 0, true, make), nullptr);
    EXPECT_EQ(index.CreateFont(FontKey{u"Arial", 1}, 0, true, make), nullptr);
    // The second face of the collection keeps its index.
    auto mono =
        std::dynamic_pointer_cast<FakeFont>(index.CreateFont(FontKey{u"WenQuanYi Micro Hei Mono", 1}, 0, true, make));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->face, 1);
    // Names in order, the first installed one wins.
    EXPECT_EQ(FileName(index.FindFontByNames({u"Arial", u"Liberation Serif"}, 1, 3, make)),
        "LiberationSerif-BoldItalic.ttf");
    EXPECT_EQ(index.FindFontByNames({u"Arial"}, 1, 0, make), nullptr);
}

TEST_F(FamilyIndexWithTestFonts, DocumentFontsComeBeforeInstalledOnes)
{
    const FontKey serif{u"DejaVu Serif", 1};
    auto documentFont = std::make_shared<FakeFont>(u"DejaVu Serif", 1, 1, u"A");
    index.RegisterFont(documentFont);
    EXPECT_EQ(index.FindFont(serif, 1, make), documentFont);
    // Bold italic falls back to the bold slot, which holds the document font.
    EXPECT_EQ(index.FindFont(serif, 3, make), documentFont);
    EXPECT_EQ(FileName(index.FindFont(serif, 0, make)), "DejaVuSerif.ttf");
    // Making a new font asks the installed family only.
    EXPECT_EQ(FileName(index.CreateFont(serif, 1, true, make)), "DejaVuSerif-Bold.ttf");
    // The index does not keep a document font alive: once the document
    // lets it go, the installed family answers.
    std::weak_ptr<FontResource> released = documentFont;
    documentFont.reset();
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(FileName(index.FindFont(serif, 1, make)), "DejaVuSerif-Bold.ttf");
    // A family only the document has.
    auto own = std::make_shared<FakeFont>(u"Own", 0, 2, u"A");
    index.RegisterFont(own);
    EXPECT_EQ(index.FindFont(FontKey{u"Own", 0}, 0, make), own);
    EXPECT_EQ(index.CreateFont(FontKey{u"Own", 0}, 0, true, make), nullptr);
    index.RegisterFont(std::make_shared<FakeFont>(u"Odd", 0, 7, u"A"));
    EXPECT_EQ(index.FindFont(FontKey{u"Odd", 0}, 0, make), nullptr);
}

TEST_F(FamilyIndexWithTestFonts, ACharacterTheFontLacksFindsAFontThatShowsIt)
{
    int kind = 0;
    auto current = std::make_shared<FakeFont>(u"ABCDEF+DejaVu Sans", 1, 0, u"A ");
    EXPECT_EQ(index.FindFontForCharacter(u'A', kind, current, fonts.get(), make), current);
    EXPECT_EQ(kind, 1);
    // Line ends count as spaces.
    kind = 0;
    EXPECT_EQ(index.FindFontForCharacter(u'\n', kind, current, fonts.get(), make), current);
    EXPECT_EQ(kind, 1);
    // The same font installed shows it.
    auto found = index.FindFontForCharacter(u'Ж', kind, current, fonts.get(), make);
    EXPECT_EQ(FileName(found), "DejaVuSans.ttf");
    EXPECT_EQ(kind, 2);
    // Only the script's font shows it.
    found = index.FindFontForCharacter(u'あ', kind, current, fonts.get(), make);
    EXPECT_EQ(FileName(found), "ipag.ttf");
    EXPECT_EQ(kind, 3);
    // Nothing shows it: empty, kind unchanged.
    kind = 9;
    EXPECT_EQ(index.FindFontForCharacter(u'\u0E01', kind, current, fonts.get(), make), nullptr);
    EXPECT_EQ(kind, 9);
    // A Type 3 font is never replaced.
    auto type3 = std::make_shared<FakeFont>(u"Glyphs", 2, 0, u"A", true);
    EXPECT_EQ(index.FindFontForCharacter(u'あ', kind, type3, fonts.get(), make), nullptr);
}

TEST(FontFamilyIndex, WithoutACatalogueNothingIsInstalled)
{
    FontFamilyIndex index;
    index.BuildSystemIndex(nullptr);
    EXPECT_TRUE(index.GetSystemIndex().empty());
    int kind = 0;
    EXPECT_EQ(index.CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true, {}), nullptr);
    EXPECT_EQ(index.FindFontForCharacter(u'あ', kind, nullptr, nullptr, {}), nullptr);

    // Fonts made from installed faces, by file and face.
    auto first = std::make_shared<FakeFont>(u"A", 1, 0, u"");
    auto second = std::make_shared<FakeFont>(u"B", 1, 0, u"");
    index.RememberSystemFont("/fonts/x.ttc", 0, first);
    index.RememberSystemFont("/fonts/x.ttc", 0, second);
    index.RememberSystemFont("/fonts/x.ttc", 1, second);
    index.RememberSystemFont("", 0, second);
    EXPECT_EQ(index.FindSystemFontByPath("/fonts/x.ttc", 0), first);
    EXPECT_EQ(index.FindSystemFontByPath("/fonts/x.ttc", 1), second);
    EXPECT_EQ(index.FindSystemFontByPath("", 0), nullptr);
}

TEST(FontFamilyIndex, TheZapfDingbatsFontIsAddedOnce)
{
    fonttest::UseBuildResources();
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
    TestDocument document;
    ASSERT_TRUE(document.Open(writer.Write("zapf-" + std::to_string(getpid()) + ".pdf", "/Root 1 0 R")));
    Repository& repository = *document.GetRepository();
    auto font = repository.GetZapfDingbatsFont();
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->GetReference());
    EXPECT_STREQ(font->GetSubtypeName(), "Type1");
    EXPECT_EQ(repository.GetZapfDingbatsFont(), font);
    // The font is registered in the families as the document's own.
    EXPECT_EQ(repository.FindFont(font->GetFamilyName(), font->GetStyle()), font);
}
