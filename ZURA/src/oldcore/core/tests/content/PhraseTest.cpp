// Phrases and shown characters: advances and displacements (spacing,
// scaling, the single-byte space, vertical fonts), boxes, the written form
// (element matrix, Tm and one Tj string) and the text positions a resave
// keeps, also when "Tf" switches between fonts. Then measuring in the
// upright frame, moving, turning, scaling and splitting phrases, and the
// child operations of text objects.
#include "builder_test_document.h"

#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace Core;

namespace {

// A font whose metrics the test sets: one byte a code, Unicode the byte.
class FakeFont : public FontResource {
public:
    FakeFont(float width, bool vertical) : width_(width), vertical_(vertical) {}
    float GetWidth(const std::string&) const override { return width_; }
    std::uint32_t GetGlyphIndex(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<uint8_t>(code[0]);
    }
    char16_t UnicodeFromCode(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<uint8_t>(code[0]);
    }
    std::string CodeFromUnicode(char16_t character) const override
    {
        return character < 256 ? std::string(1, static_cast<char>(character)) : std::string();
    }
    bool IsVertical() const override { return vertical_; }
    float GetAscent() const override { return 0.8f; }
    float GetDescent() const override { return -0.2f; }
    FontKey GetFamilyName() override { return {u"Fake", 1}; }
    int GetStyle() override { return 2; }
    const char* GetSubtypeName() const override { return "Fake"; }

protected:
    void LoadFontDictionary(PDFObjectDictionary&, IPDFFile*) override {}

private:
    float width_;
    bool vertical_;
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

// A code is kept whole whatever its length: inside the symbol up to eight
// bytes, past that (a damaged CMap's code space) on the heap; copies, moves
// and assignments between the two keep every byte, NULs included.
TEST(SymbolTest, CodesOfEveryLengthSurviveCopiesAndMoves)
{
    const std::string codes[] = {"", "A", std::string("\x20\x00", 2),
        std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8), std::string("\x81\x40\x00\x01\x02\x03\x04\x05\x06", 9),
        std::string(300, '\x7f')};
    const CText_State state = State(std::make_shared<FakeFont>(0.6f, false), 10);
    for (const std::string& code : codes) {
        SCOPED_TRACE(testing::Message() << "code size " << code.size());
        CSymbol symbol(state, code);
        EXPECT_EQ(symbol.code.size(), code.size());
        EXPECT_EQ(symbol.code.str(), code);
        CSymbol copy = symbol;
        CSymbol moved = std::move(symbol);
        EXPECT_EQ(copy.code.str(), code);
        EXPECT_EQ(moved.code.str(), code);
        for (const std::string& other : codes) {
            CSymbol target(state, other);
            target = copy;
            EXPECT_EQ(target.code.str(), code);
            CSymbol source(state, other);
            target = std::move(source);
            EXPECT_EQ(target.code.str(), other);
        }
    }
}

TEST(SymbolTest, DecodeStringMovesTheTextMatrix)
{
    const auto vertical = std::make_shared<FakeFont>(0.5f, true);
    const CText_State state = State(vertical, 10, 1);
    Math::Matrix tm(2, 0, 0, 2, 100, 100);
    const auto symbols = vertical->DecodeString("AB", state, tm);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[1].unicode, u'B');
    EXPECT_EQ(symbols[1].glyphIndex, 'B');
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

// In vertical writing the numbers of "TJ" move the pen down (or up) the
// column by a thousandth of the font size each, unscaled by Tz; in
// horizontal writing along the line, scaled.
TEST(SymbolTest, TJNumbersMoveAlongTheWritingDirection)
{
    std::unique_ptr<PDFObject> array(ParseTestObject("[(A) 200 (B) -500 (C) 100]"));
    const auto& numbers = static_cast<const PDFObjectArray&>(*array);
    struct Case {
        bool vertical;
        std::vector<std::pair<float, float>> starts; // x, y of each phrase's Tm
        std::pair<float, float> end;
    } cases[] = {
        // Glyphs advance (0, -10) down the column.
        {true, {{0, 0}, {0, -12}, {0, -17}}, {0, -28}},
        // Glyphs advance 3 (0.6 x 10 at 50 % scaling); numbers move half.
        {false, {{0, 0}, {2, 0}, {7.5f, 0}}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        TextObject text(nullptr);
        Math::Matrix tm;
        const auto phrases = CPhrase::GetPhrases(&text, numbers, tm,
            CPhrase::SharedTextState(State(std::make_shared<FakeFont>(0.6f, c.vertical), 10, 0, 0, 50)), Math::Matrix(),
            CPhrase::SharedParameters());
        ASSERT_EQ(phrases.size(), c.starts.size());
        for (size_t i = 0; i < phrases.size(); ++i) {
            EXPECT_NEAR(phrases[i]->GetTextMatrix().e, c.starts[i].first, 1e-4) << i;
            EXPECT_NEAR(phrases[i]->GetTextMatrix().f, c.starts[i].second, 1e-4) << i;
        }
        EXPECT_NEAR(tm.e, c.end.first, 1e-4);
        EXPECT_NEAR(tm.f, c.end.second, 1e-4);
    }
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
            const Math::Matrix& e = phrase.GetMatrix();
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

// The phrases shown under one text state share it, each with its own text
// matrix; the state the builder changes afterwards, and the state one
// phrase changes, are copies: no other phrase sees the change.
TEST_F(PhraseTest, PhrasesShareTheTextStateTheyWereShownWith)
{
    BuiltContent built("BT /F2 10 Tf 1 0 0 1 5 6 Tm (A) Tj [(B) -200 (C)] TJ q 3 Tc (D) Tj Q (E) Tj ET", page);
    const CPhrase& a = PhraseAt(*built.sequence, 0, 0);
    const CPhrase& b = PhraseAt(*built.sequence, 0, 1);
    const CPhrase& c = PhraseAt(*built.sequence, 0, 2);
    const CPhrase& d = PhraseAt(*built.sequence, 0, 3);
    const CPhrase& e = PhraseAt(*built.sequence, 0, 4);
    EXPECT_TRUE(a.GetSharedTextState().SharesWith(b.GetSharedTextState()));
    EXPECT_TRUE(a.GetSharedTextState().SharesWith(c.GetSharedTextState()));
    EXPECT_FALSE(a.GetSharedTextState().SharesWith(d.GetSharedTextState()));
    for (const CPhrase* phrase : {&a, &b, &c, &e})
        EXPECT_EQ(phrase->GetTextState().charSpacing, 0) << PhraseText(*phrase);
    EXPECT_EQ(d.GetTextState().charSpacing, 3);
    // Courier: 6 units a glyph at size 10; the TJ number moves C by 2 more.
    const float starts[] = {5, 11, 19, 25, 34};
    for (std::size_t i = 0; i < 5; ++i) {
        const CPhrase& phrase = PhraseAt(*built.sequence, 0, i);
        EXPECT_FLOAT_EQ(phrase.GetTextMatrix().e, starts[i]) << PhraseText(phrase);
        EXPECT_FLOAT_EQ(phrase.GetMatrix().e, starts[i]) << PhraseText(phrase);
    }

    auto& changed = const_cast<CPhrase&>(b);
    changed.ChangeTextState().font.size = 20;
    EXPECT_EQ(a.GetTextState().font.size, 10);
    EXPECT_EQ(c.GetTextState().font.size, 10);
    EXPECT_TRUE(a.GetSharedTextState().SharesWith(c.GetSharedTextState()));
    EXPECT_EQ(Save(*built.sequence),
        "BT\n/F2 10 Tf\n1.0000 0.0000 0.0000 1.0000 5.0000 6.0000 Tm\n(A)Tj\n"
        "/F2 20 Tf\n1.0000 0.0000 0.0000 1.0000 11.0000 6.0000 Tm\n(B)Tj\n"
        "/F2 10 Tf\n1.0000 0.0000 0.0000 1.0000 19.0000 6.0000 Tm\n(C)Tj\n"
        "3 Tc\n1.0000 0.0000 0.0000 1.0000 25.0000 6.0000 Tm\n(D)Tj\n"
        "0 Tc\n1.0000 0.0000 0.0000 1.0000 34.0000 6.0000 Tm\n(E)Tj\nET\n");
}

// Elements drawn under one graphics state share its parameters, each with
// its own matrix: a change by the builder or by one element is a copy of
// its own, and writing a clipped text object leaves the sharing as it was.
TEST_F(PhraseTest, ElementsShareTheGraphicsStateTheyWereDrawnWith)
{
    BuiltContent built("0 0 50 50 re W n BT /F2 10 Tf (A) Tj (B) Tj 1 0 0 rg (C) Tj ET 0 0 5 5 re f", page);
    const CPhrase& a = PhraseAt(*built.sequence, 0, 0);
    auto& b = const_cast<CPhrase&>(PhraseAt(*built.sequence, 0, 1));
    const CPhrase& c = PhraseAt(*built.sequence, 0, 2);
    EXPECT_TRUE(a.GetSharedGraphicsState().SharesWith(b.GetSharedGraphicsState()));
    EXPECT_FALSE(a.GetSharedGraphicsState().SharesWith(c.GetSharedGraphicsState()));
    EXPECT_FLOAT_EQ(a.GetMatrix().e, 0);
    EXPECT_FLOAT_EQ(b.GetMatrix().e, 6);
    const auto& path = static_cast<const GraphicsObject&>(*built.sequence->GetChildren().at(1));
    EXPECT_TRUE(path.GetSharedGraphicsState().SharesWith(c.GetSharedGraphicsState()));
    EXPECT_TRUE(a.GetGraphicsState().fillColor->IsEqual(*Color::MakeGray(0)));
    EXPECT_TRUE(c.GetGraphicsState().fillColor->IsEqual(*Color::MakeRgb(1, 0, 0)));

    const std::string saved = Save(*built.sequence);
    EXPECT_EQ(Save(*built.sequence), saved);
    EXPECT_TRUE(a.GetSharedGraphicsState().SharesWith(b.GetSharedGraphicsState()));
    EXPECT_NE(a.GetGraphicsState().clip, nullptr);
    EXPECT_EQ(a.GetGraphicsState().clip, path.GetGraphicsState().clip);

    b.SetFillColor(Color::MakeRgb(0, 1, 0));
    EXPECT_FALSE(a.GetSharedGraphicsState().SharesWith(b.GetSharedGraphicsState()));
    EXPECT_TRUE(a.GetGraphicsState().fillColor->IsEqual(*Color::MakeGray(0)));
    const std::string changed = Save(*built.sequence);
    EXPECT_NE(changed.find("(A)Tj\n0 1 0 rg\n"), std::string::npos) << changed;
    EXPECT_NE(changed.find("(B)Tj\n1 0 0 rg\n"), std::string::npos) << changed;
}

// A copy of a phrase has its own text matrix, without the observer of the
// original's; setting the original's keeps its observer and tells it.
TEST(PhraseEditTest, CopiesLeaveTheTextMatrixObserverBehind)
{
    struct CountingObserver : Math::MatrixObserver {
        void OnMatrixChanged() override { ++changes; }
        int changes = 0;
    } observer;
    CPhrase phrase(nullptr, Math::Matrix(1, 2, 3, 4, 5, 6), State(nullptr, 10, 2), CElement_Graphics_State());
    phrase.GetTextMatrix().observer = &observer;

    CPhrase copy(phrase);
    EXPECT_EQ(copy.GetTextMatrix().observer, nullptr);
    EXPECT_EQ(copy.GetTextMatrix().f, 6);
    EXPECT_EQ(copy.GetTextState().charSpacing, 2);

    copy.SetTextMatrix(Math::Matrix(9, 0, 0, 9, 0, 0));
    phrase.SetTextMatrix(copy.GetTextMatrix());
    EXPECT_EQ(phrase.GetTextMatrix().observer, &observer);
    EXPECT_EQ(phrase.GetTextMatrix().a, 9);
    EXPECT_EQ(observer.changes, 1);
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

// ---- Measuring and editing ----

// A phrase of the codes in the fake font (width 0.6, ascent 0.8, descent
// -0.2), shown with the text matrix under the CTM, added to the text object.
std::shared_ptr<CPhrase> MakePhrase(TextObject& text, const std::string& codes, const Math::Matrix& tm,
    const Math::Matrix& ctm = Math::Matrix(), float size = 10)
{
    static const auto font = std::make_shared<FakeFont>(0.6f, false);
    CElement_Graphics_State graphics;
    graphics.matrix = ctm;
    auto phrase = std::make_shared<CPhrase>(&text, tm, State(font, size), graphics);
    Math::Matrix moving = tm;
    phrase->SetSymbols(font->DecodeString(codes, phrase->GetTextState(), moving));
    text.Add(phrase);
    return phrase;
}

void ExpectMatrix(const Math::Matrix& actual, const Math::Matrix& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
    EXPECT_NEAR(actual.e, expected.e, tolerance);
    EXPECT_NEAR(actual.f, expected.f, tolerance);
}

void ExpectRect(const Math::Rectangle& actual, float x1, float y1, float x2, float y2)
{
    EXPECT_NEAR(actual.x1, x1, 1e-3);
    EXPECT_NEAR(actual.y1, y1, 1e-3);
    EXPECT_NEAR(actual.x2, x2, 1e-3);
    EXPECT_NEAR(actual.y2, y2, 1e-3);
}

// The CTM a phrase was drawn with: what Tm leaves of the element matrix.
Math::Matrix Ctm(const CPhrase& phrase)
{
    return phrase.GetTextMatrix().GetInverse() * phrase.GetMatrix();
}

// "ABCDE" at size 10: advances of 6 (W = 30), ascent 8, descent -2 (H = 10).
// However the phrase is turned, mirrored or sheared, its upright measures
// are those of the unturned text, scaled by the matrix's scale.
TEST(PhraseMeasureTest, UprightFrameUndoesRotationMirrorAndShear)
{
    const float cos30 = 0.8660254f;
    struct Case {
        const char* name;
        Math::Matrix tm, ctm;
        float scale;
        Math::Point origin; // upright
    };
    const Case cases[] = {
        {"plain", {1, 0, 0, 1, 100, 200}, {}, 1, {100, 200}},
        // The page origin turned by -90 degrees.
        {"quarter turn", {0, 1, -1, 0, 100, 200}, {}, 1, {200, -100}},
        {"scaled and turned by 30 degrees", {2 * cos30, 1, -1, 2 * cos30, 100, 200}, {}, 2,
            {cos30 * 100 + 0.5f * 200, -0.5f * 100 + cos30 * 200}},
        {"mirrored", {1, 0, 0, -1, 100, 200}, {}, 1, {100, -200}},
        // Turned back by 30 degrees, then flipped.
        {"mirrored and turned by 30 degrees", {cos30, 0.5f, 0.5f, -cos30, 100, 200}, {}, 1,
            {cos30 * 100 + 0.5f * 200, 0.5f * 100 - cos30 * 200}},
        {"sheared", {1, 0, 0.5f, 1, 100, 200}, {}, 1, {100, 200}},
        {"under a scaling CTM", {1, 0, 0, 1, 10, 20}, {2, 0, 0, 2, 5, 5}, 2, {25, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextObject text(nullptr);
        const auto phrase = MakePhrase(text, "ABCDE", c.tm, c.ctm);
        const Math::Matrix r = phrase->GetRenderingMatrix();
        EXPECT_NEAR(r.e, c.origin.x, 1e-3);
        EXPECT_NEAR(r.f, c.origin.y, 1e-3);
        // Upright: no rotation, no shear, no mirror.
        EXPECT_NEAR(r.b, 0, 1e-5);
        EXPECT_NEAR(r.c, 0, 1e-5);
        EXPECT_NEAR(r.a, c.scale, 1e-4);
        EXPECT_NEAR(r.d, c.scale, 1e-4);
        const auto [width, height] = phrase->GetTextSize();
        EXPECT_NEAR(width, 30 * c.scale, 1e-3);
        EXPECT_NEAR(height, 10 * c.scale, 1e-3);
        EXPECT_FLOAT_EQ(phrase->GetTextWidth(), 30);
        EXPECT_NEAR(phrase->GetMaxSymbolWidth(), 6 * c.scale, 1e-4);
        EXPECT_NEAR(phrase->GetScaledDescent(), -2 * c.scale, 1e-4);
        const float x = c.origin.x, y = c.origin.y, k = c.scale;
        ExpectRect(phrase->GetLocalBBox(), x, y - 2 * k, x + 30 * k, y + 8 * k);
        ExpectRect(phrase->GetSymbolBBox(1), x + 6 * k, y - 2 * k, x + 12 * k, y + 8 * k);
        const auto [spaceX, spaceY] = phrase->GetSpaceVector();
        EXPECT_NEAR(spaceX, 6 * k, 1e-3);
        EXPECT_NEAR(spaceY, 10 * k, 1e-3);
    }
}

TEST(PhraseMeasureTest, SpacingTextAndFontInfo)
{
    TextObject text(nullptr);
    const auto phrase = MakePhrase(text, std::string("A\0 B", 4), {1, 0, 0, 1, 0, 0}, {0, 1.5f, -1.5f, 0, 0, 0}, 12);
    EXPECT_EQ(phrase->GetUnicodeText(), u"A  B");
    EXPECT_THROW(phrase->GetSymbolBBox(4), CContent_Stream_Exception);
    EXPECT_THROW(phrase->GetSymbolBBox(-1), CContent_Stream_Exception);

    // Spacing widens the space: (12 x 0.6 + 1 + 2) x 50 / 100, then the
    // CTM's scale of 1.5.
    CText_State& state = phrase->ChangeTextState();
    state.charSpacing = 1, state.wordSpacing = 2, state.horizontalScale = 50;
    EXPECT_NEAR(phrase->GetSpaceVector().first, 1.5f * 5.1f, 1e-4);

    phrase->SetFillColor(Color::MakeRgb(1, 0, 0));
    FontInfo info = phrase->GetFontInfo();
    EXPECT_EQ(info.family, u"Fake");
    EXPECT_EQ(info.fontFormat, 1);
    EXPECT_EQ(info.style, 2);
    EXPECT_NEAR(info.size, 18, 1e-4);
    EXPECT_EQ(info.colour, (std::array<std::uint8_t, 4>{0, 0, 255, 255}));

    // Merge takes only what the other record sets.
    const FontInfo unset;
    FontInfo merged = info;
    merged.Merge(unset);
    EXPECT_EQ(merged.family, info.family);
    EXPECT_EQ(merged.style, 2);
    EXPECT_EQ(merged.size, info.size);
    EXPECT_EQ(merged.colour, info.colour);
    FontInfo sizeOnly;
    sizeOnly.size = 10;
    merged.Merge(sizeOnly);
    EXPECT_EQ(merged.family, u"Fake");
    EXPECT_EQ(merged.style, 2);
    EXPECT_EQ(merged.size, 10);
    EXPECT_EQ(merged.colour, info.colour);
    FontInfo other;
    other.family = u"Other";
    other.fontFormat = 0;
    other.style = 0;
    other.colour = {1, 2, 3, 4};
    merged.Merge(other);
    EXPECT_EQ(merged.family, u"Other");
    EXPECT_EQ(merged.fontFormat, 0);
    EXPECT_EQ(merged.style, 0);
    EXPECT_EQ(merged.size, 10);
    EXPECT_EQ(merged.colour, other.colour);
}

TEST(PhraseEditTest, MoveRotateAndScaleKeepTheCtm)
{
    const float cos30 = 0.8660254f;
    const Math::Matrix tms[] = {
        {1, 0, 0, 1, 100, 200},
        {0, 1, -1, 0, 100, 200},
        {cos30, 0.5f, -0.5f, cos30, 100, 200},
        {1, 0, 0, -1, 100, 200},
        {cos30, 0.5f, 0.5f, -cos30, 100, 200},
    };
    const Math::Matrix ctms[] = {{}, {2, 0, 0, 2, 5, 7}, {0, 1, -1, 0, 300, 0}};
    for (const Math::Matrix& tm : tms) {
        for (const Math::Matrix& ctm : ctms) {
            SCOPED_TRACE(testing::Message() << "Tm " << tm.ToString() << " CTM " << ctm.ToString());
            TextObject text(nullptr);
            const auto phrase = MakePhrase(text, "ABC", tm, ctm);
            const Math::Matrix element = phrase->GetMatrix();
            const Math::Matrix r = phrase->GetRenderingMatrix();
            const auto size = phrase->GetTextSize();

            // The current origin changes nothing.
            phrase->MoveOriginTo({r.e, r.f});
            ExpectMatrix(phrase->GetMatrix(), element);
            ExpectMatrix(phrase->GetTextMatrix(), tm);

            // Another origin moves only the translation.
            phrase->MoveOriginTo({r.e + 40, r.f - 15});
            const Math::Matrix moved = phrase->GetRenderingMatrix();
            ExpectMatrix(moved, Math::Matrix(r.a, r.b, r.c, r.d, r.e + 40, r.f - 15));
            const Math::Matrix& e = phrase->GetMatrix();
            ExpectMatrix(Math::Matrix(e.a, e.b, e.c, e.d, 0, 0),
                Math::Matrix(element.a, element.b, element.c, element.d, 0, 0));
            ExpectMatrix(Ctm(*phrase), ctm);
            ExpectMatrix(phrase->GetTextMatrix() * ctm, e);

            // Turning keeps the scale, the size and the origin on the page.
            const float scale = e.Decompose().scaleX;
            const Math::Point origin(e.e, e.f);
            for (float angle : {0.0f, 90.0f, -45.0f}) {
                phrase->SetRotation(angle);
                const Math::Matrix& turned = phrase->GetMatrix();
                const Math::MatrixDecomposition parts = turned.Decompose();
                EXPECT_NEAR(parts.rotation, angle, 1e-3);
                EXPECT_NEAR(parts.scaleX, scale, 1e-4);
                EXPECT_NEAR(turned.e, origin.x, 1e-3);
                EXPECT_NEAR(turned.f, origin.y, 1e-3);
                EXPECT_NEAR(phrase->GetTextSize().first, size.first, 1e-3);
                EXPECT_NEAR(phrase->GetTextSize().second, size.second, 1e-3);
                ExpectMatrix(Ctm(*phrase), ctm);
            }
        }
    }
}

bool Finite(const Math::Matrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

bool Finite(const Math::Rectangle& r)
{
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// Upright text of any scale, down to scales whose square underflows and up
// to those whose square overflows, moves by its translation alone: the
// element matrix keeps its scale exactly, and Tm follows under the CTM.
TEST(PhraseEditTest, UprightTextOfAnyScaleMovesByItsTranslationAlone)
{
    const Math::Matrix ctms[] = {{}, {2, 0, 0, 3, 5, 7}};
    for (const float scale : {1e-30f, 1e-3f, 1.0f, 7.5f, 1e20f}) {
        for (const Math::Matrix& ctm : ctms) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " CTM " << ctm.ToString());
            TextObject text(nullptr);
            const auto phrase = MakePhrase(text, "ABC", {scale, 0, 0, scale, 100, 200}, ctm);
            const Math::Matrix element = phrase->GetMatrix();
            phrase->MoveOriginTo({40, 50});
            const Math::Matrix& moved = phrase->GetMatrix();
            EXPECT_EQ(moved.a, element.a);
            EXPECT_EQ(moved.b, 0.0f);
            EXPECT_EQ(moved.c, 0.0f);
            EXPECT_EQ(moved.d, element.d);
            EXPECT_EQ(moved.e, 40.0f);
            EXPECT_EQ(moved.f, 50.0f);
            EXPECT_TRUE(Finite(phrase->GetTextMatrix()));
            if (scale >= 1e-3f && scale <= 10)
                ExpectMatrix(phrase->GetTextMatrix() * ctm, moved);
        }
    }
}

// A Tm or CTM that flattens the text onto a line or a point: its measures
// stay finite, and a move puts the origin where asked and keeps the rest of
// the element matrix.
TEST(PhraseEditTest, DegenerateMatricesStayFiniteAndMove)
{
    const Math::Matrix tms[] = {
        {0, 0, 0, 0, 100, 200}, {1, 0, 2, 0, 100, 200}, {0, 0, 0, 1, 100, 200}, {1, 0, 0, 1, 100, 200}};
    const Math::Matrix ctms[] = {{}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 5, 7}, {0, 0, -1, 0, 5, 7}};
    for (const Math::Matrix& tm : tms) {
        for (const Math::Matrix& ctm : ctms) {
            if (tm.a == 1 && tm.d == 1 && ctm.IsIdentity())
                continue;
            SCOPED_TRACE(testing::Message() << "Tm " << tm.ToString() << " CTM " << ctm.ToString());
            TextObject text(nullptr);
            const auto phrase = MakePhrase(text, "ABC", tm, ctm);
            const Math::Matrix element = phrase->GetMatrix();
            EXPECT_TRUE(Finite(phrase->GetRenderingMatrix()));
            EXPECT_TRUE(Finite(phrase->GetBBox()));
            EXPECT_TRUE(Finite(phrase->GetLocalBBox()));
            EXPECT_TRUE(Finite(phrase->GetSymbolBBox(1)));
            EXPECT_TRUE(std::isfinite(phrase->GetTextSize().first) && std::isfinite(phrase->GetTextSize().second));
            EXPECT_TRUE(std::isfinite(phrase->GetSpaceVector().first));
            EXPECT_TRUE(std::isfinite(phrase->GetScaledDescent()));

            phrase->MoveOriginTo({40, 50});
            const Math::Matrix moved = phrase->GetRenderingMatrix();
            EXPECT_NEAR(moved.e, 40, 1e-3);
            EXPECT_NEAR(moved.f, 50, 1e-3);
            const Math::Matrix& e = phrase->GetMatrix();
            ExpectMatrix(Math::Matrix(e.a, e.b, e.c, e.d, 0, 0),
                Math::Matrix(element.a, element.b, element.c, element.d, 0, 0));
            EXPECT_TRUE(Finite(phrase->GetTextMatrix()));

            phrase->SetRotation(30);
            EXPECT_TRUE(Finite(phrase->GetMatrix()));
            EXPECT_TRUE(Finite(phrase->GetTextMatrix()));
            EXPECT_TRUE(Finite(phrase->GetBBox()));
        }
    }
}

// Written back, a degenerate matrix keeps its values.
TEST_F(PhraseTest, DegenerateMatrixIsWrittenWithItsValues)
{
    BuiltContent built("1 0 0 0 0 0 cm BT /F2 10 Tf 0 0 0 0 100 200 Tm (A) Tj 1 0 0 1 10 20 Tm (B) Tj ET", page);
    const auto& text = static_cast<const TextObject&>(*built.sequence->GetChildren().at(0));
    static_cast<CPhrase&>(*text.GetChildren().at(0)).MoveOriginTo({30, 0});
    const std::string saved = Save(*built.sequence);
    EXPECT_NE(saved.find("0.0000 0.0000 0.0000 0.0000 30.0000 0.0000 Tm\n(A)Tj"), std::string::npos) << saved;
    EXPECT_NE(saved.find("1.0000 0.0000 0.0000 0.0000 10.0000 0.0000 Tm\n(B)Tj"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
}

TEST(PhraseEditTest, ScaleToFontSize)
{
    TextObject text(nullptr);
    const auto phrase = MakePhrase(text, "AB", {1, 0, 0, 1, 10, 20}, {}, 12);
    // Doubled about the phrase's origin, which stays.
    phrase->ScaleToFontSize(24);
    ExpectMatrix(phrase->GetMatrix(), {2, 0, 0, 2, 10, 20});
    ExpectMatrix(phrase->GetTextMatrix(), {2, 0, 0, 2, 10, 20});
    EXPECT_EQ(phrase->GetTextState().font.size, 12);
    EXPECT_NEAR(phrase->GetFontInfo().size, 24, 1e-4);

    // Under a CTM that already doubles 12 points nothing changes; the CTM
    // stays what it was.
    const Math::Matrix ctm(0, 2, -2, 0, 50, 60);
    const auto turned = MakePhrase(text, "AB", {1, 0, 0, 1, 10, 20}, ctm, 12);
    const Math::Matrix before = turned->GetMatrix();
    turned->ScaleToFontSize(24);
    ExpectMatrix(turned->GetMatrix(), before);
    turned->ScaleToFontSize(6);
    EXPECT_NEAR(turned->GetFontInfo().size, 6, 1e-4);
    ExpectMatrix(Ctm(*turned), ctm);
}

// Splitting "ABCDE": the first index symbols stay, the rest move to a new
// phrase right after it that starts where the first now ends.
TEST(PhraseEditTest, SplitPhrase)
{
    struct Case {
        int index;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{2, "AB", "CDE"}, {0, "", "ABCDE"}, {5, "ABCDE", ""}, {4, "ABCD", "E"}};
    const Math::Matrix tms[] = {{1, 0, 0, 1, 100, 200}, {0, 1.5f, -1.5f, 0, 100, 200}};
    for (const Math::Matrix& tm : tms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "at " << c.index << " Tm " << tm.ToString());
            TextObject text(nullptr);
            const auto before = MakePhrase(text, "X", {1, 0, 0, 1, 0, 0});
            const auto phrase = MakePhrase(text, "ABCDE", tm);
            const auto after = MakePhrase(text, "Y", {1, 0, 0, 1, 0, 0});
            const auto tail = text.SplitPhrase(c.index, phrase);
            EXPECT_EQ(PhraseText(*phrase), c.first);
            EXPECT_EQ(PhraseText(*tail), c.second);
            ASSERT_EQ(text.GetChildren().size(), 4u);
            EXPECT_EQ(text.IndexOf(tail.get()), 2);
            EXPECT_EQ(text.IndexOf(after.get()), 3);
            EXPECT_EQ(tail->GetParent(), &text);
            // The first phrase stays; the new one starts after its advances.
            ExpectMatrix(phrase->GetMatrix(), tm);
            const Math::Point start = tm.Transform({6.0f * c.index, 0});
            ExpectMatrix(tail->GetMatrix(), {tm.a, tm.b, tm.c, tm.d, start.x, start.y});
            ExpectMatrix(tail->GetTextMatrix(), tail->GetMatrix());
        }
    }
    TextObject text(nullptr);
    const auto phrase = MakePhrase(text, "ABCDE", {});
    EXPECT_THROW(text.SplitPhrase(6, phrase), CContent_Stream_Exception);
    EXPECT_EQ(PhraseText(*phrase), "ABCDE");
    EXPECT_EQ(text.GetChildren().size(), 1u);
}

// Cutting "ABCDEFG" at several places at once gives the pieces, places and
// child order of cutting one piece off at a time, to the last bit: the words
// of a line are cut so, and what a page reads must not depend on it.
TEST(PhraseEditTest, SplitPhraseAtEveryCutAsOneAtATime)
{
    const std::vector<std::size_t> cutSets[] = {{1, 2, 3, 4, 5, 6}, {2, 5}, {0, 3}, {3, 3, 7}, {7}};
    const Math::Matrix tms[] = {{1, 0, 0, 1, 100.3f, 200}, {0, 1.5f, -1.5f, 0, 100, 200.7f}, {1, 0, 0.4f, 1, 5, 9}};
    for (const Math::Matrix& tm : tms) {
        for (const std::vector<std::size_t>& cuts : cutSets) {
            SCOPED_TRACE(testing::Message() << cuts.size() << " cuts from " << cuts.front() << " Tm " << tm.ToString());
            TextObject once(nullptr);
            MakePhrase(once, "X", {});
            const auto whole = MakePhrase(once, "ABCDEFG", tm);
            MakePhrase(once, "Y", {});
            const std::vector<std::shared_ptr<CPhrase>> tails = once.SplitPhraseAt(whole, cuts);

            TextObject stepwise(nullptr);
            MakePhrase(stepwise, "X", {});
            auto current = MakePhrase(stepwise, "ABCDEFG", tm);
            MakePhrase(stepwise, "Y", {});
            std::vector<std::shared_ptr<CPhrase>> expected{current};
            std::size_t start = 0;
            for (const std::size_t cut : cuts) {
                current = stepwise.SplitPhrase(static_cast<int>(cut - start), current);
                expected.push_back(current);
                start = cut;
            }

            ASSERT_EQ(tails.size(), cuts.size());
            ASSERT_EQ(once.GetChildren().size(), stepwise.GetChildren().size());
            for (std::size_t i = 0; i < once.GetChildren().size(); ++i) {
                const auto& a = static_cast<const CPhrase&>(*once.GetChildren()[i]);
                const auto& b = static_cast<const CPhrase&>(*stepwise.GetChildren()[i]);
                EXPECT_EQ(PhraseText(a), PhraseText(b)) << "child " << i;
                const auto same = [](const Math::Matrix& m, const Math::Matrix& n) {
                    return std::tie(m.a, m.b, m.c, m.d, m.e, m.f) == std::tie(n.a, n.b, n.c, n.d, n.e, n.f);
                };
                EXPECT_TRUE(same(a.GetMatrix(), b.GetMatrix())) << "child " << i;
                EXPECT_TRUE(same(a.GetTextMatrix(), b.GetTextMatrix())) << "child " << i;
                EXPECT_EQ(a.GetTextWidth(), b.GetTextWidth()) << "child " << i;
            }
            EXPECT_EQ(once.IndexOf(whole.get()), 1);
            for (std::size_t k = 0; k < tails.size(); ++k)
                EXPECT_EQ(once.IndexOf(tails[k].get()), static_cast<int>(k) + 2);
        }
    }
    // Cuts out of order or past the end change nothing.
    for (const std::vector<std::size_t>& cuts : {std::vector<std::size_t>{3, 2}, std::vector<std::size_t>{2, 8}}) {
        TextObject text(nullptr);
        const auto phrase = MakePhrase(text, "ABCDEFG", {});
        EXPECT_THROW(text.SplitPhraseAt(phrase, cuts), CContent_Stream_Exception);
        EXPECT_EQ(PhraseText(*phrase), "ABCDEFG");
        EXPECT_EQ(text.GetChildren().size(), 1u);
    }
}

// A split phrase is written as two phrases at their own places, and reads
// back there.
TEST_F(PhraseTest, SplitPhraseSavesBothParts)
{
    BuiltContent built("BT /F2 10 Tf 1 0 0 1 50 60 Tm (Hello) Tj ET", page);
    auto& text = static_cast<TextObject&>(*built.sequence->GetChildren().at(0));
    const auto phrase = std::static_pointer_cast<CPhrase>(text.GetChildren().at(0));
    text.SplitPhrase(2, phrase);
    BuiltContent again(Save(*built.sequence), page);
    // Courier: 0.6 of the size per character.
    EXPECT_EQ(Positions(*again.sequence), (std::vector<std::string>{"He 50.00 60.00 10.00", "llo 62.00 60.00 10.00"}));
}

TEST(PhraseEditTest, InsertCharacterAndUpdateAdvances)
{
    TextObject text(nullptr);
    const auto phrase = MakePhrase(text, "AC", {});
    phrase->InsertCharacter(1, u'B');
    phrase->InsertCharacter(3, u'D');
    EXPECT_THROW(phrase->InsertCharacter(5, u'E'), CContent_Stream_Exception);
    EXPECT_EQ(phrase->GetUnicodeText(), u"ABCD");
    EXPECT_EQ(phrase->GetSymbols()[1].code, "B");
    EXPECT_FLOAT_EQ(phrase->GetTextWidth(), 24);
    phrase->ChangeTextState().font.size = 20;
    phrase->UpdateAdvances();
    EXPECT_FLOAT_EQ(phrase->GetTextWidth(), 48);
    const auto copy = phrase->CreateEmptyCopy();
    EXPECT_TRUE(copy->GetSymbols().empty());
    EXPECT_EQ(copy->GetParent(), &text);
    EXPECT_EQ(copy->GetTextState().font.size, 20);
    ExpectMatrix(copy->GetMatrix(), phrase->GetMatrix());

    SymbolRef position(phrase, 0);
    position.Previous();
    EXPECT_EQ(position.index, -1);
    position.Next();
    position.Next();
    EXPECT_EQ(position.index, 1);
}

TEST(TextObjectTest, ChildOperations)
{
    const auto order = [](const TextObject& text) {
        std::string out;
        for (const auto& child : text.GetChildren())
            out += PhraseText(static_cast<const CPhrase&>(*child));
        return out;
    };
    struct Case {
        int index;
        const char* order;
        int position;
    };
    // Below 0 and at or past the end append.
    for (const Case& c :
        {Case{0, "XAB", 0}, Case{1, "AXB", 1}, Case{2, "ABX", 2}, Case{7, "ABX", 2}, Case{-1, "ABX", 2}}) {
        SCOPED_TRACE(c.index);
        TextObject text(nullptr);
        MakePhrase(text, "A", {});
        MakePhrase(text, "B", {});
        TextObject other(nullptr);
        const auto x = MakePhrase(other, "X", {});
        text.InsertElement(c.index, x);
        EXPECT_EQ(order(text), c.order);
        EXPECT_EQ(text.IndexOf(x.get()), c.position);
        EXPECT_EQ(text.RemoveElement(x.get()), c.position);
        EXPECT_EQ(order(text), "AB");
        EXPECT_EQ(text.RemoveElement(x.get()), -1);
        EXPECT_EQ(text.IndexOf(x.get()), -1);
    }
    TextObject text(nullptr);
    const auto a = MakePhrase(text, "A", {});
    const auto b = MakePhrase(text, "B", {});
    TextObject other(nullptr);
    const auto x = MakePhrase(other, "X", {});
    text.InsertAfter(a.get(), x);
    EXPECT_EQ(order(text), "AXB");
    EXPECT_EQ(text.RemoveElement(x.get()), 1);
    // Not a child: to the front.
    TextObject elsewhere(nullptr);
    const auto stranger = MakePhrase(elsewhere, "S", {});
    text.InsertAfter(stranger.get(), x);
    EXPECT_EQ(order(text), "XAB");
    text.AddElement(std::make_shared<CPhrase>(*stranger));
    text.InsertAfter(b.get(), std::make_shared<CPhrase>(*a));
    EXPECT_EQ(order(text), "XABAS");

    auto clip = std::make_shared<CClipping>();
    TextObject clipped(clip);
    const auto clippedChild = MakePhrase(clipped, "C", {});
    clippedChild->ChangeGraphicsState().clip = clip;
    clipped.ClearClipping();
    EXPECT_EQ(clipped.GetClip(), nullptr);
    EXPECT_EQ(clippedChild->GetGraphicsState().clip, nullptr);
}

} // namespace
