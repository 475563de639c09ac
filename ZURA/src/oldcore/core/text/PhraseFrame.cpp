#include "text/PhraseFrame.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace Core {

namespace {

// Line space of vertical writing into text space: (x, y) -> (y, -x).
constexpr Math::Matrix kColumnToText(0, -1, 1, 0, 0, 0);

// The flip of y that undoes a mirrored frame.
constexpr Math::Matrix kFlip(1, 0, 0, -1, 0, 0);

Math::Matrix Rotation(float degrees)
{
    float sine = 0, cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    return Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
}

// The turn of a matrix's x axis in degrees (0 for a matrix without one).
float AxisAngle(const Math::Matrix& matrix)
{
    if (matrix.a == 0 && matrix.b == 0)
        return 0;
    const double angle = std::atan2(matrix.b, matrix.a) * 180.0 / std::numbers::pi;
    return std::isfinite(angle) ? static_cast<float>(angle) : 0.0f;
}

bool Mirrors(const Math::Matrix& matrix)
{
    return matrix.a * matrix.d - matrix.b * matrix.c < 0;
}

// From page space into a column's upright frame: turned back by the
// column's angle, then flipped when its line space is mirrored.
Math::Matrix PageToColumnFrame(const Math::Matrix& lineToPage)
{
    const Math::Matrix turned = Rotation(-AxisAngle(lineToPage));
    return Mirrors(lineToPage) ? turned * kFlip : turned;
}

// |value|, negative when sign is.
float SignedAbs(float value, float sign)
{
    return sign < 0 ? -std::fabs(value) : std::fabs(value);
}

// The sum of the advances of the symbols before `end`.
float AdvancesBefore(const CPhrase& phrase, std::size_t end)
{
    float sum = 0;
    const auto& symbols = phrase.GetSymbols();
    for (std::size_t i = 0; i < end && i < symbols.size(); ++i)
        sum += LineAdvance(phrase, symbols[i]);
    return sum;
}

float HalfEm(const CPhrase& phrase)
{
    return phrase.GetTextState().font.size / 2;
}

} // namespace

bool IsVerticalPhrase(const CPhrase& phrase)
{
    const auto& font = phrase.GetTextState().font.font;
    return font && font->IsVertical();
}

Math::Matrix LineSpaceToPage(const CPhrase& phrase)
{
    return IsVerticalPhrase(phrase) ? kColumnToText * phrase.GetMatrix() : phrase.GetLineMatrix();
}

Math::Matrix UprightFrame(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetRenderingMatrix();
    const Math::Matrix lineToPage = LineSpaceToPage(phrase);
    const Math::Matrix turned = lineToPage * PageToColumnFrame(lineToPage);
    // The column runs along the frame's x axis; what is left of its y axis
    // leaning over is shear, which the frame does not keep.
    return Math::Matrix(turned.a, 0, 0, turned.d, turned.e, turned.f);
}

float LineAdvance(const CPhrase& phrase, const CSymbol& symbol)
{
    // The pen moves down the column by the vertical displacement, which
    // is negative for text written downwards.
    return IsVerticalPhrase(phrase) ? -symbol.yAdvance : symbol.xAdvance;
}

float LineAscent(const CPhrase& phrase)
{
    if (IsVerticalPhrase(phrase))
        return HalfEm(phrase);
    return phrase.GetLineAscent();
}

float LineDescent(const CPhrase& phrase)
{
    if (IsVerticalPhrase(phrase))
        return -HalfEm(phrase);
    return phrase.GetLineDescent();
}

float UprightWidth(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetTextSize().first;
    return std::fabs(UprightFrame(phrase).a * AdvancesBefore(phrase, phrase.GetSymbols().size()));
}

Math::Rectangle UprightBox(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetLocalBBox();
    const Math::Matrix r = UprightFrame(phrase);
    const float ascent = LineAscent(phrase);
    const float h = ascent - LineDescent(phrase);
    const float width = std::fabs(r.a * AdvancesBefore(phrase, phrase.GetSymbols().size()));
    const float height = SignedAbs(r.d * h, h);
    const float top = r.f + SignedAbs(r.d * ascent, ascent);
    return Math::Rectangle(r.e, top - height, r.e + width, top);
}

