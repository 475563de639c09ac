/*
 * Walks the text of a document one character at a time, forward and backward, and finds positions
 * from lines, words, points and phrases. A position is six numbers, page, block, paragraph, word,
 * part and character, compared in that order; the slot after a word's last part stands for its
 * separator. The numbers are not checked when a position is made: reads look them up in the page
 * model again, loading the page if needed, and throw or give null or zero if nothing is there.
 * Stepping works like an odometer, where an index that runs out resets and moves the next larger
 * one. The end of the text is the position whose page equals the page count, so a document without
 * text begins at its end.
 */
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

// Edges count as inside. The two y values may come in either order, but x1 must not exceed x2.
bool Inside(const Math::Rectangle& box, const Math::Point& point)
{
    const float low = std::min(box.y1, box.y2), high = std::max(box.y1, box.y2);
    return box.x1 <= point.x && point.x <= box.x2 && low <= point.y && point.y <= high;
}

// The block's y is its upper edge and the text hangs below it: with y 700 and height 50 the block
// covers 650 to 700.
bool InsideBlock(const TextBlock& block, const Math::Point& point)
{
    return block.x <= point.x && point.x <= block.x + block.width && block.y - block.height <= point.y
        && point.y <= block.y;
}

} // namespace

// Nothing is validated here, and callers use that: GetBlockEnd builds a position one past the last
// paragraph and steps back from it.
CharIterator::CharIterator(DocumentPages* pages, int page, int block, int paragraph, int word, int part, int character)
    : pages_(pages), page_(page), block_(block), paragraph_(paragraph), word_(word), part_(part), character_(character)
{
}

// ---- page access ----

int CharIterator::PageCount() const
{
    return pages_ ? static_cast<int>(pages_->size()) : 0;
}

std::shared_ptr<Page> CharIterator::PageAt(int index) const
{
    return pages_ ? pages_->GetPage(index) : nullptr;
}

// The pointer is borrowed from the page list and must not outlive the page's entry there. An index
// outside the list, the end position's included, gives null, which the counting methods turn into
// zero.
Page* CharIterator::LoadedPageAt(int index) const
{
    // Readers ask for every character: the page list holds the page, and
    // no reference to it is counted up and down.
    if (!pages_ || index < 0 || static_cast<std::size_t>(index) >= pages_->size())
        return nullptr;
    Page* page = pages_->Get()[static_cast<std::size_t>(index)].get();
    if (page)
        page->EnsureLoaded();
    return page;
}

// The end position is taken back to the last page: with 3 pages, page 3 becomes 2. With no pages
// the result is -1.
int CharIterator::GetClampedPage() const
{
    return page_ == PageCount() ? page_ - 1 : page_;
}

std::shared_ptr<Page> CharIterator::GetPage() const
{
    // Noted even in a const read, as the model look-ups below do too; it takes no part in
    // comparing positions.
    lastPage_ = GetClampedPage();
    return PageAt(lastPage_);
}

// The search includes the page it starts from, and a negative start counts as 0. If no page from
// there on has text blocks the result is the page count, which callers use unchanged as the page
// of the end position.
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
    const Page* page = LoadedPageAt(page_);
    return page ? static_cast<int>(page->GetTextBlockCount()) : 0;
}

std::shared_ptr<TextBlock> CharIterator::GetTextBlock() const
{
    // The end has to be ruled out first: GetPage would clamp it to the last page, and block 0 of
    // that page would be returned for a position behind the text.
    const auto page = IsAtEnd() ? nullptr : GetPage();
    if (!page || block_ < 0 || static_cast<std::size_t>(block_) >= page->GetTextBlockCount())
        ThrowOutside("Core::CharIterator::GetTextBlock");
    return page->GetTextBlock(static_cast<std::size_t>(block_));
}

