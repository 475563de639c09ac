// Text blocks of the core text model turned into Word text blocks: lines
// measured and cut into pieces at visible gaps, runs of one format, and
// rotated text grouped into lines.
#include "docxout/TextExtractor.h"

#include "docx/Hyperlinks.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using Converter::ObjectFrame;
using Converter::TextExtractor;

constexpr float kPointInCm = 0.0352777f;

// Widths 500 thousandths of the size, ascent 800, descent -200.
class RoundFont : public Core::FontResource {
public:
    explicit RoundFont(std::u16string family = u"Round") : family_(std::move(family)) {}
    float GetWidth(const std::string&) const override { return 0.5f; }
    std::uint32_t GetGlyphIndex(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
    }
    float GetAscent() const override { return 0.8f; }
    float GetDescent() const override { return -0.2f; }
    const char* GetSubtypeName() const override { return "Round"; }
    Core::FontKey GetFamilyName() override { return Core::FontKey{family_, 0}; }

protected:
    void LoadFontDictionary(Core::PDFObjectDictionary&, Core::IPDFFile*) override {}

private:
    std::u16string family_;
};

// A phrase of 10-point text at (x, y) of the upright frame; each character
// advances 5 units. '_' stands for a space of no Unicode value.
std::shared_ptr<Core::CPhrase> Phrase(const std::u16string& text, float x, float y,
    const std::shared_ptr<Core::FontResource>& font, float size = 10)
{
    Core::CText_State state;
    state.font.size = size;
    state.font.font = font;
    Core::CElement_Graphics_State graphics;
    graphics.matrix = Math::Matrix(1, 0, 0, 1, x, y);
    graphics.fillColor = Core::Color::FromRgbValue(0);
    auto phrase = std::make_shared<Core::CPhrase>(nullptr, state, graphics);
    Core::SymbolList symbols;
    for (const char16_t c : text) {
        const char16_t unicode = c == u'_' ? 0 : c;
        Core::CSymbol& symbol = symbols.emplace_back(state, std::string(1, 'x'), 0, unicode, 0.5f);
        symbol.xAdvance = 0.5f * size;
    }
    phrase->SetSymbols(std::move(symbols));
    return phrase;
}

Core::TextWord Word(std::vector<std::shared_ptr<Core::CPhrase>> parts, std::shared_ptr<Core::CPhrase> separator)
{
    Core::TextWord word;
    for (auto& part : parts)
        word.parts.emplace_back(std::move(part), 0.0f);
    word.separator.character = {separator, 0};
    return word;
}

// Points to output centimetres on a page 792 points high.
Math::Matrix PageMatrix()
{
    return Math::Matrix(kPointInCm, 0, 0, -kPointInCm, 0, 792 * kPointInCm);
}

ObjectFrame Frame(float angle = 0)
{
    ObjectFrame frame;
    frame.rect = Math::Rectangle(0, 10, 10, 0);
    frame.angle = angle;
    return frame;
}

class TextExtractorTest : public ::testing::Test {
protected:
    std::shared_ptr<Core::FontResource> font = std::make_shared<RoundFont>();
    std::shared_ptr<Core::FontResource> other = std::make_shared<RoundFont>(u"Other");
    TextExtractor extractor{nullptr, kPointInCm};
};

// "ab cd" with the second word 2 units after the first's space, or 40
// units: only the wide gap (over 0.08 cm) makes pieces and a tab offset.
TEST_F(TextExtractorTest, OnlyWideGapsCutALineIntoPieces)
{
    struct Case {
        const char* name;
        float secondWord;
        size_t pieces;
    };
    const Case cases[] = {{"close", 17, 0}, {"wide gap", 60, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 0, false);
        Core::TextParagraph paragraph;
        paragraph.alignment = 1;
        paragraph.words.push_back(Word({Phrase(u"ab", 100, 700, font)}, Phrase(u" ", 110, 700, font)));
        paragraph.words.push_back(Word({Phrase(u"cd", 100 + c.secondWord, 700, font)},
            Phrase(u" ", 110 + c.secondWord, 700, font)));
        paragraph.lineStarts = {0};
        block->paragraphs.push_back(std::move(paragraph));
        const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(), PageMatrix(), {});
        ASSERT_EQ(object->paragraphs.size(), 1u);
        const auto& entry = object->paragraphs[0];
        EXPECT_EQ(entry.alignment, 1);
        ASSERT_EQ(entry.lines.size(), 1u);
        EXPECT_EQ(entry.lines[0].pieceLengths.size(), c.pieces);
        EXPECT_NEAR(entry.lines[0].start, 100 * kPointInCm, 1e-4);
        ASSERT_FALSE(entry.runs.empty());
        EXPECT_TRUE(entry.runs.back().runBreak);
        // Height: ascent 8 + descent 2 points; position: the top edge.
        EXPECT_NEAR(entry.height, 10 * kPointInCm, 1e-4);
        EXPECT_NEAR(entry.position, (792 - 708) * kPointInCm, 1e-4);
        std::u16string text;
        float offset = 0;
        for (const auto& run : entry.runs) {
            text += run.text;
            offset = std::max(offset, run.runOffset);
        }
        EXPECT_EQ(text, u"ab cd ");
        if (c.pieces == 0) {
            EXPECT_EQ(offset, 0);
            EXPECT_NEAR(entry.lines[0].length, (c.secondWord + 15) * kPointInCm, 1e-4);
        } else {
            // The next piece starts 60 points after the line's start.
            EXPECT_NEAR(offset, 60 * kPointInCm, 1e-3);
            EXPECT_NEAR(entry.lines[0].pieceLengths[0], 15 * kPointInCm, 1e-3);
        }
        EXPECT_NEAR(object->rect.y2, entry.position, 1e-5);
        EXPECT_NEAR(object->rect.y1, entry.position + entry.height, 1e-5);
    }
}

