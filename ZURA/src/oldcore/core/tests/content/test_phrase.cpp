// Phrases and shown characters: advances and displacements (spacing,
// scaling, the single-byte space, vertical fonts), boxes, the written form
// (element matrix, Tm and one Tj string) and the text positions a resave
// keeps, also when "Tf" switches between fonts.
#include "builder_test_document.h"

#include "cos/PDF_Objects.h"
#include "fonts/Font_Resource.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// A font whose metrics the test sets: one byte a code, Unicode the byte.
class FakeFont : public FontResource {
public:
    FakeFont(float width, bool vertical) : m_width(width), m_vertical(vertical) {}
    float GetWidth(const std::string&) const override { return m_width; }
    std::uint32_t GetGlyphIndex(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<uint8_t>(code[0]);
    }
    char16_t UnicodeFromCode(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<uint8_t>(code[0]);
    }
    bool IsVertical() const override { return m_vertical; }
    float GetAscent() const override { return 0.8f; }
    float GetDescent() const override { return -0.2f; }
    const char* GetSubtypeName() const override { return "Fake"; }

protected:
    void LoadFontDictionary(PDFObjectDictionary&, IPDFFile*) override {}

private:
    float m_width;
    bool m_vertical;
};

CText_State State(std::shared_ptr<FontResource> font, float size, float tc = 0, float tw = 0, float tz = 100)
{
    CText_State state;
    state.font.font = std::move(font);
    state.font.size = size;
    state.charSpacing = tc;
    state.wordSpacing = tw;
    state.horizontalScale = tz;
    return state;
}

TEST(SymbolTest, AdvancesAndDisplacements)
{
    const auto horizontal = std::make_shared<FakeFont>(0.6f, false);
    const auto vertical = std::make_shared<FakeFont>(0.6f, true);
    struct Case {
        std::shared_ptr<FontResource> font;
        std::string code;
        float tc, tw, tz;
        bool space;
        float xAdvance, yAdvance, dx, dy;
    };
    const Case cases[] = {
        {horizontal, "A", 0, 0, 100, false, 6, 10, 6, 0},
        {horizontal, "A", 1, 5, 50, false, 3.5f, 10, 3.5f, 0},
        {horizontal, " ", 1, 5, 50, true, 6, 10, 6, 0},
        {horizontal, std::string("\x20\x00", 2), 1, 5, 100, true, 12, 10, 12, 0},
        {horizontal, std::string("\x00\x20", 2), 1, 5, 100, false, 7, 10, 7, 0},
        {horizontal, std::string("\x20\x01", 2), 0, 5, 100, false, 6, 10, 6, 0},
        // Vertical: w1y is -1000 by default; Tm moves down only.
        {vertical, "A", 1, 0, 100, false, 7, -9, 0, -9},
        {vertical, " ", 1, 5, 100, true, 12, -4, 0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code size " << c.code.size() << " tc " << c.tc << " tw " << c.tw);
        const CText_State state = State(c.font, 10, c.tc, c.tw, c.tz);
        const CSymbol symbol(state, c.code);
        EXPECT_EQ(symbol.IsSingleSpace(), c.space);
        EXPECT_FLOAT_EQ(symbol.width, 0.6f);
        EXPECT_FLOAT_EQ(symbol.xAdvance, c.xAdvance);
        EXPECT_FLOAT_EQ(symbol.yAdvance, c.yAdvance);
        const auto [dx, dy] = CSymbol::GetDisplacement(state, symbol);
        EXPECT_FLOAT_EQ(dx, c.dx);
        EXPECT_FLOAT_EQ(dy, c.dy);
    }
    EXPECT_FALSE(CSymbol(State(horizontal, 10), "").IsSingleSpace());
}

TEST(SymbolTest, DecodeStringMovesTheTextMatrix)
{
    const auto vertical = std::make_shared<FakeFont>(0.5f, true);
    const CText_State state = State(vertical, 10, 1);
    Math::Matrix tm(2, 0, 0, 2, 100, 100);
    const auto symbols = vertical->DecodeString("AB", state, tm);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[1]->unicode, u'B');
    EXPECT_EQ(symbols[1]->glyphIndex, 'B');
    // Two displacements of (0, -9) in text space, doubled by Tm.
    EXPECT_FLOAT_EQ(tm.e, 100);
    EXPECT_FLOAT_EQ(tm.f, 64);
    EXPECT_EQ(vertical->EncodeSymbols(symbols), "AB");

    const auto horizontal = std::make_shared<FakeFont>(0.5f, false);
    Math::Matrix rotated(0, 1, -1, 0, 10, 20);
    horizontal->DecodeString("AB", State(horizontal, 10), rotated);
    // Two advances of 5 along the rotated baseline (the y axis).
    EXPECT_FLOAT_EQ(rotated.e, 10);
    EXPECT_FLOAT_EQ(rotated.f, 30);
}

class PhraseTest : public ::testing::Test {
protected:
    BuilderTestDocument fixture;
    std::shared_ptr<PageRepository>& page = fixture.doc.page;

    std::string Save(const PageElementSequence& sequence) { return fixture.doc.Write(sequence.GetChildren(), true); }
};

// x, y of every phrase's Tm in page space, with its text.
std::vector<std::string> Positions(const PageElementSequence& sequence)
{
    std::vector<std::string> out;
    for (const auto& child : sequence.GetChildren()) {
        if (child->GetType() != PageElementType::TextObject)
            continue;
        for (const auto& element : static_cast<const TextObject&>(*child).GetChildren()) {
            const auto& phrase = static_cast<const CPhrase&>(*element);
            const Math::Matrix& e = phrase.GetGraphicsState().matrix;
            char line[96];
            std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f", PhraseText(phrase).c_str(), e.e, e.f,
                phrase.GetTextState().font.size);
            out.push_back(line);
        }
    }
    return out;
}