Math::Rectangle UprightSymbolBox(const CPhrase& phrase, std::size_t index)
{
    // Out of range, the phrase's own box throws as it does for any index.
    if (!IsVerticalPhrase(phrase) || index >= phrase.GetSymbols().size())
        return phrase.GetSymbolBBox(static_cast<int>(index));
    const float x0 = AdvancesBefore(phrase, index);
    const float x1 = x0 + LineAdvance(phrase, phrase.GetSymbols()[index]);
    const float ascent = LineAscent(phrase), descent = LineDescent(phrase);
    const Math::Matrix r = UprightFrame(phrase);
    const Math::Point top = r.Transform({x0, ascent});
    const Math::Point bottom = r.Transform({x1, descent});
    float y2 = top.y, y1 = bottom.y;
    if ((ascent > descent && top.y < bottom.y) || (ascent <= descent && bottom.y < top.y))
        std::swap(y1, y2);
    return Math::Rectangle(std::min(top.x, bottom.x), y1, std::max(top.x, bottom.x), y2);
}

float UprightSpaceWidth(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetSpaceVector().first;
    const CText_State& state = phrase.GetTextState();
    if (!state.font.font || state.font.font->GetSpaceWidth() == 0)
        return 0;
    // A space moves the pen one em down the column, less the spacings.
    return std::fabs(UprightFrame(phrase).a * (state.font.size - state.charSpacing - state.wordSpacing));
}

float UprightMaxSymbolWidth(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetMaxSymbolWidth();
    float widest = 0;
    for (const auto& symbol : phrase.GetSymbols())
        widest = std::max(widest, LineAdvance(phrase, symbol));
    return phrase.GetSymbols().empty() ? 0 : std::fabs(UprightFrame(phrase).a * widest);
}

Math::Tetragon PageSymbolQuad(const CPhrase& phrase, std::size_t index)
{
    // Readers ask for every character: the phrase's writing direction, its
    // extents and its line matrix are each looked up once.
    const auto& symbols = phrase.GetSymbols();
    const CSymbol& symbol = symbols.at(index);
    const bool vertical = IsVerticalPhrase(phrase);
    float x0 = 0;
    for (std::size_t i = 0; i < index; ++i)
        x0 += vertical ? -symbols[i].yAdvance : symbols[i].xAdvance;
    const float x1 = x0 + (vertical ? -symbol.yAdvance : symbol.xAdvance);
    // A column reaches half an em to each side of its middle.
    const CPhrase::LineFrame frame = vertical
        ? CPhrase::LineFrame{kColumnToText * phrase.GetMatrix(), HalfEm(phrase), -HalfEm(phrase)}
        : phrase.GetLineFrame();
    const float low = frame.descent;
    const float high = frame.ascent;
    const Math::Matrix& m = frame.matrix;
    Math::Tetragon quad;
    quad.p0 = m.Transform({x0, high});
    quad.p1 = m.Transform({x1, high});
    quad.p2 = m.Transform({x0, low});
    quad.p3 = m.Transform({x1, low});
    return quad;
}

Math::Rectangle PageBox(const CPhrase& phrase)
{
    if (!IsVerticalPhrase(phrase))
        return phrase.GetBBox();
    Math::Tetragon corners(Math::Rectangle(0, LineDescent(phrase), AdvancesBefore(phrase, phrase.GetSymbols().size()),
        LineAscent(phrase)));
    LineSpaceToPage(phrase).TransformTetragon(corners);
    return corners.GetBoundingRect();
}

void MoveUprightOriginTo(CPhrase& phrase, const Math::Point& origin)
{
    if (!IsVerticalPhrase(phrase)) {
        phrase.MoveOriginTo(origin);
        return;
    }
    // The move in the column's frame as a move on the page, and that as a
    // move in the phrase's own (horizontal) upright frame, which is what
    // the phrase moves by.
    const Math::Point from = UprightOrigin(phrase);
    const Math::Matrix toColumn = PageToColumnFrame(LineSpaceToPage(phrase));
    const Math::Matrix fromColumn = toColumn.GetInverse();
    const Math::Point onPage = fromColumn.Transform({origin.x - from.x, origin.y - from.y});
    const Math::MatrixDecomposition parts = phrase.GetLineMatrix().Decompose();
    if (!std::isfinite(parts.rotation) || !std::isfinite(onPage.x) || !std::isfinite(onPage.y))
        return;
    const Math::Matrix turned = Rotation(-parts.rotation);
    const Math::Matrix toOwn = parts.mirrored ? turned * kFlip : turned;
    const Math::Point own = toOwn.Transform(onPage);
    const Math::Matrix frame = phrase.GetRenderingMatrix();
    phrase.MoveOriginTo({frame.e + own.x, frame.f + own.y});
}

} // namespace Core
