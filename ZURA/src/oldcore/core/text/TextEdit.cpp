/*
 * Edits the text blocks of pages through rollable actions and hands each edit back as a compound
 * that can be undone. A position is a set of indices; a part index equal to the word's part count
 * means the word's separator. The helpers read what they need, build actions and carry them out
 * before returning, so a later helper sees the text as the previous one left it. Insertions take
 * their font, matrices, rise and parent from a neighbouring phrase. The deleting and inserting
 * operations change the content first and lay out the block at the caret after it, and they move
 * the iterators passed in.
 */
#include "text/TextEdit.h"

#include "base/Matrix.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "cos/PDFObject.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "resources/Repository.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace Core {
namespace TextEdit {

namespace {

// An iterator on the same page list at other indices.
CharIterator EditAt(const CharIterator& base, int block, int paragraph, int word, int part, int character)
{
    // The indices are passed on unchecked here, which lets callers name places an action has yet
    // to create, such as the word after the last one.
    return CharIterator(base.GetPages(), base.GetPageIndex(), block, paragraph, word, part, character);
}

CharIterator EditWithWord(const CharIterator& base, int word, int part, int character)
{
    return EditAt(base, base.GetBlockIndex(), base.GetParagraphIndex(), word, part, character);
}

CharIterator EditWithPart(const CharIterator& base, int part, int character)
{
    return EditWithWord(base, base.GetWordIndex(), part, character);
}

// Runs the action at once and hands it on.
template <class Action>
std::unique_ptr<Action> RunNow(std::unique_ptr<Action> action)
{
    // The action has already run when it is added to a compound, so a compound of such actions is
    // returned without a Redo; compounds made of plain actions call Redo once themselves.
    action->Redo();
    return action;
}

void AddTo(MultipleAction& compound, std::unique_ptr<RollableAction> action)
{
    compound.Add(std::move(action));
}

// Tab and carriage return are looked up as spaces.
char16_t GlyphLookupCharacter(char16_t character)
{
    // Line feed is mapped as well. Mapped this way, a break asks only for a font with a space and
    // not for one that shows a control character.
    return character == 9 || character == 10 || character == 13 ? char16_t(32) : character;
}

bool FontHasGlyph(const std::shared_ptr<FontResource>& font, char16_t character)
{
    return font && font->HasGlyphForUnicode(GlyphLookupCharacter(character));
}

std::uint32_t PackedColour(const std::array<std::uint8_t, 4>& colour)
{
    return static_cast<std::uint32_t>(colour[0]) | (static_cast<std::uint32_t>(colour[1]) << 8)
        | (static_cast<std::uint32_t>(colour[2]) << 16) | (static_cast<std::uint32_t>(colour[3]) << 24);
}

// What a new item (part, word or separator) is modelled on: a phrase, the
// rise, and where its phrase goes in the template's text object.
struct EditTemplate {
    std::shared_ptr<CPhrase> phrase;
    float rise = 0;
    TextObject* parent = nullptr;
    int index = -1;
};

EditTemplate TemplateOfPart(const TextWordPart& part)
{
    EditTemplate result{part.phrase, part.rise, part.phrase->GetParent(), -1};
    // The place right behind the part's phrase: a phrase at child 4 gives index 5. Without a
    // parent the index stays -1.
    if (result.parent)
        result.index = result.parent->IndexOf(part.phrase.get()) + 1;
    return result;
}

EditTemplate TemplateOfSeparator(const TextLocation& separator)
{
    EditTemplate result{separator.character.phrase, separator.rise, nullptr, -1};
    // A synthetic phrase is placed through its anchor: right behind it, or at the end of the
    // children when the anchor is not among them. Any other separator gives its own place, so the
    // new item comes before it. An anchor at child 2 gives 3, while a separator phrase at child 5
    // gives 5.
    if (separator.syntheticPhrase) {
        result.parent = separator.anchor ? separator.anchor->GetParent() : nullptr;
        if (result.parent) {
            const int index = result.parent->IndexOf(separator.anchor.get());
            result.index = index >= 0 ? index + 1 : static_cast<int>(result.parent->GetChildren().size());
        }
    } else if (separator.character.phrase) {
        result.parent = separator.character.phrase->GetParent();
        if (result.parent)
            result.index = result.parent->IndexOf(separator.character.phrase.get());
    }
    return result;
}

// The states a new item takes from its template in the request and font:
// unchanged when the font is the template's and the request asks for
// nothing else; otherwise the template's states with the font replaced,
// the size made the requested size on the page and, for a word part, the
// requested colour (black without one).
struct EditStates {
    CText_State text;
    Math::Matrix textMatrix;
    CElement_Graphics_State graphics;
};

EditStates StatesLike(const EditTemplate& model, const FontRequest& request, const std::shared_ptr<FontResource>& font,
    bool wordPart)
{
    const CPhrase& phrase = *model.phrase;
    EditStates states{phrase.GetTextState(), phrase.GetTextMatrix(), phrase.GetFullGraphicsState()};
    if (font && font == phrase.GetTextState().font.font && !DescriptionsDiffer(phrase.GetFontInfo(), request))
        return states;
    if (font) {
        states.text.font.font = font;
        // The resource name and the substitute mark describe the replaced font and must not go
        // along with the new one.
        states.text.font.resourceName.clear();
        states.text.font.substitute = false;
    }
    if (request.size > 0) {
        // The matrix scales the font size, so the request is divided by that scale: size 12 under
        // a scale of 2 is stored as 6. A scale near zero would blow the quotient up, so the
        // requested size is then taken as it is.
        const Math::Matrix& m = phrase.GetMatrix();
        const float scale = std::sqrt(m.c * m.c + m.d * m.d);
        states.text.font.size = std::fabs(scale) < 0.00001f ? request.size : request.size / scale;
    }
    if (wordPart) {
        // Colour bytes come in the order blue, green, red, which is why the indices run backwards.
        // Separators keep the template's colour.
        states.graphics.fillColor = request.HasColour()
            ? Color::MakeRgb(request.colour[2] / 255.0f, request.colour[1] / 255.0f, request.colour[0] / 255.0f)
            : Color::MakeGray(0);
    }
    return states;
}

// This one runs at once, unlike the two makers below, which hand back an action still to be run by
// the caller's compound.
std::unique_ptr<RollableAction> InsertWordPart(const CharIterator& at, const EditTemplate& model,
    const FontRequest& request, const std::shared_ptr<FontResource>& font)
{
    const EditStates states = StatesLike(model, request, font, true);
    return RunNow(std::make_unique<WordPartAction>(at, model.parent, model.index, states.text, states.textMatrix,
        states.graphics, model.rise));
}

// An empty word at the position, its separator modelled on the template.
std::unique_ptr<RollableAction> MakeWordLike(const CharIterator& at, const EditTemplate& model,
    const FontRequest& request, const std::shared_ptr<FontResource>& font)
{
    const EditStates states = StatesLike(model, request, font, false);
    return std::make_unique<WordAction>(at, model.parent, model.index, states.text, states.textMatrix, states.graphics,
        model.rise);
}

// The word at the position gets a separator modelled on the template.
std::unique_ptr<RollableAction> MakeSeparatorLike(const CharIterator& at, const EditTemplate& model,
    const FontRequest& request, const std::shared_ptr<FontResource>& font)
{
    const EditStates states = StatesLike(model, request, font, false);
    return std::make_unique<ChangeSpaceAction>(at, states.text, states.textMatrix, states.graphics, model.rise);
}

} // namespace

// ---- font choice ----

bool DescriptionsDiffer(const FontInfo& current, const FontRequest& requested)
{
    // Only what the request sets is compared: a style of -1, a size of 0 or less and a missing
    // family or colour count as agreement, so an empty request never differs.
    if (requested.HasFamily() && (requested.fontFormat != current.fontFormat || requested.family != current.family))
        return true;
    if (requested.style != -1 && requested.style != current.style)
        return true;
    if (requested.size > 0 && requested.size != current.size)
        return true;
    return requested.HasColour() && PackedColour(requested.colour) != PackedColour(current.colour);
}

std::shared_ptr<FontResource> FindFontForDescription(Repository& repository, const FontRequest& request)
{
    std::shared_ptr<FontResource> font;
    // A family is looked up only together with a style; with either missing, the system default is
    // tried first. The result is null when the last fallback has no font either.
    if (request.HasFamily() && request.style != -1) {
        font = repository.FindFont(FontKey{request.family, request.fontFormat}, request.style);
        if (!font)
            font = repository.GetDefaultFont();
    } else {
        font = repository.GetDefaultSystemFont();
        if (!font)
            font = repository.GetDefaultFont();
    }
    return font;
}

std::shared_ptr<FontResource> ChooseFontForCharacter(Repository& repository, FontRequest& request, char16_t character)
{
    const char16_t lookup = GlyphLookupCharacter(character);
    std::shared_ptr<FontResource> font = FindFontForDescription(repository, request);
    if (FontHasGlyph(font, lookup))
        return font;
    int kind = 0;
    std::shared_ptr<FontResource> found = repository.FindFontForCharacter(lookup, kind, font);
    if (!found)
        throw AbsentProperSystemFontException();
    // The request is rewritten to the font found, so that actions built from it describe the font
    // really used; size and colour stay as asked. A caller that needs the first wish again must
    // keep a copy, as InsertText does.
    const FontKey key = found->GetFamilyName();
    request.family = key.name;
    request.fontFormat = key.number;
    request.style = found->GetStyle();
    if (kind == 3)
        request.substituted = 1;
    return found;
}

namespace {

// `StyleAvailable`: a style alone is applied only where the phrase's
// family has that face (the repository answers the nearest style for a
// missing one).
bool StyleAvailable(Repository& repository, const FontRequest& request, const CPhrase& phrase)
{
    if (request.style == -1 || request.HasFamily())
        return true;
    const auto& current = phrase.GetTextState().font.font;
    if (!current)
        return false;
    const auto font = repository.FindFont(current->GetFamilyName(), request.style);
    return font && font->GetStyle() == request.style;
}

// Whether the family's font in the phrase's style shows every character of
// the phrase.
bool FontCoversPhrase(Repository& repository, const FontRequest& request, const CPhrase& phrase)
{
    const FontInfo current = phrase.GetFontInfo();
    auto font = repository.FindFont(FontKey{request.family, request.fontFormat}, current.style < 0 ? 0 : current.style);
    if (!font)
        font = repository.GetDefaultFont();
    for (const auto& symbol : phrase.GetSymbols()) {
        if (!FontHasGlyph(font, symbol.unicode))
            return false;
    }
    return true;
}

// ---- inserting ----

// Splits the part at the iterator (inside it): a new part shaped like it
// takes the characters from the iterator on; the iterator moves to the new
// part's start.
std::unique_ptr<MultipleAction> SplitPart(CharIterator& at)
{
    auto compound = std::make_unique<MultipleAction>();
    const CharIterator next = EditWithPart(at, at.GetPartIndex() + 1, 0);
    // The new part has to exist before symbols can move into it. Splitting "hello" at 2 leaves
    // "he" and puts "llo" at the next part index; the parts behind it move up by one, so positions
    // held elsewhere in the word need adjusting.
    AddTo(*compound, std::make_unique<WordPartAction>(next, at.GetWordPart()));
    AddTo(*compound, std::make_unique<MoveSymbolsAction>(at, next, at.GetCharacterIndex()));
    compound->Redo();
    at = next;
    return compound;
}

// A new part in the font at the insertion point: after the template part,
// between the halves of a split part, or before the first part.
void InsertPartInFont(CharIterator& point, MultipleAction& compound, const FontRequest& request,
    const std::shared_ptr<FontResource>& font)
{
    CharIterator w = point;
    const TextWordPart& part = w.GetWord().parts.at(static_cast<std::size_t>(w.GetPartIndex()));
    // The template is read before the split, so its index still names the place right behind the
    // first half's phrase.
    const EditTemplate model = TemplateOfPart(part);
    if (w.GetCharacterIndex() >= static_cast<int>(part.characters.size()))
        w = EditWithPart(w, w.GetPartIndex() + 1, 0);
    else if (w.GetCharacterIndex() != 0)
        AddTo(compound, SplitPart(w));
    point = w;
    AddTo(compound, InsertWordPart(point, model, request, font));
}

// Inserts a run of characters (none a word break) at the caret in the
// font, in one part; the caret moves after the last.
std::unique_ptr<MultipleAction> InsertSymbols(CharIterator& at, std::u16string_view unicodes,
    const FontRequest& request, const std::shared_ptr<FontResource>& font, CharIterator* out)
{
    auto compound = std::make_unique<MultipleAction>();
    CharIterator point = at;
    EditTemplate model;
    bool newPart = false;
    const TextWord& word = at.GetWord();
    if (at.GetWordIndex() == 0 && at.GetPartIndex() == 0 && at.GetCharacterIndex() == 0) {
        // The start of a paragraph: join the first part when the fonts match.
        if (!word.HasParts()) {
            model = TemplateOfSeparator(word.separator);
            newPart = true;
        } else {
            model = TemplateOfPart(word.parts.front());
        }
    } else if (at.GetPartIndex() == 0 && at.GetCharacterIndex() == 0) {
        // The start of a later word: a new part modelled on the previous
        // word's separator.
        CharIterator before = at;
        before.Decrement();
        model = TemplateOfSeparator(before.GetWord().separator);
        newPart = true;
    } else if (at.GetCharacterIndex() == 0) {
        // On a separator or at the start of a part: after the character
        // before, in its part.
        CharIterator before = at;
        before.Decrement();
        // A caret at the start of part 1, after a part of five characters, becomes character 5 of
        // part 0, so typed text continues the part before it.
        point = EditWithPart(before, before.GetPartIndex(), before.GetCharacterIndex() + 1);
        model = TemplateOfPart(before.GetWordPart());
    } else {
        model = TemplateOfPart(at.GetWordPart());
    }
    // A fresh part is made where the caret has no part to join. Elsewhere the characters join the
    // part only when the font object matches and the request differs in nothing it sets; otherwise
    // they get a part of their own.
    if (newPart) {
        if (point.GetPartIndex() == 0 && point.GetCharacterIndex() == 0)
            model.index = model.parent ? model.index : -1;
        AddTo(*compound, InsertWordPart(point, model, request, font));
    } else if (font != model.phrase->GetTextState().font.font
        || DescriptionsDiffer(model.phrase->GetFontInfo(), request)) {
        InsertPartInFont(point, *compound, request, font);
    }
    AddTo(*compound, RunNow(std::make_unique<SymbolAction>(point, unicodes)));
    at = point;
    for (std::size_t i = 0; i < unicodes.size(); ++i)
        at.Increment();
    if (out)
        *out = at;
    return compound;
}

// Inserts one character at the caret in the font; the caret moves after it.
std::unique_ptr<MultipleAction> InsertSymbol(CharIterator& at, char16_t unicode, const FontRequest& request,
    const std::shared_ptr<FontResource>& font, CharIterator* out)
{
    return InsertSymbols(at, std::u16string_view(&unicode, 1), request, font, out);
}

// Inserts a word break at the caret (with a paragraph break when asked);
// the caret moves to the start of the word after the break.
std::unique_ptr<MultipleAction> InsertSeparator(CharIterator& at, bool paragraphBreak, const FontRequest& request,
    const std::shared_ptr<FontResource>& font, CharIterator* out)
{
    auto compound = std::make_unique<MultipleAction>();
    // Counts, positions and templates are taken now, while the actions run together at the Redo
    // below; each position therefore names the text as it stands when its own action comes up.
    const int wordIndex = at.GetWordIndex();
    const int part = at.GetPartIndex();
    const int character = at.GetCharacterIndex();
    const TextWord& word = at.GetWord();
    const int parts = static_cast<int>(word.parts.size());
    const CharIterator nextWord = EditWithWord(at, wordIndex + 1, 0, 0);
    const CharIterator thisWord = EditWithWord(at, wordIndex, 0, 0);
    if (part != 0 || character != 0) {
        // The word behind the break keeps the separator the undivided word had, and the front word
        // gets a new one.
        AddTo(*compound, std::make_unique<WordAction>(nextWord, word.separator));
        if (part >= parts) {
            // On the separator: the new empty word takes the old separator.
            AddTo(*compound,
                MakeSeparatorLike(thisWord, TemplateOfPart(word.parts.at(static_cast<std::size_t>(part - 1))), request,
                    font));
        } else if (character != 0) {
            // Breaking "hello" at 2 leaves "he" and starts the next word with "llo". The split
            // adds one part, so after a break in part 1 of 3 the parts at 2 and 3 move, which is
            // the count 3 - 1 = 2.
            const TextWordPart& current = word.parts.at(static_cast<std::size_t>(part));
            AddTo(*compound, MakeSeparatorLike(thisWord, TemplateOfPart(current), request, font));
            const CharIterator split = EditWithPart(at, part + 1, 0);
            AddTo(*compound, std::make_unique<WordPartAction>(split, current));
            AddTo(*compound, std::make_unique<MoveSymbolsAction>(at, split, character));
            AddTo(*compound, std::make_unique<MoveWordPartAction>(split, nextWord, parts - part));
        } else {
            AddTo(*compound,
                MakeSeparatorLike(thisWord, TemplateOfPart(word.parts.at(static_cast<std::size_t>(part - 1))), request,
                    font));
            AddTo(*compound, std::make_unique<MoveWordPartAction>(at, nextWord, parts - part));
        }
    } else if (wordIndex != 0) {
        // At a word's start an empty word is put in before it, modelled on the separator that ends
        // the word in front.
        CharIterator before = at;
        before.Decrement();
        AddTo(*compound, MakeWordLike(thisWord, TemplateOfSeparator(before.GetWord().separator), request, font));
    } else {
        const EditTemplate model =
            word.HasParts() ? TemplateOfPart(word.parts.front()) : TemplateOfSeparator(word.separator);
        EditTemplate atStart = model;
        // TemplateOfPart names the place behind the phrase; here the new separator has to stand
        // before the first part's phrase, so the phrase's own index is used.
        if (word.HasParts() && atStart.parent)
            atStart.index = atStart.parent->IndexOf(model.phrase.get());
        AddTo(*compound, MakeWordLike(thisWord, atStart, request, font));
    }
    compound->Redo();
    // The new separator, then one step on.
    const int separatorSlot = static_cast<int>(thisWord.GetWord().parts.size());
    // The part count is read after the Redo, since moving parts may have changed it.
    at = EditWithWord(at, wordIndex, separatorSlot, 0);
    at.Increment();
    if (paragraphBreak) {
        // A second compound is needed because it works on the words the first has already made.
        // Both have run by the time they are joined.
        auto breakCompound = std::make_unique<MultipleAction>();
        const TextParagraph& paragraph = at.GetParagraph();
        const TextParagraph attributes = TextParagraph::CopyAttributes(paragraph);
        const int paragraphIndex = at.GetParagraphIndex();
        const CharIterator nextParagraph = EditAt(at, at.GetBlockIndex(), paragraphIndex + 1, 0, 0, 0);
        // The words from the caret to the paragraph's end move over: with 7 words and the caret at
        // word 3, that is 4.
        const int count = static_cast<int>(paragraph.words.size()) - at.GetWordIndex();
        AddTo(*breakCompound, std::make_unique<ParagraphAction>(nextParagraph, attributes));
        AddTo(*breakCompound, std::make_unique<MoveWordAction>(at, nextParagraph, count));
        breakCompound->Redo();
        AddTo(*compound, std::move(breakCompound));
        at = nextParagraph;
    }
    if (out)
        *out = at;
    return compound;
}

// ---- deleting ----

std::unique_ptr<MultipleAction> DeleteSymbol(CharIterator& at)
{
    auto compound = std::make_unique<MultipleAction>();
    // Counted before anything runs. Deleting the only character takes the part away too, and the
    // caret's index then names what followed. Deleting the last character of "abc" would leave the
    // caret past the end, so it goes to the next part index, which may be the separator's.
    const int count = static_cast<int>(at.GetWordPart().characters.size());
    AddTo(*compound, std::make_unique<SymbolAction>(at));
    if (count == 1)
        AddTo(*compound, std::make_unique<WordPartAction>(at));
    else if (at.GetCharacterIndex() == count - 1)
        at = EditWithPart(at, at.GetPartIndex() + 1, 0);
    compound->Redo();
    return compound;
}

// Deletes the separator at the caret: the following word (of the next
// paragraph or block too) joins the current word.
std::unique_ptr<MultipleAction> JoinAtSeparator(CharIterator& at)
{
    auto compound = std::make_unique<MultipleAction>();
    // The join is brought down step by step: blocks become one, then paragraphs, then the parts of
    // the following word join the current word. The caret itself is not moved, so it ends on the
    // first joined part, or on the separator again if there was none.
    CharIterator q = at;
    q.Increment();
    // Counts and the following word are read before anything moves.
    const CharIterator original = EditWithWord(q, q.GetWordIndex(), 0, 0);
    const int followingWords = q.GetWordCount();
    if (q.GetBlockIndex() != at.GetBlockIndex() || q.GetPageIndex() != at.GetPageIndex()) {
        const auto current = at.GetTextBlock();
        const auto following = q.GetTextBlock();
        AddTo(*compound, std::make_unique<UpdateTextBlockAction>(1, q));
        if (!(current->rotation == following->rotation))
            AddTo(*compound,
                std::make_unique<ChangeTextBlockRotate>(at.GetPages(), at.GetClampedPage(), q.GetBlockIndex(),
                    current->rotation));
        // The caret is on its block's last separator here, so the next paragraph index is the end
        // of the block, and all paragraphs of the following block are added there.
        const CharIterator target = EditAt(at, at.GetBlockIndex(), at.GetParagraphIndex() + 1, 0, 0, 0);
        AddTo(*compound,
            std::make_unique<MoveParagraphAction>(EditAt(q, q.GetBlockIndex(), 0, 0, 0, 0), target,
                q.GetParagraphCount()));
        AddTo(*compound, std::make_unique<TextBlockAction>(EditAt(q, q.GetBlockIndex(), 0, 0, 0, 0)));
        // From here q names where the word will be once the queued moves have run, not where it is
        // now.
        q = target;
    }
    if (q.GetParagraphIndex() != at.GetParagraphIndex()) {
        const CharIterator target = EditWithWord(at, at.GetWordIndex() + 1, 0, 0);
        AddTo(*compound,
            std::make_unique<MoveWordAction>(EditAt(q, q.GetBlockIndex(), q.GetParagraphIndex(), 0, 0, 0), target,
                followingWords));
        AddTo(*compound, std::make_unique<ParagraphAction>(q));
        q = target;
    }
    // Read through the position taken at the start, as the word has not moved yet; its separator
    // replaces the deleted one.
    const TextWord& following = original.GetWord();
    AddTo(*compound,
        std::make_unique<ChangeSpaceAction>(EditWithWord(at, at.GetWordIndex(), 0, 0), following.separator));
    AddTo(*compound,
        std::make_unique<MoveWordPartAction>(EditWithWord(q, q.GetWordIndex(), 0, 0),
            EditWithWord(at, at.GetWordIndex(), static_cast<int>(at.GetWord().parts.size()), 0),
            static_cast<int>(following.parts.size())));
    AddTo(*compound, std::make_unique<WordAction>(EditWithWord(q, q.GetWordIndex(), 0, 0)));
    compound->Redo();
    return compound;
}

std::unique_ptr<MultipleAction> DeleteCharacter(CharIterator& at)
{
    // A part index below the part count means a character; otherwise the caret is on a separator.
    // A separator at the page's last position is not joined with the next page.
    if (at.GetPartIndex() < static_cast<int>(at.GetWord().parts.size()))
        return DeleteSymbol(at);
    if (!at.IsAtPageLastPosition())
        return JoinAtSeparator(at);
    auto compound = std::make_unique<MultipleAction>();
    if (at.GetBlockIndex() == 0 && at.GetParagraphIndex() == 0 && at.GetWordIndex() == 0 && at.GetPartIndex() == 0
        && at.GetCharacterIndex() == 0) {
        // The page's only text is one empty word: it goes with its
        // paragraph and block.
        AddTo(*compound, std::make_unique<WordAction>(at));
        AddTo(*compound, std::make_unique<ParagraphAction>(at));
        AddTo(*compound, std::make_unique<TextBlockAction>(at));
        // The caret steps off first, because the actions take away the word it stands on.
        at.Increment();
        compound->Redo();
        return compound;
    }
    // Nothing is deleted at the end of a page that still has text: the caret moves on, and the
    // empty compound counts as the step.
    at.Increment();
    return compound;
}

bool SameWord(const CharIterator& a, const CharIterator& b)
{
    return a.GetPageIndex() == b.GetPageIndex() && a.GetBlockIndex() == b.GetBlockIndex()
        && a.GetParagraphIndex() == b.GetParagraphIndex() && a.GetWordIndex() == b.GetWordIndex();
}

bool AtDocumentEnd(const CharIterator& at)
{
    return at.IsAtEnd();
}

// Orders the two iterators, sets both to the smaller and answers the steps
// between them.
std::uint64_t OrderRange(CharIterator& a, CharIterator& b)
{
    if (b < a)
        std::swap(a, b);
    // Counted before anything is deleted, since the end position loses its meaning once text is
    // pulled forward. Both iterators then stand at the start, and deleting there repeatedly uses
    // up the range: "a b" takes three steps, separator included.
    const std::uint64_t count = b.CountStepsFrom(a);
    b = a;
    return count;
}

std::unique_ptr<MultipleAction> DeleteSteps(CharIterator& a, CharIterator& b)
{
    auto compound = std::make_unique<MultipleAction>();
    const std::uint64_t count = OrderRange(a, b);
    for (std::uint64_t i = 0; i < count; ++i)
        AddTo(*compound, DeleteCharacter(b));
    return compound;
}

std::unique_ptr<RollableAction> DeleteCharacterInStep(CharIterator& a, CharIterator& b)
{
    if (a.GetPartIndex() < static_cast<int>(a.GetWord().parts.size()) || !a.IsAtPageLastPosition()) {
        auto result = DeleteCharacter(a);
        b = a;
        return result;
    }
    if (a.GetBlockIndex() == 0 && a.GetParagraphIndex() == 0 && a.GetWordIndex() == 0 && a.GetPartIndex() == 0
        && a.GetCharacterIndex() == 0) {
        auto result = DeleteCharacter(a);
        b = a;
        return result;
    }
    // A page's last position deletes nothing, but the range may go on to the next page. The block
    // left behind is laid out now, because the layout that ends ReplaceRange reaches only the
    // block where the caret stops.
    auto update = RunNow(std::make_unique<UpdateTextBlockAction>(0, a));
    a.Increment();
    return update;
}

std::unique_ptr<RollableAction> LayoutAt(const CharIterator& at)
{
    return RunNow(std::make_unique<UpdateTextBlockAction>(0, at));
}

// Inserts each character of the text at the caret, choosing fonts as
// typing does; line feeds are skipped.
std::unique_ptr<MultipleAction> InsertText(Repository& repository, CharIterator& at, CharIterator* out,
    FontRequest& request, std::u16string_view text)
{
    auto compound = std::make_unique<MultipleAction>();
    // A copy is worked on because font choice overwrites family and style; the caller's request
    // gets back only the substituted mark.
    FontRequest working = request;
    const std::shared_ptr<FontResource> base = FindFontForDescription(repository, working);
    std::shared_ptr<FontResource> current = base;
    const CharIterator start = at;
    const std::optional<CharIterator> startOut = out ? std::optional<CharIterator>(*out) : std::nullopt;
    try {
        for (const char16_t character : text) {
            if (character == 10)
                continue;
            // Three choices in order: the base font, the font last used, a new search. With a base
            // font that lacks "Ж", the text "aЖЖb" needs one search: the second "Ж" reuses the
            // font found and "b" returns to the base.
            if (FontHasGlyph(base, character)) {
                working = request;
                current = base;
            } else if (!FontHasGlyph(current, character)) {
                working = request;
                current = ChooseFontForCharacter(repository, working, character);
                if (working.substituted)
                    request.substituted = 1;
            }
            if (character == 9 || character == 32)
                AddTo(*compound, InsertSeparator(at, false, working, current, out));
            else if (character == 13)
                AddTo(*compound, InsertSeparator(at, true, working, current, out));
            else
                AddTo(*compound, InsertSymbol(at, character, working, current, out));
        }
    } catch (...) {
        // A character no font shows stops the insertion: the characters
        // already inserted are taken out again, so that a failed edit
        // leaves the text as it was and nothing unrecorded behind.
        compound->Undo();
        at = start;
        if (out)
            *out = *startOut;
        throw;
    }
    return compound;
}

} // namespace

// ---- the operations ----

std::unique_ptr<FIFOMultipleAction> DeleteAt(Repository&, CharIterator& at)
{
    auto result = std::make_unique<FIFOMultipleAction>();
    AddTo(*result, DeleteCharacter(at));
    // At the document's end there is no block under the caret to lay out.
    if (!AtDocumentEnd(at))
        AddTo(*result, LayoutAt(at));
    return result;
}

std::unique_ptr<FIFOMultipleAction> DeleteRange(Repository&, CharIterator& a, CharIterator& b)
{
    auto deleted = std::make_unique<MultipleAction>();
    AddTo(*deleted, DeleteSteps(a, b));
    auto result = std::make_unique<FIFOMultipleAction>();
    AddTo(*result, std::move(deleted));
    if (!AtDocumentEnd(b))
        AddTo(*result, LayoutAt(b));
    a = b;
    return result;
}

std::unique_ptr<FIFOMultipleAction> InsertCharacter(Repository& repository, CharIterator& at, char16_t character,
    FontRequest& request)
{
    auto result = std::make_unique<FIFOMultipleAction>();
    // A line feed is answered with an empty compound and leaves caret and request alone.
    if (character == 10)
        return result;
    // The font is chosen before the first edit, so its exception leaves the text untouched. The
    // request may come back naming the covering font.
    const std::shared_ptr<FontResource> font = ChooseFontForCharacter(repository, request, character);
    if (character == 9 || character == 32)
        AddTo(*result, InsertSeparator(at, false, request, font, nullptr));
    else if (character == 13)
        AddTo(*result, InsertSeparator(at, true, request, font, nullptr));
    else
        AddTo(*result, InsertSymbol(at, character, request, font, nullptr));
    AddTo(*result, LayoutAt(at));
    return result;
}

std::unique_ptr<FIFOMultipleAction> InsertString(Repository& repository, CharIterator& at, FontRequest& request,
    std::u16string_view text)
{
    auto result = std::make_unique<FIFOMultipleAction>();
    // The whole text goes in before the single layout. If a character has no font, InsertText has
    // already taken its insertions back when the exception passes through here.
    AddTo(*result, InsertText(repository, at, nullptr, request, text));
    AddTo(*result, LayoutAt(at));
    return result;
}

std::unique_ptr<FIFOMultipleAction> ReplaceRange(Repository& repository, CharIterator& a, CharIterator& b,
    FontRequest& request, std::u16string_view text)
{
    const CharIterator savedA = a;
    const CharIterator savedB = b;
    // The stages are kept apart so that a failure can take them back in reverse order, inserted
    // text before deletion. The deletion stays null for an empty range.
    std::unique_ptr<MultipleAction> deletion;
    std::unique_ptr<MultipleAction> insertion = std::make_unique<MultipleAction>();
    std::unique_ptr<RollableAction> update;
    try {
        if (!(a == b)) {
            deletion = std::make_unique<MultipleAction>();
            const std::uint64_t count = OrderRange(a, b);
            for (std::uint64_t i = 0; i < count; ++i)
                AddTo(*deletion, DeleteCharacterInStep(a, b));
        }
        b = a;
        FontRequest working = request;
        AddTo(*insertion, InsertText(repository, a, &b, working, text));
        if (working.substituted)
            request.substituted = 1;
        // If the text ends on the block's final separator, that separator gets the requested font
        // too. Both ends are equal here, and ChangeFontOfRange widens such a range over a
        // paragraph's last separator.
        if (!a.IsAtEnd() && a.GetPartIndex() >= static_cast<int>(a.GetWord().parts.size())
            && a.IsAtBlockLastPosition()) {
            CharIterator from = b;
            CharIterator to = a;
            AddTo(*insertion, ChangeFontOfRange(repository, from, to, request));
        }
        if (!a.IsAtEnd())
            update = LayoutAt(a);
    } catch (...) {
        if (update)
            update->Undo();
        // A failure in InsertText arrives here with the insertion still empty, as that function
        // takes back its own work; a failure in the font change finds the inserted text recorded
        // and removes it.
        insertion->Undo();
        if (deletion)
            deletion->Undo();
        a = savedA;
        b = savedB;
        throw;
    }
    auto body = std::make_unique<MultipleAction>();
    if (deletion)
        AddTo(*body, std::move(deletion));
    AddTo(*body, std::move(insertion));
    auto result = std::make_unique<FIFOMultipleAction>();
    AddTo(*result, std::move(body));
    if (update)
        AddTo(*result, std::move(update));
    b = a;
    return result;
}

std::unique_ptr<MultipleAction> ChangeFontOfRange(Repository& repository, CharIterator& a, CharIterator& b,
    FontRequest& request)
{
    auto outer = std::make_unique<MultipleAction>();
    auto blockCompound = std::make_unique<MultipleAction>();
    try {
        // The work goes from the smaller position to the larger; the flag lets a and b get back
        // their direction after the splitting.
        const bool swapped = b < a;
        if (swapped)
            std::swap(a, b);
        // Split the parts at the range's ends so that whole parts change.
        if (a.GetCharacterIndex() != 0 && a.GetPartIndex() < static_cast<int>(a.GetWord().parts.size())) {
            // Splitting at a shifts b when both are in one word: with a at 2 and b at 5 of the
            // same part, b becomes character 3 of the new part. In a later part, b only moves up
            // one part index.
            const CharIterator start = a;
            AddTo(*outer, SplitPart(a));
            const bool sameWord = SameWord(b, start);
            if (sameWord && b.GetPartIndex() == start.GetPartIndex())
                b = EditWithPart(b, b.GetPartIndex() + 1, b.GetCharacterIndex() - start.GetCharacterIndex());
            else if (sameWord && b.GetPartIndex() > start.GetPartIndex())
                b = EditWithPart(b, b.GetPartIndex() + 1, b.GetCharacterIndex());
        }
        // SplitPart moves b to the start of the second half, so the range ends between two parts.
        if (!b.IsAtEnd() && b.GetCharacterIndex() != 0 && b.GetPartIndex() < static_cast<int>(b.GetWord().parts.size()))
            AddTo(*outer, SplitPart(b));
        // The paragraph's final separator goes with the range.
        if (!b.IsAtEnd() && b.GetPartIndex() >= static_cast<int>(b.GetWord().parts.size())
            && b.GetWordIndex() == b.GetWordCount() - 1)
            b.Increment();
        if (swapped) {
            CharIterator sa = b, sb = a;
            a = sa;
            b = sb;
        }
        CharIterator start = swapped ? b : a;
        CharIterator end = swapped ? a : b;
        CharIterator blockStart = start;
        // Closes the changes of one block and lays it out. A block without changes is skipped, and
        // a new compound is needed because the old one was moved away.
        auto closeBlock = [&](const CharIterator& at) {
            if (blockCompound->GetCount() == 0)
                return;
            auto closed = std::make_unique<FIFOMultipleAction>();
            AddTo(*closed, std::move(blockCompound));
            AddTo(*closed, LayoutAt(at));
            AddTo(*outer, std::move(closed));
            blockCompound = std::make_unique<MultipleAction>();
        };
        CharIterator slot = EditWithPart(start, start.GetPartIndex(), 0);
        while (slot < end && !slot.IsAtEnd()) {
            if (slot.GetBlockIndex() != blockStart.GetBlockIndex()
                || slot.GetPageIndex() != blockStart.GetPageIndex()) {
                closeBlock(blockStart);
                blockStart = slot;
            }
            const TextWord& word = slot.GetWord();
            const bool onSeparator = slot.GetPartIndex() >= static_cast<int>(word.parts.size());
            const std::shared_ptr<CPhrase> phrase = onSeparator
                ? word.separator.character.phrase
                : word.parts[static_cast<std::size_t>(slot.GetPartIndex())].phrase;
            if (request.HasFamily() && !onSeparator && !FontCoversPhrase(repository, request, *phrase)) {
                // Character by character: runs of the characters a font
                // shows.
                FontRequest target(phrase->GetFontInfo());
                target.Overlay(request);
                const std::shared_ptr<FontResource> targetFont = FindFontForDescription(repository, target);
                std::shared_ptr<FontResource> inUse = targetFont;
                FontRequest working = target;
                std::vector<FontRun> runs;
                std::vector<char16_t> characters;
                // The characters are copied out first because the splits below move symbols out of
                // this phrase.
                for (const auto& symbol : phrase->GetSymbols())
                    characters.push_back(symbol.unicode);
                int runStart = 0;
                int splits = 0;
                for (std::size_t i = 0; i < characters.size(); ++i) {
                    const FontRequest previous = working;
                    if (FontHasGlyph(targetFont, characters[i])) {
                        working = target;
                        inUse = targetFont;
                    } else if (!FontHasGlyph(inUse, characters[i])) {
                        working = target;
                        inUse = ChooseFontForCharacter(repository, working, characters[i]);
                        if (working.substituted)
                            request.substituted = 1;
                    }
                    if (i == 0) {
                        runs.push_back(FontRun{slot, working});
                    } else if (DescriptionsDiffer(previous, working)) {
                        const CharIterator& run = runs.back().position;
                        // The cut is counted from the start of the last run: with changes at 2 and
                        // 5, the first cut is at character 2 and the second at character 3 of the
                        // part that starts at 2.
                        CharIterator cut = EditWithPart(run, run.GetPartIndex(), static_cast<int>(i) - runStart);
                        AddTo(*blockCompound, SplitPart(cut));
                        runs.push_back(FontRun{cut, working});
                        runStart = static_cast<int>(i);
                        ++splits;
                    }
                }
                // The fonts change only after all cuts are made, so each run is a whole part.
                for (const FontRun& run : runs)
                    AddTo(*blockCompound, RunNow(std::make_unique<ChangeFontAction>(run.position, run.request)));
                // Each cut raised the part indices behind it in this word, so the end has to
                // follow. The walk then goes on from the last run, or the new parts would be
                // visited again.
                if (splits && SameWord(end, slot))
                    end = EditWithPart(end, end.GetPartIndex() + splits, end.GetCharacterIndex());
                slot = runs.back().position;
            } else if (StyleAvailable(repository, request, *phrase)) {
                // A style the phrase's family lacks leaves the part as it is, without an error.
                AddTo(*blockCompound, RunNow(std::make_unique<ChangeFontAction>(slot, request)));
            }
            slot.NextPart();
            slot = EditWithPart(slot, slot.GetPartIndex(), 0);
        }
        closeBlock(blockStart);
    } catch (...) {
        // The open block's changes are the newest and are undone first; closed blocks and the
        // splits at the ends follow.
        blockCompound->Undo();
        outer->Undo();
        throw;
    }
    return outer;
}

std::unique_ptr<MultipleAction> CreateTextBlock(Repository& repository, DocumentPages& pages, int pageIndex,
    const Math::Point& point, const FontRequest& request)
{
    const std::shared_ptr<Page> page = pages.GetPage(pageIndex);
    if (!page)
        throw CContent_Stream_Exception(ECE_IndexOutOfRange, "no page at the index");
    const int blockIndex = static_cast<int>(page->GetTextBlockCount());
    const CharIterator position(&pages, pageIndex, blockIndex, 0, 0, 0, 0);
    const float rotation = page->GetPageObject() ? static_cast<float>(page->GetPageObject()->GetRotate()) : 0.0f;
    float sine = 0, cosine = 1;
    Math::GetSinCos(-rotation, sine, cosine);
    // The point is turned back by the page's rotation: with sine -1 and cosine 0, (100, 200)
    // becomes (200, -100).
    const Math::Point origin(point.x * cosine - point.y * sine, point.x * sine + point.y * cosine);

    auto compound = std::make_unique<MultipleAction>();
    AddTo(*compound, std::make_unique<TextBlockAction>(position, origin, 10.0f, rotation));
    TextParagraph attributes;
    attributes.x = point.x;
    attributes.y = point.y;
    AddTo(*compound, std::make_unique<ParagraphAction>(position, attributes));

    auto textObject = std::make_shared<TextObject>(nullptr);
    // Looked at before the write lock is asked for, so a thread that already holds the content
    // gets an error and does not wait for itself.
    if (page->IsContentLockHeldByThisThread())
        throw CContent_Stream_Exception(ECE_ContentLockHeld, "the page's content is held on this thread");
    {
        // The text object is put into the content before the word action, which names it as
        // parent, runs. The braces end the lock before the actions and the layout.
        SequenceWriteLock content(page);
        if (!content.Get())
            throw CContent_Stream_Exception(ECE_BadPage, "the page's content cannot be rewritten");
        content->Add(textObject);
    }
    page->SetModified(true);

    CText_State textState;
    textState.font.font = request.HasFamily()
        ? repository.FindFont(FontKey{request.family, request.fontFormat}, request.style < 0 ? 0 : request.style)
        : repository.GetDefaultFont();
    if (!textState.font.font)
        textState.font.font = repository.GetDefaultFont();
    textState.font.size = request.size > 0 ? request.size : 14.0f;
    CElement_Graphics_State graphicsState;
    graphicsState.fillColor = request.HasColour()
        ? Color::MakeRgb(request.colour[2] / 255.0f, request.colour[1] / 255.0f, request.colour[0] / 255.0f)
        : Color::MakeGray(0);
    // The opposite sign from the one used for the origin: this matrix turns the text along with
    // the page.
    Math::GetSinCos(rotation, sine, cosine);
    graphicsState.matrix = Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
    // The word starts without parts, so its separator gives the caret a place to stand and the
    // first insertion a template.
    AddTo(*compound,
        std::make_unique<WordAction>(position, textObject.get(), 0, textState, graphicsState.matrix, graphicsState,
            0.0f));
    // Block, paragraph and word run in this order since each goes into the one before; the layout
    // comes once all three exist.
    compound->Redo();
    page->GetTextBlock(static_cast<std::size_t>(blockIndex))->Layout(true);
    page->SetTextChanged(true);
    return compound;
}

std::unique_ptr<RemoveTextBlocksAction> RemoveTextBlock(const std::shared_ptr<TextBlock>& block, DocumentPages& pages,
    int pageIndex)
{
    // The block is found by identity; when the page or the block is not there, the action is made
    // with index -1.
    int index = -1;
    if (const auto page = pages.GetPage(pageIndex)) {
        for (std::size_t i = 0; i < page->GetTextBlockCount(); ++i) {
            if (page->GetTextBlock(i) == block)
                index = static_cast<int>(i);
        }
    }
    return RunNow(std::make_unique<RemoveTextBlocksAction>(CharIterator(&pages, pageIndex, index)));
}

std::unique_ptr<MergeTextBlocksAction> MergeTextBlocks(CharIterator& a, CharIterator& b)
{
    if (b < a)
        std::swap(a, b);
    // Both ends are widened to whole blocks, and b becomes an exclusive end: from block 1 to the
    // middle of block 3, b moves to block 4 and 4 - 1 = 3 blocks are merged. A b at a block's very
    // start leaves that block out.
    if (!(a == a.GetBlockStart()))
        a = a.GetBlockStart();
    if (!b.IsAtEnd() && !(b == b.GetBlockStart()))
        b.NextBlock();
    const bool pageStart = b.GetBlockIndex() == 0 && b.GetParagraphIndex() == 0 && b.GetWordIndex() == 0
        && b.GetPartIndex() == 0 && b.GetCharacterIndex() == 0;
    // An end at the first position of another page or at the document's end has no block index on
    // a's page, so that page's block count is used.
    const int end =
        (pageStart && b.GetPageIndex() != a.GetPageIndex()) || b.IsAtEnd() ? a.GetBlockCount() : b.GetBlockIndex();
    auto merge = RunNow(std::make_unique<MergeTextBlocksAction>(a, end - a.GetBlockIndex()));
    a = EditAt(a, a.GetBlockIndex(), 0, 0, 0, 0);
    b = a.GetBlockEnd();
    return merge;
}

// Like the next two, this makes no layout; LayOutBlockAt does that, so several insertions can
// share one.
std::unique_ptr<MultipleAction> InsertSymbolInFont(CharIterator& at, char16_t character, const FontRequest& request,
    const std::shared_ptr<FontResource>& font)
{
    return InsertSymbol(at, character, request, font, nullptr);
}

std::unique_ptr<MultipleAction> InsertSymbolsInFont(CharIterator& at, std::u16string_view characters,
    const FontRequest& request, const std::shared_ptr<FontResource>& font)
{
    // InsertSymbols may put in a part before it places characters, so an empty string is turned
    // away here to leave no empty part.
    if (characters.empty())
        return std::make_unique<MultipleAction>();
    return InsertSymbols(at, characters, request, font, nullptr);
}

std::unique_ptr<MultipleAction> InsertBreakInFont(CharIterator& at, bool paragraphBreak, const FontRequest& request,
    const std::shared_ptr<FontResource>& font)
{
    return InsertSeparator(at, paragraphBreak, request, font, nullptr);
}

std::unique_ptr<RollableAction> LayOutBlockAt(const CharIterator& at)
{
    return LayoutAt(at);
}

std::unique_ptr<UpdateTextBlocksAction> UpdateTextBlocks(DocumentPages& pages, int pageIndex)
{
    return RunNow(std::make_unique<UpdateTextBlocksAction>(&pages, pageIndex));
}

} // namespace TextEdit
} // namespace Core
