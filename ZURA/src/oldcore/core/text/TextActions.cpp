/*
 * Carries out and takes back edits of a page's text, from single symbols up to whole blocks. An
 * edit may touch two structures that have to agree: the tree of blocks, paragraphs, words and
 * parts, reached by the indices of a CharIterator, and the phrases held by the text objects of the
 * page content. Insertions and removals share one pair of steps, where the removal saves what the
 * insertion later needs. As places are kept as indices, an action must run on the same arrangement
 * it was made for, so a list of actions has to be undone from its end.
 */
#include "text/TextActions.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "text/TextBlockAssembler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace Core {

namespace {

// Mutable access to the model at an iterator's indices.
TextBlock& ActionBlockAt(const CharIterator& at)
{
    // Dereferenced unchecked, so the iterator must stand on an existing block.
    return *at.GetTextBlock();
}

TextParagraph& ActionParagraphAt(const CharIterator& at)
{
    // A negative index becomes a huge one in the cast, so at() throws for it just as for an index
    // past the end.
    return ActionBlockAt(at).paragraphs.at(static_cast<std::size_t>(at.GetParagraphIndex()));
}

TextWord& ActionWordAt(const CharIterator& at)
{
    return ActionParagraphAt(at).words.at(static_cast<std::size_t>(at.GetWordIndex()));
}

// The reference points into a vector and goes stale once an item is added to or taken from the
// lists above it, so the steps look it up anew on each run.
TextWordPart& ActionPartAt(const CharIterator& at)
{
    return ActionWordAt(at).parts.at(static_cast<std::size_t>(at.GetPartIndex()));
}

// Before the index; past the end appends.
template <class Item>
void InsertClamped(std::vector<Item>& items, int index, Item item)
{
    // A negative index counts as 0. In a list of three, index 7 becomes 3 and appends.
    const auto at = std::min(static_cast<std::size_t>(index < 0 ? 0 : index), items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

// Moves `count` items from the from index of one list to the to index of
// another (or the same), keeping their order.
template <class Item>
void MoveCountedItems(std::vector<Item>& from, int fromIndex, std::vector<Item>& to, int toIndex, int count)
{
    // The source index stays put because erasing closes the gap, while the target index moves on.
    // Taking 2 items from index 1 of A B C to index 1 of X Y gives X B Y, then X B C Y, and leaves
    // A.
    for (int i = 0; i < count; ++i) {
        Item item = std::move(from.at(static_cast<std::size_t>(fromIndex)));
        from.erase(from.begin() + fromIndex);
        InsertClamped(to, toIndex + i, std::move(item));
    }
}

// Parts are whole phrases (text extraction splits phrases at spaces), so
// character i of a part is symbol i of its phrase.
void RenumberPartCharacters(TextWordPart& part)
{
    // The references hold symbol numbers, so a symbol put in or taken out shifts those after it.
    // The list is built afresh: three symbols give the numbers 0, 1 and 2.
    part.characters.clear();
    const auto count = static_cast<std::uint32_t>(part.phrase->GetSymbols().size());
    for (std::uint32_t i = 0; i < count; ++i)
        part.characters.push_back(TextCharRef{part.phrase, i});
}

// An index past the end appends. The advances and the character references both follow from the
// symbol list, so both are brought up to date before returning.
void PartInsertSymbol(TextWordPart& part, std::size_t index, CSymbol symbol)
{
    SymbolList& symbols = part.phrase->GetSymbols();
    const std::size_t at = index < symbols.size() ? index : symbols.size();
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(at), std::move(symbol));
    part.phrase->UpdateAdvances();
    RenumberPartCharacters(part);
}

// A run of symbols in one go: the phrase's advances and the part's
// characters are worked out once, not once for every symbol.
void PartInsertSymbols(TextWordPart& part, std::size_t index, std::vector<CSymbol>& run)
{
    SymbolList& symbols = part.phrase->GetSymbols();
    const std::size_t at = index < symbols.size() ? index : symbols.size();
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(run.begin()),
        std::make_move_iterator(run.end()));
    // The symbols were moved from, so the emptied list tells the caller that the phrase has them
    // now. SymbolAction::InsertStep relies on this to do nothing when its run has already been put
    // in.
    run.clear();
    part.phrase->UpdateAdvances();
    RenumberPartCharacters(part);
}

// Takes at most what is there: index 2 and count 5 in a phrase of four symbols give two. An index
// at or past the end gives an empty run and leaves the phrase as it was.
std::vector<CSymbol> PartTakeSymbols(TextWordPart& part, std::size_t index, std::size_t count)
{
    SymbolList& symbols = part.phrase->GetSymbols();
    if (index >= symbols.size())
        return {};
    const auto first = symbols.begin() + static_cast<std::ptrdiff_t>(index);
    const auto last = first + static_cast<std::ptrdiff_t>(std::min(count, symbols.size() - index));
    // The symbols are moved out before the erase, which drops the emptied ones and makes both
    // iterators invalid.
    std::vector<CSymbol> run(std::make_move_iterator(first), std::make_move_iterator(last));
    symbols.erase(first, last);
    part.phrase->UpdateAdvances();
    RenumberPartCharacters(part);
    return run;
}

// Gives nothing for an index past the end, which PartAppendSymbol accepts, so the two can be
// chained without a test between them.
std::optional<CSymbol> PartTakeSymbol(TextWordPart& part, std::size_t index)
{
    SymbolList& symbols = part.phrase->GetSymbols();
    if (index >= symbols.size())
        return std::nullopt;
    std::optional<CSymbol> symbol = std::move(symbols[index]);
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(index));
    part.phrase->UpdateAdvances();
    RenumberPartCharacters(part);
    return symbol;
}

