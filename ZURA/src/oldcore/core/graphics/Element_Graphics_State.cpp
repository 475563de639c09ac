#include "graphics/Element_Graphics_State.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/Graphics_State.h"
#include "resources/PageRepository.h"
#include "graphics/WrittenState.h"

#include <cmath>
#include <optional>

namespace Core {

namespace {

void WriteNumber(OutputBuffer& out, float value, const char* operatorText)
{
    out.WriteReal(value);
    out.WriteString(operatorText);
}

void WriteInteger(OutputBuffer& out, int32_t value, const char* operatorText)
{
    out.WriteInteger(value);
    out.WriteString(operatorText);
}

void WriteDash(OutputBuffer& out, const std::vector<float>& dashes, float phase)
{
    out.WriteChar('[');
    for (float dash : dashes) {
        out.WriteReal(dash);
        out.WriteChar(' ');
    }
    out.WriteChar(']');
    out.WriteReal(phase);
    out.WriteString(" d\n");
}

// A state without a colour (a glyph painted in the text's colour) writes
// none, and after one any colour is written.
void WriteColor(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository,
    const std::shared_ptr<Color>& color, const Color* previous, bool fill)
{
    if (color && (previous == nullptr || !color->IsEqual(*previous)))
        color->WriteOperators(repository, out, fill);
}

void WriteMatrixOperands(OutputBuffer& out, const double (&values)[6])
{
    for (double value : values) {
        out.WriteReal(value);
        out.WriteChar(' ');
    }
    out.WriteString("cm\n");
}

bool IsExactIdentity(const Math::Matrix& m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

// "cm" with the matrix unless it is the identity or cannot be undone.
bool WriteConcat(OutputBuffer& out, const Math::Matrix& m)
{
    const double determinant = double(m.a) * m.d - double(m.b) * m.c;
    if (IsExactIdentity(m) || !std::isfinite(determinant) || std::fabs(determinant) < 1e-12)
        return false;
    WriteMatrixOperands(out, {m.a, m.b, m.c, m.d, m.e, m.f});
    return true;
}

// "cm" with the inverse, computed in double so that the matrix in force
// afterwards is the one before to the precision the numbers are written in.
void WriteInverse(OutputBuffer& out, const Math::Matrix& m)
{
    const double determinant = double(m.a) * m.d - double(m.b) * m.c;
    const double a = m.d / determinant, b = -double(m.b) / determinant;
    const double c = -double(m.c) / determinant, d = m.a / determinant;
    WriteMatrixOperands(out, {a, b, c, d, -m.e * a - m.f * c, -m.e * b - m.f * d});
}

// The state an element without one of its own starts from.
const GraphicsParameters& DefaultState()
{
    static const GraphicsParameters state;
    return state;
}

} // namespace

GraphicsParameters::GraphicsParameters() : fillColor(Color::MakeGray(0)), strokeColor(Color::MakeGray(0)) {}

GraphicsParameters::~GraphicsParameters() = default;

CElement_Graphics_State::~CElement_Graphics_State() = default;

CElement_Graphics_State& CElement_Graphics_State::operator=(const CElement_Graphics_State& other)
{
    if (this != &other) {
        matrix = other.matrix;
        GraphicsParameters::operator=(other);
    }
    return *this;
}

void CElement_Graphics_State::CopyFrom(const CElement_Graphics_State& other)
{
    matrix =
        Math::Matrix(other.matrix.a, other.matrix.b, other.matrix.c, other.matrix.d, other.matrix.e, other.matrix.f);
    GraphicsParameters::operator=(other);
}

bool GraphicsParameters::HasClip() const
{
    return clip && !clip->IsEmpty();
}

void GraphicsParameters::WriteOperators(OutputBuffer& out, WrittenStateStack& stack, PDFFile* file,
    const std::shared_ptr<PageRepository>& repository) const
{
    std::optional<StateEntry> prev;
    auto popInto = [&]() {
        prev.reset();
        if (!stack.empty()) {
            prev = std::move(stack.back());
            stack.pop_back();
        }
    };
    popInto();
    const bool inTextObject = prev && prev->inTextObject;

    // Clipping only ever narrows, so a clip that goes or changes is undone by
    // restoring the state saved before it was set.
    const bool prevClipped = prev && prev->graphics && prev->graphics->HasClip();
    if (prevClipped && !HasClip()) {
        out.WriteString("Q\n");
        popInto();
    } else if (prevClipped && clip != prev->graphics->clip) {
        out.WriteString("Q\nq\n");
        prev.reset();
        if (!stack.empty())
            prev = stack.back();
        clip->Save(out, file, repository);
    } else if (!prevClipped && HasClip()) {
        out.WriteString("q\n");
        stack.push_back(prev ? std::move(*prev) : StateEntry());
        prev = stack.back();
        clip->Save(out, file, repository);
    }

    const GraphicsParameters* previous = prev && prev->graphics ? prev->graphics.get() : nullptr;
    auto extGState = std::make_shared<CGraphics_State>();
    if (previous) {
        WriteColor(out, repository, fillColor, previous->fillColor.get(), true);
        WriteColor(out, repository, strokeColor, previous->strokeColor.get(), false);
    } else {
        const std::shared_ptr<Color> black = Color::MakeGray(0);
        WriteColor(out, repository, fillColor, black.get(), true);
        WriteColor(out, repository, strokeColor, black.get(), false);
    }
    const GraphicsParameters& base = previous ? *previous : DefaultState();
    if (lineWidth != base.lineWidth)
        WriteNumber(out, lineWidth, " w\n");
    if (miterLimit != base.miterLimit)
        WriteNumber(out, miterLimit, " M\n");
    if (lineCap != base.lineCap)
        WriteInteger(out, lineCap, " J\n");
    if (lineJoin != base.lineJoin)
        WriteInteger(out, lineJoin, " j\n");
    if (dashPhase != base.dashPhase || dashArray != base.dashArray)
        WriteDash(out, dashArray, dashPhase);
    if (renderingIntent != base.renderingIntent) {
        static const char* const kIntents[] = {
            "/Perceptual ri\n", "/RelativeColorimetric ri\n", "/Saturation ri\n", "/AbsoluteColorimetric ri\n"};
        if (renderingIntent == 0 && previous)
            out.WriteString("/Perceptual ri ");
        else if (renderingIntent >= 0 && renderingIntent <= 3)
            out.WriteString(kIntents[renderingIntent]);
    }
    if (flatness != base.flatness)
        WriteNumber(out, flatness, " i\n");

    // The parameters content has no operator for go through an ExtGState.
    if (strokeAdjustment != base.strokeAdjustment)
        extGState->SetStrokeAdjustment(strokeAdjustment);
    if (blendMode != base.blendMode)
        extGState->SetBlendMode(blendMode);
    if (softMask != base.softMask)
        extGState->SetSoftMask(softMask);
    if (strokeAlpha != base.strokeAlpha)
        extGState->SetStrokeAlpha(strokeAlpha);
    if (fillAlpha != base.fillAlpha)
        extGState->SetFillAlpha(fillAlpha);
    if (alphaIsShape != base.alphaIsShape)
        extGState->SetAlphaIsShape(alphaIsShape);
    if (strokeOverprint != base.strokeOverprint)
        extGState->SetStrokeOverprint(strokeOverprint);
    if (fillOverprint != base.fillOverprint)
        extGState->SetFillOverprint(fillOverprint);
    if (overprintMode != base.overprintMode)
        extGState->SetOverprintMode(overprintMode);
    // Against the defaults a smoothness within rounding of 0.01 is the
    // default; against a written state any change counts.
    const bool smoothnessChanged =
        previous ? smoothness != previous->smoothness : (smoothness < 0.009f || smoothness > 0.011f);
    if (smoothnessChanged)
        extGState->SetSmoothness(smoothness);
    if (extGState->GetFlags() != 0) {
        // A soft mask is placed by the matrix in force at "gs": the one it
        // was read under goes in for the "gs" and is taken out again after,
        // since the elements write their own matrices from the stream's.
        // Inside a text object no "cm" may be written; there the mask stays
        // where the stream's matrix puts it.
        const bool placeMask = softMask && softMask != base.softMask && !inTextObject;
        const bool placed = placeMask && WriteConcat(out, softMask->matrix);
        PDFObjectName name(repository->GetResourceName(extGState));
        name.Save(out, true);
        out.WriteString(" gs\n");
        if (placed)
            WriteInverse(out, softMask->matrix);
    }

    auto written = std::make_unique<CElement_Graphics_State>(*this, Math::Matrix());
    std::unique_ptr<CText_State> text = prev && prev->text ? std::make_unique<CText_State>(*prev->text) : nullptr;
    stack.emplace_back(std::move(written), std::move(text));
    stack.back().inTextObject = inTextObject;
}

void WriteTextState(OutputBuffer& out, WrittenStateStack& stack, CText_State& state,
    const std::shared_ptr<PageRepository>& repository)
{
    StateEntry top;
    if (!stack.empty()) {
        top = std::move(stack.back());
        stack.pop_back();
    }
    state.WriteOperators(out, top.text.get(), repository);
    top.text = std::make_unique<CText_State>(state);
    stack.push_back(std::move(top));
}

void CloseOpenStates(OutputBuffer& out, WrittenStateStack& stack)
{
    for (size_t open = stack.empty() ? 0 : stack.size() - 1; open > 0; --open)
        out.WriteString("Q\n");
    stack.clear();
}

} // namespace Core
