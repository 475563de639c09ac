/*
 * Turns a string into positioned phrases by walking it once with a pen (x, baseline) and a running
 * line width. The setters only record values and raise the changed flag; Build throws the old
 * layout away and starts again. Phrases are appended to the text object and to phrases_ in step,
 * so a word record can name its phrases by index and a wrapped word can be shifted afterwards. The
 * word being filled is the last entry of the last line.
 */
#include "text/TextBoxBuilder.h"

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "graphics/Element_Graphics_State.h"
#include "resources/Repository.h"

#include <cmath>
#include <utility>

namespace Core {

TextBoxBuilder::TextBoxBuilder(Repository* repository, std::shared_ptr<TextObject> textObject)
    : repository_(repository), textObject_(std::move(textObject))
{
}

TextBoxBuilder::~TextBoxBuilder() = default;

void TextBoxBuilder::SetText(std::u16string_view text)
{
    const std::size_t end = text.find(u'\0');
    std::u16string_view taken = end == std::u16string_view::npos ? text : text.substr(0, end);
    // The limit is applied here and not in Build, so a later SetMaxLength does not shorten text
    // already taken. With a limit of 3, "abcdef" is stored as "abc"; a limit of 0 stores nothing.
    if (maxLength_ >= 0 && taken.size() > static_cast<std::size_t>(maxLength_))
        taken = taken.substr(0, static_cast<std::size_t>(maxLength_));
    text_.assign(taken);
    changed_ = true;
}

void TextBoxBuilder::SetBox(float left, float bottom, float right, float top)
{
    if (left != left_ || bottom != bottom_ || right != right_ || top != top_) {
        left_ = left;
        bottom_ = bottom;
        right_ = right;
        top_ = top;
        changed_ = true;
    }
}

void TextBoxBuilder::SetFont(std::shared_ptr<FontResource> font)
{
    if (font != font_) {
        font_ = std::move(font);
        changed_ = true;
    }
}

void TextBoxBuilder::SetSize(float size)
{
    if (size != size_) {
        size_ = size;
        changed_ = true;
    }
}

void TextBoxBuilder::SetWrap(bool wrap)
{
    if (wrap != wrap_) {
        wrap_ = wrap;
        changed_ = true;
    }
}

void TextBoxBuilder::SetHonourBreaks(bool honourBreaks)
{
    if (honourBreaks != honourBreaks_) {
        honourBreaks_ = honourBreaks;
        changed_ = true;
    }
}

void TextBoxBuilder::SetMaxLength(int maxLength)
{
    if (maxLength != maxLength_) {
        maxLength_ = maxLength;
        changed_ = true;
    }
}

TextBoxBuilder::WordRecord* TextBoxBuilder::NewWord(int firstPhrase, int phraseCount, float width)
{
    // The pool owns the record, so the raw pointers kept in lines_ are good only until Build
    // resets the pool; that is why Build clears lines_ first.
    WordRecord* word = words_->construct();
    word->firstPhrase = firstPhrase;
    word->phraseCount = phraseCount;
    word->width = width;
    return word;
}

void TextBoxBuilder::MovePhrase(CPhrase& phrase, float dx, float dy)
{
    // Both matrices get the same shift; moving one alone would separate the phrase's text position
    // from its element position.
    const Math::Matrix shift(1, 0, 0, 1, dx, dy);
    Math::Matrix& text = phrase.GetTextMatrix();
    text.Multiply(shift, text, text);
    Math::Matrix& element = phrase.GetMatrix();
    element.Multiply(shift, element, element);
}

std::shared_ptr<CPhrase> TextBoxBuilder::NewPhrase(const CText_State& state, const std::shared_ptr<FontResource>& font,
    float x, float baseline)
{
    CText_State own = state;
    own.font.font = font;
    auto phrase = std::make_shared<CPhrase>(textObject_.get(), own, CElement_Graphics_State());
    MovePhrase(*phrase, x, baseline);
    // Both lists start empty in Build and grow together, which keeps an index into phrases_ equal
    // to the child index in the text object.
    textObject_->Add(phrase);
    phrases_.push_back(phrase);
    return phrase;
}

std::shared_ptr<FontResource> TextBoxBuilder::FontFor(char16_t code, const std::shared_ptr<FontResource>& inUse) const
{
    // The main font is asked first for each character, so text returns to it as soon as it can;
    // asking the font in use next keeps a run of characters the main font lacks in one phrase. The
    // result can be null when no main font is set.
    if (font_ && font_->HasGlyphForUnicode(code))
        return font_;
    if (inUse && inUse->HasGlyphForUnicode(code))
        return inUse;
    if (repository_ != nullptr) {
        int kind = 0;
        if (auto covering = repository_->FindFontForCharacter(code, kind, font_))
            return covering;
    }
    return font_;
}

void TextBoxBuilder::Build()
{
    if (!changed_)
        return;
    textObject_->Truncate(0);
    lines_.clear();
    phrases_.clear();
    words_.reset();
    words_.emplace(32);

    // A CR LF pair ends one line, not two.
    std::u16string text;
    text.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n')
            continue;
        text += text_[i];
    }

