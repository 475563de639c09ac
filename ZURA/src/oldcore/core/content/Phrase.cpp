#include "content/Phrase.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "content/TextObject.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/WrittenState.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace Core {

namespace {

// A counter-clockwise turn by the angle in degrees.
Math::Matrix Rotation(float degrees)
{
    float sine = 0, cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    return Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
}

// The flip of y that undoes a mirrored matrix.
constexpr Math::Matrix kFlip(1, 0, 0, -1, 0, 0);

// The upright matrix without its shear: the matrix turned back by its
// rotation, then flipped when mirrored. The turn comes first: the rotation
// is that of the x axis, which the flip of y would turn the other way.
Math::Matrix TurnedBack(const Math::Matrix& matrix, const Math::MatrixDecomposition& parts)
{
    const Math::Matrix turned = matrix * Rotation(-parts.rotation);
    return parts.mirrored ? turned * kFlip : turned;
}

// The parts of the matrix, finite for a degenerate one too. A matrix that
// flattens text onto a line has no shear or mirroring to undo; one that
// loses its x axis turns as its y axis does; one that flattens text onto a
// point does not turn.
Math::MatrixDecomposition Decompose(const Math::Matrix& matrix)
{
    Math::MatrixDecomposition parts = matrix.Decompose();
    if (std::isfinite(parts.rotation) && std::isfinite(parts.shear) && std::isfinite(parts.scaleY))
        return parts;
    parts.shear = 0;
    parts.mirrored = false;
    if (!std::isfinite(parts.scaleY))
        parts.scaleY = 0;
    if (!std::isfinite(parts.rotation)) {
        const bool hasYAxis = matrix.c != 0 || matrix.d != 0;
        parts.rotation =
            hasYAxis ? static_cast<float>(std::atan2(-matrix.c, matrix.d) * 180.0 / std::numbers::pi) : 0.0f;
    }
    return parts;
}

// The inverse of the matrix, when it has one of finite values.
std::optional<Math::Matrix> FiniteInverse(const Math::Matrix& matrix)
{
    if (matrix.a * matrix.d - matrix.b * matrix.c == 0)
        return std::nullopt;
    const Math::Matrix inverse = matrix.GetInverse();
    for (float value : {inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f}) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return inverse;
}

// Text set upright, without shear or mirroring: its x axis is not turned.
bool IsUpright(const Math::Matrix& matrix)
{
    return matrix.b == 0 && matrix.c == 0 && matrix.a > 0 && matrix.d > 0;
}

// |value|, negative when sign is.
float SignedAbs(float value, float sign)
{
    return sign < 0 ? -std::fabs(value) : std::fabs(value);
}

} // namespace

// ---- FontInfo ----

void FontInfo::Merge(const FontInfo& other)
{
    if (!other.family.empty()) {
        family = other.family;
        fontFormat = other.fontFormat;
    }
    if (other.style != -1)
        style = other.style;
    if (other.size > 0)
        size = other.size;
    if (other.colour[3] != 0)
        colour = other.colour;
}

// ---- CPhrase ----

CPhrase::CPhrase(TextObject* parent, const PDFObject& text, Math::Matrix& tm, const SharedTextState& textState,
    const Math::Matrix& ctm, const SharedParameters& graphicsState)
    : CPhrase(parent, tm, textState, ctm, graphicsState)
{
    try {
        Load_String(text, textState_.Get(), tm);
    } catch (const COperand_Exception&) {
        platform::IgnoreError("a string operand that cannot be read leaves the phrase without symbols");
    }
}

CPhrase::CPhrase(TextObject* parent, const Math::Matrix& tm, const SharedTextState& textState, const Math::Matrix& ctm,
    const SharedParameters& graphicsState)
    : GraphicsObject(tm * ctm, graphicsState), textState_(textState), textMatrix_(tm), parent_(parent)
{
}

CPhrase::CPhrase(TextObject* parent, const Math::Matrix& tm, const CText_State& textState,
    const CElement_Graphics_State& graphicsState)
    : CPhrase(parent, tm, SharedTextState(textState), graphicsState.matrix, SharedParameters(graphicsState))
{
}

CPhrase::CPhrase(TextObject* parent, const SharedTextState& textState, const CElement_Graphics_State& graphicsState)
    : GraphicsObject(graphicsState), textState_(textState), parent_(parent)
{
}

CPhrase::CPhrase(TextObject* parent, const CText_State& textState, const CElement_Graphics_State& graphicsState)
    : CPhrase(parent, SharedTextState(textState), graphicsState)
{
}