// An index outside the model counts as zero paragraphs instead of throwing, since the stepping
// methods ask for counts while an index may be one too far.
int CharIterator::GetParagraphCount() const
{
    if (block_ < 0)
        return 0;
    const Page* page = LoadedPageAt(page_);
    if (!page || static_cast<std::size_t>(block_) >= page->GetTextBlockCount())
        return 0;
    lastPage_ = page_;
    return static_cast<int>(page->GetTextBlocks()[static_cast<std::size_t>(block_)]->paragraphs.size());
}

const TextParagraph* CharIterator::ParagraphPtr() const
{
    // Every read of the model comes through here: the page is looked up
    // (and made sure to be loaded) once.
    if (block_ < 0)
        return nullptr;
    const Page* page = LoadedPageAt(page_);
    if (!page || static_cast<std::size_t>(block_) >= page->GetTextBlockCount())
        return nullptr;
    lastPage_ = page_;
    // The block is held by the page, which the page list holds.
    const TextBlock& block = *page->GetTextBlocks()[static_cast<std::size_t>(block_)];
    if (paragraph_ < 0 || static_cast<std::size_t>(paragraph_) >= block.paragraphs.size())
        return nullptr;
    return &block.paragraphs[static_cast<std::size_t>(paragraph_)];
}

// The pointer leads into the page's own block, so it holds as long as that block's paragraphs and
// words stay unchanged.
const TextWord* CharIterator::WordPtr() const
{
    const TextParagraph* paragraph = ParagraphPtr();
    if (!paragraph || word_ < 0 || static_cast<std::size_t>(word_) >= paragraph->words.size())
        return nullptr;
    return &paragraph->words[static_cast<std::size_t>(word_)];
}

int CharIterator::GetWordCount() const
{
    const TextParagraph* paragraph = ParagraphPtr();
    return paragraph ? static_cast<int>(paragraph->words.size()) : 0;
}

// One slot more than the word has parts: a word of 2 parts has slots 0 and 1 for them and slot 2
// for the separator. A word without parts still has its separator slot, while a position outside
// the text has none.
int CharIterator::GetPartSlots() const
{
    const TextWord* word = WordPtr();
    return word ? static_cast<int>(word->parts.size()) + 1 : 0;
}

int CharIterator::GetCharacterCount() const
{
    return CharacterCountOf(WordPtr(), part_);
}

int CharIterator::CharacterCountOf(const TextWord* word, int part)
{
    if (!word || part < 0 || part > static_cast<int>(word->parts.size()))
        return 0;
    // The separator slot counts as one character even if no phrase stands behind it, so stepping
    // stops there although GetCharRef would throw.
    if (part == static_cast<int>(word->parts.size()))
        return 1;
    return static_cast<int>(word->parts[static_cast<std::size_t>(part)].characters.size());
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
    if (part_ < 0 || static_cast<std::size_t>(part_) >= word.parts.size())
        ThrowOutside("Core::CharIterator::GetWordPart");
    return word.parts[static_cast<std::size_t>(part_)];
}

const TextCharRef& CharIterator::GetCharRef() const
{
    const TextWord& word = GetWord();
    // The separator slot has character 0 alone, and it can be read just when a phrase supplies it.
    if (part_ == static_cast<int>(word.parts.size())) {
        if (character_ != 0 || !word.separator.character.phrase)
            ThrowOutside("Core::CharIterator::GetCharRef");
        return word.separator.character;
    }
    if (part_ < 0 || static_cast<std::size_t>(part_) >= word.parts.size())
        ThrowOutside("Core::CharIterator::GetWordPart");
    const TextWordPart& part = word.parts[static_cast<std::size_t>(part_)];
    if (character_ < 0 || static_cast<std::size_t>(character_) >= part.characters.size())
        ThrowOutside("Core::CharIterator::GetCharRef");
    return part.characters[static_cast<std::size_t>(character_)];
}

