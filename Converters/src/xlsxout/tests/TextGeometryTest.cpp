// Geometry taken from the text model: the free-text box of a block, the
// left-to-right order of the glyphs of several blocks, and the heights of
// a cell text's lines.
#include "xlsxout/ExcelExtraction.h"

#include "converter/TableModel.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "graphics/Color.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Converter::ExcelConverter;

namespace {

constexpr float kPointInCm = 0.0352777f;

// Widths 500 thousandths of the size, ascent 800, descent -200.
class RoundFont : public Core::FontResource {
public:
    float GetWidth(const std::string&) const override { return 0.5f; }
    std::uint32_t GetGlyphIndex(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
    }
    float GetAscent() const override { return 0.8f; }
    float GetDescent() const override { return -0.2f; }
    const char* GetSubtypeName() const override { return "Round"; }
    Core::FontKey GetFamilyName() override { return Core::FontKey{u"Round", 0}; }

protected:
    void LoadFontDictionary(Core::PDFObjectDictionary&, Core::IPDFFile*) override {}
};

// A phrase of 10-point text at (x, y); each glyph is 5 units wide and
// advances by the given amount (5 when none is given).
std::shared_ptr<Core::CPhrase> Phrase(const std::u16string& text, float x, float y,
    const std::vector<float>& advances = {})
{
    static const auto font = std::make_shared<RoundFont>();
    Core::CText_State state;
    state.font.size = 10;
    state.font.font = font;
    Core::CElement_Graphics_State graphics;
    graphics.matrix = Math::Matrix(1, 0, 0, 1, x, y);
    graphics.fillColor = Core::Color::FromRgbValue(0);
    auto phrase = std::make_shared<Core::CPhrase>(nullptr, state, graphics);
    Core::SymbolList symbols;
    for (size_t i = 0; i < text.size(); ++i) {
        Core::CSymbol& symbol = symbols.emplace_back(state, std::string(1, 'x'), 0, text[i], 0.5f);
        symbol.xAdvance = i < advances.size() ? advances[i] : 5.0f;
    }
    phrase->SetSymbols(std::move(symbols));
    return phrase;
}

Core::TextWord Word(std::shared_ptr<Core::CPhrase> phrase)
{
    Core::TextWord word;
    word.parts.emplace_back(std::move(phrase), 0.0f);
    return word;
}

// A block at (x, top) of the given width holding one paragraph of words,
// each word its own line when `linePerWord` is set.
std::shared_ptr<Core::TextBlock> Block(float x, float top, float width, std::vector<Core::TextWord> words,
    bool linePerWord = false, float rotation = 0)
{
    auto block = std::make_shared<Core::TextBlock>(Math::Point(x, top), width, rotation, false);
    block->x = x;
    block->y = top;
    block->width = width;
    block->height = 10;
    Core::TextParagraph paragraph;
    paragraph.x = x;
    paragraph.y = top;
    paragraph.words = std::move(words);
    if (linePerWord)
        for (size_t w = 0; w < paragraph.words.size(); ++w)
            paragraph.lineStarts.push_back(static_cast<int32_t>(w));
    else
        paragraph.lineStarts = {0};
    block->paragraphs.push_back(std::move(paragraph));
    return block;
}

// The non-empty lines of a cell text, each line's runs joined.
std::vector<std::u16string> LineTexts(const TextObject& text)
{
    std::vector<std::u16string> lines;
    for (const TextLine& line : text.lines) {
        std::u16string joined;
        for (const TextRun& run : line.runs)
            joined += run.text;
        if (!joined.empty())
            lines.push_back(joined);
    }
    return lines;
}

std::u16string Text(const std::vector<Core::TextCharRef>& characters)
{
    std::u16string out;
    for (const auto& c : characters)
        out += c.phrase->GetSymbols()[c.index].unicode;
    return out;
}

} // namespace

