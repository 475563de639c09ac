#include "converter/GeometryConversion.h"

#include "content/Clip_Objects.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"

#include <graphics/Curves.h>

#include <cmath>
#include <numbers>
#include <vector>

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
    if (geometry->Transform(ToGraphics(image.GetMatrix())) != graphics::kOk)
        return nullptr;
    return geometry;
}

// How far, in page units, a drawing may pass a clip's edge and still count
// as inside it: float noise in the producers' coordinates, far below
// anything a page shows.
constexpr double kClipSlack = 0.01;

// The figures of a geometry as lists of points; a curve makes it no polygon.
class PolygonCollector : public graphics::GeometrySink {
public:
    int32_t SetFillRule(int32_t) override { return graphics::kOk; }
    int32_t BeginFigure(graphics::GPoint p) override
    {
        figures.push_back({p});
        return graphics::kOk;
    }
    int32_t EndFigure(bool) override { return graphics::kOk; }
    int32_t LineTo(graphics::GPoint p) override
    {
        if (figures.empty())
            figures.emplace_back();
        figures.back().push_back(p);
        return graphics::kOk;
    }
    int32_t CurveTo(graphics::GPoint, graphics::GPoint, graphics::GPoint) override
    {
        curved = true;
        return graphics::kOk;
    }

    std::vector<std::vector<graphics::GPoint>> figures;
    bool curved = false;
};

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Whether the polygon (closed implicitly, as a clip closes it) is convex,
// winds once, encloses an area and holds every corner of the box, points
// on its edges included. A convex region that holds a box's corners holds
// the whole box.
bool ConvexPolygonHolds(const std::vector<graphics::GPoint>& figure, const graphics::GRect& box)
{
    std::vector<graphics::GPoint> p;
    for (const graphics::GPoint& q : figure)
        if (p.empty() || q.x != p.back().x || q.y != p.back().y)
            p.push_back(q);
    while (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
        p.pop_back();
    const size_t n = p.size();
    if (n < 3)
        return false;
    double area = 0;
    for (size_t i = 0; i < n; ++i)
        area += Cross(p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y);
    if (!std::isfinite(area) || std::abs(area) < 1e-9)
        return false;
    const double sign = area > 0 ? 1 : -1;
    double turning = 0;
    for (size_t i = 0; i < n; ++i) {
        const graphics::GPoint& a = p[i];
        const graphics::GPoint& b = p[(i + 1) % n];
        const graphics::GPoint& c = p[(i + 2) % n];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        const double fx = double(c.x) - b.x, fy = double(c.y) - b.y;
        const double turn = Cross(ex, ey, fx, fy) * sign;
        if (turn < -1e-9 * std::hypot(ex, ey) * std::hypot(fx, fy))
            return false;
        turning += std::atan2(turn, ex * fx + ey * fy);
    }
    // A star turns the same way at every point, but more than once round.
    if (std::abs(turning - 2 * std::numbers::pi) > 1e-3)
        return false;
    const graphics::GPoint corners[] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (size_t i = 0; i < n; ++i) {
        const graphics::GPoint& a = p[i];
        const graphics::GPoint& b = p[(i + 1) % n];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        const double length = std::hypot(ex, ey);
        for (const graphics::GPoint& q : corners)
            if (Cross(ex, ey, double(q.x) - a.x, double(q.y) - a.y) * sign < -kClipSlack * length)
                return false;
    }
    return true;
}

// Whether every clip of the list holds the whole of the drawing, given as
// its page-space geometry. Such clips cut nothing: producers that put each
// page inside a clip of the page's size draw everything under one. A clip
// counts when it is one convex polygon holding the drawing's box; text
// clips, curved or concave clips and clips of several figures are taken to
// cut. A stroked path is cut as its centre line, so the path, not the
// width it paints, is what must lie inside.
bool ClipsHold(const Core::CClipping& clipping, const graphics::Geometry& drawing)
{
    graphics::GRect box{0, 0, 0, 0};
    if (drawing.GetBound(nullptr, box) != graphics::kOk)
        return false;
    for (const std::shared_ptr<Core::CClip_Object>& clip : clipping.GetObjects()) {
        if (clip->GetKind() != Core::CClip_Object::Path)
            return false;
        const auto* clipImage = dynamic_cast<const Core::VectorImage*>(clip->GetElement().get());
        if (!clipImage)
            return false;
        const std::shared_ptr<graphics::Geometry> c = PageGeometry(*clipImage, clipImage->evenOdd);
        if (!c)
            return false;
        PolygonCollector polygon;
        if (c->SendToSink(polygon) != graphics::kOk || polygon.curved)
            return false;
        // A lone move encloses nothing; any other figure beside the
        // polygon may widen or (even-odd) pierce the region.
        const std::vector<graphics::GPoint>* outline = nullptr;
        for (const auto& figure : polygon.figures) {
            if (figure.size() < 2)
                continue;
            if (outline)
                return false;
            outline = &figure;
        }
        if (!outline || !ConvexPolygonHolds(*outline, box))
            return false;
    }
    return true;
}

} // namespace

