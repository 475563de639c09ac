#include "converter/GeometryConversion.h"

#include "content/Clip_Objects.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"

#include <graphics/Curves.h>

#include <cmath>

namespace Converter {
namespace {

graphics::GPoint Point(const Core::PathCoordinates& c, size_t at)
{
    return c.size() >= at + 2 ? graphics::GPoint{c[at], c[at + 1]} : graphics::GPoint{0, 0};
}

graphics::GMatrix ToGraphics(const Math::Matrix& m)
{
    return graphics::GMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

bool ClosesPath(int32_t paint)
{
    return paint == Core::VectorImage::CloseStroke || paint == Core::VectorImage::Fill
        || paint == Core::VectorImage::FillEvenOdd || paint == Core::VectorImage::CloseFillStroke
        || paint == Core::VectorImage::CloseFillStrokeEvenOdd;
}

bool FillsEvenOdd(int32_t paint)
{
    return paint == Core::VectorImage::FillEvenOdd || paint == Core::VectorImage::FillStrokeEvenOdd
        || paint == Core::VectorImage::CloseFillStrokeEvenOdd;
}

// Combining costs, for a path that crosses itself all over, time growing
// with the square of its edges: a drawing beyond this many elements is not
// cut (and so is not taken for a ruling).
constexpr size_t kMaxClippedElements = 20000;

bool IsStroke(int32_t paint)
{
    return paint == Core::VectorImage::Stroke || paint == Core::VectorImage::CloseStroke;
}

// The drawing's path as a page-space geometry; null when a point is not
// finite or the mapping leaves the finite range.
std::shared_ptr<graphics::Geometry> PageGeometry(const Core::VectorImage& image, bool evenOdd)
{
    auto geometry = std::make_shared<graphics::Geometry>();
    if (const Core::CPE_Subpath* path = image.GetPath()) {
        if (WritePathToGeometry(*geometry, *path, ClosesPath(image.paintOperator)) != graphics::kOk)
            return nullptr;
    }
    geometry->SetFillRule(evenOdd ? graphics::kFillEvenOdd : graphics::kFillNonZero);
    if (geometry->Transform(ToGraphics(image.GetGraphicsState().matrix)) != graphics::kOk)
        return nullptr;
    return geometry;
}

} // namespace

// --- glyph outlines ---------------------------------------------------------

_OutlineConvertion::_OutlineConvertion(std::shared_ptr<graphics::GeometrySink> sink, const Math::Matrix& matrix)
    : m_sink(std::move(sink)), m_matrix(matrix)
{
}

graphics::GPoint _OutlineConvertion::Map(const Math::Point& point) const
{
    const Math::Point p = m_matrix.Transform(point);
    return {p.x, p.y};
}

void _OutlineConvertion::MoveTo(const Math::Point& point)
{
    if (m_figureOpen)
        m_sink->EndFigure(true);
    m_current = Map(point);
    m_sink->BeginFigure(m_current);
    m_figureOpen = true;
}

void _OutlineConvertion::LineTo(const Math::Point& point)
{
    m_current = Map(point);
    m_sink->LineTo(m_current);
}

void _OutlineConvertion::ConicTo(const Math::Point& control, const Math::Point& end)
{
    // The matrix is affine, so the quadratic converts as well after mapping
    // as before.
    const graphics::GPoint e = Map(end);
    const graphics::CubicControls cubic = graphics::QuadraticToCubic(m_current, Map(control), e);
    m_sink->CurveTo(cubic.first, cubic.second, e);
    m_current = e;
}

void _OutlineConvertion::CubicTo(const Math::Point& control1, const Math::Point& control2, const Math::Point& end)
{
    m_current = Map(end);
    m_sink->CurveTo(Map(control1), Map(control2), m_current);
}

// --- paths into geometries --------------------------------------------------

int32_t WritePathToGeometry(graphics::Geometry& geometry, const Core::CPath_Element& element, bool closeRoot)
{
    const auto& c = element.GetCoordinates();
    switch (element.GetKind()) {
    case Core::CPath_Element::Subpath: {
        const auto& subpath = static_cast<const Core::CPE_Subpath&>(element);
        int32_t status = graphics::kOk;
        for (const auto& child : subpath.GetElements()) {
            const int32_t written = WritePathToGeometry(geometry, *child);
            if (status == graphics::kOk)
                status = written;
        }
        geometry.EndFigure(closeRoot);
        return status;
    }
    case Core::CPath_Element::Move: return geometry.BeginFigure(Point(c, 0));
    case Core::CPath_Element::Line: return geometry.LineTo(Point(c, 0));
    case Core::CPath_Element::Rect: {
        if (c.size() < 4)
            return graphics::kBadParameter;
        return geometry.Rectangle(graphics::GRect{c[0], c[1], c[0] + c[2], c[1] + c[3]});
    }
    case Core::CPath_Element::CCurve: return geometry.CurveTo(Point(c, 0), Point(c, 2), Point(c, 4));
    case Core::CPath_Element::VCurve: return geometry.CurveTo(Point(c, 0), Point(c, 2));
    case Core::CPath_Element::YCurve: return geometry.CurveTo(Point(c, 0), Point(c, 2), Point(c, 2));
    case Core::CPath_Element::Closer: return geometry.EndFigure(true);
    }
    return graphics::kOk;
}

// --- geometries back into paths ---------------------------------------------

GeometryToVectorImageConverter::GeometryToVectorImageConverter() : m_path(std::make_unique<Core::CPE_Subpath>()) {}

int32_t GeometryToVectorImageConverter::SetFillRule(int32_t)
{
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::BeginFigure(graphics::GPoint p)
{
    m_path->Add(std::make_unique<Core::CPE_Move>(std::vector<float>{p.x, p.y}));
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::EndFigure(bool closed)
{
    if (closed)
        m_path->Add(std::make_unique<Core::CPE_Closer>());
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::LineTo(graphics::GPoint p)
{
    m_path->Add(std::make_unique<Core::CPE_Line>(std::vector<float>{p.x, p.y}));
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::CurveTo(graphics::GPoint c1, graphics::GPoint c2, graphics::GPoint e)
{
    m_path->Add(std::make_unique<Core::CPE_C_Curve>(std::vector<float>{c1.x, c1.y, c2.x, c2.y, e.x, e.y}));
    return graphics::kOk;
}

// --- drawings and phrases as geometries -------------------------------------

std::shared_ptr<graphics::Geometry> VectorImageToGeometry(const Core::VectorImage& image, const Math::Matrix*)
{
    auto geometry = std::make_shared<graphics::Geometry>();
    if (const Core::CPE_Subpath* path = image.GetPath())
        WritePathToGeometry(*geometry, *path, ClosesPath(image.paintOperator));
    if (FillsEvenOdd(image.paintOperator))
        geometry->SetFillRule(graphics::kFillEvenOdd);
    return geometry;
}

std::shared_ptr<graphics::Geometry> BuildPhraseGeometry(const Core::CPhrase& phrase)
{
    auto geometry = std::make_shared<graphics::Geometry>();
    const Core::CText_State& state = phrase.GetTextState();
    const std::shared_ptr<Core::FontResource>& font = state.font.font;
    if (!font || font->IsType3())
        return geometry;
    const float size = state.font.size;
    const float scaled = size * state.horizontalScale / 100;
    const Math::Matrix fm = font->GetFontMatrix();
    // Glyph space (the font matrix's units) into text space.
    const Math::Matrix glyph(fm.a * scaled, fm.b * size, fm.c * scaled, fm.d * size, fm.e * scaled,
        fm.f * size + state.rise);
    const bool vertical = font->IsVertical();
    Math::Matrix tm = state.textMatrix;
    for (const auto& symbol : phrase.GetSymbols()) {
        Math::Matrix placed = glyph;
        if (vertical) {
            // The position vector puts the glyph's origin on the column.
            const Core::FontResource::VerticalMetrics metrics = font->GetVerticalMetrics(symbol->code);
            placed.e -= glyph.a * metrics.vx + glyph.c * metrics.vy;
            placed.f -= glyph.b * metrics.vx + glyph.d * metrics.vy;
        }
        _OutlineConvertion converter(geometry, placed * tm);
        font->GetGlyphOutline(static_cast<uint32_t>(symbol->glyphIndex), symbol->width, converter);
        geometry->EndFigure(true);
        const float ax = vertical ? 0 : symbol->xAdvance;
        const float ay = vertical ? symbol->yAdvance : 0;
        tm.e += tm.a * ax + tm.c * ay;
        tm.f += tm.b * ax + tm.d * ay;
    }
    return geometry;
}

bool GetPhraseOutlineBox(const Core::CPhrase& phrase, Math::Rectangle& box)
{
    const std::shared_ptr<graphics::Geometry> geometry = BuildPhraseGeometry(phrase);
    if (geometry->IsEmpty())
        return false;
    const Math::Matrix m = phrase.GetTextState().textMatrix.GetInverse() * phrase.GetGraphicsState().matrix;
    const graphics::GMatrix g = ToGraphics(m);
    graphics::GRect bound{0, 0, 0, 0};
    if (geometry->GetBound(&g, bound) != graphics::kOk)
        return false;
    box = Math::Rectangle(bound.x0, std::min(bound.y0, bound.y1), bound.x1, std::max(bound.y0, bound.y1));
    box.flag1 = false;
    box.flag2 = false;
    return true;
}

// --- clipping ---------------------------------------------------------------

bool ApplyClipPaths(Core::VectorImage& drawing, bool allowed)
{
    Core::CElement_Graphics_State& state = drawing.GetGraphicsState();
    if (!state.HasClip())
        return true;
    if (!allowed)
        return false;
    if (drawing.GetPath() && drawing.GetPath()->GetElements().size() > kMaxClippedElements)
        return false;
    const bool stroke = IsStroke(drawing.paintOperator);
    std::shared_ptr<graphics::Geometry> g = PageGeometry(drawing, FillsEvenOdd(drawing.paintOperator));
    if (!g)
        return false;
    // A stroked path is cut as lines: its pieces inside the clip stay
    // strokes, rather than vanishing as an area of no size.
    g->SetOutline(stroke);
    const graphics::GMatrix identity{1, 0, 0, 1, 0, 0};
    for (const std::shared_ptr<Core::CClip_Object>& clip : state.clip->GetObjects()) {
        if (clip->GetKind() != Core::CClip_Object::Path)
            return false;
        const auto* clipImage = dynamic_cast<const Core::VectorImage*>(clip->GetElement().get());
        if (!clipImage)
            return false;
        // The clip's own member holds its rule: W* clips even-odd.
        const std::shared_ptr<graphics::Geometry> c = PageGeometry(*clipImage, clipImage->evenOdd);
        if (!c)
            return false;
        auto result = std::make_shared<graphics::Geometry>();
        result->SetOutline(stroke);
        if (g->Combine(*c, graphics::Geometry::kCombineIntersect, &identity, 0.25f, *result) != graphics::kOk)
            return false;
        g = result;
    }
    GeometryToVectorImageConverter converter;
    if (g->SendToSink(converter) != graphics::kOk)
        return false;
    state.matrix = Math::Matrix();
    if (!stroke) {
        drawing.paintOperator = Core::VectorImage::Fill;
        drawing.evenOdd = false;
    }
    drawing.SetPath(converter.TakePath());
    return true;
}

} // namespace Converter
