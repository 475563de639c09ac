// Core::CharIterator: walks the characters of a document's text model in
// reading order, page, text block, paragraph, word, word part, character;
// each word gives its parts' characters and then one position for its
// separator. The iterator is a small value over the document's page list
// (which loads pages as the walk enters them); it owns nothing and stays
// meaningful while the text model is not edited.
//
// Positions outside the text (the end position, a page without text, an
// index past its item) are answered with CContent_Stream_Exception
// ECE_IndexOutOfRange by the reading operations; moves stop at the ends.
#pragma once

#include "base/Point.h"
#include "base/Tetragon.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Core {

class CPhrase;
class DocumentPages;
class Page;
class TextBlock;
class TextObject;
class TextParagraph;
class TextWord;
struct TextCharRef;
struct TextWordPart;

class CharIterator {
public:
    // Nothing qualified for a hit test.
    class HitTestException : public std::runtime_error {
    public:
        HitTestException() : std::runtime_error("no text at the place") {}
    };

    CharIterator() = default;
    CharIterator(DocumentPages* pages, int page, int block = 0, int paragraph = 0, int word = 0, int part = 0,
        int character = 0);

    // Factories.
    static CharIterator MakeBeginDoc(DocumentPages& pages);
    static CharIterator MakeEndDoc(DocumentPages& pages);
    static CharIterator MakeAtPage(DocumentPages& pages, int pageIndex);
    static CharIterator MakeAtPageEnd(DocumentPages& pages, int pageIndex);
    static CharIterator MakeNearPoint(DocumentPages& pages, int pageIndex, const Math::Point& point);
    static CharIterator MakeAtItem(DocumentPages& pages, int pageIndex, const CPhrase& item, int index);
    static CharIterator MakeNearPointInItem(DocumentPages& pages, int pageIndex, const CPhrase& item,
        const Math::Point& point);
    // The first page at or after `from` with text blocks; the page count
    // when none has.
    static int FindPageWithText(DocumentPages& pages, int from);

    // Moves.
    void Increment();
    void Decrement();
    CharIterator Advance(std::uint32_t count) const;
    CharIterator Retreat(std::uint32_t count) const;
    // Steps from start (at or before this position) to here.
    std::uint64_t CountStepsFrom(const CharIterator& start) const;

    bool operator==(const CharIterator& other) const;
    bool operator<(const CharIterator& other) const;

    CharIterator GetPageStart() const;
    CharIterator GetPageEnd() const;
    CharIterator GetBlockStart() const;
    CharIterator GetBlockEnd() const;
    CharIterator GetLineStart() const;
    CharIterator GetLineEnd() const;
    CharIterator GetWordStart() const;
    CharIterator GetNextWord() const;
    CharIterator GetPrevLine() const;
    CharIterator GetNextLine() const;
    // The first page with text at or after the clamped page.
    CharIterator GoToPageWithText() const;

    // Reading.
    // The symbol's one UTF-16 unit: a character outside the basic plane
    // (or a ligature the font maps to several characters) is not whole
    // here; the text paths (AppendSymbolText, TextWord::GetText) give it.
    char16_t Dereference() const;
    // The page at the clamped index (the last page for the end position).
    std::shared_ptr<Page> GetPage() const;
    std::shared_ptr<TextBlock> GetTextBlock() const;
    const TextParagraph& GetParagraph() const;
    const TextWord& GetWord() const;
    const TextWordPart& GetWordPart() const;
    const TextCharRef& GetCharRef() const;
    // The character the position stands on, and its word in `word` when
    // asked, found with one look-up of the model; null at a position that
    // holds none, or whose reference lies past its phrase's symbols (where
    // the reads above throw).
    const TextCharRef* FindCharRef(const TextWord** word = nullptr) const noexcept;
    std::shared_ptr<CPhrase> GetPhrase() const;
    // The character's box in page space: its advance between the font's
    // descent and ascent, through the phrase's matrix; upper-left,
    // upper-right, lower-left, lower-right.
    Math::Tetragon GetCharQuad() const;
    // The same box for symbol `index` of the phrase (kept below its symbol
    // count by the caller).
    static Math::Tetragon SymbolQuad(const CPhrase& phrase, std::uint32_t index);
    // One part slot on (a part or a separator), to the next word,
    // paragraph, block and page with text as the slots run out; and the
    // start of the next block. The character index is left as it is.
    void NextPart();
    void NextBlock();

    bool IsAtBlockLastPosition() const;
    bool IsAtPageLastPosition() const;
    bool IsAtEnd() const;

    int GetBlockCount() const;
    int GetParagraphCount() const;
    int GetWordCount() const;
    int GetPartSlots() const;
    int GetCharacterCount() const;
    int GetClampedPage() const;

    DocumentPages* GetPages() const { return pages_; }
    int GetPageIndex() const { return page_; }
    int GetBlockIndex() const { return block_; }
    int GetParagraphIndex() const { return paragraph_; }
    int GetWordIndex() const { return word_; }
    int GetPartIndex() const { return part_; }
    int GetCharacterIndex() const { return character_; }

private:
    int PageCount() const;
    std::shared_ptr<Core::Page> PageAt(int index) const;
    // The page at the index, loaded; null out of range.
    Page* LoadedPageAt(int index) const;
    const TextParagraph* ParagraphPtr() const;
    const TextWord* WordPtr() const;
    // The positions of part slot `part` of the word (null: none).
    static int CharacterCountOf(const TextWord* word, int part);
    void PrevPart();
    void PrevParagraph();
    void PrevPageWithText();
    bool IsAtBegin() const;
    // The character box in block space, for hit tests.
    Math::Rectangle CharBox() const;
    // From here to the words before endWord of the paragraph: the first
    // position whose box's left edge is nearest the reference x.
    CharIterator NearestBefore(int endWord, float reference) const;

    DocumentPages* pages_ = nullptr;
    int page_ = 0;
    int block_ = 0;
    int paragraph_ = 0;
    int word_ = 0;
    int part_ = 0;
    int character_ = 0;
    mutable int lastPage_ = 0;
};

} // namespace Core