// Gives null where GetCharRef throws, and also checks the symbol index against the phrase, which
// GetCharRef leaves to its callers. The word is handed out on success alone; on null the caller's
// pointer keeps its old value.
const TextCharRef* CharIterator::FindCharRef(const TextWord** word) const noexcept
{
    const TextWord* found = WordPtr();
    if (!found || part_ < 0 || character_ < 0)
        return nullptr;
    const TextCharRef* ref = nullptr;
    if (static_cast<std::size_t>(part_) == found->parts.size()) {
        if (character_ != 0)
            return nullptr;
        ref = &found->separator.character;
    } else {
        if (static_cast<std::size_t>(part_) > found->parts.size())
            return nullptr;
        const TextWordPart& part = found->parts[static_cast<std::size_t>(part_)];
        if (static_cast<std::size_t>(character_) >= part.characters.size())
            return nullptr;
        ref = &part.characters[static_cast<std::size_t>(character_)];
    }
    if (!ref->phrase || ref->index >= ref->phrase->GetSymbols().size())
        return nullptr;
    if (word)
        *word = found;
    return ref;
}

std::shared_ptr<CPhrase> CharIterator::GetPhrase() const
{
    return GetCharRef().phrase;
}

char16_t CharIterator::Dereference() const
{
    const TextCharRef& ref = GetCharRef();
    const auto& symbols = ref.phrase->GetSymbols();
    // GetCharRef vouches for the position in the word, not for the symbol index in the phrase, so
    // that is checked before the read.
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

// The box is in the upright frame of the text block, not in page coordinates. A point must go
// through the block's PointFromPage before it is compared with it.
Math::Rectangle CharIterator::CharBox() const
{
    const TextCharRef& ref = GetCharRef();
    return UprightSymbolBox(*ref.phrase, ref.index);
}

// The last position of a block is the separator of its last word, not the last visible character.
bool CharIterator::IsAtBlockLastPosition() const
{
    return paragraph_ == GetParagraphCount() - 1 && word_ == GetWordCount() - 1 && part_ == GetPartSlots() - 1
        && character_ == GetCharacterCount() - 1;
}

bool CharIterator::IsAtPageLastPosition() const
{
    return block_ == GetBlockCount() - 1 && IsAtBlockLastPosition();
}

bool CharIterator::IsAtEnd() const
{
    return page_ >= PageCount();
}

// ---- order ----

bool CharIterator::operator==(const CharIterator& other) const
{
    // The document is not compared, so positions from two documents can be equal; compare
    // positions of one document.
    return std::tie(page_, block_, paragraph_, word_, part_, character_)
        == std::tie(other.page_, other.block_, other.paragraph_, other.word_, other.part_, other.character_);
}

bool CharIterator::operator<(const CharIterator& other) const
{
    return std::tie(page_, block_, paragraph_, word_, part_, character_)
        < std::tie(other.page_, other.block_, other.paragraph_, other.word_, other.part_, other.character_);
}

// ---- forward ----

void CharIterator::NextBlock()
{
    ++block_;
    // The counts read the current indices, so the block is moved first and then checked. When the
    // blocks run out, the next page with text follows, or the page count if there is none: from
    // page 2 of 5 with no text after it the page becomes 5, block 0. Paragraph and smaller indices
    // are left to the caller.
    if (block_ >= GetBlockCount()) {
        if (page_ != PageCount())
            page_ = FindPageWithText(*pages_, page_ + 1);
        block_ = 0;
    }
}

// Carries from part to word to paragraph to block, resetting the smaller index at each carry. The
// character is left alone; Increment sets it to 0 afterwards.
void CharIterator::NextPart()
{
    ++part_;
    if (part_ >= GetPartSlots()) {
        ++word_;
        if (word_ >= GetWordCount()) {
            ++paragraph_;
            if (paragraph_ >= GetParagraphCount()) {
                NextBlock();
                paragraph_ = 0;
            }
            word_ = 0;
        }
        part_ = 0;
    }
}

void CharIterator::Increment()
{
    // The end position stays where it is.
    if (IsAtEnd())
        return;
    ++character_;
    // The word is looked up once for the step: the next part or separator
    // of the same word needs no second look-up.
    const TextWord* word = WordPtr();
    // For a word with one part "ab" the steps are part 0 character 0, part 0 character 1, part 1
    // character 0 (the separator), and then the next word.
    if (character_ >= CharacterCountOf(word, part_)) {
        if (word && part_ + 1 < static_cast<int>(word->parts.size()) + 1)
            ++part_;
        else
            NextPart();
        character_ = 0;
    }
}

// Works on a copy and stops at the end of the text, so a count that is too large gives the end
// position.
CharIterator CharIterator::Advance(std::uint32_t count) const
{
    CharIterator copy = *this;
    for (std::uint32_t i = 0; i < count && !copy.IsAtEnd(); ++i)
        copy.Increment();
    return copy;
}

// Steps through the text one by one, so the cost grows with the distance. A start at or behind
// this position gives 0.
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
    // The page search comes last because it may have to load pages; the plain comparisons settle
    // most calls before it.
    return block_ == 0 && paragraph_ == 0 && word_ == 0 && part_ == 0 && character_ == 0
        && page_ == FindPageWithText(*pages_, 0);
}