// A paragraph that ends without a line end still gets its last line and
// line-end mark; every paragraph becomes one entry.
TEST_F(TextExtractorTest, EveryParagraphEndsWithAFinishedLine)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 0, false);
    for (int p = 0; p < 2; ++p) {
        Core::TextParagraph paragraph;
        const float y = 700 - 20.0f * p;
        paragraph.words.push_back(Word({Phrase(u"one", 100, y, font)}, nullptr));
        paragraph.words.push_back(Word({Phrase(u"two", 120, y, font)}, nullptr));
        paragraph.lineStarts = {0};
        block->paragraphs.push_back(std::move(paragraph));
    }
    const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(), PageMatrix(), {});
    ASSERT_EQ(object->paragraphs.size(), 2u);
    for (const auto& entry : object->paragraphs) {
        EXPECT_EQ(entry.lines.size(), 1u);
        ASSERT_FALSE(entry.runs.empty());
        EXPECT_TRUE(entry.runs.back().runBreak);
    }
    EXPECT_LT(object->paragraphs[0].position, object->paragraphs[1].position);
}

// A page of many links: the text takes the one over its glyphs, and none of
// those elsewhere or only touching its edge.
TEST_F(TextExtractorTest, TextTakesTheLinkOverItsGlyphsAmongManyOnThePage)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 0, false);
    Core::TextParagraph paragraph;
    paragraph.words.push_back(Word({Phrase(u"abcd", 100, 700, font)}, nullptr));
    paragraph.lineStarts = {0};
    block->paragraphs.push_back(std::move(paragraph));
    Converter::LinkList links;
    for (int i = 0; i < 20000; ++i) {
        const float x = static_cast<float>(i % 100) * 6;
        const float y = static_cast<float>(i / 100) * 3;
        links.push_back(std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(x, y, x + 5, y + 2),
            u"http://elsewhere.example/", 1));
    }
    // Only touching the text's right edge and its top.
    links.push_back(std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(120, 690, 140, 720),
        u"http://edge.example/", 1));
    links.push_back(std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(90, 708, 130, 730),
        u"http://above.example/", 1));
    // Over "cd".
    links.insert(links.begin() + 7000,
        std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(109.5f, 695, 120, 712),
            u"http://cd.example/", 1));
    const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(), PageMatrix(), links);
    std::vector<std::tuple<std::u16string, int, int>> parts;
    for (const auto& entry : object->paragraphs) {
        for (const auto& run : entry.runs) {
            for (const auto& attachment : run.GetAttachments()) {
                const auto* part = dynamic_cast<const Converter::Preprocessing::LinkPart*>(attachment.get());
                if (part && !part->target.empty())
                    parts.emplace_back(part->target, part->first, part->count);
            }
        }
    }
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(std::get<0>(parts[0]), u"http://cd.example/");
    EXPECT_EQ(std::get<1>(parts[0]), 2);
    EXPECT_EQ(std::get<2>(parts[0]), 2);
}

// Words the content sets apart without a space character: the model's
// separator shows a space, whatever glyph its font has for the code, and
// reaches the next word, so the word gap makes no piece.
TEST_F(TextExtractorTest, ModelSeparatorsAreSpacesReachingTheNextWord)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 0, false);
    Core::TextParagraph paragraph;
    for (int w = 0; w < 3; ++w) {
        const float x = 100 + 20.0f * w;
        Core::TextWord word = Word({Phrase(u"ab", x, 700, font)}, nullptr);
        // A separator of no width whose font shows a Gamma for its code.
        auto separator = Phrase(u"\u0393", x + 10, 700, font);
        separator->GetSymbols().front().xAdvance = 0;
        separator->GetSymbols().front().width = 0;
        word.separator.character = {separator, 0};
        word.separator.syntheticPhrase = separator;
        word.separator.extraAdvance = w < 2 ? 10 : 0;
        paragraph.words.push_back(std::move(word));
    }
    paragraph.lineStarts = {0};
    block->paragraphs.push_back(std::move(paragraph));
    const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(), PageMatrix(), {});
    const auto& entry = object->paragraphs.at(0);
    std::u16string text;
    for (const auto& run : entry.runs) {
        text += run.text;
        EXPECT_EQ(run.runOffset, 0);
    }
    EXPECT_EQ(text, u"ab ab ab ");
    ASSERT_EQ(entry.lines.size(), 1u);
    EXPECT_TRUE(entry.lines[0].pieceLengths.empty());
}

