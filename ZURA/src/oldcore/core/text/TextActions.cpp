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

#include <cmath>
#include <optional>
#include <utility>

namespace Core {

namespace {

// Mutable access to the model at an iterator's indices.
TextBlock& ActionBlockAt(const CharIterator& at)
{
    return *at.GetTextBlock();
}

TextParagraph& ActionParagraphAt(const CharIterator& at)
{
    return ActionBlockAt(at).paragraphs.at(static_cast<std::size_t>(at.GetParagraphIndex()));
}

TextWord& ActionWordAt(const CharIterator& at)
{
    return ActionParagraphAt(at).words.at(static_cast<std::size_t>(at.GetWordIndex()));
}

TextWordPart& ActionPartAt(const CharIterator& at)
{
    return ActionWordAt(at).parts.at(static_cast<std::size_t>(at.GetPartIndex()));
}

// Before the index; past the end appends.
template <class Item>
void InsertClamped(std::vector<Item>& items, int index, Item item)
{
    const auto at = std::min(static_cast<std::size_t>(index < 0 ? 0 : index), items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

// Moves `count` items from the from index of one list to the to index of
// another (or the same), keeping their order.
template <class Item>
void MoveCountedItems(std::vector<Item>& from, int fromIndex, std::vector<Item>& to, int toIndex, int count)
{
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
    part.characters.clear();
    const auto count = static_cast<std::uint32_t>(part.phrase->GetSymbols().size());
    for (std::uint32_t i = 0; i < count; ++i)
        part.characters.push_back(TextCharRef{part.phrase, i});
}

void PartInsertSymbol(TextWordPart& part, std::size_t index, CSymbol symbol)
{
    SymbolList& symbols = part.phrase->GetSymbols();
    const std::size_t at = index < symbols.size() ? index : symbols.size();
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(at), std::move(symbol));
    part.phrase->UpdateAdvances();
    RenumberPartCharacters(part);
}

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
    if (!symbols.empty())
        symbols.erase(symbols.begin());
    InsertSeparatorSpace(phrase);
    phrase.UpdateAdvances();
}

float EffectiveSize(const CPhrase& phrase)
{
    const Math::Matrix& element = phrase.GetMatrix();
    return std::sqrt(element.c * element.c + element.d * element.d) * std::fabs(phrase.GetTextState().font.size);
}

} // namespace

// ---- common ----

std::shared_ptr<Page> TextAction::FetchPage(DocumentPages* pages, int pageIndex)
{
    return pages ? pages->GetPageAndQueueLoad(pageIndex) : nullptr;
}

void PositionedTextAction::Run(bool insert)
{
    if (!FetchPage(m_position.GetPages(), m_pageIndex))
        return;
    if (insert)
        InsertStep();
    else
        RemoveStep();
}

void PhraseDescription::Clear()
{
    parent = nullptr;
    index = -1;
    textState.reset();
    textMatrix = Math::Matrix();
    graphicsState.reset();
    rise = -1000.0f;
}

std::shared_ptr<CPhrase> PhraseDescription::MakePhrase() const
{
    auto phrase = std::make_shared<CPhrase>(parent, textState.value_or(CText_State{}),
        graphicsState.value_or(CElement_Graphics_State{}));
    phrase->SetTextMatrix(textMatrix);
    if (parent)
        parent->InsertElement(index, phrase);
    return phrase;
}

// ---- symbols ----

SymbolAction::SymbolAction(const CharIterator& position, char16_t unicode) : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *position.GetWordPart().phrase;
    const CText_State& state = phrase.GetTextState();
    if (state.font.font)
        m_symbol.emplace(state, state.font.font->GetCodeForUnicode(unicode));
}

SymbolAction::SymbolAction(const CharIterator& position) : PositionedTextAction(false, position) {}

SymbolAction::~SymbolAction() = default;

void SymbolAction::InsertStep()
{
    if (!m_symbol)
        return;
    PartInsertSymbol(ActionPartAt(m_position), static_cast<std::size_t>(m_position.GetCharacterIndex()),
        std::move(*m_symbol));
    m_symbol.reset();
}

void SymbolAction::RemoveStep()
{
    m_symbol = PartTakeSymbol(ActionPartAt(m_position), static_cast<std::size_t>(m_position.GetCharacterIndex()));
}