void CharIterator::PrevPageWithText()
{
    // On the first page with text there is nowhere to go back to, so the page stays.
    if (FindPageWithText(*pages_, 0) == page_)
        return;
    --page_;
    // Pages without text are skipped: with 5 pages and text on 0 and 3, the end position goes from
    // 5 to 4 and then to 3. Page 0 ends the loop without being looked at.
    while (page_ > 0) {
        const auto page = PageAt(page_);
        if (page && page->GetTextBlockCount() > 0)
            break;
        --page_;
    }
}

// The borrow that mirrors NextPart's carry: an index at 0 is set to the count of the element
// before it and then lowered by one. The order matters, since GetBlockCount reads the new page and
// GetParagraphCount the new block. The word is left for the caller to set.
void CharIterator::PrevParagraph()
{
    if (paragraph_ == 0) {
        if (block_ == 0) {
            PrevPageWithText();
            block_ = GetBlockCount();
        }
        --block_;
        paragraph_ = GetParagraphCount();
    }
    --paragraph_;
}

void CharIterator::PrevPart()
{
    if (part_ == 0) {
        if (word_ == 0) {
            PrevParagraph();
            word_ = GetWordCount();
        }
        --word_;
        // Read after the word has moved, so this is the slot count of the previous word, and the
        // decrement below lands on its separator.
        part_ = GetPartSlots();
    }
    --part_;
}

void CharIterator::Decrement()
{
    // The first position of the text stays where it is.
    if (!pages_ || IsAtBegin())
        return;
    // The count must be taken after PrevPart, as it belongs to the part just entered. Going back
    // from the first character of a word therefore reaches the separator of the word before it.
    if (character_ == 0) {
        PrevPart();
        character_ = GetCharacterCount();
    }
    --character_;
}

CharIterator CharIterator::Retreat(std::uint32_t count) const
{
    CharIterator copy = *this;
    for (std::uint32_t i = 0; i < count && copy.pages_ && !copy.IsAtBegin(); ++i)
        copy.Decrement();
    return copy;
}

// ---- positions ----

CharIterator CharIterator::GetPageStart() const
{
    return {pages_, page_};
}

CharIterator CharIterator::GetBlockStart() const
{
    return {pages_, page_, block_};
}

CharIterator CharIterator::GetBlockEnd() const
{
    if (GetParagraphCount() == 0)
        ThrowOutside("Core::CharIterator::GetBlockEnd");
    // Starts one past the last paragraph and lets PrevPart borrow its way back. With 2 paragraphs,
    // the second of 3 words whose last has 1 part, this gives paragraph 1, word 2, part 1, the
    // separator.
    CharIterator end(pages_, page_, block_, GetParagraphCount());
    end.PrevPart();
    end.character_ = end.GetCharacterCount() - 1;
    return end;
}

CharIterator CharIterator::GetPageEnd() const
{
    const int blocks = GetBlockCount();
    if (blocks == 0)
        ThrowOutside("Core::CharIterator::GetPageEnd");
    return CharIterator(pages_, page_, blocks - 1).GetBlockEnd();
}

