// Undoable edits of the editable text model (text/TextBlock.h). Each action
// does one thing to one level of the model (a symbol, a word part, a word, a
// paragraph, a text block, a page's block list) and can be applied (Redo)
// and taken back (Undo) any number of times, strictly alternating, starting
// from the state it was built against. The text-edit operations
// (text/TextEdit.h) compose them into MultipleAction and FIFOMultipleAction
// trees, so that a whole edit reverts exactly in reverse order.
//
// Paired insert/remove actions run their insert step on Redo when built with
// the content to insert, their remove step otherwise; Undo runs the other
// step. An inserting step hands what the action held to the model; a
// removing step takes it back (or a description to rebuild it from).
//
// Positions are character iterators (text/CharIterator.h); they are not
// checked again when an action runs: an action runs only against the model
// state its compound left behind.
#pragma once

#include "content/Phrase.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "graphics/Element_Graphics_State.h"
#include "navigation/RollableAction.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Core {

class Color;
class Page;
class TextObject;

// What an edit asks of the font of text: the fields of FontInfo (each may
// be unset) and whether a last-resort substitute font had to be used.
struct FontRequest : FontInfo {
    FontRequest() = default;
    explicit FontRequest(const FontInfo& info) : FontInfo(info) {}

    // Copies into this request each field the other sets.
    void Overlay(const FontInfo& other) { Merge(other); }
    bool HasFamily() const { return !family.empty(); }
    bool HasColour() const { return colour[3] != 0; }

    std::uint8_t substituted = 0;
};

// The common fields of the text actions: the insert flag and the page of
// the action's position (the last page for the document end, -1 for none).
// Their positions are the base's (the page, no point) unless the action
// says otherwise.
class TextAction : public RollableAction {
public:
    bool IsInsert() const { return insert_; }
    int GetPageIndex() const { return pageIndex_; }

protected:
    TextAction(bool insert, int pageIndex) : RollableAction(insert, pageIndex) {}
    // The action's page through the page list (queued for loading when it
    // is not loaded); empty when the index gives no page, and then the
    // action does nothing.
    static std::shared_ptr<Page> FetchPage(DocumentPages* pages, int pageIndex);
};

// A text action with a position in the model.
class PositionedTextAction : public TextAction {
public:
    const CharIterator& GetPosition() const { return position_; }

protected:
    PositionedTextAction(bool insert, const CharIterator& position)
        : TextAction(insert, position.GetClampedPage()), position_(position)
    {
    }
    // Runs the insert step when `insert`, else the remove step, when the
    // action's page exists.
    void Run(bool insert);
    virtual void InsertStep() {}
    virtual void RemoveStep() {}

public:
    void Redo() override { Run(insert_); }
    void Undo() override { Run(!insert_); }

protected:
    CharIterator position_;
};

// Inserts symbols at a character of a word part, or removes them. The same
// symbol objects move between the phrase and the action.
class SymbolAction : public PositionedTextAction {
public:
    // The codes of the characters, in order, in the font of the part's
    // phrase; the phrase's advances are worked out once for the whole run.
    SymbolAction(const CharIterator& position, std::u16string_view unicodes);
    SymbolAction(const CharIterator& position, char16_t unicode);
    // Removes the one symbol at the position.
    explicit SymbolAction(const CharIterator& position);
    ~SymbolAction() override;

private:
    void InsertStep() override;
    void RemoveStep() override;

    // The symbols while they are out of the phrase, and how many the action
    // moves.
    std::vector<CSymbol> symbols_;
    std::size_t count_ = 1;
};

// A description of a phrase to make: its parent text object, its index
// there and copies of its states.
struct PhraseDescription {
    TextObject* parent = nullptr;
    int index = -1;
    std::optional<CText_State> textState;
    Math::Matrix textMatrix;
    std::optional<CElement_Graphics_State> graphicsState;
    float rise = -1000.0f;

    void Clear();
    std::shared_ptr<CPhrase> MakePhrase() const;
};

// Inserts an empty word part (a new empty phrase) at the position's part
// index, or removes the (empty) part there with its phrase.
class WordPartAction : public PositionedTextAction {
public:
    WordPartAction(const CharIterator& position, TextObject* parent, int index, const CText_State& textState,
        const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise);
    // Shaped like the template part, its phrase right after the template's.
    WordPartAction(const CharIterator& position, const TextWordPart& templatePart);
    explicit WordPartAction(const CharIterator& position);

private:
    void InsertStep() override;
    void RemoveStep() override;

