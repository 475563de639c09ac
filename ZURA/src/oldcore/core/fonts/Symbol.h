// Core::CSymbol: one character code of a shown string as the text state's
// font splits it, with its glyph index, Unicode value, width and the
// advances the text state gives it.
#pragma once

#include "base/SmallVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class CText_State;
class FontResource;

class CSymbol {
public:
    // One code of a shown string: glyph index, Unicode and width come from
    // the text state's font.
    CSymbol(const CText_State& state, std::string code);
    // A code whose glyph index, Unicode and width the caller has read from
    // the text state's font.
    CSymbol(const CText_State& state, std::string code, std::uint32_t glyph, char16_t character, float glyphWidth);
    // The code that shows a Unicode character in the font.
    CSymbol(const CText_State& state, const std::shared_ptr<FontResource>& font, char16_t unicode);

    // Width, x advance and y advance from the font and the spacings.
    void ComputeAdvance(const CText_State& state, const std::shared_ptr<FontResource>& font);
    // How far the text matrix moves after the symbol, in text space.
    static std::pair<float, float> GetDisplacement(const CText_State& state, const CSymbol& symbol);
    // The one-byte code 32 (or 0x20 followed by zero bytes).
    bool IsSingleSpace() const;

    float xAdvance = 0;
    float yAdvance = 0;
    float width = 0;
    std::string code;
    int glyphIndex = 0;
    char16_t unicode = 0;

private:
    // The advances of the stored width.
    void AdvanceFromWidth(const CText_State& state, const std::shared_ptr<FontResource>& font);
};

// A phrase's symbols, held by value: most phrases show one character, which
// then lives inside the phrase.
using SymbolList = SmallVector<CSymbol, 1>;

} // namespace Core
