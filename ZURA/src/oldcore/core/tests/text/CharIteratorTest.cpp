// The character iterator over small documents: the walk from begin to end
// and back, pages without text, line and word positions, hit tests, quads,
// and reads outside the text answered with an error.
#include "base/Core_Exception.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

using namespace Core;
using texttest::TextDocument;

namespace {

// The characters of the blocks of every page as the model holds them: each
// word's part characters, then its separator.
std::u16string ModelText(TextDocument& document, int pages)
{
    std::u16string text;
    for (int page = 0; page < pages; ++page) {
        for (const auto& block : document.Blocks(page)) {
            for (const auto& paragraph : block->paragraphs) {
                for (const auto& word : paragraph.words) {
                    for (const auto& part : word.parts) {
                        for (const auto& character : part.characters)
                            text.push_back(character.phrase->GetSymbols()[character.index].unicode);
                    }
                    const auto& separator = word.separator.character;
                    text.push_back(separator.phrase->GetSymbols()[separator.index].unicode);
                }
            }
        }
    }
    return text;
}

const std::vector<std::string> kThreePages = {
    "BT /F1 12 Tf 100 700 Td (One two) Tj 0 -14 Td (three) Tj ET",
    "",
    "BT /F1 12 Tf 100 700 Td (Four) Tj ET BT /F1 12 Tf 400 300 Td (five) Tj ET",
};

TEST(CharIterator, WalksEveryCharacterFromBeginToEndAndBack)
{
    TextDocument document(kThreePages);
    ASSERT_TRUE(document.Opened());
    const CharIterator begin = CharIterator::MakeBeginDoc(document.Pages());
    const CharIterator end = CharIterator::MakeEndDoc(document.Pages());
    EXPECT_EQ(begin.GetPageIndex(), 0);
    std::u16string walked;
    std::vector<CharIterator> positions;
    for (CharIterator at = begin; !(at == end); at.Increment()) {
        ASSERT_LT(positions.size(), 100u) << "the walk does not end";
        walked.push_back(at.Dereference());
        positions.push_back(at);
        EXPECT_NE(at.GetPageIndex(), 1) << "a page without text is skipped";
    }
    EXPECT_EQ(walked, ModelText(document, 3));
    EXPECT_EQ(walked, u"One two three Four five ");
    EXPECT_EQ(end.CountStepsFrom(begin), positions.size());
    EXPECT_EQ(begin.Advance(static_cast<std::uint32_t>(positions.size())), end);
    // Backwards the same positions in reverse order.
    CharIterator back = end;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        back.Decrement();
        ASSERT_EQ(back, *it);
    }
    EXPECT_EQ(end.Retreat(static_cast<std::uint32_t>(positions.size())), begin);
    // The ends hold: no step past the end or before the beginning.
    CharIterator past = end;
    past.Increment();
    EXPECT_EQ(past, end);
    CharIterator before = begin;
    before.Decrement();
    EXPECT_EQ(before, begin);
    EXPECT_EQ(end.GetClampedPage(), 2);
}

TEST(CharIterator, ReadsOutsideTheTextAnswerAnError)
{
    TextDocument document(kThreePages);
    ASSERT_TRUE(document.Opened());
    const CharIterator end = CharIterator::MakeEndDoc(document.Pages());
    EXPECT_THROW(end.Dereference(), CCore_Exception);
    EXPECT_THROW(end.GetCharQuad(), CCore_Exception);
    EXPECT_THROW(end.GetTextBlock(), CCore_Exception);
    const CharIterator textless = CharIterator::MakeAtPage(document.Pages(), 1);
    EXPECT_EQ(textless.GetPageIndex(), 1);
    EXPECT_THROW(textless.Dereference(), CCore_Exception);
    EXPECT_EQ(textless.GoToPageWithText().GetPageIndex(), 2);
    // An index past the part it names.
    const CharIterator wrong(&document.Pages(), 0, 0, 0, 0, 0, 40);
    EXPECT_THROW(wrong.Dereference(), CCore_Exception);
    const CharIterator wrongPart(&document.Pages(), 0, 0, 0, 0, 7, 0);
    EXPECT_THROW(wrongPart.GetCharRef(), CCore_Exception);
}

TEST(CharIterator, DocumentWithoutTextBeginsAtItsEnd)
{
    TextDocument document({"0 0 1 rg 10 10 50 50 re f", ""});
    ASSERT_TRUE(document.Opened());
    const CharIterator begin = CharIterator::MakeBeginDoc(document.Pages());
    EXPECT_EQ(begin, CharIterator::MakeEndDoc(document.Pages()));
    EXPECT_EQ(CharIterator::MakeAtPage(document.Pages(), 0).GoToPageWithText(), begin);
}

