#include "text/CharIterator.h"

#include "base/Core_Exception.h"
#include "base/Matrix.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/PhraseFrame.h"
#include "text/TextBlock.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace Core {

namespace {

[[noreturn]] void ThrowOutside(const char* function)
{
    CORE_THROW(CContent_Stream_Exception, ECE_IndexOutOfRange, "The position lies outside the text");
}

bool Inside(const Math::Rectangle& box, const Math::Point& point)
{
    const float low = std::min(box.y1, box.y2), high = std::max(box.y1, box.y2);
    return box.x1 <= point.x && point.x <= box.x2 && low <= point.y && point.y <= high;
}

bool InsideBlock(const TextBlock& block, const Math::Point& point)
{
    return block.x <= point.x && point.x <= block.x + block.width && block.y - block.height <= point.y
        && point.y <= block.y;
}

} // namespace

CharIterator::CharIterator(DocumentPages* pages, int page, int block, int paragraph, int word, int part, int character)
    : m_pages(pages),
      m_page(page),
      m_block(block),
      m_paragraph(paragraph),
      m_word(word),
      m_part(part),
      m_character(character)
{
}

// ---- page access ----

int CharIterator::PageCount() const
{
    return m_pages ? static_cast<int>(m_pages->size()) : 0;
}

std::shared_ptr<Page> CharIterator::PageAt(int index) const
{
    return m_pages ? m_pages->GetPage(index) : nullptr;
}

int CharIterator::GetClampedPage() const
{
    return m_page == PageCount() ? m_page - 1 : m_page;
}

std::shared_ptr<Page> CharIterator::GetPage() const
{
    m_lastPage = GetClampedPage();
    return PageAt(m_lastPage);
}

int CharIterator::FindPageWithText(DocumentPages& pages, int from)
{
    const int count = static_cast<int>(pages.size());
    for (int index = std::max(from, 0); index < count; ++index) {
        const std::shared_ptr<Page> page = pages.GetPage(index);
        if (page && page->GetTextBlockCount() > 0)
            return index;
    }
    return count;
}

// ---- counts ----

int CharIterator::GetBlockCount() const
{
    if (m_page >= PageCount() || m_page < 0)
        return 0;
    const auto page = PageAt(m_page);
    return page ? static_cast<int>(page->GetTextBlockCount()) : 0;
}

std::shared_ptr<TextBlock> CharIterator::GetTextBlock() const
{
    const auto page = IsAtEnd() ? nullptr : GetPage();
    if (!page || m_block < 0 || static_cast<std::size_t>(m_block) >= page->GetTextBlockCount())
        ThrowOutside("Core::CharIterator::GetTextBlock");
    return page->GetTextBlock(static_cast<std::size_t>(m_block));
}

int CharIterator::GetParagraphCount() const
{
    if (m_block < 0 || m_page < 0 || m_page >= PageCount())
        return 0;
    const auto page = PageAt(m_page);
    if (!page || static_cast<std::size_t>(m_block) >= page->GetTextBlockCount())
        return 0;
    m_lastPage = m_page;
    return static_cast<int>(page->GetTextBlock(static_cast<std::size_t>(m_block))->paragraphs.size());
}

const TextParagraph* CharIterator::ParagraphPtr() const
{
    // Every read of the model comes through here: the page is looked up
    // (and made sure to be loaded) once.
    if (m_block < 0 || m_page < 0 || m_page >= PageCount())
        return nullptr;
    const auto page = PageAt(m_page);
    if (!page || static_cast<std::size_t>(m_block) >= page->GetTextBlockCount())
        return nullptr;
    m_lastPage = m_page;
    // The block is held by the page, which the page list holds.
    const TextBlock& block = *page->GetTextBlock(static_cast<std::size_t>(m_block));
    if (m_paragraph < 0 || static_cast<std::size_t>(m_paragraph) >= block.paragraphs.size())
        return nullptr;
    return &block.paragraphs[static_cast<std::size_t>(m_paragraph)];
}