// ---- word parts ----

WordPartAction::WordPartAction(const CharIterator& position, TextObject* parent, int index,
    const CText_State& textState, const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState,
    float rise)
    : PositionedTextAction(true, position)
{
    m_description.parent = parent;
    m_description.index = index;
    m_description.textState = textState;
    m_description.textMatrix = textMatrix;
    m_description.graphicsState = graphicsState;
    m_description.rise = rise;
}

WordPartAction::WordPartAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templatePart.phrase;
    m_description.parent = phrase.GetParent();
    m_description.index = PhraseIndexInParent(phrase) + 1;
    m_description.textState = phrase.GetTextState();
    m_description.textMatrix = phrase.GetTextMatrix();
    m_description.graphicsState = phrase.GetFullGraphicsState();
    m_description.rise = templatePart.rise;
}

WordPartAction::WordPartAction(const CharIterator& position) : PositionedTextAction(false, position)
{
    m_description.Clear();
    m_gapAfter = -1000.0f;
}

void WordPartAction::InsertStep()
{
    TextWordPart part(m_description.MakePhrase(), m_description.rise);
    part.gapAfter = m_gapAfter;
    InsertClamped(ActionWordAt(m_position).parts, m_position.GetPartIndex(), std::move(part));
    m_description.Clear();
}

void WordPartAction::RemoveStep()
{
    auto& parts = ActionWordAt(m_position).parts;
    const auto at = static_cast<std::size_t>(m_position.GetPartIndex());
    const TextWordPart& part = parts.at(at);
    CPhrase& phrase = *part.phrase;
    m_description.parent = phrase.GetParent();
    m_description.index = PhraseIndexInParent(phrase);
    m_description.textState = phrase.GetTextState();
    m_description.textMatrix = phrase.GetTextMatrix();
    m_description.graphicsState = phrase.GetFullGraphicsState();
    m_description.rise = part.rise;
    m_gapAfter = part.gapAfter;
    if (m_description.parent)
        m_description.parent->RemoveElement(&phrase);
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---- words ----

WordAction::WordAction(const CharIterator& position, TextObject* parent, int index, const CText_State& textState,
    const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise)
    : PositionedTextAction(true, position)
{
    m_description.parent = parent;
    m_description.index = index;
    m_description.textState = textState;
    m_description.textMatrix = textMatrix;
    m_description.graphicsState = graphicsState;
    m_description.rise = rise;
}

WordAction::WordAction(const CharIterator& position, const TextLocation& templateSeparator)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templateSeparator.character.phrase;
    if (templateSeparator.syntheticPhrase) {
        // A made-up separator stays made up: it is in no content, and its
        // font may have no space to write (code 0 would show a wrong glyph).
        m_syntheticPhrase = std::make_shared<CPhrase>(phrase);
        m_anchor = templateSeparator.anchor;
        m_description.rise = templateSeparator.rise;
        return;
    }
    m_description.parent = SeparatorParent(templateSeparator);
    m_description.index = SeparatorInsertIndex(templateSeparator, m_description.parent);
    m_description.textState = phrase.GetTextState();
    m_description.textMatrix = phrase.GetTextMatrix();
    m_description.graphicsState = phrase.GetFullGraphicsState();
    m_description.rise = templateSeparator.rise;
}

WordAction::WordAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position)
{
    const CPhrase& phrase = *templatePart.phrase;
    m_description.parent = phrase.GetParent();
    m_description.index = PhraseIndexInParent(phrase);
    m_description.textState = phrase.GetTextState();
    m_description.textMatrix = phrase.GetTextMatrix();
    m_description.graphicsState = phrase.GetFullGraphicsState();
    m_description.rise = templatePart.rise;
}

WordAction::WordAction(const CharIterator& position) : PositionedTextAction(false, position)
{
    m_description.Clear();
    m_extraAdvance = -1000.0f;
}

