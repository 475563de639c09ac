#include "content/Phrase.h"

#include "base/Core_Exception.h"
#include "content/Text_Object.h"
#include "cos/Output_Buffer.h"
#include "cos/PDF_Objects.h"
#include "fonts/Font_Resource.h"

namespace Core {

// ---- CSymbol ----

CSymbol::CSymbol(const CText_State& state, std::string codeBytes) : code(std::move(codeBytes))
{
    if (const auto& font = state.font.font) {
        glyphIndex = static_cast<int>(font->GetGlyphIndex(code));
        unicode = font->GetUnicode(code);
    }
    ComputeAdvance(state, state.font.font);
}

CSymbol::CSymbol(const CText_State& state, const std::shared_ptr<FontResource>& font, char16_t character)
    : unicode(character)
{
    if (font) {
        code = font->GetCodeForUnicode(character);
        glyphIndex = static_cast<int>(font->GetGlyphIndex(code));
    }
    ComputeAdvance(state, font);
}

bool CSymbol::IsSingleSpace() const
{
    if (code.empty() || code[0] != 0x20)
        return false;
    for (std::size_t i = 1; i < code.size(); ++i)
        if (code[i] != 0)
            return false;
    return true;
}

void CSymbol::ComputeAdvance(const CText_State& state, const std::shared_ptr<FontResource>& font)
{
    width = font ? font->GetWidth(code) : 0;
    const float size = state.font.size;
    const float spacing = state.charSpacing + (IsSingleSpace() ? state.wordSpacing : 0);
    xAdvance = state.horizontalScale * (width * size + spacing) / 100;
    if (font && font->IsVertical())
        yAdvance = font->GetVerticalMetrics(code).w1y / 1000 * size + spacing;
    else
        yAdvance = size;
}

std::pair<float, float> CSymbol::GetDisplacement(const CText_State& state, const CSymbol& symbol)
{
    const float size = state.font.size;
    const float spacing = state.charSpacing + (symbol.IsSingleSpace() ? state.wordSpacing : 0);
    const auto& font = state.font.font;
    if (font && font->IsVertical())
        return {0.0f, font->GetVerticalMetrics(symbol.code).w1y / 1000 * size + spacing};
    return {(size * symbol.width + spacing) * state.horizontalScale / 100, 0.0f};
}

// ---- CPhrase ----

CPhrase::CPhrase(TextObject* parent, const PDFObject& text, Math::Matrix& tm, const CText_State& textState,
    const CElement_Graphics_State& graphicsState)
    : CPhrase(parent, tm, textState, graphicsState)
{
    try {
        Load_String(text, m_textState, tm);
    } catch (const COperand_Exception&) {
        // The phrase stays, without symbols.
    }
}

CPhrase::CPhrase(TextObject* parent, const Math::Matrix& tm, const CText_State& textState,
    const CElement_Graphics_State& graphicsState)
    : GraphicsObject(graphicsState), m_textState(textState), m_parent(parent)
{
    m_textState.matrix = tm;
    GetGraphicsState().matrix = tm * graphicsState.matrix;
}

CPhrase::CPhrase(TextObject* parent, const CText_State& textState, const CElement_Graphics_State& graphicsState)
    : GraphicsObject(graphicsState), m_textState(textState), m_parent(parent)
{
}

CPhrase::CPhrase(const CPhrase& other)
    : GraphicsObject(other.GetGraphicsState()), m_textState(other.m_textState), m_parent(other.m_parent)
{
    m_symbols.reserve(other.m_symbols.size());
    for (const auto& symbol : other.m_symbols)
        m_symbols.push_back(std::make_unique<CSymbol>(*symbol));
}

CPhrase::~CPhrase() = default;

void CPhrase::Load_String(const PDFObject& text, const CText_State& textState, Math::Matrix& tm)
{
    const auto* string = AsString(&text);
    if (!string)
        CORE_THROW(CObjects_Exception, 17, "Core::CPhrase::Load_String", "Text string");
    if (const auto& font = textState.font.font)
        m_symbols = font->DecodeString(string->GetBytes(), textState, tm);
}

std::vector<std::shared_ptr<CPhrase>> CPhrase::GetPhrases(TextObject* parent, const PDFObjectArray& array,
    Math::Matrix& tm, const CText_State& textState, const CElement_Graphics_State& graphicsState)
{
    std::vector<std::shared_ptr<CPhrase>> phrases;
    float pending = 0;
    const auto moveBy = [&](float adjustment) {
        const float tx = -(adjustment / 1000) * textState.font.size * textState.horizontalScale / 100;
        tm = Math::Matrix(1, 0, 0, 1, tx, 0) * tm;
    };
    for (std::size_t i = 0; i < array.GetCount(); ++i) {
        const PDFObject* element = array.Get(i);
        if (PDFObjectCast<PDFObjectInt>(element) || PDFObjectCast<PDFObjectReal>(element)) {
            pending += GetNumberValue(element);
        } else if (const auto* string = AsString(element)) {
            if (string->GetBytes().empty())
                continue;
            moveBy(pending);
            pending = 0;
            auto phrase = std::make_shared<CPhrase>(parent, tm, textState, graphicsState);
            if (const auto& font = textState.font.font)
                phrase->SetSymbols(font->DecodeString(string->GetBytes(), phrase->GetTextState(), tm));
            phrases.push_back(std::move(phrase));
        } else {
            CORE_THROW(COperand_Exception, 55, "Core::CPhrase::GetPhrases", "Load_TJ");
        }
    }
    if (pending != 0)
        moveBy(pending);
    return phrases;
}

Math::Rectangle CPhrase::GetLocalBBox() const
{
    float advance = 0;
    for (const auto& symbol : m_symbols)
        advance += symbol->xAdvance;
    const auto& font = m_textState.font.font;
    const float size = m_textState.font.size;
    const float ascent = font ? font->GetAscent() * size : 0;
    const float descent = font ? font->GetDescent() * size : 0;
    return Math::Rectangle(0, descent, advance, ascent);
}

void CPhrase::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    // Without a font no "Tf" can be written, and a "Tj" without one is not
    // valid content: such a phrase (made by editing code) writes nothing.
    const auto& font = m_textState.font.font;
    if (!font)
        return;
    GraphicsObject::Save(out, repository, stack, file);
    m_textState.WriteOperators(out, stack, repository);
    out.WriteString(GetGraphicsState().matrix.ToString());
    out.WriteString(" Tm\n");
    PDFObjectLiteral string(font->EncodeSymbols(m_symbols));
    string.Save(out, true);
    out.WriteString("Tj\n");
    for (const auto& symbol : m_symbols)
        font->AddUsedCode(&symbol->code, 1);
}

} // namespace Core