const TextWord* CharIterator::WordPtr() const
{
    const TextParagraph* paragraph = ParagraphPtr();
    if (!paragraph || m_word < 0 || static_cast<std::size_t>(m_word) >= paragraph->words.size())
        return nullptr;
    return &paragraph->words[static_cast<std::size_t>(m_word)];
}

int CharIterator::GetWordCount() const
{
    const TextParagraph* paragraph = ParagraphPtr();
    return paragraph ? static_cast<int>(paragraph->words.size()) : 0;
}

int CharIterator::GetPartSlots() const
{
    const TextWord* word = WordPtr();
    return word ? static_cast<int>(word->parts.size()) + 1 : 0;
}

int CharIterator::GetCharacterCount() const
{
    const TextWord* word = WordPtr();
    if (!word || m_part < 0 || m_part > static_cast<int>(word->parts.size()))
        return 0;
    if (m_part == static_cast<int>(word->parts.size()))
        return 1;
    return static_cast<int>(word->parts[static_cast<std::size_t>(m_part)].characters.size());
}

// ---- reading ----

const TextParagraph& CharIterator::GetParagraph() const
{
    const TextParagraph* paragraph = ParagraphPtr();
    if (!paragraph)
        ThrowOutside("Core::CharIterator::GetParagraph");
    return *paragraph;
}

const TextWord& CharIterator::GetWord() const
{
    const TextWord* word = WordPtr();
    if (!word)
        ThrowOutside("Core::CharIterator::GetWord");
    return *word;
}

const TextWordPart& CharIterator::GetWordPart() const
{
    const TextWord& word = GetWord();
    if (m_part < 0 || static_cast<std::size_t>(m_part) >= word.parts.size())
        ThrowOutside("Core::CharIterator::GetWordPart");
    return word.parts[static_cast<std::size_t>(m_part)];
}

const TextCharRef& CharIterator::GetCharRef() const
{
    const TextWord& word = GetWord();
    if (m_part == static_cast<int>(word.parts.size())) {
        if (m_character != 0 || !word.separator.character.phrase)
            ThrowOutside("Core::CharIterator::GetCharRef");
        return word.separator.character;
    }
    const TextWordPart& part = GetWordPart();
    if (m_character < 0 || static_cast<std::size_t>(m_character) >= part.characters.size())
        ThrowOutside("Core::CharIterator::GetCharRef");
    return part.characters[static_cast<std::size_t>(m_character)];
}

std::shared_ptr<CPhrase> CharIterator::GetPhrase() const
{
    return GetCharRef().phrase;
}

char16_t CharIterator::Dereference() const
{
    const TextCharRef& ref = GetCharRef();
    const auto& symbols = ref.phrase->GetSymbols();
    if (ref.index >= symbols.size())
        ThrowOutside("Core::CharIterator::Dereference");
    return symbols[ref.index].unicode;
}

Math::Tetragon CharIterator::GetCharQuad() const
{
    const TextCharRef& ref = GetCharRef();
    const CPhrase& phrase = *ref.phrase;
    const auto& symbols = phrase.GetSymbols();
    if (ref.index >= symbols.size())
        ThrowOutside("Core::CharIterator::GetCharQuad");
    return SymbolQuad(phrase, ref.index);
}

Math::Tetragon CharIterator::SymbolQuad(const CPhrase& phrase, std::uint32_t index)
{
    return PageSymbolQuad(phrase, index);
}

Math::Rectangle CharIterator::CharBox() const
{
    const TextCharRef& ref = GetCharRef();
    return UprightSymbolBox(*ref.phrase, ref.index);
}

bool CharIterator::IsAtBlockLastPosition() const
{
    return m_paragraph == GetParagraphCount() - 1 && m_word == GetWordCount() - 1 && m_part == GetPartSlots() - 1
        && m_character == GetCharacterCount() - 1;
}

bool CharIterator::IsAtPageLastPosition() const
{
    return m_block == GetBlockCount() - 1 && IsAtBlockLastPosition();
}

bool CharIterator::IsAtEnd() const
{
    return m_page >= PageCount();
}

// ---- order ----