// The last glyph of "ab" is 5 units wide; its advance decides whether the
// box loses the width of the phrase (10 units plus the extra advance).
TEST(FreeTextBox, WideSpacedLastCharacterNarrowsTheBox)
{
    struct Case {
        const char* name;
        float lastAdvance;
        float blockWidth;
        float x1;
    };
    const Case cases[] = {
        {"ordinary advance", 5, 100, 200},
        {"exactly twice the glyph", 10, 100, 200},
        {"spacing after the glyph", 12, 100, 183},
        {"phrase wider than the box", 12, 16, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = Block(100, 700, c.blockWidth, {Word(Phrase(u"ab", 100, 692, {5, c.lastAdvance}))});
        const GridRect rect = TextBoxRect(*block, 0);
        EXPECT_FLOAT_EQ(rect.x0, 100);
        EXPECT_NEAR(rect.x1, c.x1, 1e-3);
        // Lowered by 0.15 of the word's 10-point extent.
        EXPECT_NEAR(rect.y1, 698.5f, 1e-3);
        EXPECT_NEAR(rect.y0, 688.5f, 1e-3);
    }
}

// Two blocks whose glyphs interleave, one of them with uneven advances:
// positions come from each phrase's origin plus the advances before.
TEST(FreeTextBox, GlyphsOfSeveralBlocksReadLeftToRight)
{
    std::vector<Core::TextCharRef> characters;
    for (const auto& phrase : {Phrase(u"ace", 0, 0, {10, 20, 5}), Phrase(u"bd", 5, 0, {20, 5}), Phrase(u"f", 30, 0)})
        for (uint32_t i = 0; i < phrase->GetSymbols().size(); ++i)
            characters.push_back({phrase, i});
    // a 0, c 10, e 30, b 5, d 25, f 30 (after e: equal positions keep their order).
    EXPECT_EQ(Text(GlyphsLeftToRight(characters)), u"abcdef");
    EXPECT_TRUE(GlyphsLeftToRight({}).empty());
}

// A cell text's line height is the height of its layout line: the words'
// 10-point extent times the line spacing, or the exact spacing; a block
// turned by 90 degrees measures the line along its words.
TEST(CellTextLines, HeightsComeFromTheLayoutLine)
{
    const Math::Matrix unit(1, 0, 0, -1, 0, 800);
    struct Case {
        const char* name;
        int32_t mode;
        float spacing;
        float rotation;
        float height;
    };
    const Case cases[] = {
        {"single spacing", 0, 1, 0, 10},
        {"one and a half", 0, 1.5f, 0, 15},
        {"exact spacing", 1, 14, 0, 14},
        {"turned block", 0, 1, 90, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block =
            Block(100, 700, 100, {Word(Phrase(u"abc", 100, 692)), Word(Phrase(u"de", 100, 680))}, true, c.rotation);
        block->paragraphs[0].lineSpacingMode = c.mode;
        block->paragraphs[0].lineSpacing = c.spacing;
        const auto text = BuildTextObject(*block, unit, 0);
        ASSERT_EQ(text->lines.size(), 2u);
        EXPECT_NEAR(text->lines[0].height, c.height, 1e-3);
        if (c.rotation == 0)
            EXPECT_NEAR(text->lines[1].height, c.height, 1e-3);
        else
            EXPECT_NEAR(text->lines[1].height, 10, 1e-3);
    }
    // Through the page matrix the heights are in centimetres.
    const auto block = Block(100, 700, 100, {Word(Phrase(u"abc", 100, 692))});
    const auto text = BuildTextObject(*block, Math::Matrix(kPointInCm, 0, 0, -kPointInCm, 0, 800 * kPointInCm), 0);
    ASSERT_EQ(text->lines.size(), 1u);
    EXPECT_NEAR(text->lines[0].height, 10 * kPointInCm, 1e-5);
}

// A column is widened by 0.8 of the average glyph width of the box ending
// on it; two blocks merged into one box (same top-left corner) share their
// characters: "abcd" and "ef" over 20 points average 20 / 6.
TEST(FreeTextTable, MergedBoxesAverageOverAllTheirCharacters)
{
    constexpr float c = 0.035277776f;
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Core::TextBlock>> blocks;
        float characters;
    };
    const Case cases[] = {
        {"one block", {Block(100, 700, 20, {Word(Phrase(u"abcd", 100, 692))})}, 4},
        {"two merged blocks",
            {Block(100, 700, 20, {Word(Phrase(u"abcd", 100, 692))}),
                Block(100, 700, 10, {Word(Phrase(u"ef", 100, 692))})},
            6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Math::Matrix matrix = PageMatrix(0, Math::Rectangle(0, 0, 612, 792));
        const auto table = BuildFreeTextTable(k.blocks, matrix, 0, {});
        ASSERT_TRUE(table);
        ASSERT_EQ(table->columnBoundaries.size(), 2u);
        EXPECT_NEAR(table->columnBoundaries[0], 100 * c * 1.1f, 1e-4);
        EXPECT_NEAR(table->columnBoundaries[1], 120 * c * 1.1f + 20 * 0.8f * c / k.characters, 1e-4);
        ASSERT_EQ(table->rows.size(), 1u);
        ASSERT_TRUE(table->rows[0][0]);
        ASSERT_EQ(table->rows[0][0]->texts.size(), 1u);
    }
}

// The framework splits a cell whose blocks share a band across the reading
// direction into sub-cells, the lower or left band first; their text is
// still the cell's and reaches the sheet in reading order.
TEST(ExcelTableExtraction, TextOfSplitSubCellsStaysInTheCell)
{
    const Math::Matrix unit(1, 0, 0, -1, 0, 100);
    const auto cell = [](float x0, float y0, float x1, float y1) {
        return std::make_shared<Converter::Cell>(Math::Rectangle(x0, y0, x1, y1), Converter::ElementSet{},
            Converter::CellBackground{}, nullptr);
    };
    struct Case {
        const char* name;
        bool stacked;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"bands one above the other", true, {u"upper", u"lower"}},
        {"bands side by side", false, {u"left", u"right"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<Converter::Item> split;
        std::shared_ptr<Converter::Cell> first;
        std::shared_ptr<Converter::Cell> second;
        if (k.stacked) {
            split = std::make_shared<Converter::Column>(Math::Rectangle(10, 10, 190, 90));
            first = cell(10, 10, 190, 50);
            first->text.push_back(Block(20, 38, 60, {Word(Phrase(u"lower", 20, 30))}));
            second = cell(10, 50, 190, 90);
            second->text.push_back(Block(20, 78, 60, {Word(Phrase(u"upper", 20, 70))}));
        } else {
            split = std::make_shared<Converter::Row>(Math::Rectangle(10, 10, 190, 90));
            first = cell(10, 10, 100, 90);
            first->text.push_back(Block(20, 78, 60, {Word(Phrase(u"left", 20, 70))}));
            second = cell(100, 10, 190, 90);
            second->text.push_back(Block(120, 78, 60, {Word(Phrase(u"right", 120, 70))}));
        }
        split->children = {first, second};
        const auto source = cell(10, 10, 190, 90);
        source->subItems.push_back(split);
        Converter::Table table(Math::Point(0, 0));
        table.children.push_back(source);

        const auto result = CreateTable(table, unit, 0);
        ASSERT_TRUE(result && result->rows.size() == 1 && result->rows[0].size() == 1 && result->rows[0][0]);
        const auto& texts = result->rows[0][0]->texts;
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(LineTexts(*texts.front()), k.lines);
    }
}