void WordAction::InsertStep()
{
    TextWord word;
    if (m_syntheticPhrase) {
        word.separator.character = TextCharRef{m_syntheticPhrase, 0};
        word.separator.rise = m_description.rise;
        word.separator.syntheticPhrase = m_syntheticPhrase;
        word.separator.anchor = m_anchor;
    } else {
        std::shared_ptr<CPhrase> phrase = m_description.MakePhrase();
        InsertSeparatorSpace(*phrase);
        phrase->UpdateAdvances();
        word.separator.character = TextCharRef{phrase, 0};
        word.separator.rise = m_description.rise;
    }
    word.separator.extraAdvance = m_extraAdvance > -1000.0f ? m_extraAdvance : 0.0f;
    InsertClamped(ActionParagraphAt(m_position).words, m_position.GetWordIndex(), std::move(word));
    m_description.Clear();
    m_syntheticPhrase.reset();
    m_anchor.reset();
    m_extraAdvance = 0;
}

void WordAction::RemoveStep()
{
    TextParagraph& paragraph = ActionParagraphAt(m_position);
    const auto at = static_cast<std::size_t>(m_position.GetWordIndex());
    const TextLocation& separator = paragraph.words.at(at).separator;
    m_description.rise = separator.rise;
    m_extraAdvance = separator.extraAdvance;
    if (separator.syntheticPhrase) {
        m_syntheticPhrase = separator.syntheticPhrase;
        m_anchor = separator.anchor;
    } else if (const auto& phrase = separator.character.phrase) {
        m_description.parent = phrase->GetParent();
        m_description.index = PhraseIndexInParent(*phrase);
        m_description.textState = phrase->GetTextState();
        m_description.textMatrix = phrase->GetTextMatrix();
        m_description.graphicsState = phrase->GetFullGraphicsState();
        if (m_description.parent)
            m_description.parent->RemoveElement(phrase.get());
    }
    paragraph.TakeWord(at);
}

// ---- paragraphs ----

ParagraphAction::ParagraphAction(const CharIterator& position, const TextParagraph& attributes)
    : PositionedTextAction(true, position), m_attributes(TextParagraph::CopyAttributes(attributes))
{
}

ParagraphAction::ParagraphAction(const CharIterator& position) : PositionedTextAction(false, position) {}

void ParagraphAction::InsertStep()
{
    InsertClamped(ActionBlockAt(m_position).paragraphs, m_position.GetParagraphIndex(),
        TextParagraph::CopyAttributes(m_attributes));
}

void ParagraphAction::RemoveStep()
{
    TextBlock& block = ActionBlockAt(m_position);
    const auto at = static_cast<std::size_t>(m_position.GetParagraphIndex());
    m_attributes = TextParagraph::CopyAttributes(block.paragraphs.at(at));
    block.TakeParagraph(at);
}

// ---- text blocks ----

TextBlockAction::TextBlockAction(const CharIterator& position, const Math::Point& origin, float width, float rotation)
    : PositionedTextAction(true, position), m_x(origin.x), m_y(origin.y), m_width(width), m_rotation(rotation)
{
}

TextBlockAction::TextBlockAction(const CharIterator& position) : PositionedTextAction(false, position) {}

void TextBlockAction::InsertStep()
{
    auto block = std::make_shared<TextBlock>(Math::Point(m_x, m_y), m_width, m_rotation, m_flipped);
    m_position.GetPage()->InsertTextBlock(static_cast<std::size_t>(m_position.GetBlockIndex()), std::move(block));
}

void TextBlockAction::RemoveStep()
{
    const auto page = m_position.GetPage();
    const auto index = static_cast<std::size_t>(m_position.GetBlockIndex());
    if (index >= page->GetTextBlockCount())
        return;
    const auto block = page->GetTextBlock(index);
    m_x = block->x;
    m_y = block->y;
    m_width = block->width;
    m_rotation = block->rotation;
    m_flipped = block->flipped;
    page->EraseTextBlock(index);
}

// ---- separators ----

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const CText_State& textState,
    const Math::Matrix& textMatrix, const CElement_Graphics_State& graphicsState, float rise)
    : PositionedTextAction(true, position),
      m_textState(textState),
      m_textMatrix(textMatrix),
      m_graphicsState(graphicsState),
      m_rise(rise)
{
}

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const TextLocation& templateSeparator)
    : PositionedTextAction(true, position),
      m_textState(templateSeparator.character.phrase->GetTextState()),
      m_textMatrix(templateSeparator.character.phrase->GetTextMatrix()),
      m_graphicsState(templateSeparator.character.phrase->GetFullGraphicsState()),
      m_rise(templateSeparator.rise)
{
}

