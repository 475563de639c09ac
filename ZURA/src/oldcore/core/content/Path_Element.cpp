/*
 * Holds a path as a list of operator objects that can be written out, compared, measured and
 * mapped through a matrix. The drawing calls of VectorImage append elements to one subpath, which
 * is created on first use. Elements reach a visitor through Accept; Transform uses this to collect
 * a mapped copy and then swaps it in for the old path. Save depends on its order: graphics state,
 * matrix prefix, path, paint operator, closing "Q".
 */
#include "content/Path_Element.h"

#include "cos/OutputBuffer.h"

#include <algorithm>
#include <cmath>

namespace Core {

// ---- path elements ----

bool CPath_Element::IsEqual(const CPath_Element& other) const
{
    return kind_ == other.kind_ && coordinates_ == other.coordinates_;
}

void CPath_Element::CollectPoints(std::vector<Math::Point>& points) const
{
    // Takes the coordinates as x, y pairs, so a curve gives its control points as well as its end.
    // A closer has no coordinates and adds nothing.
    for (size_t i = 0; i + 1 < coordinates_.size(); i += 2)
        points.emplace_back(coordinates_[i], coordinates_[i + 1]);
}

void CPath_Element::SaveOperator(OutputBuffer& out, const char* operatorText) const
{
    for (size_t i = 0; i < coordinates_.size(); ++i) {
        if (i > 0)
            out.WriteChar(' ');
        out.WriteReal(coordinates_[i]);
    }
    // The operator text brings its own leading space and line feed, so the loop puts spaces only
    // between numbers: 10 and 20 with " m\n" give an operand pair, a space, "m" and a line end.
    out.WriteString(operatorText);
}

CPE_Subpath::CPE_Subpath(const CPE_Subpath& other) : CPath_Element(Subpath, {})
{
    // A deep copy: Clone returns a new object that the list takes over, so the two subpaths share
    // no element.
    for (const auto& element : other.elements_)
        elements_.emplace_back(element->Clone());
}

std::unique_ptr<CPath_Element> CPE_Subpath::Remove(const CPath_Element* element)
{
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (it->get() == element) {
            // Moved out before the erase, which would otherwise destroy the element the caller is
            // to receive.
            std::unique_ptr<CPath_Element> taken = std::move(*it);
            elements_.erase(it);
            return taken;
        }
    }
    return nullptr;
}

void CPE_Subpath::Save(OutputBuffer& out) const
{
    for (const auto& element : elements_)
        element->Save(out);
}

bool CPE_Subpath::IsEqual(const CPath_Element& other) const
{
    if (other.GetKind() != Subpath)
        return false;
    // The cast is valid only because the kind was checked above.
    const auto& elements = static_cast<const CPE_Subpath&>(other).elements_;
    // The sizes are compared first because std::equal with three iterators would run past the end
    // of a shorter second list.
    return elements.size() == elements_.size()
        && std::equal(elements_.begin(), elements_.end(), elements.begin(),
            [](const auto& a, const auto& b) { return a->IsEqual(*b); });
}

void CPE_Subpath::CollectPoints(std::vector<Math::Point>& points) const
{
    for (const auto& element : elements_)
        element->CollectPoints(points);
}

void CPE_Subpath::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitSubpath(*this);
}

void CPE_Move::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitMove(*this);
}

void CPE_Line::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitLine(*this);
}

void CPE_Rect::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitRect(*this);
}

void CPE_Rect::CollectPoints(std::vector<Math::Point>& points) const
{
    // The last pair is a size, not a point, hence the override: 10 20 30 5 gives (10, 20) and (40,
    // 25).
    const PathCoordinates& r = GetCoordinates();
    points.emplace_back(r[0], r[1]);
    points.emplace_back(r[0] + r[2], r[1] + r[3]);
}

void CPE_C_Curve::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitCCurve(*this);
}

void CPE_V_Curve::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitVCurve(*this);
}

void CPE_Y_Curve::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitYCurve(*this);
}

void CPE_Closer::Save(OutputBuffer& out) const
{
    out.WriteString("h\n");
}

void CPE_Closer::Accept(BaseVectorVisitor& visitor) const
{
    visitor.VisitCloser(*this);
}