void PartAppendSymbol(TextWordPart& part, std::optional<CSymbol> symbol)
{
    if (symbol)
        PartInsertSymbol(part, part.phrase->GetSymbols().size(), std::move(*symbol));
}

// Gives -1 for a phrase in no text object. MakePhrase does not look at the index when there is no
// parent, so the value does no harm there.
int PhraseIndexInParent(const CPhrase& phrase)
{
    return phrase.GetParent() ? phrase.GetParent()->IndexOf(&phrase) : -1;
}

// Where a new phrase goes in the text object of a separator: a made-up
// separator goes at its anchor's index (the end when the anchor is not a
// child), a real one at its own phrase's index.
int SeparatorInsertIndex(const TextLocation& separator, TextObject* parent)
{
    if (!parent)
        return -1;
    if (separator.syntheticPhrase) {
        const int index = separator.anchor ? parent->IndexOf(separator.anchor.get()) : -1;
        return index >= 0 ? index : static_cast<int>(parent->GetChildren().size());
    }
    return parent->IndexOf(separator.character.phrase.get());
}

// The text object that SeparatorInsertIndex counts in. Null when the separator has neither an
// anchor nor a phrase to ask, or when that phrase is in no text object.
TextObject* SeparatorParent(const TextLocation& separator)
{
    if (separator.syntheticPhrase)
        return separator.anchor ? separator.anchor->GetParent() : nullptr;
    return separator.character.phrase ? separator.character.phrase->GetParent() : nullptr;
}

// The separator's phrase holds one symbol: it becomes a space in the
// phrase's current font.
void ReencodeSeparatorSpace(CPhrase& phrase)
{
    SymbolList& symbols = phrase.GetSymbols();
    // The old symbol carries a code of the font it was made with, so it is replaced rather than
    // kept. The caller must have set the phrase's text state before this.
    if (!symbols.empty())
        symbols.erase(symbols.begin());
    InsertSeparatorSpace(phrase);
    phrase.UpdateAdvances();
}

// The length of the matrix's second row times the font size, without regard to sign, so rotated
// and flipped text measures alike. With c = 3, d = 4 and font size 2 it is 5 * 2 = 10.
float EffectiveSize(const CPhrase& phrase)
{
    const Math::Matrix& element = phrase.GetMatrix();
    return std::sqrt(element.c * element.c + element.d * element.d) * std::fabs(phrase.GetTextState().font.size);
}

} // namespace

// ---- common ----

std::shared_ptr<Page> TextAction::FetchPage(DocumentPages* pages, int pageIndex)
{
    // Null without a document or when no page comes back. The callers here take that as nothing to
    // do.
    return pages ? pages->GetPageAndQueueLoad(pageIndex) : nullptr;
}

// The page is fetched only to make sure it is there; the steps themselves reach the model through
// position_. An action made for insertion and one made for removal differ in which step they run
// first.
void PositionedTextAction::Run(bool insert)
{
    if (!FetchPage(position_.GetPages(), pageIndex_))
        return;
    if (insert)
        InsertStep();
    else
        RemoveStep();
}

// Leaves the description used up. The parent is a plain pointer that keeps no text object alive,
// so it is dropped together with the states once they have served.
void PhraseDescription::Clear()
{
    parent = nullptr;
    index = -1;
    textState.reset();
    textMatrix = Math::Matrix();
    graphicsState.reset();
    rise = -1000.0f;
}

// Makes a phrase without symbols, which the caller has to fill. States that were not set fall back
// to default ones.
std::shared_ptr<CPhrase> PhraseDescription::MakePhrase() const
{
    auto phrase = std::make_shared<CPhrase>(parent, textState.value_or(CText_State{}),
        graphicsState.value_or(CElement_Graphics_State{}));
    phrase->SetTextMatrix(textMatrix);
    // With a parent the phrase enters the page content here, so the caller only has to put it in
    // the text tree. Without one it belongs to the tree alone.
    if (parent)
        parent->InsertElement(index, phrase);
    return phrase;
}

// ---- symbols ----