ChangeSpaceAction::ChangeSpaceAction(const CharIterator& position, const TextWordPart& templatePart)
    : PositionedTextAction(true, position),
      m_textState(templatePart.phrase->GetTextState()),
      m_textMatrix(templatePart.phrase->GetTextMatrix()),
      m_graphicsState(templatePart.phrase->GetFullGraphicsState()),
      m_rise(templatePart.rise)
{
}

ChangeSpaceAction::~ChangeSpaceAction() = default;

void ChangeSpaceAction::Redo()
{
    if (!FetchPage(m_position.GetPages(), m_pageIndex))
        return;
    TextLocation& separator = ActionWordAt(m_position).separator;
    CPhrase& phrase = *separator.character.phrase;
    m_savedTextState = std::make_unique<CText_State>(phrase.GetTextState());
    m_savedTextMatrix = phrase.GetTextMatrix();
    m_savedGraphicsState = std::make_unique<CElement_Graphics_State>(phrase.GetFullGraphicsState());
    m_savedRise = separator.rise;
    phrase.SetTextState(m_textState);
    phrase.SetTextMatrix(m_textMatrix);
    phrase.GetMatrix() = m_graphicsState.matrix;
    phrase.SetGraphicsState(m_graphicsState);
    ReencodeSeparatorSpace(phrase);
    separator.rise = m_rise;
}

void ChangeSpaceAction::Undo()
{
    if (!FetchPage(m_position.GetPages(), m_pageIndex) || !m_savedTextState)
        return;
    TextLocation& separator = ActionWordAt(m_position).separator;
    CPhrase& phrase = *separator.character.phrase;
    phrase.SetTextState(*m_savedTextState);
    phrase.SetTextMatrix(m_savedTextMatrix);
    phrase.GetMatrix() = m_savedGraphicsState->matrix;
    phrase.SetGraphicsState(*m_savedGraphicsState);
    ReencodeSeparatorSpace(phrase);
    separator.rise = m_savedRise;
    m_savedTextState.reset();
    m_savedGraphicsState.reset();
}

// ---- moves ----

void MoveItemsAction::Move()
{
    if (!FetchPage(m_from.GetPages(), m_pageIndex))
        return;
    MoveItems();
    std::swap(m_from, m_to);
}

void MoveParagraphAction::MoveItems()
{
    MoveCountedItems(ActionBlockAt(m_from).paragraphs, m_from.GetParagraphIndex(), ActionBlockAt(m_to).paragraphs,
        m_to.GetParagraphIndex(), m_count);
}

void MoveWordAction::MoveItems()
{
    MoveCountedItems(ActionParagraphAt(m_from).words, m_from.GetWordIndex(), ActionParagraphAt(m_to).words,
        m_to.GetWordIndex(), m_count);
}

void MoveWordPartAction::MoveItems()
{
    MoveCountedItems(ActionWordAt(m_from).parts, m_from.GetPartIndex(), ActionWordAt(m_to).parts, m_to.GetPartIndex(),
        m_count);
}

void MoveSymbolsAction::Redo()
{
    if (!FetchPage(m_from.GetPages(), m_pageIndex))
        return;
    TextWordPart& from = ActionPartAt(m_from);
    TextWordPart& to = ActionPartAt(m_to);
    const auto first = static_cast<std::size_t>(m_firstIndex);
    while (from.phrase->GetSymbols().size() > first)
        PartAppendSymbol(to, PartTakeSymbol(from, first));
}

void MoveSymbolsAction::Undo()
{
    if (!FetchPage(m_from.GetPages(), m_pageIndex))
        return;
    TextWordPart& from = ActionPartAt(m_from);
    TextWordPart& to = ActionPartAt(m_to);
    while (!to.phrase->GetSymbols().empty())
        PartAppendSymbol(from, PartTakeSymbol(to, 0));
}

// ---- rotation ----

std::shared_ptr<TextBlock> ChangeTextBlockRotate::Block() const
{
    const auto page = FetchPage(m_pages, m_pageIndex);
    if (!page || m_blockIndex < 0 || static_cast<std::size_t>(m_blockIndex) >= page->GetTextBlockCount())
        return nullptr;
    return page->GetTextBlock(static_cast<std::size_t>(m_blockIndex));
}