    PhraseDescription description_;
    float gapAfter_ = 0;
};

// Inserts an empty word (no parts, a one-space separator) at the position's
// word index, or removes the (empty) word there.
class WordAction : public PositionedTextAction {
public:
    WordAction(const CharIterator& position, TextObject* parent, int index, const CText_State& textState,
        const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise);
    // The separator copied from a template separator.
    WordAction(const CharIterator& position, const TextLocation& templateSeparator);
    // The separator shaped like the template part, at the part's index.
    WordAction(const CharIterator& position, const TextWordPart& templatePart);
    explicit WordAction(const CharIterator& position);

private:
    void InsertStep() override;
    void RemoveStep() override;

    PhraseDescription description_;
    float extraAdvance_ = 0;
    std::shared_ptr<CPhrase> syntheticPhrase_;
    std::shared_ptr<CPhrase> anchor_;
};

// Inserts an empty paragraph at the position's paragraph index, or removes
// the (empty) paragraph there.
class ParagraphAction : public PositionedTextAction {
public:
    // The paragraph's attributes (position, spacing, indents, alignment)
    // are those of `attributes`; its words and lines are not taken.
    ParagraphAction(const CharIterator& position, const TextParagraph& attributes);
    explicit ParagraphAction(const CharIterator& position);

private:
    void InsertStep() override;
    void RemoveStep() override;

    TextParagraph attributes_;
};

// Inserts an empty text block at the position's block index, or removes the
// (empty) block there.
class TextBlockAction : public PositionedTextAction {
public:
    TextBlockAction(const CharIterator& position, const Math::Point& origin, float width, float rotation);
    explicit TextBlockAction(const CharIterator& position);

private:
    void InsertStep() override;
    void RemoveStep() override;

    float x_ = 0;
    float y_ = 0;
    float width_ = 0;
    float rotation_ = 0;
    bool flipped_ = false;
};

// Gives the separator of the word at the position new text and graphics
// states and rise; its phrase stays the same object, its one space is
// encoded again in the new font.
class ChangeSpaceAction : public PositionedTextAction {
public:
    ChangeSpaceAction(const CharIterator& position, const CText_State& textState, const Math::Matrix& textMatrix,
        const CElement_Graphics_State& graphicsState, float rise);
    ChangeSpaceAction(const CharIterator& position, const TextLocation& templateSeparator);
    ChangeSpaceAction(const CharIterator& position, const TextWordPart& templatePart);
    ~ChangeSpaceAction() override;
    void Redo() override;
    void Undo() override;

private:
    CText_State textState_;
    Math::Matrix textMatrix_;
    CElement_Graphics_State graphicsState_;
    float rise_ = 0;
    std::unique_ptr<CText_State> savedTextState_;
    Math::Matrix savedTextMatrix_;
    std::unique_ptr<CElement_Graphics_State> savedGraphicsState_;
    float savedRise_ = 0;
};

// Moves `count` paragraphs, words or word parts from the from position's
// index to the to position's index; Redo and Undo are the same run, which
// swaps the two positions, so running it again moves the items back.
class MoveItemsAction : public TextAction {
public:
    void Redo() override { Move(); }
    void Undo() override { Move(); }
    MoveItemsAction(const CharIterator& from, const CharIterator& to, int count)
        : TextAction(true, from.GetClampedPage()), from_(from), to_(to), count_(count)
    {
    }

protected:
    virtual void MoveItems() = 0;

    CharIterator from_;
    CharIterator to_;
    int count_ = 0;

private:
    void Move();
};

class MoveParagraphAction : public MoveItemsAction {
public:
    using MoveItemsAction::MoveItemsAction;

private:
    void MoveItems() override;
};

class MoveWordAction : public MoveItemsAction {
public:
    using MoveItemsAction::MoveItemsAction;

private:
    void MoveItems() override;
};

class MoveWordPartAction : public MoveItemsAction {
public:
    using MoveItemsAction::MoveItemsAction;

private:
    void MoveItems() override;
};

// Moves the characters of the part at `from` from the first index on to the
// end of the (empty) part at `to`; Undo moves them back.
class MoveSymbolsAction : public TextAction {
public:
    MoveSymbolsAction(const CharIterator& from, const CharIterator& to, int firstIndex)
        : TextAction(true, from.GetClampedPage()), from_(from), to_(to), firstIndex_(firstIndex)
    {
    }
    void Redo() override;
    void Undo() override;

private:
    CharIterator from_;
    CharIterator to_;
    int firstIndex_ = 0;
};

