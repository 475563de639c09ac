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
    : m_repository(repository), m_textObject(std::move(textObject))
{
}

TextBoxBuilder::~TextBoxBuilder() = default;

void TextBoxBuilder::SetText(std::u16string_view text)
{
    const std::size_t end = text.find(u'\0');
    std::u16string_view taken = end == std::u16string_view::npos ? text : text.substr(0, end);
    if (m_maxLength >= 0 && taken.size() > static_cast<std::size_t>(m_maxLength))
        taken = taken.substr(0, static_cast<std::size_t>(m_maxLength));
    m_text.assign(taken);
    m_changed = true;
}

void TextBoxBuilder::SetBox(float left, float bottom, float right, float top)
{
    if (left != m_left || bottom != m_bottom || right != m_right || top != m_top) {
        m_left = left;
        m_bottom = bottom;
        m_right = right;
        m_top = top;
        m_changed = true;
    }
}

void TextBoxBuilder::SetFont(std::shared_ptr<FontResource> font)
{
    if (font != m_font) {
        m_font = std::move(font);
        m_changed = true;
    }
}

void TextBoxBuilder::SetSize(float size)
{
    if (size != m_size) {
        m_size = size;
        m_changed = true;
    }
}

void TextBoxBuilder::SetWrap(bool wrap)
{
    if (wrap != m_wrap) {
        m_wrap = wrap;
        m_changed = true;
    }
}

void TextBoxBuilder::SetHonourBreaks(bool honourBreaks)
{
    if (honourBreaks != m_honourBreaks) {
        m_honourBreaks = honourBreaks;
        m_changed = true;
    }
}

void TextBoxBuilder::SetMaxLength(int maxLength)
{
    if (maxLength != m_maxLength) {
        m_maxLength = maxLength;
        m_changed = true;
    }
}

TextBoxBuilder::WordRecord* TextBoxBuilder::NewWord(int firstPhrase, int phraseCount, float width)
{
    WordRecord* word = m_words->construct();
    word->firstPhrase = firstPhrase;
    word->phraseCount = phraseCount;
    word->width = width;
    return word;
}

void TextBoxBuilder::MovePhrase(CPhrase& phrase, float dx, float dy)
{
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
    auto phrase = std::make_shared<CPhrase>(m_textObject.get(), own, CElement_Graphics_State());
    MovePhrase(*phrase, x, baseline);
    m_textObject->Add(phrase);
    m_phrases.push_back(phrase);
    return phrase;
}

std::shared_ptr<FontResource> TextBoxBuilder::FontFor(char16_t code, const std::shared_ptr<FontResource>& inUse) const
{
    if (m_font && m_font->HasGlyphForUnicode(code))
        return m_font;
    if (inUse && inUse->HasGlyphForUnicode(code))
        return inUse;
    if (m_repository != nullptr) {
        int kind = 0;
        if (auto covering = m_repository->FindFontForCharacter(code, kind, m_font))
            return covering;
    }
    return m_font;
}

void TextBoxBuilder::Build()
{
    if (!m_changed)
        return;
    m_textObject->Truncate(0);
    m_lines.clear();
    m_phrases.clear();
    m_words.reset();
    m_words.emplace(32);

    // A CR LF pair ends one line, not two.
    std::u16string text;
    text.reserve(m_text.size());
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n')
            continue;
        text += m_text[i];
    }

    CText_State state;
    state.font.font = m_font;
    state.font.size = m_size;

    const float boxWidth = std::fabs(m_right - m_left);
    float x = m_left;
    float baseline = m_bottom + std::fabs(m_top - m_bottom) - m_size;
    std::shared_ptr<CPhrase> current = NewPhrase(state, m_font, x, baseline);
    m_lines.push_back({NewWord(0, 1, 0)});
    float lineWidth = 0;
    std::shared_ptr<FontResource> inUse = m_font;

    for (const char16_t c : text) {
        const char16_t code = c < 32 ? u' ' : c;
        std::shared_ptr<FontResource> font = FontFor(code, inUse);
        inUse = font;
        if (font != current->GetTextState().font.font) {
            current = NewPhrase(state, font, x, baseline);
            ++m_lines.back().back()->phraseCount;
        }

        SymbolList& symbols = current->GetSymbols();
        const std::size_t before = symbols.size();
        current->InsertCharacter(static_cast<int>(before), code);
        if (symbols.size() == before)
            continue; // no font to encode with
        const Math::Rectangle box = current->GetSymbolBBox(static_cast<int>(symbols.size()) - 1);
        const float w = std::fabs(box.x2 - box.x1);
        WordRecord* word = m_lines.back().back();
        word->width += w;
        lineWidth += w;
        x += w;

        if (m_honourBreaks && (c == u'\n' || c == u'\r')) {
            // The line end takes no room on its line.
            symbols.back().xAdvance = 0;
            word->width -= w;
            x = m_left;
            baseline -= m_size;
            current = NewPhrase(state, current->GetTextState().font.font, x, baseline);
            m_lines.push_back({NewWord(static_cast<int>(m_phrases.size()) - 1, 1, 0)});
            lineWidth = 0;
            continue;
        }

        if (m_wrap && lineWidth > boxWidth) {
            Line& line = m_lines.back();
            if (line.size() <= 1) {
                // A word wider than the box: its last character starts the
                // next line.
                CSymbol moved = std::move(symbols.back());
                symbols.pop_back();
                lineWidth -= w;
                word->width -= w;
                baseline -= m_size;
                current = NewPhrase(state, current->GetTextState().font.font, m_left, baseline);
                current->GetSymbols().push_back(std::move(moved));
                m_lines.push_back({NewWord(static_cast<int>(m_phrases.size()) - 1, 1, w)});
                x = m_left + w;
                lineWidth = w;
            } else {
                // The last word moves down to start the next line.
                WordRecord* last = line.back();
                line.pop_back();
                const float oldBaseline = baseline;
                baseline -= m_size;
                const float startX = m_phrases[static_cast<std::size_t>(last->firstPhrase)]->GetTextMatrix().e;
                for (int p = 0; p < last->phraseCount; ++p) {
                    MovePhrase(*m_phrases[static_cast<std::size_t>(last->firstPhrase + p)], m_left - startX,
                        baseline - oldBaseline);
                }
                m_lines.push_back({last});
                x = m_left + last->width;
                lineWidth = last->width;
            }
        }

        if (c == u' ') {
            // The space stays with the word before it; the next word starts
            // after it.
            current = NewPhrase(state, current->GetTextState().font.font, x, baseline);
            m_lines.back().push_back(NewWord(static_cast<int>(m_phrases.size()) - 1, 1, 0));
        }
    }
    m_changed = false;
}

} // namespace Core