bool CharIterator::operator==(const CharIterator& other) const
{
    return std::tie(m_page, m_block, m_paragraph, m_word, m_part, m_character)
        == std::tie(other.m_page, other.m_block, other.m_paragraph, other.m_word, other.m_part, other.m_character);
}

bool CharIterator::operator<(const CharIterator& other) const
{
    return std::tie(m_page, m_block, m_paragraph, m_word, m_part, m_character)
        < std::tie(other.m_page, other.m_block, other.m_paragraph, other.m_word, other.m_part, other.m_character);
}

// ---- forward ----

void CharIterator::NextBlock()
{
    ++m_block;
    if (m_block >= GetBlockCount()) {
        if (m_page != PageCount())
            m_page = FindPageWithText(*m_pages, m_page + 1);
        m_block = 0;
    }
}

void CharIterator::NextPart()
{
    ++m_part;
    if (m_part >= GetPartSlots()) {
        ++m_word;
        if (m_word >= GetWordCount()) {
            ++m_paragraph;
            if (m_paragraph >= GetParagraphCount()) {
                NextBlock();
                m_paragraph = 0;
            }
            m_word = 0;
        }
        m_part = 0;
    }
}

void CharIterator::Increment()
{
    // The end position stays where it is.
    if (IsAtEnd())
        return;
    ++m_character;
    if (m_character >= GetCharacterCount()) {
        NextPart();
        m_character = 0;
    }
}

CharIterator CharIterator::Advance(std::uint32_t count) const
{
    CharIterator copy = *this;
    for (std::uint32_t i = 0; i < count && !copy.IsAtEnd(); ++i)
        copy.Increment();
    return copy;
}

std::uint64_t CharIterator::CountStepsFrom(const CharIterator& start) const
{
    CharIterator walk = start;
    std::uint64_t steps = 0;
    while (walk < *this && !walk.IsAtEnd()) {
        walk.Increment();
        ++steps;
    }
    return steps;
}

// ---- backward ----

bool CharIterator::IsAtBegin() const
{
    return m_block == 0 && m_paragraph == 0 && m_word == 0 && m_part == 0 && m_character == 0
        && m_page == FindPageWithText(*m_pages, 0);
}

void CharIterator::PrevPageWithText()
{
    if (FindPageWithText(*m_pages, 0) == m_page)
        return;
    --m_page;
    while (m_page > 0) {
        const auto page = PageAt(m_page);
        if (page && page->GetTextBlockCount() > 0)
            break;
        --m_page;
    }
}

void CharIterator::PrevParagraph()
{
    if (m_paragraph == 0) {
        if (m_block == 0) {
            PrevPageWithText();
            m_block = GetBlockCount();
        }
        --m_block;
        m_paragraph = GetParagraphCount();
    }
    --m_paragraph;
}

void CharIterator::PrevPart()
{
    if (m_part == 0) {
        if (m_word == 0) {
            PrevParagraph();
            m_word = GetWordCount();
        }
        --m_word;
        m_part = GetPartSlots();
    }
    --m_part;
}

void CharIterator::Decrement()
{
    // The first position of the text stays where it is.
    if (!m_pages || IsAtBegin())
        return;
    if (m_character == 0) {
        PrevPart();
        m_character = GetCharacterCount();
    }
    --m_character;
}

CharIterator CharIterator::Retreat(std::uint32_t count) const
{
    CharIterator copy = *this;
    for (std::uint32_t i = 0; i < count && copy.m_pages && !copy.IsAtBegin(); ++i)
        copy.Decrement();
    return copy;
}

// ---- positions ----

CharIterator CharIterator::GetPageStart() const
{
    return {m_pages, m_page};
}

CharIterator CharIterator::GetBlockStart() const
{
    return {m_pages, m_page, m_block};
}

CharIterator CharIterator::GetBlockEnd() const
{
    if (GetParagraphCount() == 0)
        ThrowOutside("Core::CharIterator::GetBlockEnd");
    CharIterator end(m_pages, m_page, m_block, GetParagraphCount());
    end.PrevPart();
    end.m_character = end.GetCharacterCount() - 1;
    return end;
}

