/*
 * Reads, edits, draws and writes back polygon and polyline annotations, and the block arrow built
 * on them. Two spaces are at work: vertices_ holds the points at whatever scale they came in, and
 * shapeMatrix_ maps the unit square onto the shape's place on the page. Drawing scales the points
 * to the unit square and fits them into the upright box of that matrix, so the matrix has to be
 * current before the appearance is built. Setting the rectangle, border style or interior colour
 * leads to GenerateAppearance, which is virtual: a block arrow places its head there before the
 * shared drawing runs.
 */
#include "annots/PolyLineAnnotation.h"

#include "annots/BorderEffect.h"
#include "annots/BorderStyle.h"
#include "annots/LineAnnotation.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Core {

namespace {

// The turn by the angle (degrees, counter-clockwise) about the point.
Math::Matrix PolyLineRotationAbout(float degrees, const Math::Point& centre)
{
    // The last two elements are chosen so that the centre maps onto itself. Example: 90 degrees
    // about (10, 20) gives s = 1, c = 0 and the offset (30, 10), so (10, 20) stays put and (11,
    // 20) goes to (10, 21).
    float s = 0;
    float c = 1;
    Math::GetSinCos(degrees, s, c);
    return Math::Matrix(c, s, -s, c, s * centre.y + (1 - c) * centre.x, (1 - c) * centre.y - s * centre.x);
}

// The rotation in degrees, taken from the direction (a, b) in which the matrix sends the x axis. A
// positive scale does not disturb it: a = 0, b = 2 gives 90.
float PolyLineRotationOf(const Math::Matrix& matrix)
{
    return std::atan2(matrix.b, matrix.a) * 180.0f / std::numbers::pi_v<float>;
}

// The image of the unit square's corners under the matrix, as a box.
Math::Rectangle PolyLineBoxOf(const Math::Matrix& matrix)
{
    Math::Tetragon corners(Math::Rectangle(0, 0, 1, 1));
    matrix.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

// Guards against values from a file or an inverse that overflowed or are not numbers; one such
// element would spoil each point it touches.
bool PolyLineMatrixIsFinite(const Math::Matrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

constexpr size_t kBlockArrowTip = 3;
// AdjustArrowHead writes up to index 5, so a shorter list must not reach it.
constexpr size_t kBlockArrowMinVertices = 6;

} // namespace

PolyLineAnnotation::PolyLineAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotPolyLine) {}

PolyLineAnnotation::PolyLineAnnotation(Repository* document, std::vector<Math::Point> vertices)
    : MarkupAnnotation(document, kAnnotPolyLine), vertices_(std::move(vertices))
{
}

PolyLineAnnotation::~PolyLineAnnotation() = default;

// The count is that of the whole list, a repeated closing point included. The result matters
// beyond display: CreatePolyAnnotation chooses the class by the subject "Block Arrow", so a shape
// of eight vertices that keeps this subject is read back as a BlockArrowAnnotation.
std::u16string PolyLineAnnotation::ShapeSubject(size_t vertexCount)
{
    switch (vertexCount) {
    case 5: return u"Triangle";
    case 8: return u"Block Arrow";
    case 12: return u"Star";
    case 14: return u"Multiply";
    case 26: return u"Explosion";
    case 44: return u"Braces";
    default: return u"Multipoint shape";
    }
}

std::shared_ptr<PolyLineAnnotation> PolyLineAnnotation::CreateNew(Repository* document,
    std::vector<Math::Point> vertices)
{
    // Taken before the list is moved into the shape, which leaves the parameter empty.
    const size_t count = vertices.size();
    auto shape = std::make_shared<PolyLineAnnotation>(document, std::move(vertices));
    shape->color_ = MakeDefaultShapeColor();
    shape->borderEffect_ = std::make_shared<BorderEffect>();
    shape->borderStyle_ = std::make_shared<BorderStyle>();
    shape->SetSubject(ShapeSubject(count));
    return shape;
}

bool PolyLineAnnotation::IsClosed() const
{
    // The points are compared exactly, without tolerance. A single vertex is its own first and
    // last point and so counts as closed, and a polygon counts as closed even without vertices.
    return polygon_
        || (!vertices_.empty() && vertices_.front().x == vertices_.back().x
            && vertices_.front().y == vertices_.back().y);
}

Math::Rectangle PolyLineAnnotation::GetVertexBounds() const
{
    if (vertices_.empty())
        return Math::Rectangle(0, 0, 0, 0);
    // Starts from the first vertex rather than from zero, so that the origin is not drawn into the
    // box of a shape lying away from it.
    Math::Rectangle bounds(vertices_[0].x, vertices_[0].y, vertices_[0].x, vertices_[0].y);
    for (const Math::Point& vertex : vertices_) {
        bounds.x1 = std::min(bounds.x1, vertex.x);
        bounds.y1 = std::min(bounds.y1, vertex.y);
        bounds.x2 = std::max(bounds.x2, vertex.x);
        bounds.y2 = std::max(bounds.y2, vertex.y);
    }
    return bounds;
}

void PolyLineAnnotation::SetVertices(std::vector<Math::Point> vertices)
{
    vertices_ = std::move(vertices);
    modified_ = true;
}

Math::Matrix PolyLineAnnotation::GetUnrotatedShapeMatrix() const
{
    // The centre of the unit square lands on the centre of the turned box. Turning back about that
    // point keeps the box in place; turning about the origin would move it across the page.
    const Math::Point centre = shapeMatrix_.Transform(Math::Point(0.5f, 0.5f));
    return shapeMatrix_ * PolyLineRotationAbout(-PolyLineRotationOf(shapeMatrix_), centre);
}

void PolyLineAnnotation::BorderStyleFromBorder()
{
    borderStyle_ = MakeBorderStyleFromBorder(borderStyle_ ? nullptr : border_.get());
}

bool PolyLineAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    // The base goes first because the steps below work from the rectangle, border and current
    // appearance held there.
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    shapeMatrix_ = ShapeMatrixOfRect(rect_);