SymbolAction::SymbolAction(const CharIterator& position, std::u16string_view unicodes)
    : PositionedTextAction(true, position), count_(0)
{
    const CPhrase& phrase = *position.GetWordPart().phrase;
    const CText_State& state = phrase.GetTextState();
    // Without a font there are no codes to write: the run stays empty with a count of 0, and both
    // steps return at once.
    if (!state.font.font)
        return;
    symbols_.reserve(unicodes.size());
    // The codes are those of the font the phrase has now, so the action has to be made after any
    // font change that is to come before it.
    for (const char16_t unicode : unicodes)
        symbols_.emplace_back(state, state.font.font->GetCodeForUnicode(unicode));
    // Kept apart from the list, which InsertStep empties. Inserting three symbols at character 2
    // leaves a count of 3, by which RemoveStep later takes symbols 2, 3 and 4.
    count_ = symbols_.size();
}

SymbolAction::SymbolAction(const CharIterator& position, char16_t unicode)
    : SymbolAction(position, std::u16string_view(&unicode, 1))
{
}

SymbolAction::SymbolAction(const CharIterator& position) : PositionedTextAction(false, position) {}

SymbolAction::~SymbolAction() = default;

void SymbolAction::InsertStep()
{
    if (symbols_.empty())
        return;
    PartInsertSymbols(ActionPartAt(position_), static_cast<std::size_t>(position_.GetCharacterIndex()), symbols_);
}

void SymbolAction::RemoveStep()
{
    if (count_ == 0)
        return;
    // The symbols are taken back as they are at this moment, so a later InsertStep puts in the
    // very ones that were removed.
    symbols_ =
        PartTakeSymbols(ActionPartAt(position_), static_cast<std::size_t>(position_.GetCharacterIndex()), count_);
}

// ---- word parts ----

WordPartAction::WordPartAction(const CharIterator& position, TextObject* parent, int index,
    const CText_State& textState, const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState,
    float rise)
    : PositionedTextAction(true, position)
{
    description_.parent = parent;
    description_.index = index;
    description_.textState = textState;
    description_.textMatrix = textMatrix;
    description_.graphicsState = graphicsState;
    description_.rise = rise;
}

WordPartAction::WordPartAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templatePart.phrase;
    description_.parent = phrase.GetParent();
    // One past the template, so that the new phrase follows it in the content: a template at index
    // 3 gives 4. For a template in no text object this comes to 0, which goes unused as there is
    // no parent.
    description_.index = PhraseIndexInParent(phrase) + 1;
    description_.textState = phrase.GetTextState();
    description_.textMatrix = phrase.GetTextMatrix();
    description_.graphicsState = phrase.GetFullGraphicsState();
    description_.rise = templatePart.rise;
}

WordPartAction::WordPartAction(const CharIterator& position) : PositionedTextAction(false, position)
{
    // A removal has nothing to describe yet; RemoveStep fills in the description and the gap
    // before InsertStep reads them.
    description_.Clear();
    gapAfter_ = -1000.0f;
}

void WordPartAction::InsertStep()
{
    // MakePhrase also inserts the phrase in its text object, so this one line changes the content
    // and the lines below change the tree.
    TextWordPart part(description_.MakePhrase(), description_.rise);
    part.gapAfter = gapAfter_;
    InsertClamped(ActionWordAt(position_).parts, position_.GetPartIndex(), std::move(part));
    description_.Clear();
}

// Saves the phrase's states and place but not its symbols: InsertStep makes an empty phrase from
// them. Text that is to come back on undo must be taken out by an action of its own first.
void WordPartAction::RemoveStep()
{
    auto& parts = ActionWordAt(position_).parts;
    const auto at = static_cast<std::size_t>(position_.GetPartIndex());
    const TextWordPart& part = parts.at(at);
    CPhrase& phrase = *part.phrase;
    description_.parent = phrase.GetParent();
    // Read while the phrase is still a child of its text object; after RemoveElement there would
    // be no place to find.
    description_.index = PhraseIndexInParent(phrase);
    description_.textState = phrase.GetTextState();
    description_.textMatrix = phrase.GetTextMatrix();
    description_.graphicsState = phrase.GetFullGraphicsState();
    description_.rise = part.rise;
    gapAfter_ = part.gapAfter;
    if (description_.parent)
        description_.parent->RemoveElement(&phrase);
    // Comes last, because the part holds the phrase that the lines above still refer to, and the
    // part itself is a reference into this vector.
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---- words ----

WordAction::WordAction(const CharIterator& position, TextObject* parent, int index, const CText_State& textState,
    const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise)
    : PositionedTextAction(true, position)
{
    description_.parent = parent;
    description_.index = index;
    description_.textState = textState;
    description_.textMatrix = textMatrix;
    description_.graphicsState = graphicsState;
    description_.rise = rise;
}

WordAction::WordAction(const CharIterator& position, const TextLocation& templateSeparator)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templateSeparator.character.phrase;
    if (templateSeparator.syntheticPhrase) {
        // A made-up separator stays made up: it is in no content, and its
        // font may have no space to write (code 0 would show a wrong glyph).
        syntheticPhrase_ = std::make_shared<CPhrase>(phrase);
        // A made-up separator has no index in the content; the anchor is the phrase that tells
        // where it belongs.
        anchor_ = templateSeparator.anchor;
        // Only the rise goes through the description here. InsertStep tests syntheticPhrase_ first
        // and then makes no phrase from the description.
        description_.rise = templateSeparator.rise;
        return;
    }
    description_.parent = SeparatorParent(templateSeparator);
    // Worked out from the parent found in the line above, so the two must stay in this order.
    description_.index = SeparatorInsertIndex(templateSeparator, description_.parent);
    description_.textState = phrase.GetTextState();
    description_.textMatrix = phrase.GetTextMatrix();
    description_.graphicsState = phrase.GetFullGraphicsState();
    description_.rise = templateSeparator.rise;
}