// ---- visitors ----

void BaseVectorVisitor::VisitSubpath(const CPE_Subpath& element)
{
    // Each child calls back the Visit method for its own type; a nested subpath would come back
    // here and be walked in turn.
    for (const auto& child : element.GetElements())
        child->Accept(*this);
}

PathCoordinates TransformVectorVisitor::Map(const PathCoordinates& coordinates) const
{
    PathCoordinates mapped;
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2) {
        const Math::Point point = matrix_.Transform(Math::Point(coordinates[i], coordinates[i + 1]));
        mapped.push_back(point.x);
        mapped.push_back(point.y);
    }
    return mapped;
}

void TransformVectorVisitor::VisitCloser(const CPE_Closer&)
{
    result_.Add(std::make_unique<CPE_Closer>());
}

void TransformVectorVisitor::VisitYCurve(const CPE_Y_Curve& element)
{
    result_.Add(std::make_unique<CPE_Y_Curve>(Map(element.GetCoordinates())));
}

void TransformVectorVisitor::VisitVCurve(const CPE_V_Curve& element)
{
    result_.Add(std::make_unique<CPE_V_Curve>(Map(element.GetCoordinates())));
}

void TransformVectorVisitor::VisitCCurve(const CPE_C_Curve& element)
{
    result_.Add(std::make_unique<CPE_C_Curve>(Map(element.GetCoordinates())));
}

void TransformVectorVisitor::VisitRect(const CPE_Rect& element)
{
    // The corners are mapped one by one, since a width and height cannot be mapped as a point.
    // Under a shift of 10 in x, 0 0 2 1 becomes a move to (10, 0), lines to (12, 0), (12, 1) and
    // (10, 1), and a closer.
    const PathCoordinates& r = element.GetCoordinates();
    const float x = r[0], y = r[1], w = r[2], h = r[3];
    result_.Add(std::make_unique<CPE_Move>(Map({x, y})));
    result_.Add(std::make_unique<CPE_Line>(Map({x + w, y})));
    result_.Add(std::make_unique<CPE_Line>(Map({x + w, y + h})));
    result_.Add(std::make_unique<CPE_Line>(Map({x, y + h})));
    result_.Add(std::make_unique<CPE_Closer>());
}

void TransformVectorVisitor::VisitLine(const CPE_Line& element)
{
    result_.Add(std::make_unique<CPE_Line>(Map(element.GetCoordinates())));
}

void TransformVectorVisitor::VisitMove(const CPE_Move& element)
{
    result_.Add(std::make_unique<CPE_Move>(Map(element.GetCoordinates())));
}

// ---- vector images ----

void VectorImage::AddPathElement(std::unique_ptr<CPath_Element> element)
{
    if (!path_)
        path_ = std::make_unique<CPE_Subpath>();
    path_->Add(std::move(element));
}

bool VectorImage::RemovePathElement(const CPath_Element* element)
{
    // The pointer returned by Remove is a temporary, so the element is destroyed here and the
    // caller's pointer dangles after true.
    return path_ && path_->Remove(element) != nullptr;
}

void VectorImage::MoveTo(float x, float y)
{
    AddPathElement(std::make_unique<CPE_Move>(PathCoordinates{x, y}));
}

void VectorImage::LineTo(float x, float y)
{
    AddPathElement(std::make_unique<CPE_Line>(PathCoordinates{x, y}));
}

void VectorImage::AppendRect(float x, float y, float width, float height)
{
    AddPathElement(std::make_unique<CPE_Rect>(PathCoordinates{x, y, width, height}));
}

void VectorImage::AppendRectangle(const Math::Rectangle& r)
{
    AppendRect(r.x1, r.y1, std::fabs(r.x2 - r.x1), std::fabs(r.y2 - r.y1));
}

void VectorImage::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    AddPathElement(std::make_unique<CPE_C_Curve>(PathCoordinates{x1, y1, x2, y2, x3, y3}));
}

void VectorImage::CurveToV(float x2, float y2, float x3, float y3)
{
    AddPathElement(std::make_unique<CPE_V_Curve>(PathCoordinates{x2, y2, x3, y3}));
}