CPhrase::CPhrase(const CPhrase& other)
    : GraphicsObject(other),
      symbols_(other.symbols_),
      textState_(other.textState_),
      textMatrix_(other.textMatrix_),
      parent_(other.parent_)
{
}

CPhrase::~CPhrase() = default;

void CPhrase::Load_String(const PDFObject& text, const CText_State& textState, Math::Matrix& tm)
{
    const auto* string = AsString(&text);
    if (!string)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Text string");
    if (const auto& font = textState.font.font)
        symbols_ = font->DecodeString(string->GetBytes(), textState, tm);
}

std::vector<std::shared_ptr<CPhrase>> CPhrase::GetPhrases(TextObject* parent, const PDFObjectArray& array,
    Math::Matrix& tm, const SharedTextState& sharedState, const Math::Matrix& ctm,
    const SharedParameters& graphicsState)
{
    const CText_State& textState = sharedState.Get();
    std::vector<std::shared_ptr<CPhrase>> phrases;
    float pending = 0;
    const bool vertical = textState.font.font && textState.font.font->IsVertical();
    const auto moveBy = [&](float adjustment) {
        const float shift = -(adjustment / 1000) * textState.font.size;
        // In vertical writing a number moves the pen along the column, and
        // the horizontal scaling does not apply to it.
        if (vertical)
            tm = Math::Matrix(1, 0, 0, 1, 0, shift) * tm;
        else
            tm = Math::Matrix(1, 0, 0, 1, shift * textState.horizontalScale / 100, 0) * tm;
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
            auto phrase = std::make_shared<CPhrase>(parent, tm, sharedState, ctm, graphicsState);
            if (const auto& font = textState.font.font)
                phrase->SetSymbols(font->DecodeString(string->GetBytes(), phrase->GetTextState(), tm));
            phrases.push_back(std::move(phrase));
        } else {
            CORE_THROW(COperand_Exception, ECE_BadOperands, "Load_TJ");
        }
    }
    if (pending != 0)
        moveBy(pending);
    return phrases;
}

bool CPhrase::FlipsLineSpace() const
{
    const auto& font = textState_->font.font;
    return font && font->FlipsGlyphsVertically();
}

Math::Matrix CPhrase::GetLineMatrix() const
{
    return FlipsLineSpace() ? kFlip * GetMatrix() : GetMatrix();
}

namespace {

// A height of the font (a fraction of the size) in line space. The flip of
// y turns the font's ascent, which lies below the baseline in text space,
// into the top of the line.
float LineHeight(float height, float size, bool flips)
{
    const float scaled = height * size;
    return flips ? -scaled : scaled;
}

} // namespace

float CPhrase::ToLineHeight(float height) const
{
    return LineHeight(height, textState_->font.size, FlipsLineSpace());
}

CPhrase::LineFrame CPhrase::GetLineFrame() const
{
    const auto& font = textState_->font.font;
    const bool flips = font && font->FlipsGlyphsVertically();
    // Made in place: the frame is taken for every glyph and every measure.
    LineFrame frame{flips ? kFlip * GetMatrix() : GetMatrix(), 0, 0};
    if (font) {
        frame.ascent = LineHeight(font->GetAscent(), textState_->font.size, flips);
        frame.descent = LineHeight(font->GetDescent(), textState_->font.size, flips);
    }
    return frame;
}

float CPhrase::GetLineAscent() const
{
    const auto& font = textState_->font.font;
    return font ? ToLineHeight(font->GetAscent()) : 0;
}

float CPhrase::GetLineDescent() const
{
    const auto& font = textState_->font.font;
    return font ? ToLineHeight(font->GetDescent()) : 0;
}