WordAction::WordAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templatePart.phrase;
    description_.parent = phrase.GetParent();
    // The template's own index, not the one after it as for a new word part, so the space takes
    // its place ahead of the template in the content.
    description_.index = PhraseIndexInParent(phrase);
    description_.textState = phrase.GetTextState();
    description_.textMatrix = phrase.GetTextMatrix();
    description_.graphicsState = phrase.GetFullGraphicsState();
    description_.rise = templatePart.rise;
}

WordAction::WordAction(const CharIterator& position) : PositionedTextAction(false, position)
{
    description_.Clear();
    // Marks the advance as not set, which InsertStep reads as 0. RemoveStep replaces it with the
    // separator's own.
    extraAdvance_ = -1000.0f;
}

// Puts in a word that has a separator but no parts; those have to be moved or inserted by further
// actions. The separator is either the kept made-up phrase, which stays out of the content, or a
// new phrase placed in the text object.
void WordAction::InsertStep()
{
    TextWord word;
    if (syntheticPhrase_) {
        word.separator.character = TextCharRef{syntheticPhrase_, 0};
        word.separator.rise = description_.rise;
        word.separator.syntheticPhrase = syntheticPhrase_;
        word.separator.anchor = anchor_;
    } else {
        std::shared_ptr<CPhrase> phrase = description_.MakePhrase();
        // MakePhrase gives no symbols, and the separator refers to symbol 0 of its phrase, so the
        // space must be written before the word is used.
        InsertSeparatorSpace(*phrase);
        phrase->UpdateAdvances();
        word.separator.character = TextCharRef{phrase, 0};
        word.separator.rise = description_.rise;
    }
    word.separator.extraAdvance = extraAdvance_ > -1000.0f ? extraAdvance_ : 0.0f;
    InsertClamped(ActionParagraphAt(position_).words, position_.GetWordIndex(), std::move(word));
    description_.Clear();
    // RemoveStep sets this only for a made-up separator. If an old one stayed, the next InsertStep
    // would take the wrong branch for a real separator.
    syntheticPhrase_.reset();
    anchor_.reset();
    extraAdvance_ = 0;
}

// Only the separator is saved, not the parts of the word, so parts that are to survive must have
// been moved away or removed by their own actions before.
void WordAction::RemoveStep()
{
    TextParagraph& paragraph = ActionParagraphAt(position_);
    const auto at = static_cast<std::size_t>(position_.GetWordIndex());
    const TextLocation& separator = paragraph.words.at(at).separator;
    description_.rise = separator.rise;
    extraAdvance_ = separator.extraAdvance;
    if (separator.syntheticPhrase) {
        // The phrase is in no content, so there is nothing to take out, and the same object
        // returns on the next InsertStep.
        syntheticPhrase_ = separator.syntheticPhrase;
        anchor_ = separator.anchor;
    } else if (const auto& phrase = separator.character.phrase) {
        description_.parent = phrase->GetParent();
        description_.index = PhraseIndexInParent(*phrase);
        description_.textState = phrase->GetTextState();
        description_.textMatrix = phrase->GetTextMatrix();
        description_.graphicsState = phrase->GetFullGraphicsState();
        if (description_.parent)
            description_.parent->RemoveElement(phrase.get());
    }
    // Last, as the separator read above is a reference into the word taken out here.
    paragraph.TakeWord(at);
}

// ---- paragraphs ----

ParagraphAction::ParagraphAction(const CharIterator& position, const TextParagraph& attributes)
    : PositionedTextAction(true, position), attributes_(TextParagraph::CopyAttributes(attributes))
{
}

ParagraphAction::ParagraphAction(const CharIterator& position) : PositionedTextAction(false, position) {}

void ParagraphAction::InsertStep()
{
    // Inserts a copy and keeps attributes_, so the step can be repeated. Words come in afterwards,
    // through MoveWordAction or WordAction.
    InsertClamped(ActionBlockAt(position_).paragraphs, position_.GetParagraphIndex(),
        TextParagraph::CopyAttributes(attributes_));
}