// Turns a text block's words to a new rotation (degrees); Undo turns them
// back.
class ChangeTextBlockRotate : public TextAction {
public:
    ChangeTextBlockRotate(DocumentPages* pages, int pageIndex, int blockIndex, float rotation)
        : TextAction(true, pageIndex), pages_(pages), blockIndex_(blockIndex), rotation_(rotation)
    {
    }
    void Redo() override;
    void Undo() override;

private:
    std::shared_ptr<TextBlock> Block() const;

    DocumentPages* pages_ = nullptr;
    int blockIndex_ = 0;
    float rotation_ = 0;
    float savedRotation_ = 0;
};

// Changes the font, size and colour of one phrase: the separator's when the
// position is on a separator slot, else the part's. The phrase's symbols
// are encoded again in the new font; Redo and Undo swap the phrase's font,
// symbols, fill colour and size with the stored ones.
class ChangeFontAction : public PositionedTextAction {
public:
    ChangeFontAction(const CharIterator& position, const FontRequest& request);
    ~ChangeFontAction() override;
    void Redo() override;
    void Undo() override;

private:
    std::shared_ptr<CPhrase> Phrase() const;
    void Swap();

    std::unique_ptr<CCore_Font> font_;
    SymbolList symbols_;
    std::shared_ptr<Color> colour_;
    float size_ = -1.0f;
};

// Lays the block at the position out again: kind 0 when run and when
// undone, kind 1 only when undone (the kind is kept in the insert flag).
// Undo first gives the block back the width it had before the layout that
// widened it.
class UpdateTextBlockAction : public PositionedTextAction {
public:
    UpdateTextBlockAction(int kind, const CharIterator& position) : PositionedTextAction(kind != 0, position) {}
    void Redo() override;
    void Undo() override;
    // The centre of the block as last laid out, in page space.
    ActionPosition GetPositionBefore() const override { return {pageIndex_, centreX_, centreY_}; }
    ActionPosition GetPositionAfter() const override { return {pageIndex_, centreX_, centreY_}; }

private:
    void Relayout();

    float centreX_ = 0;
    float centreY_ = 0;
    float savedWidth_ = -1.0f;
};

// Takes a phrase out of its text object or puts it back at its index; the
// same phrase object goes out and comes back.
class PhraseAction : public TextAction {
public:
    PhraseAction(bool insert, TextObject* parent, int index, int pageIndex)
        : TextAction(insert, pageIndex), parent_(parent), index_(index)
    {
    }
    void Redo() override;
    void Undo() override;
    virtual void InsertPhrase();
    virtual void RemovePhrase();

private:
    TextObject* parent_ = nullptr;
    std::shared_ptr<PageElement> phrase_;
    int index_ = -1;
};

// The compound that runs its parts first to last both ways lives beside
// MultipleAction (navigation/RollableAction.h).

// Removes the text block at the position (page and block) with its phrases
// from their text objects; Undo puts the very block and phrases back.
class RemoveTextBlocksAction : public MultipleAction {
public:
    explicit RemoveTextBlocksAction(const CharIterator& position) : position_(position)
    {
        pageIndex_ = position.GetClampedPage();
    }
    void Redo() override;
    void Undo() override;

private:
    CharIterator position_;
    std::shared_ptr<TextBlock> removed_;
};

// Merges `count` consecutive blocks from the position's block on into one
// block built from copies of their phrases; Undo brings the removed blocks
// and their phrases back and drops the copies.
class MergeTextBlocksAction : public TextAction {
public:
    MergeTextBlocksAction(const CharIterator& position, int count)
        : TextAction(false, position.GetClampedPage()), position_(position), count_(count)
    {
    }
    ~MergeTextBlocksAction() override;
    void Redo() override;
    void Undo() override;

private:
    CharIterator position_;
    int count_ = 0;
    std::unique_ptr<MultipleAction> removal_;
};

// Builds a page's text blocks again from its content; Undo gives back the
// block list it replaced.
class UpdateTextBlocksAction : public TextAction {
public:
    UpdateTextBlocksAction(DocumentPages* pages, int pageIndex) : TextAction(true, pageIndex), pages_(pages) {}
    void Redo() override;
    void Undo() override;

private:
    DocumentPages* pages_ = nullptr;
    std::vector<std::shared_ptr<TextBlock>> saved_;
    bool savedChanged_ = false;
};

} // namespace Core