CharIterator CharIterator::GetLineStart() const
{
    const TextParagraph& paragraph = GetParagraph();
    int start = 0;
    // The entries are word indices in rising order, so the last one not above the word starts its
    // line: with starts 0, 4 and 9, word 6 lies in the line that starts at 4.
    for (const std::int32_t entry : paragraph.lineStarts) {
        if (entry > word_)
            break;
        start = entry;
    }
    return {pages_, page_, block_, paragraph_, start};
}

CharIterator CharIterator::GetLineEnd() const
{
    const TextParagraph& paragraph = GetParagraph();
    int last = static_cast<int>(paragraph.words.size()) - 1;
    // The line ends one word before the next line's start: with starts 0, 4 and 9, word 6 gives
    // word 8. In the last line no entry is larger and the paragraph's last word stays.
    for (const std::int32_t entry : paragraph.lineStarts) {
        if (entry > word_) {
            last = entry - 1;
            break;
        }
    }
    if (last < 0)
        ThrowOutside("Core::CharIterator::GetLineEnd");
    const int parts = static_cast<int>(paragraph.words[static_cast<std::size_t>(last)].parts.size());
    // A part index equal to the number of parts is the separator, so the line end lies behind the
    // last word's characters.
    return {pages_, page_, block_, paragraph_, last, parts};
}

// Goes to the first character of the following word, crossing paragraphs, blocks and pages without
// text as needed. From the last word it gives the end position.
CharIterator CharIterator::GetNextWord() const
{
    if (IsAtEnd())
        return *this;
    CharIterator next(pages_, page_, block_, paragraph_, word_ + 1);
    if (next.word_ >= next.GetWordCount()) {
        ++next.paragraph_;
        if (next.paragraph_ >= next.GetParagraphCount()) {
            next.NextBlock();
            next.paragraph_ = 0;
        }
        next.word_ = 0;
    }
    return next;
}

// Takes the next word and goes back one, which drops the part and character. If the next word is
// the first of its paragraph, the way back leads through PrevParagraph, which also returns from
// the end position to the last page with text.
CharIterator CharIterator::GetWordStart() const
{
    if (IsAtEnd())
        return *this;
    CharIterator start = GetNextWord();
    if (start.word_ == 0) {
        start.PrevParagraph();
        start.word_ = start.GetWordCount();
    }
    --start.word_;
    return start;
}

CharIterator CharIterator::GoToPageWithText() const
{
    if (!pages_)
        return *this;
    // The current page is tried first. From the end position the search starts at the last page,
    // so it may lead back to that page's start.
    return MakeAtPage(*pages_, FindPageWithText(*pages_, GetClampedPage()));
}

// Returns the position in the line above whose left edge is nearest to that of the current
// character. From the first line of the text the result is the end position, which callers must
// test for. With line starts 0, 4 and 9 and the position in word 6, the line starts at word 4, so
// words 0 to 3 are searched.
CharIterator CharIterator::GetPrevLine() const
{
    const float reference = CharBox().x1;
    CharIterator target = GetLineStart();
    int end = target.word_; // the target line ends before this word
    if (end == 0) {
        if (page_ == FindPageWithText(*pages_, 0) && block_ == 0 && paragraph_ == 0)
            return MakeEndDoc(*pages_);
        target.PrevParagraph();
        end = target.GetWordCount();
    }
    target.word_ = end - 1;
    return target.GetLineStart().NearestBefore(end, reference);
}

// The counterpart of GetPrevLine. The line may continue in the next paragraph, block or page with
// text; below the last line the result is the end position.
CharIterator CharIterator::GetNextLine() const
{
    const float reference = CharBox().x1;
    CharIterator lineEnd = GetLineEnd();
    CharIterator target(pages_, page_, block_, paragraph_, lineEnd.word_ + 1);
    if (lineEnd.word_ == GetWordCount() - 1) {
        ++target.paragraph_;
        if (target.paragraph_ >= target.GetParagraphCount()) {
            target.NextBlock();
            target.paragraph_ = 0;
        }
        if (target.IsAtEnd())
            return MakeEndDoc(*pages_);
        target.word_ = 0;
    }
    return target.NearestBefore(target.GetLineEnd().word_ + 1, reference);
}