void ParagraphAction::RemoveStep()
{
    TextBlock& block = ActionBlockAt(position_);
    const auto at = static_cast<std::size_t>(position_.GetParagraphIndex());
    // Copied anew before the paragraph goes, so that changes made to its attributes since it was
    // inserted come back too.
    attributes_ = TextParagraph::CopyAttributes(block.paragraphs.at(at));
    block.TakeParagraph(at);
}

// ---- text blocks ----

TextBlockAction::TextBlockAction(const CharIterator& position, const Math::Point& origin, float width, float rotation)
    : PositionedTextAction(true, position), x_(origin.x), y_(origin.y), width_(width), rotation_(rotation)
{
}

TextBlockAction::TextBlockAction(const CharIterator& position) : PositionedTextAction(false, position) {}

void TextBlockAction::InsertStep()
{
    // Builds a new block from the saved frame alone; its paragraphs are the business of other
    // actions.
    auto block = std::make_shared<TextBlock>(Math::Point(x_, y_), width_, rotation_, flipped_);
    position_.GetPage()->InsertTextBlock(static_cast<std::size_t>(position_.GetBlockIndex()), std::move(block));
}

void TextBlockAction::RemoveStep()
{
    const auto page = position_.GetPage();
    const auto index = static_cast<std::size_t>(position_.GetBlockIndex());
    // A negative index fails this test as well, since the cast makes it huge. The saved frame is
    // then left as it was.
    if (index >= page->GetTextBlockCount())
        return;
    const auto block = page->GetTextBlock(index);
    // The frame is read at the time of removal, not taken from the constructor, so a width changed
    // by a layout in between is the one restored.
    x_ = block->x;
    y_ = block->y;
    width_ = block->width;
    rotation_ = block->rotation;
    flipped_ = block->flipped;
    page->EraseTextBlock(index);
}

// ---- separators ----

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const CText_State& textState,
    const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise)
    : PositionedTextAction(true, position),
      textState_(textState),
      textMatrix_(textMatrix),
      graphicsState_(graphicsState),
      rise_(rise)
{
}

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const TextLocation& templateSeparator)
    : PositionedTextAction(true, position),
      textState_(templateSeparator.character.phrase->GetTextState()),
      textMatrix_(templateSeparator.character.phrase->GetTextMatrix()),
      graphicsState_(templateSeparator.character.phrase->GetFullGraphicsState()),
      rise_(templateSeparator.rise)
{
}

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position),
      textState_(templatePart.phrase->GetTextState()),
      textMatrix_(templatePart.phrase->GetTextMatrix()),
      graphicsState_(templatePart.phrase->GetFullGraphicsState()),
      rise_(templatePart.rise)
{
}

// The unique_ptr members need the full types of the states they destroy, which are known here.
ChangeSpaceAction::~ChangeSpaceAction() = default;

// Changes the separator's phrase in place, so its position in the content stays the same. The old
// states must be saved first, as the setters below overwrite them.
void ChangeSpaceAction::Redo()
{
    if (!FetchPage(position_.GetPages(), pageIndex_))
        return;
    TextLocation& separator = ActionWordAt(position_).separator;
    CPhrase& phrase = *separator.character.phrase;
    savedTextState_ = std::make_unique<CText_State>(phrase.GetTextState());
    savedTextMatrix_ = phrase.GetTextMatrix();
    savedGraphicsState_ = std::make_unique<CElement_Graphics_State>(phrase.GetFullGraphicsState());
    savedRise_ = separator.rise;
    phrase.SetTextState(textState_);
    phrase.SetTextMatrix(textMatrix_);
    phrase.GetMatrix() = graphicsState_.matrix;
    phrase.SetGraphicsState(graphicsState_);
    // After SetTextState, because the space is encoded in the font the phrase has at this point.
    ReencodeSeparatorSpace(phrase);
    separator.rise = rise_;
}

void ChangeSpaceAction::Undo()
{
    // The saved text state doubles as the sign that Redo has run, so an Undo without a Redo before
    // it changes nothing.
    if (!FetchPage(position_.GetPages(), pageIndex_) || !savedTextState_)
        return;
    TextLocation& separator = ActionWordAt(position_).separator;
    CPhrase& phrase = *separator.character.phrase;
    phrase.SetTextState(*savedTextState_);
    phrase.SetTextMatrix(savedTextMatrix_);
    phrase.GetMatrix() = savedGraphicsState_->matrix;
    phrase.SetGraphicsState(*savedGraphicsState_);
    // The former symbol was not saved: with the old font back in place, the space is simply
    // encoded again.
    ReencodeSeparatorSpace(phrase);
    separator.rise = savedRise_;
    savedTextState_.reset();
    savedGraphicsState_.reset();
}

// ---- moves ----

void MoveItemsAction::Move()
{
    if (!FetchPage(from_.GetPages(), pageIndex_))
        return;
    MoveItems();
    // Turns the action round, so that the next call takes the items back. Two words moved from
    // index 3 of one paragraph to index 0 of the next are then moved from 0 to 3.
    std::swap(from_, to_);
}