Math::Rectangle CPhrase::GetBBox() const
{
    const LineFrame frame = GetLineFrame();
    Math::Tetragon corners(Math::Rectangle(0, frame.descent, GetTextWidth(), frame.ascent));
    frame.matrix.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

Math::Matrix CPhrase::GetRenderingMatrix() const
{
    return UprightFrameOf(GetLineMatrix());
}

Math::Matrix CPhrase::UprightFrameOf(const Math::Matrix& element)
{
    // Upright text without shear or mirroring is its own upright frame: the
    // turn back is by 0 degrees. Most text is set so, and text extraction
    // asks for the frame of every phrase many times.
    if (IsUpright(element))
        return Math::Matrix(element.a, 0, 0, element.d, element.e, element.f);
    const Math::MatrixDecomposition parts = Decompose(element);
    return Math::Matrix(1, 0, -parts.shear, 1, 0, 0) * TurnedBack(element, parts);
}

std::pair<float, float> CPhrase::GetTextSize() const
{
    const LineFrame frame = GetLineFrame();
    const Math::Matrix r = UprightFrameOf(frame.matrix);
    const float w = GetTextWidth();
    const float h = frame.ascent - frame.descent;
    return {std::fabs(r.a * w + r.c * h), SignedAbs(r.b * w + r.d * h, h)};
}

float CPhrase::GetTextWidth() const
{
    float width = 0;
    for (const auto& symbol : symbols_)
        width += symbol.xAdvance;
    return width;
}

float CPhrase::GetMaxSymbolWidth() const
{
    float widest = 0;
    for (const auto& symbol : symbols_)
        widest = std::max(widest, symbol.xAdvance);
    return symbols_.empty() ? 0 : std::fabs(GetRenderingMatrix().a * widest);
}

float CPhrase::GetScaledDescent() const
{
    const float descent = GetLineDescent();
    return SignedAbs(GetRenderingMatrix().d * descent, descent);
}

std::pair<float, float> CPhrase::GetSpaceVector() const
{
    const auto& font = textState_->font.font;
    const float space = font ? font->GetSpaceWidth() : 0;
    const LineFrame frame = GetLineFrame();
    const float h = frame.ascent - frame.descent;
    if (space == 0)
        return {0.0f, h};
    const CText_State& state = textState_.Get();
    const float w = (state.font.size * space + state.charSpacing + state.wordSpacing) * state.horizontalScale / 100;
    const Math::Matrix r = UprightFrameOf(frame.matrix);
    return {std::fabs(r.a * w + r.c * h), std::fabs(r.b * w + r.d * h)};
}

Math::Rectangle CPhrase::GetSymbolBBox(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= symbols_.size())
        throw CContent_Stream_Exception(ECE_IndexOutOfRange, "invalid vector<T> subscript");
    float x0 = 0;
    for (int i = 0; i < index; ++i)
        x0 += symbols_[static_cast<std::size_t>(i)].xAdvance;
    const float x1 = x0 + symbols_[static_cast<std::size_t>(index)].xAdvance;
    const float ascent = GetLineAscent(), descent = GetLineDescent();
    const Math::Matrix r = GetRenderingMatrix();
    const Math::Point top = r.Transform({x0, ascent});
    const Math::Point bottom = r.Transform({x1, descent});
    float y2 = top.y, y1 = bottom.y;
    // Ascending for a font whose ascent lies above its descent.
    if ((ascent > descent && top.y < bottom.y) || (ascent <= descent && bottom.y < top.y))
        std::swap(y1, y2);
    return Math::Rectangle(std::min(top.x, bottom.x), y1, std::max(top.x, bottom.x), y2);
}

Math::Rectangle CPhrase::GetLocalBBox() const
{
    // GetTextSize's measures, from one frame and one ascent: text
    // extraction asks for the box of every phrase many times.
    const LineFrame frame = GetLineFrame();
    const Math::Matrix r = UprightFrameOf(frame.matrix);
    const float w = GetTextWidth();
    const float ascent = frame.ascent;
    const float h = ascent - frame.descent;
    const float width = std::fabs(r.a * w + r.c * h);
    const float height = SignedAbs(r.b * w + r.d * h, h);
    const float top = r.f + SignedAbs(r.d * ascent, ascent);
    return Math::Rectangle(r.e, top - height, r.e + width, top);
}

std::u16string CPhrase::GetUnicodeText() const
{
    std::u16string text;
    text.reserve(symbols_.size());
    for (const auto& symbol : symbols_)
        text.push_back(symbol.unicode == 0 ? u' ' : symbol.unicode);
    return text;
}

FontInfo CPhrase::GetFontInfo() const
{
    FontInfo info;
    if (const auto& font = textState_->font.font) {
        const FontKey key = font->GetFamilyName();
        info.family = key.name;
        info.fontFormat = key.number;
        info.style = font->GetStyle();
    }
    const Math::Matrix& element = GetMatrix();
    info.size = std::sqrt(element.c * element.c + element.d * element.d) * std::fabs(textState_->font.size);
    const auto& fill = GetGraphicsState().fillColor;
    if (fill && fill->GetColorSpace()) {
        const std::uint32_t rgb = fill->GetColorSpace()->ToRgb(fill->GetComponents(), IntentPerceptual);
        for (std::size_t i = 0; i < info.colour.size(); ++i)
            info.colour[i] = static_cast<std::uint8_t>(rgb >> (8 * i));
    }
    return info;
}

