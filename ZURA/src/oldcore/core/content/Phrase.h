// Core::CSymbol and Core::CPhrase: the characters of one string operand of a
// text-showing operator. A phrase keeps the text state and the graphics
// state in force when it was shown (its element matrix is Tm x CTM) and one
// symbol per character code as the font split the string.
#pragma once

#include "content/Graphics_Object.h"
#include "graphics/Text_State.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class FontResource;
class PDFObject;
class PDFObjectArray;
class TextObject;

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

using SymbolList = std::vector<std::unique_ptr<CSymbol>>;

class CPhrase : public GraphicsObject {
public:
    // The phrase of a "Tj" string: decoded through the text state's font,
    // which moves tm past the shown characters.
    CPhrase(TextObject* parent, const PDFObject& text, Math::Matrix& tm, const CText_State& textState,
        const CElement_Graphics_State& graphicsState);
    // Not decoded yet: one string of a "TJ" array.
    CPhrase(TextObject* parent, const Math::Matrix& tm, const CText_State& textState,
        const CElement_Graphics_State& graphicsState);
    // An empty phrase with both states copied unchanged.
    CPhrase(TextObject* parent, const CText_State& textState, const CElement_Graphics_State& graphicsState);
    CPhrase(const CPhrase& other);
    ~CPhrase() override;

    // One phrase per non-empty string of a "TJ" array; the numbers move tm.
    static std::vector<std::shared_ptr<CPhrase>> GetPhrases(TextObject* parent, const PDFObjectArray& array,
        Math::Matrix& tm, const CText_State& textState, const CElement_Graphics_State& graphicsState);

    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::Phrase; }
    Math::Rectangle GetLocalBBox() const override;

    // Decodes a string object through the text state's font into the
    // phrase's symbols, moving tm.
    void Load_String(const PDFObject& text, const CText_State& textState, Math::Matrix& tm);

    const SymbolList& GetSymbols() const { return m_symbols; }
    SymbolList& GetSymbols() { return m_symbols; }
    void SetSymbols(SymbolList symbols) { m_symbols = std::move(symbols); }
    const CText_State& GetTextState() const { return m_textState; }
    CText_State& GetTextState() { return m_textState; }
    TextObject* GetParent() const { return m_parent; }
    void SetParent(TextObject* parent) { m_parent = parent; }

private:
    SymbolList m_symbols;
    CText_State m_textState;
    TextObject* m_parent = nullptr;
};

} // namespace Core