void MoveParagraphAction::MoveItems()
{
    MoveCountedItems(ActionBlockAt(from_).paragraphs, from_.GetParagraphIndex(), ActionBlockAt(to_).paragraphs,
        to_.GetParagraphIndex(), count_);
}

void MoveWordAction::MoveItems()
{
    MoveCountedItems(ActionParagraphAt(from_).words, from_.GetWordIndex(), ActionParagraphAt(to_).words,
        to_.GetWordIndex(), count_);
}

// Only the tree changes: the phrases keep their places in the text objects, and the parts'
// character references stay valid because they point to the phrases.
void MoveWordPartAction::MoveItems()
{
    MoveCountedItems(ActionWordAt(from_).parts, from_.GetPartIndex(), ActionWordAt(to_).parts, to_.GetPartIndex(),
        count_);
}

void MoveSymbolsAction::Redo()
{
    if (!FetchPage(from_.GetPages(), pageIndex_))
        return;
    TextWordPart& from = ActionPartAt(from_);
    TextWordPart& to = ActionPartAt(to_);
    const auto first = static_cast<std::size_t>(firstIndex_);
    // Takes the symbol at the same index each time, as the rest close up. With first index 2,
    // "hello" keeps "he" and the other part gets "l", "l" and "o" in order. The two parts must be
    // different ones, or the loop would never shorten the first.
    while (from.phrase->GetSymbols().size() > first)
        PartAppendSymbol(to, PartTakeSymbol(from, first));
}

void MoveSymbolsAction::Undo()
{
    if (!FetchPage(from_.GetPages(), pageIndex_))
        return;
    TextWordPart& from = ActionPartAt(from_);
    TextWordPart& to = ActionPartAt(to_);
    // Empties the second part from its front, so that part must have had no symbols of its own
    // before Redo; they would go over to the first part too.
    while (!to.phrase->GetSymbols().empty())
        PartAppendSymbol(from, PartTakeSymbol(to, 0));
}

// ---- rotation ----

std::shared_ptr<TextBlock> ChangeTextBlockRotate::Block() const
{
    // The block is looked up on each run instead of being held. Without a page or a block at the
    // index, Redo and Undo change nothing.
    const auto page = FetchPage(pages_, pageIndex_);
    if (!page || blockIndex_ < 0 || static_cast<std::size_t>(blockIndex_) >= page->GetTextBlockCount())
        return nullptr;
    return page->GetTextBlock(static_cast<std::size_t>(blockIndex_));
}

void ChangeTextBlockRotate::Redo()
{
    insert_ = false;
    if (const auto block = Block()) {
        // Saved before the turn, since RotateWords is given the angle to end at and Undo needs the
        // former one.
        savedRotation_ = block->rotation;
        block->RotateWords(rotation_);
    }
}

void ChangeTextBlockRotate::Undo()
{
    insert_ = true;
    if (const auto block = Block())
        block->RotateWords(savedRotation_);
}

// ---- font, size and colour ----

ChangeFontAction::ChangeFontAction(const CharIterator& position, const FontRequest& request)
    : PositionedTextAction(true, position)
{
    const std::shared_ptr<CPhrase> phrase = Phrase();
    const FontInfo current = phrase->GetFontInfo();
    FontInfo wanted = current;
    bool changeFont = false;
    // A family takes precedence: the phrase then keeps its current style, and the requested style
    // counts only when no family is given.
    if (request.HasFamily()) {
        wanted.family = request.family;
        wanted.fontFormat = request.fontFormat;
        changeFont = true;
    } else if (request.style != -1) {
        wanted.style = request.style;
        changeFont = true;
    }
    if (changeFont) {
        const auto page = position.GetPage();
        std::shared_ptr<FontResource> font;
        if (page && page->GetResources())
            font = page->GetResources()->GetRepository().FindFont(FontKey{wanted.family, wanted.fontFormat},
                wanted.style < 0 ? 0 : wanted.style);
        // When no font is found, font_ stays empty and Swap leaves the font alone, while colour
        // and size are still applied.
        if (font) {
            font_ = std::make_unique<CCore_Font>(phrase->GetTextState().font);
            font_->font = font;
            // The rest of the font record is copied from the phrase, but the substitute mark and
            // the resource name went with the old font.
            font_->substitute = false;
            font_->resourceName.clear();
            CText_State state = phrase->GetTextState();
            // The symbols are encoded again from their unicodes, one for one, so the part's
            // character references still fit after the exchange. Swap puts in the whole list, so
            // the phrase's symbols must not change between this point and Redo.
            state.font = *font_;
            for (const auto& symbol : phrase->GetSymbols())
                symbols_.emplace_back(state, font, symbol.unicode);
        }
    }
    if (request.HasColour()) {
        // The bytes run blue, green, red: 0, 128, 255 gives red 1, green about 0.5 and blue 0.
        // Three equal bytes make a grey instead, so 51, 51, 51 becomes grey 0.2.
        const float red = request.colour[2] / 255.0f;
        const float green = request.colour[1] / 255.0f;
        const float blue = request.colour[0] / 255.0f;
        colour_ = request.colour[0] == request.colour[1] && request.colour[1] == request.colour[2]
            ? Color::MakeGray(red)
            : Color::MakeRgb(red, green, blue);
    }
    if (request.size > 0)
        size_ = request.size;
}