CharIterator CharIterator::GetPageEnd() const
{
    const int blocks = GetBlockCount();
    if (blocks == 0)
        ThrowOutside("Core::CharIterator::GetPageEnd");
    return CharIterator(m_pages, m_page, blocks - 1).GetBlockEnd();
}

CharIterator CharIterator::GetLineStart() const
{
    const TextParagraph& paragraph = GetParagraph();
    int start = 0;
    for (const std::int32_t entry : paragraph.lineStarts) {
        if (entry > m_word)
            break;
        start = entry;
    }
    return {m_pages, m_page, m_block, m_paragraph, start};
}

CharIterator CharIterator::GetLineEnd() const
{
    const TextParagraph& paragraph = GetParagraph();
    int last = static_cast<int>(paragraph.words.size()) - 1;
    for (const std::int32_t entry : paragraph.lineStarts) {
        if (entry > m_word) {
            last = entry - 1;
            break;
        }
    }
    if (last < 0)
        ThrowOutside("Core::CharIterator::GetLineEnd");
    const int parts = static_cast<int>(paragraph.words[static_cast<std::size_t>(last)].parts.size());
    return {m_pages, m_page, m_block, m_paragraph, last, parts};
}

CharIterator CharIterator::GetNextWord() const
{
    if (IsAtEnd())
        return *this;
    CharIterator next(m_pages, m_page, m_block, m_paragraph, m_word + 1);
    if (next.m_word >= next.GetWordCount()) {
        ++next.m_paragraph;
        if (next.m_paragraph >= next.GetParagraphCount()) {
            next.NextBlock();
            next.m_paragraph = 0;
        }
        next.m_word = 0;
    }
    return next;
}

CharIterator CharIterator::GetWordStart() const
{
    if (IsAtEnd())
        return *this;
    CharIterator start = GetNextWord();
    if (start.m_word == 0) {
        start.PrevParagraph();
        start.m_word = start.GetWordCount();
    }
    --start.m_word;
    return start;
}

CharIterator CharIterator::GoToPageWithText() const
{
    if (!m_pages)
        return *this;
    return MakeAtPage(*m_pages, FindPageWithText(*m_pages, GetClampedPage()));
}

CharIterator CharIterator::GetPrevLine() const
{
    const float reference = CharBox().x1;
    CharIterator target = GetLineStart();
    int end = target.m_word; // the target line ends before this word
    if (end == 0) {
        if (m_page == FindPageWithText(*m_pages, 0) && m_block == 0 && m_paragraph == 0)
            return MakeEndDoc(*m_pages);
        target.PrevParagraph();
        end = target.GetWordCount();
    }
    target.m_word = end - 1;
    return target.GetLineStart().NearestBefore(end, reference);
}

CharIterator CharIterator::GetNextLine() const
{
    const float reference = CharBox().x1;
    CharIterator lineEnd = GetLineEnd();
    CharIterator target(m_pages, m_page, m_block, m_paragraph, lineEnd.m_word + 1);
    if (lineEnd.m_word == GetWordCount() - 1) {
        ++target.m_paragraph;
        if (target.m_paragraph >= target.GetParagraphCount()) {
            target.NextBlock();
            target.m_paragraph = 0;
        }
        if (target.IsAtEnd())
            return MakeEndDoc(*m_pages);
        target.m_word = 0;
    }
    return target.NearestBefore(target.GetLineEnd().m_word + 1, reference);
}

CharIterator CharIterator::NearestBefore(int endWord, float reference) const
{
    CharIterator best = *this;
    float bestDistance = std::fabs(reference - best.CharBox().x1);
    for (CharIterator walk = *this; walk.m_word < endWord;) {
        const float distance = std::fabs(reference - walk.CharBox().x1);
        if (distance < bestDistance) {
            best = walk;
            bestDistance = distance;
        }
        if (walk.m_part == walk.GetPartSlots() - 1) {
            ++walk.m_word;
            walk.m_part = 0;
            walk.m_character = 0;
        } else if (++walk.m_character >= walk.GetCharacterCount()) {
            ++walk.m_part;
            walk.m_character = 0;
        }
    }
    return best;
}