    CText_State state;
    state.font.font = font_;
    state.font.size = size_;

    const float boxWidth = std::fabs(right_ - left_);
    float x = left_;
    // The first baseline lies one font size below the top: a box from 100 to 150 with size 12
    // starts at 138, and the next line sits at 126.
    float baseline = bottom_ + std::fabs(top_ - bottom_) - size_;
    // One phrase, word and line exist before the loop, so even an empty string leaves one empty
    // phrase.
    std::shared_ptr<CPhrase> current = NewPhrase(state, font_, x, baseline);
    lines_.push_back({NewWord(0, 1, 0)});
    float lineWidth = 0;
    std::shared_ptr<FontResource> inUse = font_;

    for (const char16_t c : text) {
        // Control characters are shown as spaces, while c keeps the real character for the break
        // and space tests below.
        const char16_t code = c < 32 ? u' ' : c;
        std::shared_ptr<FontResource> font = FontFor(code, inUse);
        inUse = font;
        if (font != current->GetTextState().font.font) {
            current = NewPhrase(state, font, x, baseline);
            ++lines_.back().back()->phraseCount;
        }

        SymbolList& symbols = current->GetSymbols();
        const std::size_t before = symbols.size();
        current->InsertCharacter(static_cast<int>(before), code);
        if (symbols.size() == before)
            continue; // no font to encode with
        const Math::Rectangle box = current->GetSymbolBBox(static_cast<int>(symbols.size()) - 1);
        const float w = std::fabs(box.x2 - box.x1);
        WordRecord* word = lines_.back().back();
        word->width += w;
        lineWidth += w;
        x += w;

        // The break symbol stays in its phrase with no advance, and the early continue keeps its
        // width out of the wrap test.
        if (honourBreaks_ && (c == u'\n' || c == u'\r')) {
            // The line end takes no room on its line.
            symbols.back().xAdvance = 0;
            word->width -= w;
            x = left_;
            baseline -= size_;
            current = NewPhrase(state, current->GetTextState().font.font, x, baseline);
            lines_.push_back({NewWord(static_cast<int>(phrases_.size()) - 1, 1, 0)});
            lineWidth = 0;
            continue;
        }

        // A line that fills the box exactly stays; in a box 100 wide, 96 plus a character of 8
        // gives 104 and wraps.
        if (wrap_ && lineWidth > boxWidth) {
            Line& line = lines_.back();
            if (line.size() <= 1) {
                // A word wider than the box: its last character starts the
                // next line.
                CSymbol moved = std::move(symbols.back());
                symbols.pop_back();
                lineWidth -= w;
                word->width -= w;
                baseline -= size_;
                current = NewPhrase(state, current->GetTextState().font.font, left_, baseline);
                current->GetSymbols().push_back(std::move(moved));
                lines_.push_back({NewWord(static_cast<int>(phrases_.size()) - 1, 1, w)});
                x = left_ + w;
                lineWidth = w;
            } else {
                // The last word moves down to start the next line.
                WordRecord* last = line.back();
                line.pop_back();
                const float oldBaseline = baseline;
                baseline -= size_;
                // All phrases of the word move by the same amount, so their spacing holds: a word
                // that began at 120 moves by -70 for a left edge of 50. Its last phrase is still
                // the current one and takes the next characters.
                const float startX = phrases_[static_cast<std::size_t>(last->firstPhrase)]->GetTextMatrix().e;
                for (int p = 0; p < last->phraseCount; ++p) {
                    MovePhrase(*phrases_[static_cast<std::size_t>(last->firstPhrase + p)], left_ - startX,
                        baseline - oldBaseline);
                }
                lines_.push_back({last});
                x = left_ + last->width;
                lineWidth = last->width;
            }
        }

        // This comes after wrapping, so x and baseline already belong to the line the word ended
        // on.
        if (c == u' ') {
            // The space stays with the word before it; the next word starts
            // after it.
            current = NewPhrase(state, current->GetTextState().font.font, x, baseline);
            lines_.back().push_back(NewWord(static_cast<int>(phrases_.size()) - 1, 1, 0));
        }
    }
    changed_ = false;
}

} // namespace Core