ChangeFontAction::~ChangeFontAction() = default;

std::shared_ptr<CPhrase> ChangeFontAction::Phrase() const
{
    const TextWord& word = ActionWordAt(position_);
    const auto part = static_cast<std::size_t>(position_.GetPartIndex());
    // A part index outside the list means the word's separator: in a word of two parts, index 2
    // gives the separator's phrase, and so does -1.
    return part < word.parts.size() ? word.parts[part].phrase : word.separator.character.phrase;
}

void ChangeFontAction::Redo()
{
    insert_ = false;
    Swap();
}

void ChangeFontAction::Undo()
{
    insert_ = true;
    Swap();
}

// Exchanges what the action holds with what the phrase has, so one call applies the change and the
// next takes it back. Nothing else may change the same properties in between.
void ChangeFontAction::Swap()
{
    const std::shared_ptr<CPhrase> phrase = Phrase();
    if (!phrase)
        return;
    if (font_) {
        SymbolList symbols = std::move(phrase->GetSymbols());
        phrase->SetSymbols(std::move(symbols_));
        symbols_ = std::move(symbols);
        // Only these three members change hands. The font size in the same record is left alone,
        // as it is dealt with separately below.
        std::swap(phrase->ChangeTextState().font.font, font_->font);
        std::swap(phrase->ChangeTextState().font.resourceName, font_->resourceName);
        std::swap(phrase->ChangeTextState().font.substitute, font_->substitute);
    }
    if (colour_) {
        std::shared_ptr<Color> colour = phrase->GetGraphicsState().fillColor;
        phrase->SetFillColor(std::move(colour_));
        colour_ = std::move(colour);
    }
    if (size_ > 0) {
        // Measured before scaling. For a phrase of size 12 and a request of 18, Redo scales to 18
        // and keeps 12; Undo scales to 12 and keeps 18.
        const float old = EffectiveSize(*phrase);
        phrase->ScaleToFontSize(size_);
        size_ = old;
    }
    // New symbols or a new size change the advances; a colour alone does not.
    if (font_ || size_ > 0)
        phrase->UpdateAdvances();
}

// ---- layout ----

void UpdateTextBlockAction::Redo()
{
    // Kind 1 (held as a set insert flag) only lays out on undo.
    if (!insert_)
        Relayout();
}

void UpdateTextBlockAction::Undo()
{
    // Lays out whatever the kind. When a list is undone from its end, an action of kind 1 placed
    // ahead of the edits thus lays out the block after they have been taken back.
    Relayout();
}

void UpdateTextBlockAction::Relayout()
{
    const auto page = FetchPage(position_.GetPages(), pageIndex_);
    if (!page || position_.IsAtEnd())
        return;
    const auto blockIndex = static_cast<std::size_t>(position_.GetBlockIndex());
    if (blockIndex >= page->GetTextBlockCount())
        return;
    TextBlock& block = *page->GetTextBlock(blockIndex);
    // Layout may change the width, so the width from before the last layout is put back first; -1
    // means it did not change. If a layout widens 200 to 230, 200 is kept, and the next run starts
    // from 200 again.
    if (savedWidth_ != -1.0f)
        block.width = savedWidth_;
    const float before = block.width;
    block.Layout(true);
    savedWidth_ = block.width == before ? -1.0f : before;
    // Taken after the layout, when the size is final. The block's y is its top edge and y grows
    // upwards: x 100, y 700, width 200 and height 50 give (200, 675) before the turn to page
    // coordinates.
    const Math::Point centre = block.PointToPage(Math::Point(block.x + block.width / 2, block.y - block.height / 2));
    centreX_ = centre.x;
    centreY_ = centre.y;
    page->SetTextChanged(true);
}

// ---- phrases and block lists ----

void PhraseAction::Redo()
{
    if (insert_)
        InsertPhrase();
    else
        RemovePhrase();
}

void PhraseAction::Undo()
{
    if (insert_)
        RemovePhrase();
    else
        InsertPhrase();
}

// Hands the phrase over to the text object and lets go of it, so a second call without a removal
// in between does nothing.
void PhraseAction::InsertPhrase()
{
    if (!parent_ || !phrase_)
        return;
    parent_->InsertElement(index_, std::static_pointer_cast<GraphicsObject>(phrase_));
    phrase_.reset();
}

void PhraseAction::RemovePhrase()
{
    if (!parent_ || index_ < 0 || static_cast<std::size_t>(index_) >= parent_->GetChildren().size())
        return;
    // Held before RemoveElement so that the phrase lives on outside the content. It is found by
    // index alone, so the children must stand as they did when the index was taken.
    phrase_ = parent_->GetChildren()[static_cast<std::size_t>(index_)];
    parent_->RemoveElement(phrase_.get());
}