    // A drawing read from the file may be turned; the shape turns with it
    // about the centre of the rectangle.
    if (const std::shared_ptr<RasterImage>& appearance = currentAppearance_) {
        // An appearance that is not a form gives no rotation, and the shape stays upright.
        if (auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject())) {
            const float rotation = form->GetMatrix().Decompose().rotation;
            const Math::Point centre((rect_.x1 + rect_.x2) / 2, (rect_.y1 + rect_.y2) / 2);
            // The rectangle's matrix applies first and the turn second, since the centre is given
            // in page coordinates. A result that is not finite is dropped and the upright matrix
            // from above remains.
            const Math::Matrix turned = ShapeMatrixOfRect(rect_) * PolyLineRotationAbout(rotation, centre);
            if (PolyLineMatrixIsFinite(turned))
                shapeMatrix_ = turned;
        }
    }

    polygon_ = false;
    if (PDFObjectName* subtype = GetNameObject(dictionary->Get("Subtype"), file))
        polygon_ = subtype->GetValue() == "Polygon";

    // Pairs of numbers as given in the dictionary, integers or reals; a pair
    // holding anything else is skipped, an odd last element ignored.
    if (auto* points = PDFObjectCast<PDFObjectArray>(dictionary->Get("Vertices"))) {
        // The old list is dropped only when there is an array to replace it. With five elements
        // the loop reads two pairs and stops.
        vertices_.clear();
        for (size_t i = 0; i + 1 < points->GetCount(); i += 2) {
            PDFObject* x = points->Get(i);
            PDFObject* y = points->Get(i + 1);
            if (x && y && x->IsNumber() && y->IsNumber())
                vertices_.emplace_back(GetNumberValue(x), GetNumberValue(y));
        }
    }

    borderStyle_ = ReadShapeBorderStyle(*dictionary, file, border_.get(), borderStyle_);

    if (PDFObject* entry = dictionary->Get("IC")) {
        if (PDFObjectArray* interior = GetArrayObject(entry, file))
            interiorColor_ = Color::FromArray(interior, document_);
    }

    if (PDFObjectDictionary* effect = GetDictionaryObject(dictionary->Get("BE"), file)) {
        borderEffect_ = std::make_shared<BorderEffect>();
        // An effect that cannot be loaded is dropped, so Save writes no /BE for it.
        if (!borderEffect_->LoadDictionary(*effect, file))
            borderEffect_.reset();
    }
    // What was read is what the file holds: nothing to write back yet.
    modified_ = false;
    return true;
}

std::unique_ptr<PDFObject> PolyLineAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    // The function runs only when SaveWithPopup writes the markup dictionary, so a change reaches
    // the file only if the annotation is new or marked modified, or its popup is still unwritten.
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>(polygon_ ? "Polygon" : "PolyLine"));
        if (borderStyle_)
            dictionary.Put("BS", borderStyle_->SaveDictionary());
        if (interiorColor_)
            dictionary.Put("IC", interiorColor_->ToArray());
        if (borderEffect_)
            dictionary.Put("BE", borderEffect_->SaveDictionary());
        // The points go out flat, x before y, as LoadDictionary reads them: (1, 2), (3, 4) becomes
        // 1 2 3 4.
        std::vector<float> values;
        values.reserve(vertices_.size() * 2);
        for (const Math::Point& vertex : vertices_) {
            values.push_back(vertex.x);
            values.push_back(vertex.y);
        }
        dictionary.Put("Vertices", PDFObjectArray::OfReals(values));
    });
    // The references are handed over through the collector, so there is no object to return.
    return nullptr;
}