void VectorImage::CurveToY(float x1, float y1, float x3, float y3)
{
    AddPathElement(std::make_unique<CPE_Y_Curve>(PathCoordinates{x1, y1, x3, y3}));
}

void VectorImage::ClosePath()
{
    AddPathElement(std::make_unique<CPE_Closer>());
}

void VectorImage::AppendEllipse(const Math::Rectangle& r)
{
    const float rx = std::fabs(r.x2 - r.x1) * 0.5f;
    const float ry = std::fabs(r.y2 - r.y1) * 0.5f;
    const float cx = r.x1 + rx;
    const float cy = r.y1 + ry;
    // The control-point distance, as a fraction of the radius, with which a cubic curve closely
    // follows a quarter circle: 4/3 * (sqrt(2) - 1). For a box from (0, 0) to (4, 2) the radii are
    // 2 and 1 and the centre is (2, 1), so the first curve runs from (4, 1) to (2, 2) with control
    // points near (4, 1.55) and (3.1, 2).
    const float k = 0.5522848f;
    MoveTo(cx + rx, cy);
    CurveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CurveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CurveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CurveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    ClosePath();
}

std::shared_ptr<VectorImage> VectorImage::Clone() const
{
    // The parameters are handed over in shared form, but the path is cloned, so changing one
    // image's path leaves the other's alone. The public fields are copied by hand; a new one has
    // to be added here too.
    auto copy = std::make_shared<VectorImage>(GetMatrix(), GetSharedGraphicsState());
    if (path_)
        copy->path_.reset(path_->Clone());
    copy->clips = clips;
    copy->evenOdd = evenOdd;
    copy->paintOperator = paintOperator;
    return copy;
}

void VectorImage::Transform(const Math::Matrix& matrix)
{
    if (!path_)
        return;
    TransformVectorVisitor visitor(matrix);
    path_->Accept(visitor);
    // The result belongs to the local visitor, so a copy is kept. Only the coordinates change: the
    // image's own matrix and line width stay as they were.
    path_.reset(visitor.GetResult().Clone());
}

void VectorImage::SavePath(OutputBuffer& out) const
{
    if (path_)
        path_->Save(out);
}

void VectorImage::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    GraphicsObject::Save(out, repository, stack, file);
    // When the prefix reports that it wrapped the output, the "Q" must follow the paint operator,
    // so that the path is both built and painted under the matrix.
    const bool wrapped = WriteMatrixPrefix(out, GetMatrix());
    SavePath(out);
    // Indexed by PaintOperator, so the order must match the enum. A value outside 0 to 8 is
    // written as "n", which ends the path without painting it.
    static const char* const kPaint[] = {"n\n", "S\n", "s\n", "f\n", "f*\n", "B\n", "B*\n", "b\n", "b*\n"};
    out.WriteString(paintOperator >= 0 && paintOperator <= 8 ? kPaint[paintOperator] : kPaint[0]);
    if (wrapped)
        out.WriteString("Q\n");
}

Math::Rectangle VectorImage::GetLocalBBox() const
{
    std::vector<Math::Point> points;
    if (path_)
        path_->CollectPoints(points);
    // No path and a path without points both give a default rectangle, and the read of points[0]
    // below needs at least one point.
    if (points.empty())
        return {};
    Math::Rectangle box;
    // Starts from the first point, because starting from zero would pull the origin into every
    // box.
    box.x1 = box.x2 = points[0].x;
    box.y1 = box.y2 = points[0].y;
    for (const Math::Point& p : points) {
        box.x1 = std::min(box.x1, p.x);
        box.y1 = std::min(box.y1, p.y);
        box.x2 = std::max(box.x2, p.x);
        box.y2 = std::max(box.y2, p.y);
    }
    // The last test covers the four operators that fill and stroke, 5 to 8; the plain fills, 3 and
    // 4, stay out. With a line width of 2, a box from (10, 20) to (40, 25) grows to (9, 19) and
    // (41, 26).
    const bool strokes = paintOperator == Stroke || paintOperator == CloseStroke || paintOperator >= FillStroke;
    if (strokes) {
        const float half = GetGraphicsState().lineWidth / 2;
        box.x1 -= half;
        box.y1 -= half;
        box.x2 += half;
        box.y2 += half;
    }
    return box;
}

} // namespace Core