CharIterator CharIterator::NearestBefore(int endWord, float reference) const
{
    CharIterator best = *this;
    float bestDistance = std::fabs(reference - best.CharBox().x1);
    // The steps are done by hand and stay in the paragraph. Increment would go on to word 0 of the
    // next paragraph, which is again below endWord, and the loop would run past the line.
    for (CharIterator walk = *this; walk.word_ < endWord;) {
        const float distance = std::fabs(reference - walk.CharBox().x1);
        // On equal distances the earlier position stays. For a reference of 100 and left edges 90,
        // 98 and 105 the distances are 10, 2 and 5, so the second wins.
        if (distance < bestDistance) {
            best = walk;
            bestDistance = distance;
        }
        // The separator is the last slot and has one character, so leaving it means leaving the
        // word.
        if (walk.part_ == walk.GetPartSlots() - 1) {
            ++walk.word_;
            walk.part_ = 0;
            walk.character_ = 0;
        } else if (++walk.character_ >= walk.GetCharacterCount()) {
            ++walk.part_;
            walk.character_ = 0;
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
    // No page has this index, so reads through it find nothing and IsAtEnd holds.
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

// Finds the character whose box holds the point, and throws HitTestException if there is none,
// also for a missing page. Blocks can overlap, so the search goes through them all and keeps the
// hit whose box centre is nearest.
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
        // Every block has its own frame, so the point is mapped anew for each before the block and
        // character boxes are tested.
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
            // A block offers its first box that holds the point and beats the best so far; the
            // break then goes on to the next block.
            if (!found || distance < best) {
                best = distance;
                result = walk;
                found = true;
                taken = true;
                break;
            }
        }
        // The walk stops before the block's last position, so that one is tested here, and counts
        // if nothing has been hit yet.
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
    // GetNextWord runs on into the next page with text or to the end of the document, and either
    // changes the page index and ends the search.
    while (walk.GetPageIndex() == pageIndex) {
        // GetWord throws for a paragraph without words, so the count is asked first.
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
    // The index counts characters in the word's first part: with 4 characters 0 to 3 are accepted.
    // A word without parts takes index 0 alone, which is its separator.
    const int limit = found.parts.empty() ? 1 : static_cast<int>(found.parts.front().characters.size());
    if (index < 0 || index >= limit)
        throw HitTestException();
    word.character_ = index;
    return word;
}

// Unlike MakeNearPoint this needs no box to hold the point: the nearest position of the word that
// holds the phrase is taken, its separator included. A phrase that is not on the page throws
// HitTestException.
CharIterator CharIterator::MakeNearPointInItem(DocumentPages& pages, int pageIndex, const CPhrase& item,
    const Math::Point& point)
{
    const CharIterator word = FindWordOfItem(pages, pageIndex, item);
    const Math::Point mapped = word.GetTextBlock()->PointFromPage(point);
    CharIterator best = word;
    float bestDistance = std::numeric_limits<float>::max();
    const int slots = word.GetPartSlots();
    for (CharIterator walk = word; walk.part_ < slots;) {
        const Math::Rectangle box = walk.CharBox();
        // Measured to the left edge, not the centre: with left edges at 10 and 20 and a point at
        // 17 on the same height the distances are 7 and 3, so the second character wins although
        // the point may lie over the first.
        const float dx = mapped.x - box.x1, dy = mapped.y - (box.y1 + box.y2) / 2;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < bestDistance) {
            best = walk;
            bestDistance = distance;
        }
        // Stepping by hand lets the part reach the slot count and end the loop; Increment would
        // move to the next word and set the part back to 0.
        if (++walk.character_ >= walk.GetCharacterCount()) {
            ++walk.part_;
            walk.character_ = 0;
        }
    }
    return best;
}

} // namespace Core