TEST(CharIterator, LineAndWordPositions)
{
    TextDocument document(kThreePages);
    ASSERT_TRUE(document.Opened());
    DocumentPages& pages = document.Pages();
    // "two": word 1 of the first line; "three" on the next line.
    const CharIterator inTwo(&pages, 0, 0, 0, 1, 0, 2);
    ASSERT_EQ(inTwo.Dereference(), u'o');
    EXPECT_EQ(inTwo.GetWordStart(), CharIterator(&pages, 0, 0, 0, 1));
    EXPECT_EQ(inTwo.GetNextWord(), CharIterator(&pages, 0, 0, 0, 2));
    EXPECT_EQ(inTwo.GetLineStart(), CharIterator(&pages, 0, 0, 0, 0));
    const CharIterator lineEnd = inTwo.GetLineEnd();
    EXPECT_EQ(lineEnd.GetWordIndex(), 1);
    EXPECT_EQ(lineEnd.GetPartIndex(), lineEnd.GetPartSlots() - 1);
    // Down from "o" of "two" the nearest character of "three".
    const CharIterator below = inTwo.GetNextLine();
    EXPECT_EQ(below.GetWordIndex(), 2);
    EXPECT_EQ(below.GetPrevLine().GetWordIndex(), 1);
    // No line above the first, none below the last.
    EXPECT_EQ(CharIterator(&pages, 0).GetPrevLine(), CharIterator::MakeEndDoc(pages));
    const CharIterator last = CharIterator::MakeAtPageEnd(pages, 2);
    EXPECT_TRUE(last.IsAtPageLastPosition());
    EXPECT_EQ(last.GetNextLine(), CharIterator::MakeEndDoc(pages));
    // The word start of the first word of a block is that word itself.
    EXPECT_EQ(CharIterator(&pages, 2, 1).GetWordStart(), CharIterator(&pages, 2, 1));
    const CharIterator blockEnd = CharIterator(&pages, 0).GetBlockEnd();
    EXPECT_TRUE(blockEnd.IsAtBlockLastPosition());
    EXPECT_EQ(blockEnd.Dereference(), u' ');
}

TEST(CharIterator, QuadOfACharacterUnderTheIdentity)
{
    TextDocument document({"BT /F1 10 Tf (AB) Tj ET"});
    ASSERT_TRUE(document.Opened());
    const CharIterator at(&document.Pages(), 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(at.Dereference(), u'B');
    const auto phrase = at.GetPhrase();
    const auto& font = phrase->GetTextState().font.font;
    ASSERT_TRUE(font);
    const Math::Tetragon quad = at.GetCharQuad();
    const float x0 = phrase->GetSymbols()[0].xAdvance;
    const float x1 = x0 + phrase->GetSymbols()[1].xAdvance;
    const float high = font->GetAscent() * 10, low = font->GetDescent() * 10;
    EXPECT_NEAR(quad.p0.x, x0, 1e-3);
    EXPECT_NEAR(quad.p0.y, high, 1e-3);
    EXPECT_NEAR(quad.p1.x, x1, 1e-3);
    EXPECT_NEAR(quad.p1.y, high, 1e-3);
    EXPECT_NEAR(quad.p2.x, x0, 1e-3);
    EXPECT_NEAR(quad.p2.y, low, 1e-3);
    EXPECT_NEAR(quad.p3.x, x1, 1e-3);
    EXPECT_NEAR(quad.p3.y, low, 1e-3);
}

TEST(CharIterator, HitTests)
{
    TextDocument document(kThreePages);
    ASSERT_TRUE(document.Opened());
    DocumentPages& pages = document.Pages();
    // Inside "f" of "five", drawn from (400, 300) in 12-point Helvetica.
    const CharIterator hit = CharIterator::MakeNearPoint(pages, 2, {402, 304});
    EXPECT_EQ(hit.Dereference(), u'f');
    EXPECT_EQ(hit.GetBlockIndex(), 1);
    EXPECT_THROW(CharIterator::MakeNearPoint(pages, 2, {50, 50}), CharIterator::HitTestException);
    EXPECT_THROW(CharIterator::MakeNearPoint(pages, 1, {402, 304}), CharIterator::HitTestException);
    // At an item: the word that holds the phrase.
    const auto phrase = CharIterator(&pages, 2, 1).GetPhrase();
    const CharIterator atItem = CharIterator::MakeAtItem(pages, 2, *phrase, 2);
    EXPECT_EQ(atItem.Dereference(), u'v');
    EXPECT_THROW(CharIterator::MakeAtItem(pages, 0, *phrase, 0), CharIterator::HitTestException);
    // An index past the characters of the word's first part names nothing.
    EXPECT_THROW(CharIterator::MakeAtItem(pages, 2, *phrase, 4), CharIterator::HitTestException);
    // Left edges of "five" near 400, 403.3, 406 and 412: 410 is nearest "e".
    const CharIterator near = CharIterator::MakeNearPointInItem(pages, 2, *phrase, {410, 304});
    EXPECT_EQ(near.GetBlockIndex(), 1);
    EXPECT_EQ(near.Dereference(), u'e');
}

} // namespace