TEST_F(PhraseTest, SavedAsMatrixAndOneString)
{
    BuiltContent built("BT /F2 10 Tf 1 0 0 1 5 6 Tm [(A) -200 (B\\(\\))] TJ ET", page);
    const std::string saved = Save(*built.sequence);
    EXPECT_EQ(saved,
        "BT\n/F2 10 Tf\n1.0000 0.0000 0.0000 1.0000 5.0000 6.0000 Tm\n(A)Tj\n"
        "1.0000 0.0000 0.0000 1.0000 13.0000 6.0000 Tm\n(B\\(\\))Tj\nET\n");
    const auto& font = PhraseAt(*built.sequence, 0, 0).GetTextState().font.font;
    EXPECT_EQ(font->GetUsedCodes(), (std::set<std::string>{"A", "B", "(", ")"}));
}

TEST_F(PhraseTest, EmptyPhraseAndNoFont)
{
    const auto font = std::make_shared<FakeFont>(0.5f, false);
    auto text = std::make_shared<TextObject>(nullptr);
    CElement_Graphics_State graphics;
    graphics.matrix = Math::Matrix(1, 0, 0, 1, 7, 8);
    auto empty = std::make_shared<CPhrase>(text.get(), State(font, 10), graphics);
    text->Add(empty);
    const Math::Rectangle box = empty->GetBBox();
    EXPECT_FLOAT_EQ(box.x1, 7);
    EXPECT_FLOAT_EQ(box.x2, 7);
    EXPECT_FLOAT_EQ(box.y1, 6);
    EXPECT_FLOAT_EQ(box.y2, 16);
    const std::string saved = fixture.doc.Write({text}, true);
    EXPECT_NE(saved.find("1.0000 0.0000 0.0000 1.0000 7.0000 8.0000 Tm\n()Tj\n"), std::string::npos) << saved;

    // A phrase without font has nothing to select: it writes nothing.
    auto orphan = std::make_shared<TextObject>(nullptr);
    orphan->Add(std::make_shared<CPhrase>(orphan.get(), CText_State(), graphics));
    EXPECT_EQ(fixture.doc.Write({orphan}, true), "BT\nET\n");
}

TEST_F(PhraseTest, BoxFollowsTheElementMatrix)
{
    BuiltContent built("2 0 0 2 0 0 cm BT /F2 10 Tf 1 0 0 1 5 6 Tm 7 Ts (AB) Tj ET", page);
    const CPhrase& phrase = PhraseAt(*built.sequence, 0, 0);
    const auto& font = phrase.GetTextState().font.font;
    const float ascent = font->GetAscent() * 10;
    const float descent = font->GetDescent() * 10;
    EXPECT_GT(ascent, 0);
    EXPECT_LT(descent, 0);
    // The rise plays no part.
    const Math::Rectangle box = phrase.GetBBox();
    EXPECT_NEAR(box.x1, 10, 1e-4);
    EXPECT_NEAR(box.x2, 10 + 2 * 12, 1e-4);
    EXPECT_NEAR(box.y1, 12 + 2 * descent, 1e-4);
    EXPECT_NEAR(box.y2, 12 + 2 * ascent, 1e-4);
    // A rotated matrix turns the box.
    BuiltContent rotated("0 1 -1 0 0 0 cm BT /F2 10 Tf (AB) Tj ET", page);
    const Math::Rectangle turned = PhraseAt(*rotated.sequence, 0, 0).GetBBox();
    EXPECT_NEAR(turned.y1, 0, 1e-4);
    EXPECT_NEAR(turned.y2, 12, 1e-4);
    EXPECT_NEAR(turned.x1, -ascent, 1e-4);
    EXPECT_NEAR(turned.x2, -descent, 1e-4);
}

// A resave keeps every phrase at its place with its font, when "Tf"
// switches fonts and when the first text used the default font, whose
// record's name "Tf" does not change.
TEST_F(PhraseTest, ResaveOfTwoFontsKeepsFontsAndPositions)
{
    const char* contents[] = {
        "BT /F1 10 Tf 10 20 Td (A) Tj /F2 12 Tf (B) Tj /F1 8 Tf [(C) 300 (D)] TJ ET",
        "BT (A) Tj /F2 12 Tf 0 -14 Td (B) Tj ET",
        "q 2 0 0 2 30 40 cm BT /F2 9 Tf (A) Tj Q BT /F1 11 Tf (B) Tj ET",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        BuiltContent built(content, page);
        const std::string saved = Save(*built.sequence);
        BuiltContent again(saved, page);
        EXPECT_EQ(Positions(*again.sequence), Positions(*built.sequence)) << saved;
        // The same font objects, phrase by phrase.
        std::vector<const FontResource*> before, after;
        for (const auto* sequence : {built.sequence.get(), again.sequence.get()})
            for (const auto& child : sequence->GetChildren())
                for (const auto& element : static_cast<const TextObject&>(*child).GetChildren())
                    (sequence == built.sequence.get() ? before : after)
                        .push_back(static_cast<const CPhrase&>(*element).GetTextState().font.font.get());
        EXPECT_EQ(before, after);
    }
    // The record of the second phrase still holds the default font's name;
    // what is written is the name the page lists Courier under.
    BuiltContent built("BT (A) Tj /F2 12 Tf (B) Tj ET", page);
    const CPhrase& second = PhraseAt(*built.sequence, 0, 1);
    EXPECT_NE(second.GetTextState().font.resourceName, "F2");
    EXPECT_NE(Save(*built.sequence).find("/F2 12 Tf\n"), std::string::npos);
}

} // namespace
