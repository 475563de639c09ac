/*
 * Turns a character code, or a Unicode character looked up in a font, into a symbol with its
 * advances. Each constructor sets the code first, because the width lookup, the space test and the
 * vertical metrics read it. GetDisplacement works the move out afresh from the state it is given,
 * using the symbol's stored width and code.
 */
#include "fonts/Symbol.h"

#include "fonts/FontResource.h"
#include "fonts/Text_State.h"

namespace Core {

CSymbol::CSymbol(const CText_State& state, std::string codeBytes) : code(codeBytes)
{
    // Without a font, glyph index, Unicode value and width stay 0, so only the spacings move x.
    if (const auto& font = state.font.font) {
        glyphIndex = static_cast<int>(font->GetGlyphIndex(codeBytes));
        unicode = font->GetUnicode(codeBytes);
    }
    ComputeAdvance(state, state.font.font);
}

CSymbol::CSymbol(const CText_State& state, std::string codeBytes, std::uint32_t glyph, char16_t character,
    float glyphWidth)
    : width(glyphWidth), code(codeBytes), glyphIndex(static_cast<int>(glyph)), unicode(character)
{
    AdvanceFromWidth(state, state.font.font);
}

CSymbol::CSymbol(const CText_State& state, const std::shared_ptr<FontResource>& font, char16_t character)
    : unicode(character)
{
    if (font) {
        const std::string shown = font->GetCodeForUnicode(character);
        code = SymbolCode(shown);
        glyphIndex = static_cast<int>(font->GetGlyphIndex(shown));
    }
    ComputeAdvance(state, font);
}

bool CSymbol::IsSingleSpace() const
{
    // Bytes 20 00 pass, 00 20 does not.
    if (code.empty() || code[0] != 0x20)
        return false;
    for (std::size_t i = 1; i < code.size(); ++i)
        if (code[i] != 0)
            return false;
    return true;
}

void CSymbol::ComputeAdvance(const CText_State& state, const std::shared_ptr<FontResource>& font)
{
    width = font ? font->GetWidth(code.str()) : 0;
    AdvanceFromWidth(state, font);
}

void CSymbol::AdvanceFromWidth(const CText_State& state, const std::shared_ptr<FontResource>& font)
{
    const float size = state.font.size;
    const float spacing = state.charSpacing + (IsSingleSpace() ? state.wordSpacing : 0);
    // Width 0.5 at size 12 with spacing 1 and scale 100 gives 100 * (6 + 1) / 100 = 7.
    xAdvance = state.horizontalScale * (width * size + spacing) / 100;
    if (font && font->IsVertical())
        yAdvance = font->GetVerticalMetrics(code.str()).w1y / 1000 * size + spacing;
    else
        yAdvance = size;
}

std::pair<float, float> CSymbol::GetDisplacement(const CText_State& state, const CSymbol& symbol)
{
    const float size = state.font.size;
    const float spacing = state.charSpacing + (symbol.IsSingleSpace() ? state.wordSpacing : 0);
    const auto& font = state.font.font;
    // Vertical metrics are in thousandths, unlike width: w1y -1000 at size 12 with spacing 1 gives
    // -11. Horizontal scale plays no part here.
    if (font && font->IsVertical())
        return {0.0f, font->GetVerticalMetrics(symbol.code.str()).w1y / 1000 * size + spacing};
    return {(size * symbol.width + spacing) * state.horizontalScale / 100, 0.0f};
}

} // namespace Core