void RemoveTextBlocksAction::Redo()
{
    const auto page = position_.GetPages() ? position_.GetPages()->GetPageAndQueueLoad(pageIndex_) : nullptr;
    const auto index = static_cast<std::size_t>(position_.GetBlockIndex());
    if (!page || position_.GetBlockIndex() < 0 || index >= page->GetTextBlockCount())
        return;
    const auto block = page->GetTextBlock(index);
    for (const auto& element : block->CollectElements(false)) {
        auto* phrase = static_cast<CPhrase*>(element.get());
        TextObject* parent = phrase->GetParent();
        // The index is looked up just before each removal, when earlier ones have already shifted
        // the rest. Two neighbours at 4 and 5 are both recorded as 4.
        auto action = std::make_unique<PhraseAction>(false, parent, PhraseIndexInParent(*phrase), pageIndex_);
        action->Redo();
        actions_.push_back(std::move(action));
    }
    removed_ = page->EraseTextBlock(index);
}

void RemoveTextBlocksAction::Undo()
{
    const auto page = position_.GetPages() ? position_.GetPages()->GetPageAndQueueLoad(pageIndex_) : nullptr;
    if (!page)
        return;
    if (removed_)
        page->InsertTextBlock(static_cast<std::size_t>(position_.GetBlockIndex()), std::move(removed_));
    // Backwards, so that each index fits again: of two phrases both recorded as 4, the second goes
    // in first and the first then pushes it to 5.
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
        (*it)->Undo();
    actions_.clear();
}

MergeTextBlocksAction::~MergeTextBlocksAction() = default;

// Leaves the original phrases and blocks untouched for Undo: the merged block is built from
// copies, and the originals are taken out whole by one removal for each block.
void MergeTextBlocksAction::Redo()
{
    const auto page = FetchPage(position_.GetPages(), pageIndex_);
    if (!page)
        return;
    removal_ = std::make_unique<MultipleAction>();
    const auto first = static_cast<std::size_t>(position_.GetBlockIndex());
    std::vector<std::shared_ptr<CPhrase>> copies;
    for (int i = 0; i < count_ && first + static_cast<std::size_t>(i) < page->GetTextBlockCount(); ++i) {
        for (const auto& element : page->GetTextBlock(first + static_cast<std::size_t>(i))->CollectElements(false)) {
            const auto& phrase = static_cast<const CPhrase&>(*element);
            auto copy = std::make_shared<CPhrase>(phrase);
            // The copy takes the original's index, so it holds the same place in the content once
            // the original is gone.
            if (TextObject* parent = phrase.GetParent())
                parent->InsertElement(PhraseIndexInParent(phrase), copy);
            copies.push_back(std::move(copy));
        }
    }
    for (int i = 0; i < count_; ++i) {
        // The position is the same each time, because each removal brings the next block to it:
        // blocks 3, 4 and 5 all go as number 3.
        auto removal = std::make_unique<RemoveTextBlocksAction>(position_);
        removal->Redo();
        removal_->Add(std::unique_ptr<RollableAction>(std::move(removal)));
    }
    page->InsertTextBlock(first, BuildTextBlockFromPhrases(std::move(copies)));
    page->SetTextChanged(true);
}

void MergeTextBlocksAction::Undo()
{
    const auto page = FetchPage(position_.GetPages(), pageIndex_);
    if (!page)
        return;
    // The merged block leaves the list first, so that the originals return to their former
    // indices.
    const auto merged = page->EraseTextBlock(static_cast<std::size_t>(position_.GetBlockIndex()));
    if (removal_) {
        // Must run while the copies are still in the content, since the indices were recorded with
        // them there. A copy put at 4 pushed its original to 5; the original returns to 5 and
        // falls back to 4 when the copy goes below.
        removal_->Undo();
        removal_.reset();
    }
    if (merged) {
        for (const auto& element : merged->CollectElements(false)) {
            const auto* phrase = static_cast<const CPhrase*>(element.get());
            if (TextObject* parent = phrase->GetParent())
                parent->RemoveElement(phrase);
        }
    }
    page->SetTextChanged(true);
}

void UpdateTextBlocksAction::Redo()
{
    const auto page = FetchPage(pages_, pageIndex_);
    if (!page)
        return;
    // Saved before the rebuild replaces the list, so that Undo can put these same blocks back.
    saved_ = page->GetTextBlocks();
    page->RebuildTextBlocks();
    savedChanged_ = page->IsTextChanged();
    page->SetTextChanged(true);
}

void UpdateTextBlocksAction::Undo()
{
    const auto page = FetchPage(pages_, pageIndex_);
    if (!page)
        return;
    page->SetTextBlocks(saved_);
    // The mark is not taken off by undoing: a page that counts as changed on either side stays so.
    page->SetTextChanged(page->IsTextChanged() || savedChanged_);
}

} // namespace Core