// --- glyph outlines ---------------------------------------------------------

_OutlineConvertion::_OutlineConvertion(std::shared_ptr<graphics::GeometrySink> sink, const Math::Matrix& matrix)
    : sink_(std::move(sink)), matrix_(matrix)
{
}

graphics::GPoint _OutlineConvertion::Map(const Math::Point& point) const
{
    const Math::Point p = matrix_.Transform(point);
    return {p.x, p.y};
}

void _OutlineConvertion::MoveTo(const Math::Point& point)
{
    if (figureOpen_)
        sink_->EndFigure(true);
    current_ = Map(point);
    sink_->BeginFigure(current_);
    figureOpen_ = true;
}

void _OutlineConvertion::LineTo(const Math::Point& point)
{
    current_ = Map(point);
    sink_->LineTo(current_);
}

void _OutlineConvertion::ConicTo(const Math::Point& control, const Math::Point& end)
{
    // The matrix is affine, so the quadratic converts as well after mapping
    // as before.
    const graphics::GPoint e = Map(end);
    const graphics::CubicControls cubic = graphics::QuadraticToCubic(current_, Map(control), e);
    sink_->CurveTo(cubic.first, cubic.second, e);
    current_ = e;
}

void _OutlineConvertion::CubicTo(const Math::Point& control1, const Math::Point& control2, const Math::Point& end)
{
    current_ = Map(end);
    sink_->CurveTo(Map(control1), Map(control2), current_);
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

GeometryToVectorImageConverter::GeometryToVectorImageConverter() : path_(std::make_unique<Core::CPE_Subpath>()) {}

int32_t GeometryToVectorImageConverter::SetFillRule(int32_t)
{
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::BeginFigure(graphics::GPoint p)
{
    path_->Add(std::make_unique<Core::CPE_Move>(std::vector<float>{p.x, p.y}));
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::EndFigure(bool closed)
{
    if (closed)
        path_->Add(std::make_unique<Core::CPE_Closer>());
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::LineTo(graphics::GPoint p)
{
    path_->Add(std::make_unique<Core::CPE_Line>(std::vector<float>{p.x, p.y}));
    return graphics::kOk;
}

int32_t GeometryToVectorImageConverter::CurveTo(graphics::GPoint c1, graphics::GPoint c2, graphics::GPoint e)
{
    path_->Add(std::make_unique<Core::CPE_C_Curve>(std::vector<float>{c1.x, c1.y, c2.x, c2.y, e.x, e.y}));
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
    Math::Matrix tm = phrase.GetTextMatrix();
    for (const auto& symbol : phrase.GetSymbols()) {
        Math::Matrix placed = glyph;
        if (vertical) {
            // The position vector puts the glyph's origin on the column.
            const Core::FontResource::VerticalMetrics metrics = font->GetVerticalMetrics(symbol.code);
            placed.e -= glyph.a * metrics.vx + glyph.c * metrics.vy;
            placed.f -= glyph.b * metrics.vx + glyph.d * metrics.vy;
        }
        _OutlineConvertion converter(geometry, placed * tm);
        font->GetGlyphOutline(static_cast<uint32_t>(symbol.glyphIndex), symbol.width, converter);
        geometry->EndFigure(true);
        const float ax = vertical ? 0 : symbol.xAdvance;
        const float ay = vertical ? symbol.yAdvance : 0;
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
    const Math::Matrix m = phrase.GetTextMatrix().GetInverse() * phrase.GetMatrix();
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
    Core::GraphicsParameters& state = drawing.ChangeGraphicsState();
    if (!state.HasClip())
        return true;
    std::shared_ptr<graphics::Geometry> g = PageGeometry(drawing, FillsEvenOdd(drawing.paintOperator));
    // Clips that hold the whole drawing change nothing: the drawing is as
    // though it had none.
    if (g && ClipsHold(*state.clip, *g))
        return true;
    if (!allowed)
        return false;
    if (drawing.GetPath() && drawing.GetPath()->GetElements().size() > kMaxClippedElements)
        return false;
    const bool stroke = IsStroke(drawing.paintOperator);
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
    drawing.GetMatrix() = Math::Matrix();
    if (!stroke) {
        drawing.paintOperator = Core::VectorImage::Fill;
        drawing.evenOdd = false;
    }
    drawing.SetPath(converter.TakePath());
    return true;
}

} // namespace Converter