void ChangeTextBlockRotate::Redo()
{
    m_insert = false;
    if (const auto block = Block()) {
        m_savedRotation = block->rotation;
        block->RotateWords(m_rotation);
    }
}

void ChangeTextBlockRotate::Undo()
{
    m_insert = true;
    if (const auto block = Block())
        block->RotateWords(m_savedRotation);
}

// ---- font, size and colour ----

ChangeFontAction::ChangeFontAction(const CharIterator& position, const FontRequest& request)
    : PositionedTextAction(true, position)
{
    const std::shared_ptr<CPhrase> phrase = Phrase();
    const FontInfo current = phrase->GetFontInfo();
    FontInfo wanted = current;
    bool changeFont = false;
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
        if (font) {
            m_font = std::make_unique<CCore_Font>(phrase->GetTextState().font);
            m_font->font = font;
            m_font->substitute = false;
            m_font->resourceName.clear();
            CText_State state = phrase->GetTextState();
            state.font = *m_font;
            for (const auto& symbol : phrase->GetSymbols())
                m_symbols.emplace_back(state, font, symbol.unicode);
        }
    }
    if (request.HasColour()) {
        const float red = request.colour[2] / 255.0f;
        const float green = request.colour[1] / 255.0f;
        const float blue = request.colour[0] / 255.0f;
        m_colour = request.colour[0] == request.colour[1] && request.colour[1] == request.colour[2]
            ? Color::MakeGray(red)
            : Color::MakeRgb(red, green, blue);
    }
    if (request.size > 0)
        m_size = request.size;
}

ChangeFontAction::~ChangeFontAction() = default;

std::shared_ptr<CPhrase> ChangeFontAction::Phrase() const
{
    const TextWord& word = ActionWordAt(m_position);
    const auto part = static_cast<std::size_t>(m_position.GetPartIndex());
    return part < word.parts.size() ? word.parts[part].phrase : word.separator.character.phrase;
}

void ChangeFontAction::Redo()
{
    m_insert = false;
    Swap();
}

void ChangeFontAction::Undo()
{
    m_insert = true;
    Swap();
}

void ChangeFontAction::Swap()
{
    const std::shared_ptr<CPhrase> phrase = Phrase();
    if (!phrase)
        return;
    if (m_font) {
        SymbolList symbols = std::move(phrase->GetSymbols());
        phrase->SetSymbols(std::move(m_symbols));
        m_symbols = std::move(symbols);
        std::swap(phrase->ChangeTextState().font.font, m_font->font);
        std::swap(phrase->ChangeTextState().font.resourceName, m_font->resourceName);
        std::swap(phrase->ChangeTextState().font.substitute, m_font->substitute);
    }
    if (m_colour) {
        std::shared_ptr<Color> colour = phrase->GetGraphicsState().fillColor;
        phrase->SetFillColor(std::move(m_colour));
        m_colour = std::move(colour);
    }
    if (m_size > 0) {
        const float old = EffectiveSize(*phrase);
        phrase->ScaleToFontSize(m_size);
        m_size = old;
    }
    if (m_font || m_size > 0)
        phrase->UpdateAdvances();
}

// ---- layout ----

void UpdateTextBlockAction::Redo()
{
    // Kind 1 (held as a set insert flag) only lays out on undo.
    if (!m_insert)
        Relayout();
}

void UpdateTextBlockAction::Undo()
{
    Relayout();
}

void UpdateTextBlockAction::Relayout()
{
    const auto page = FetchPage(m_position.GetPages(), m_pageIndex);
    if (!page || m_position.IsAtEnd())
        return;
    const auto blockIndex = static_cast<std::size_t>(m_position.GetBlockIndex());
    if (blockIndex >= page->GetTextBlockCount())
        return;
    TextBlock& block = *page->GetTextBlock(blockIndex);
    if (m_savedWidth != -1.0f)
        block.width = m_savedWidth;
    const float before = block.width;
    block.Layout(true);
    m_savedWidth = block.width == before ? -1.0f : before;
    const Math::Point centre = block.PointToPage(Math::Point(block.x + block.width / 2, block.y - block.height / 2));
    m_centreX = centre.x;
    m_centreY = centre.y;
    page->SetTextChanged(true);
}

// ---- phrases and block lists ----

void PhraseAction::Redo()
{
    if (m_insert)
        InsertPhrase();
    else
        RemovePhrase();
}