TEST_F(TextExtractorTest, SplittingAtSpacesOfNoUnicodeValue)
{
    float visible = 0;
    const auto parts = TextExtractor::SplitAtSpaces(*Phrase(u"Name___Value", 0, 0, font), visible);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].phrase->GetSymbols().size(), 5u);
    EXPECT_FLOAT_EQ(parts[0].advance, 20);
    EXPECT_FLOAT_EQ(parts[1].advance, 0);
    EXPECT_FLOAT_EQ(parts[3].advance, 25);
    EXPECT_FLOAT_EQ(visible, 45);
    EXPECT_TRUE(TextExtractor::SplitAtSpaces(*Phrase(u"_", 0, 0, font), visible).empty());
    EXPECT_TRUE(TextExtractor::SplitAtSpaces(*Phrase(u"Name", 0, 0, font), visible).empty());
}

// A name, spaces and a value in one phrase, followed by another word: with
// room to share between its parts the phrase is split, each part a run
// with the start of the next piece.
TEST_F(TextExtractorTest, APhraseWithSpacesIsSplitWhenItsPartsHaveRoom)
{
    struct Case {
        const char* name;
        float next;
        bool split;
    };
    // Free space: the next word's start less the phrase's start and its
    // visible advance, 45; shared by four parts.
    const Case cases[] = {{"room", 160, true}, {"no room", 146, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 400, 0, false);
        Core::TextParagraph paragraph;
        // 60 units of symbols, 45 of them visible.
        paragraph.words.push_back(Word({Phrase(u"Name___Value", 100, 700, font)}, nullptr));
        paragraph.words.push_back(Word({Phrase(u"x", c.next, 700, font)}, Phrase(u" ", c.next + 5, 700, font)));
        paragraph.lineStarts = {0};
        block->paragraphs.push_back(std::move(paragraph));
        const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(), PageMatrix(), {});
        const auto& entry = object->paragraphs.at(0);
        size_t withOffset = 0;
        for (const auto& run : entry.runs)
            withOffset += run.runOffset > 0 ? 1 : 0;
        if (c.split)
            EXPECT_GE(withOffset, 3u);
        else
            EXPECT_LE(withOffset, 1u);
    }
}

// At 90 degrees lines are measured down the page and the paragraph's place
// is its right edge.
TEST_F(TextExtractorTest, AQuarterTurnMeasuresLinesVertically)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 90, false);
    Core::TextParagraph paragraph;
    paragraph.words.push_back(Word({Phrase(u"abcd", 100, 0, font)}, Phrase(u" ", 120, 0, font)));
    paragraph.lineStarts = {0};
    block->paragraphs.push_back(std::move(paragraph));
    const auto object = extractor.BuildTextObject(Converter::WholeBlockItem(block), Frame(90), PageMatrix(), {});
    EXPECT_FALSE(object->IsFlowText());
    const auto& entry = object->paragraphs.at(0);
    ASSERT_EQ(entry.lines.size(), 1u);
    // Block x 100..125 turns into page y 100..125 (points): 25 points long.
    EXPECT_NEAR(entry.lines[0].length, 25 * kPointInCm, 1e-4);
    EXPECT_NEAR(entry.height, 10 * kPointInCm, 1e-4);
    // Block y -2..8 turns into page x -8..2: the right edge is 2 points.
    EXPECT_NEAR(entry.position, 2 * kPointInCm, 1e-4);
    EXPECT_NEAR(entry.lines[0].start, (792 - 125) * kPointInCm, 1e-4);
}

// Rotated text: equally formatted lines reach the object together; a
// format change inside a line cuts it into two lines.
TEST_F(TextExtractorTest, RotatedTextLinesFollowFormatChanges)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(0, 0), 200, 45, false);
    for (int p = 0; p < 2; ++p) {
        Core::TextParagraph paragraph;
        const float y = 700 - 20.0f * p;
        const auto& second = p == 0 ? font : other;
        paragraph.words.push_back(Word({Phrase(u"ab", 100, y, font)}, Phrase(u" ", 110, y, font)));
        paragraph.words.push_back(Word({Phrase(u"cd", 115, y, second)}, Phrase(u" ", 125, y, second)));
        paragraph.lineStarts = {0};
        block->paragraphs.push_back(std::move(paragraph));
    }
    const auto object = extractor.BuildRotatedTextObject(Converter::WholeBlockItem(block), Frame(45), PageMatrix(), {});
    ASSERT_EQ(object->lines.size(), 3u);
    EXPECT_EQ(object->lines[0].runs.at(0).text, u"ab cd ");
    EXPECT_EQ(object->lines[1].runs.at(0).text, u"ab ");
    EXPECT_EQ(object->lines[2].runs.at(0).text, u"cd ");
    for (const auto& line : object->lines) {
        EXPECT_GE(line.rect.y1, line.rect.y2);
        EXPECT_LT(line.rect.x1, line.rect.x2);
    }
}

} // namespace