void PolyLineAnnotation::SetRect(const Math::Rectangle& rect)
{
    Annotation::SetRect(rect);
    // Must precede the redraw, which takes its box from this matrix. It also drops an earlier
    // rotation: the shape is upright after a new rectangle.
    shapeMatrix_ = ShapeMatrixOfRect(rect_);
    StampModificationDate();
    UpdateAppearance();
}

void PolyLineAnnotation::SetColor(uint32_t rgb)
{
    MarkupAnnotation::SetColor(rgb);
    StampModificationDate();
}

// Null is accepted: the outline is then drawn solid and one unit wide, and no /BS is written.
void PolyLineAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    borderStyle_ = std::move(style);
    UpdateAppearance();
    StampModificationDate();
    // The redraw returns before setting this mark when there is no document, so it is set here as
    // well.
    modified_ = true;
}

void PolyLineAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    // The count is tested too because IsClosed holds for a single point and for a polygon without
    // vertices. A refused colour is ignored silently; null passes and removes the fill.
    if (!IsClosed() || vertices_.size() < 2)
        return;
    interiorColor_ = std::move(color);
    StampModificationDate();
    GenerateAppearance();
}

void PolyLineAnnotation::GenerateAppearance()
{
    if (!document_)
        return;
    const float width = borderStyle_ ? borderStyle_->width : 1.0f;
    CElement_Graphics_State state;
    // GetColor follows a live primary, so a member of a group is stroked in the primary's colour.
    state.strokeColor = GetColor();
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    state.lineWidth = width;
    if (borderStyle_ && borderStyle_->style == BorderStyle::Dashed)
        state.dashArray = borderStyle_->dash;
    // The default colour only completes the state; without an interior colour the path is stroked
    // and this fill is not painted.
    state.fillColor = interiorColor_ ? interiorColor_ : MakeDefaultShapeColor();

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = interiorColor_ ? VectorImage::FillStroke : VectorImage::Stroke;

    // The upright box of the shape, inset by the stroke width so that the
    // stroke stays inside; a width of half the box or more squeezes that
    // side to its middle rather than mirroring it.
    const Math::Rectangle box = PolyLineBoxOf(GetUnrotatedShapeMatrix());
    const float boxWidth = box.x2 - box.x1;
    const float boxHeight = box.y2 - box.y1;
    const float insetX = std::clamp(width, 0.0f, boxWidth / 2);
    const float insetY = std::clamp(width, 0.0f, boxHeight / 2);
    // Example: a box of 100 x 40 at (10, 20) with width 2 gives the scale 96 x 36 and the offset
    // (12, 22), so the unit square covers (12, 22) to (108, 58). With width 50 the vertical inset
    // stops at 20 and the height becomes 0.
    const Math::Matrix fit(boxWidth - 2 * insetX, 0, 0, boxHeight - 2 * insetY, box.x1 + insetX, box.y1 + insetY);

    // Vertices without extent in x or y, or a box without area, give no
    // shape: normalising or fitting them would divide by zero.
    const Math::Rectangle bounds = GetVertexBounds();
    const float extentX = bounds.x2 - bounds.x1;
    const float extentY = bounds.y2 - bounds.y1;
    if (!vertices_.empty() && extentX > 0 && extentY > 0 && std::isfinite(extentX) && std::isfinite(extentY)
        && boxWidth > 0 && boxHeight > 0 && PolyLineMatrixIsFinite(fit)) {
        bool first = true;
        for (const Math::Point& vertex : vertices_) {
            const float x = (vertex.x - bounds.x1) / extentX;
            const float y = (vertex.y - bounds.y1) / extentY;
            if (first)
                path->MoveTo(x, y);
            else
                path->LineTo(x, y);
            first = false;
        }
        if (IsClosed())
            path->ClosePath();
        path->Transform(fit);
    }

    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(rect_);
    form->SetResources(std::make_shared<PageRepository>(*document_));
    auto content = std::make_shared<PageElementSequence>();
    // Without a path the form is still stored, with empty content, and takes the place of the
    // previous drawing.
    if (path->GetPath())
        content->Insert(0, path);
    form->SetContent(content);
    auto image = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    SetCurrentAppearance(image);
    appearance_.SetNormal(image);
    modified_ = true;
}