void PhraseAction::Undo()
{
    if (m_insert)
        RemovePhrase();
    else
        InsertPhrase();
}

void PhraseAction::InsertPhrase()
{
    if (!m_parent || !m_phrase)
        return;
    m_parent->InsertElement(m_index, std::static_pointer_cast<GraphicsObject>(m_phrase));
    m_phrase.reset();
}

void PhraseAction::RemovePhrase()
{
    if (!m_parent || m_index < 0 || static_cast<std::size_t>(m_index) >= m_parent->GetChildren().size())
        return;
    m_phrase = m_parent->GetChildren()[static_cast<std::size_t>(m_index)];
    m_parent->RemoveElement(m_phrase.get());
}

void RemoveTextBlocksAction::Redo()
{
    const auto page = m_position.GetPages() ? m_position.GetPages()->GetPageAndQueueLoad(m_pageIndex) : nullptr;
    const auto index = static_cast<std::size_t>(m_position.GetBlockIndex());
    if (!page || m_position.GetBlockIndex() < 0 || index >= page->GetTextBlockCount())
        return;
    const auto block = page->GetTextBlock(index);
    for (const auto& element : block->CollectElements(false)) {
        auto* phrase = static_cast<CPhrase*>(element.get());
        TextObject* parent = phrase->GetParent();
        auto action = std::make_unique<PhraseAction>(false, parent, PhraseIndexInParent(*phrase), m_pageIndex);
        action->Redo();
        m_actions.push_back(std::move(action));
    }
    m_removed = page->EraseTextBlock(index);
}

void RemoveTextBlocksAction::Undo()
{
    const auto page = m_position.GetPages() ? m_position.GetPages()->GetPageAndQueueLoad(m_pageIndex) : nullptr;
    if (!page)
        return;
    if (m_removed)
        page->InsertTextBlock(static_cast<std::size_t>(m_position.GetBlockIndex()), std::move(m_removed));
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it)
        (*it)->Undo();
    m_actions.clear();
}

MergeTextBlocksAction::~MergeTextBlocksAction() = default;

void MergeTextBlocksAction::Redo()
{
    const auto page = FetchPage(m_position.GetPages(), m_pageIndex);
    if (!page)
        return;
    m_removal = std::make_unique<MultipleAction>();
    const auto first = static_cast<std::size_t>(m_position.GetBlockIndex());
    std::vector<std::shared_ptr<CPhrase>> copies;
    for (int i = 0; i < m_count && first + static_cast<std::size_t>(i) < page->GetTextBlockCount(); ++i) {
        for (const auto& element : page->GetTextBlock(first + static_cast<std::size_t>(i))->CollectElements(false)) {
            const auto& phrase = static_cast<const CPhrase&>(*element);
            auto copy = std::make_shared<CPhrase>(phrase);
            if (TextObject* parent = phrase.GetParent())
                parent->InsertElement(PhraseIndexInParent(phrase), copy);
            copies.push_back(std::move(copy));
        }
    }
    for (int i = 0; i < m_count; ++i) {
        auto removal = std::make_unique<RemoveTextBlocksAction>(m_position);
        removal->Redo();
        m_removal->Add(std::unique_ptr<RollableAction>(std::move(removal)));
    }
    page->InsertTextBlock(first, BuildTextBlockFromPhrases(std::move(copies)));
    page->SetTextChanged(true);
}

void MergeTextBlocksAction::Undo()
{
    const auto page = FetchPage(m_position.GetPages(), m_pageIndex);
    if (!page)
        return;
    const auto merged = page->EraseTextBlock(static_cast<std::size_t>(m_position.GetBlockIndex()));
    if (m_removal) {
        m_removal->Undo();
        m_removal.reset();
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
    const auto page = FetchPage(m_pages, m_pageIndex);
    if (!page)
        return;
    m_saved = page->GetTextBlocks();
    page->RebuildTextBlocks();
    m_savedChanged = page->IsTextChanged();
    page->SetTextChanged(true);
}

void UpdateTextBlocksAction::Undo()
{
    const auto page = FetchPage(m_pages, m_pageIndex);
    if (!page)
        return;
    page->SetTextBlocks(m_saved);
    page->SetTextChanged(page->IsTextChanged() || m_savedChanged);
}

} // namespace Core