std::shared_ptr<CPhrase> CPhrase::CreateEmptyCopy() const
{
    auto copy = std::make_shared<CPhrase>(parent_, textMatrix_, textState_, Math::Matrix(), GetSharedGraphicsState());
    copy->GetMatrix() = GetMatrix();
    return copy;
}

void CPhrase::InsertCharacter(int index, char16_t unicode)
{
    if (index < 0 || static_cast<std::size_t>(index) > symbols_.size())
        throw CContent_Stream_Exception(ECE_IndexOutOfRange, "invalid vector<T> subscript");
    const auto& font = textState_->font.font;
    if (!font)
        return;
    symbols_.insert(symbols_.begin() + index, CSymbol(textState_.Get(), font->GetCodeForUnicode(unicode)));
}

void CPhrase::UpdateAdvances()
{
    for (auto& symbol : symbols_)
        symbol.ComputeAdvance(textState_.Get(), textState_->font.font);
}

void CPhrase::SetFillColor(std::shared_ptr<Color> color)
{
    ChangeGraphicsState().fillColor = std::move(color);
}

void CPhrase::SetElementMatrix(const Math::Matrix& matrix)
{
    // The CTM is not kept apart: it is what Tm leaves of the element matrix.
    Math::Matrix& element = GetMatrix();
    Math::Matrix& tm = textMatrix_;
    if (const std::optional<Math::Matrix> tmInverse = FiniteInverse(tm)) {
        const Math::Matrix ctm = *tmInverse * element;
        if (const std::optional<Math::Matrix> ctmInverse = FiniteInverse(ctm)) {
            element = matrix;
            tm = matrix * *ctmInverse;
            return;
        }
    }
    // A degenerate Tm or CTM leaves no CTM to tell: Tm moves as far as the
    // element does (exact under a CTM that only translates) and keeps the
    // rest of its values. The element matrix, which the phrase is written
    // with, takes the new values in any case.
    tm.e += matrix.e - element.e;
    tm.f += matrix.f - element.f;
    element = matrix;
}

void CPhrase::SetLineMatrix(const Math::Matrix& matrix)
{
    SetElementMatrix(FlipsLineSpace() ? kFlip * matrix : matrix);
}

void CPhrase::MoveOriginTo(const Math::Point& origin)
{
    const Math::Matrix line = GetLineMatrix();
    // Upright text decomposes into no turn and no mirroring (whatever its
    // scale, which the turn keeps): text extraction moves every word.
    const Math::MatrixDecomposition parts = IsUpright(line) ? Math::MatrixDecomposition{} : Decompose(line);
    Math::Matrix upright = TurnedBack(line, parts);
    upright.e = origin.x;
    upright.f = origin.y;
    if (parts.mirrored)
        upright = upright * kFlip;
    SetLineMatrix(upright * Rotation(parts.rotation));
}

void CPhrase::SetRotation(float degrees)
{
    const Math::Matrix line = GetLineMatrix();
    const Math::MatrixDecomposition parts = Decompose(line);
    // A turn of line space shows the other way round on the page when the
    // matrix mirrors it.
    const float turn = parts.mirrored ? parts.rotation - degrees : degrees - parts.rotation;
    SetLineMatrix(Rotation(turn) * line);
}

void CPhrase::ScaleToFontSize(float size)
{
    const Math::Matrix& element = GetMatrix();
    const float current = std::sqrt(element.c * element.c + element.d * element.d) * std::fabs(textState_->font.size);
    if (!(current > 0))
        return;
    const float k = size / current;
    const Math::Matrix scale(k, 0, 0, k, 0, 0);
    GetMatrix() = scale * element;
    textMatrix_ = scale * textMatrix_;
}

void CPhrase::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    // Without a font no "Tf" can be written, and a "Tj" without one is not
    // valid content: such a phrase (made by editing code) writes nothing.
    const std::shared_ptr<FontResource> font = textState_->font.font;
    if (!font)
        return;
    GraphicsObject::Save(out, repository, stack, file);
    // Writing "Tf" renames the font as the repository lists it; the state
    // shared with other phrases is changed only when the name is new.
    CText_State written = textState_.Get();
    WriteTextState(out, stack, written, repository);
    if (written.font.resourceName != textState_->font.resourceName)
        textState_.Change().font.resourceName = written.font.resourceName;
    out.WriteString(GetMatrix().ToString());
    out.WriteString(" Tm\n");
    PDFObjectLiteral string(font->EncodeSymbols(symbols_));
    string.Save(out, true);
    out.WriteString("Tj\n");
    for (const auto& symbol : symbols_) {
        const std::string code = symbol.code.str();
        font->AddUsedCode(&code, 1);
    }
}

} // namespace Core