// ---- factories ----

CharIterator CharIterator::MakeBeginDoc(DocumentPages& pages)
{
    return {&pages, FindPageWithText(pages, 0)};
}

CharIterator CharIterator::MakeEndDoc(DocumentPages& pages)
{
    return {&pages, static_cast<int>(pages.size())};
}

CharIterator CharIterator::MakeAtPage(DocumentPages& pages, int pageIndex)
{
    return {&pages, pageIndex};
}

CharIterator CharIterator::MakeAtPageEnd(DocumentPages& pages, int pageIndex)
{
    return CharIterator(&pages, pageIndex).GetPageEnd();
}

CharIterator CharIterator::MakeNearPoint(DocumentPages& pages, int pageIndex, const Math::Point& point)
{
    const auto page = pages.GetPage(pageIndex);
    if (!page)
        throw HitTestException();
    float best = std::numeric_limits<float>::max();
    bool found = false;
    CharIterator result;
    for (std::size_t b = 0; b < page->GetTextBlockCount(); ++b) {
        const TextBlock& block = *page->GetTextBlock(b);
        const Math::Point mapped = block.PointFromPage(point);
        if (!InsideBlock(block, mapped) || block.paragraphs.empty())
            continue;
        CharIterator walk(&pages, pageIndex, static_cast<int>(b));
        const CharIterator last = walk.GetBlockEnd();
        bool taken = false;
        for (; walk < last; walk.Increment()) {
            const Math::Rectangle box = walk.CharBox();
            if (!Inside(box, mapped))
                continue;
            const float dx = mapped.x - (box.x1 + box.x2) / 2, dy = mapped.y - (box.y1 + box.y2) / 2;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (!found || distance < best) {
                best = distance;
                result = walk;
                found = true;
                taken = true;
                break;
            }
        }
        if (!taken && !found && Inside(last.CharBox(), mapped)) {
            result = last;
            found = true;
        }
    }
    if (!found)
        throw HitTestException();
    return result;
}

namespace {

// The start of the word of the page that holds the phrase.
CharIterator FindWordOfItem(DocumentPages& pages, int pageIndex, const CPhrase& item)
{
    CharIterator walk(&pages, pageIndex);
    if (walk.GetBlockCount() == 0)
        throw CharIterator::HitTestException();
    while (walk.GetPageIndex() == pageIndex) {
        if (walk.GetWordCount() > 0 && walk.GetWord().ContainsPhrase(&item))
            return walk;
        walk = walk.GetNextWord();
    }
    throw CharIterator::HitTestException();
}

} // namespace

CharIterator CharIterator::MakeAtItem(DocumentPages& pages, int pageIndex, const CPhrase& item, int index)
{
    CharIterator word = FindWordOfItem(pages, pageIndex, item);
    const TextWord& found = word.GetWord();
    const int limit = found.parts.empty() ? 1 : static_cast<int>(found.parts.front().characters.size());
    if (index < 0 || index >= limit)
        throw HitTestException();
    word.m_character = index;
    return word;
}

CharIterator CharIterator::MakeNearPointInItem(DocumentPages& pages, int pageIndex, const CPhrase& item,
    const Math::Point& point)
{
    const CharIterator word = FindWordOfItem(pages, pageIndex, item);
    const Math::Point mapped = word.GetTextBlock()->PointFromPage(point);
    CharIterator best = word;
    float bestDistance = std::numeric_limits<float>::max();
    const int slots = word.GetPartSlots();
    for (CharIterator walk = word; walk.m_part < slots;) {
        const Math::Rectangle box = walk.CharBox();
        const float dx = mapped.x - box.x1, dy = mapped.y - (box.y1 + box.y2) / 2;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < bestDistance) {
            best = walk;
            bestDistance = distance;
        }
        if (++walk.m_character >= walk.GetCharacterCount()) {
            ++walk.m_part;
            walk.m_character = 0;
        }
    }
    return best;
}

} // namespace Core