std::shared_ptr<PolyLineAnnotation> CreatePolyAnnotation(const PDFObjectDictionary& dictionary, Repository* document)
{
    IPDFFile* file = document ? &document->GetFile() : nullptr;
    const PDFObjectString* subject = AsString(ResolveObject(dictionary.Get("Subj"), file));
    // The text must match exactly. The vertices are not looked at here; AdjustArrowHead copes with
    // a list too short for an arrow.
    if (subject && subject->GetTextString() == u"Block Arrow")
        return std::make_shared<BlockArrowAnnotation>(document);
    return std::make_shared<PolyLineAnnotation>(document);
}

BlockArrowAnnotation::~BlockArrowAnnotation() = default;

std::shared_ptr<BlockArrowAnnotation> BlockArrowAnnotation::CreateNew(Repository* document,
    std::vector<Math::Point> vertices)
{
    auto arrow = std::make_shared<BlockArrowAnnotation>(document, std::move(vertices));
    arrow->color_ = MakeDefaultShapeColor();
    arrow->borderEffect_ = std::make_shared<BorderEffect>();
    arrow->borderStyle_ = std::make_shared<BorderStyle>();
    // Set whatever the number of vertices, since CreatePolyAnnotation recognises a block arrow by
    // this text when the file is read again.
    arrow->SetSubject(u"Block Arrow");
    return arrow;
}

void BlockArrowAnnotation::GenerateAppearance()
{
    // Comes first because it changes vertices_ itself, which the drawing then reads; GetVertices
    // returns the moved points afterwards.
    AdjustArrowHead();
    PolyLineAnnotation::GenerateAppearance();
}

void BlockArrowAnnotation::AdjustArrowHead()
{
    if (vertices_.size() < kBlockArrowMinVertices)
        return;
    const Math::Matrix upright = GetUnrotatedShapeMatrix();
    Math::Rectangle box(0, 0, 1, 1);
    upright.TransformRect(box);
    // The head is half as long as the box is thick.
    const float headLength = std::min(std::fabs(box.x2 - box.x1), std::fabs(box.y2 - box.y1)) / 2;
    // The edge from the tail (vertex 0) to the shaft corner (vertex 1) runs along the shaft, so a
    // difference in x means the arrow lies sideways.
    const bool horizontal = vertices_[0].x != vertices_[1].x;
    const std::optional<float> coordinate = ComputeHeadCoordinate(upright, headLength, horizontal);
    if (!coordinate)
        return;
    // All four points get the same coordinate, which keeps the head's base square to the shaft;
    // tip and tail stay where they are.
    for (size_t index : {1, 2, 4, 5}) {
        if (horizontal)
            vertices_[index].x = *coordinate;
        else
            vertices_[index].y = *coordinate;
    }
}

// Example: x runs from 0 at the tail to 10 at the tip, vertex 1 is at x = 6, and the upright box
// is 200 x 40 at the origin. The head length is 20; the tip lies at 200 in the box and the corner
// at 120, so the base goes to 180, which is 0.9 of the box and 9 in vertex space. A second run
// gives 9 again.
std::optional<float> BlockArrowAnnotation::ComputeHeadCoordinate(const Math::Matrix& upright, float headLength,
    bool horizontal) const
{
    const Math::Rectangle bounds = GetVertexBounds();
    const float extentX = std::fabs(bounds.x2 - bounds.x1);
    const float extentY = std::fabs(bounds.y2 - bounds.y1);
    // Written as negations so that values that are not numbers are refused along with zero.
    if (!(extentX > 0) || !(extentY > 0) || !(headLength > 0))
        return std::nullopt;
    const Math::Matrix back = upright.GetInverse();
    if (!PolyLineMatrixIsFinite(back))
        return std::nullopt;

    // Tip and shaft corner in the box, the tip moved towards the corner by
    // the head length along the shaft's axis, and back to vertex space.
    auto toBox = [&](const Math::Point& vertex) {
        return upright.Transform(Math::Point((vertex.x - bounds.x1) / extentX, (vertex.y - bounds.y1) / extentY));
    };
    Math::Point tip = toBox(vertices_[kBlockArrowTip]);
    const Math::Point corner = toBox(vertices_[1]);
    // A reference, so that the shift below changes the tip itself and the whole point can go
    // through the inverse.
    float& tipAxis = horizontal ? tip.x : tip.y;
    const float cornerAxis = horizontal ? corner.x : corner.y;
    // The corner only tells which way the shaft lies: an arrow pointing towards smaller
    // coordinates has its tip below the corner and is moved up instead.
    tipAxis += tipAxis > cornerAxis ? -headLength : headLength;
    const Math::Point base = back.Transform(tip);
    const float coordinate = horizontal ? base.x * extentX + bounds.x1 : base.y * extentY + bounds.y1;
    if (!std::isfinite(coordinate))
        return std::nullopt;
    return coordinate;
}

} // namespace Core
