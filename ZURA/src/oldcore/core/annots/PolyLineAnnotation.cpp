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
    float s = 0;
    float c = 1;
    Math::GetSinCos(degrees, s, c);
    return Math::Matrix(c, s, -s, c, s * centre.y + (1 - c) * centre.x, (1 - c) * centre.y - s * centre.x);
}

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

bool PolyLineMatrixIsFinite(const Math::Matrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

constexpr size_t kBlockArrowTip = 3;
constexpr size_t kBlockArrowMinVertices = 6;

} // namespace

PolyLineAnnotation::PolyLineAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotPolyLine) {}

PolyLineAnnotation::PolyLineAnnotation(Repository* document, std::vector<Math::Point> vertices)
    : MarkupAnnotation(document, kAnnotPolyLine), m_vertices(std::move(vertices))
{
}

PolyLineAnnotation::~PolyLineAnnotation() = default;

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
    const size_t count = vertices.size();
    auto shape = std::make_shared<PolyLineAnnotation>(document, std::move(vertices));
    shape->m_color = MakeDefaultShapeColor();
    shape->m_borderEffect = std::make_shared<BorderEffect>();
    shape->m_borderStyle = std::make_shared<BorderStyle>();
    shape->SetSubject(ShapeSubject(count));
    return shape;
}

bool PolyLineAnnotation::IsClosed() const
{
    return m_polygon
        || (!m_vertices.empty() && m_vertices.front().x == m_vertices.back().x
            && m_vertices.front().y == m_vertices.back().y);
}

Math::Rectangle PolyLineAnnotation::GetVertexBounds() const
{
    if (m_vertices.empty())
        return Math::Rectangle(0, 0, 0, 0);
    Math::Rectangle bounds(m_vertices[0].x, m_vertices[0].y, m_vertices[0].x, m_vertices[0].y);
    for (const Math::Point& vertex : m_vertices) {
        bounds.x1 = std::min(bounds.x1, vertex.x);
        bounds.y1 = std::min(bounds.y1, vertex.y);
        bounds.x2 = std::max(bounds.x2, vertex.x);
        bounds.y2 = std::max(bounds.y2, vertex.y);
    }
    return bounds;
}

void PolyLineAnnotation::SetVertices(std::vector<Math::Point> vertices)
{
    m_vertices = std::move(vertices);
    m_modified = true;
}

Math::Matrix PolyLineAnnotation::GetUnrotatedShapeMatrix() const
{
    const Math::Point centre = m_shapeMatrix.Transform(Math::Point(0.5f, 0.5f));
    return m_shapeMatrix * PolyLineRotationAbout(-PolyLineRotationOf(m_shapeMatrix), centre);
}

void PolyLineAnnotation::BorderStyleFromBorder()
{
    m_borderStyle = MakeBorderStyleFromBorder(m_borderStyle ? nullptr : m_border.get());
}

bool PolyLineAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    m_shapeMatrix = ShapeMatrixOfRect(m_rect);

    // A drawing read from the file may be turned; the shape turns with it
    // about the centre of the rectangle.
    if (const std::shared_ptr<RasterImage>& appearance = m_currentAppearance) {
        if (auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject())) {
            const float rotation = form->GetMatrix().Decompose().rotation;
            const Math::Point centre((m_rect.x1 + m_rect.x2) / 2, (m_rect.y1 + m_rect.y2) / 2);
            const Math::Matrix turned = ShapeMatrixOfRect(m_rect) * PolyLineRotationAbout(rotation, centre);
            if (PolyLineMatrixIsFinite(turned))
                m_shapeMatrix = turned;
        }
    }

    m_polygon = false;
    if (PDFObjectName* subtype = GetNameObject(dictionary->Get("Subtype"), file))
        m_polygon = subtype->GetValue() == "Polygon";

    // Pairs of numbers as given in the dictionary, integers or reals; a pair
    // holding anything else is skipped, an odd last element ignored.
    if (auto* points = PDFObjectCast<PDFObjectArray>(dictionary->Get("Vertices"))) {
        m_vertices.clear();
        for (size_t i = 0; i + 1 < points->GetCount(); i += 2) {
            PDFObject* x = points->Get(i);
            PDFObject* y = points->Get(i + 1);
            if (x && y && x->IsNumber() && y->IsNumber())
                m_vertices.emplace_back(GetNumberValue(x), GetNumberValue(y));
        }
    }

    m_borderStyle = ReadShapeBorderStyle(*dictionary, file, m_border.get(), m_borderStyle);

    if (PDFObject* entry = dictionary->Get("IC")) {
        if (PDFObjectArray* interior = GetArrayObject(entry, file))
            m_interiorColor = Color::FromArray(interior, m_document);
    }

    if (PDFObjectDictionary* effect = GetDictionaryObject(dictionary->Get("BE"), file)) {
        m_borderEffect = std::make_shared<BorderEffect>();
        if (!m_borderEffect->LoadDictionary(*effect, file))
            m_borderEffect.reset();
    }
    // What was read is what the file holds: nothing to write back yet.
    m_modified = false;
    return true;
}

std::unique_ptr<PDFObject> PolyLineAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>(m_polygon ? "Polygon" : "PolyLine"));
        if (m_borderStyle)
            dictionary.Put("BS", m_borderStyle->SaveDictionary());
        if (m_interiorColor)
            dictionary.Put("IC", m_interiorColor->ToArray());
        if (m_borderEffect)
            dictionary.Put("BE", m_borderEffect->SaveDictionary());
        std::vector<float> values;
        values.reserve(m_vertices.size() * 2);
        for (const Math::Point& vertex : m_vertices) {
            values.push_back(vertex.x);
            values.push_back(vertex.y);
        }
        dictionary.Put("Vertices", PDFObjectArray::OfReals(values));
    });
    return nullptr;
}

void PolyLineAnnotation::SetRect(const Math::Rectangle& rect)
{
    Annotation::SetRect(rect);
    m_shapeMatrix = ShapeMatrixOfRect(m_rect);
    StampModificationDate();
    UpdateAppearance();
}

void PolyLineAnnotation::SetColor(uint32_t rgb)
{
    MarkupAnnotation::SetColor(rgb);
    StampModificationDate();
}

void PolyLineAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    m_borderStyle = std::move(style);
    UpdateAppearance();
    StampModificationDate();
    m_modified = true;
}

void PolyLineAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    if (!IsClosed() || m_vertices.size() < 2)
        return;
    m_interiorColor = std::move(color);
    StampModificationDate();
    GenerateAppearance();
}

void PolyLineAnnotation::GenerateAppearance()
{
    if (!m_document)
        return;
    const float width = m_borderStyle ? m_borderStyle->width : 1.0f;
    CElement_Graphics_State state;
    state.strokeColor = GetColor();
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    state.lineWidth = width;
    if (m_borderStyle && m_borderStyle->style == BorderStyle::Dashed)
        state.dashArray = m_borderStyle->dash;
    state.fillColor = m_interiorColor ? m_interiorColor : MakeDefaultShapeColor();

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = m_interiorColor ? VectorImage::FillStroke : VectorImage::Stroke;

    // The upright box of the shape, inset by the stroke width so that the
    // stroke stays inside; a width of half the box or more squeezes that
    // side to its middle rather than mirroring it.
    const Math::Rectangle box = PolyLineBoxOf(GetUnrotatedShapeMatrix());
    const float boxWidth = box.x2 - box.x1;
    const float boxHeight = box.y2 - box.y1;
    const float insetX = std::clamp(width, 0.0f, boxWidth / 2);
    const float insetY = std::clamp(width, 0.0f, boxHeight / 2);
    const Math::Matrix fit(boxWidth - 2 * insetX, 0, 0, boxHeight - 2 * insetY, box.x1 + insetX, box.y1 + insetY);

    // Vertices without extent in x or y, or a box without area, give no
    // shape: normalising or fitting them would divide by zero.
    const Math::Rectangle bounds = GetVertexBounds();
    const float extentX = bounds.x2 - bounds.x1;
    const float extentY = bounds.y2 - bounds.y1;
    if (!m_vertices.empty() && extentX > 0 && extentY > 0 && std::isfinite(extentX) && std::isfinite(extentY)
        && boxWidth > 0 && boxHeight > 0 && PolyLineMatrixIsFinite(fit)) {
        bool first = true;
        for (const Math::Point& vertex : m_vertices) {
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
    form->SetFormBBox(m_rect);
    form->SetResources(std::make_shared<PageRepository>(*m_document));
    auto content = std::make_shared<PageElementSequence>();
    if (path->GetPath())
        content->Insert(0, path);
    form->SetContent(content);
    auto image = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    SetCurrentAppearance(image);
    m_appearance.SetNormal(image);
    m_modified = true;
}

std::shared_ptr<PolyLineAnnotation> CreatePolyAnnotation(const PDFObjectDictionary& dictionary, Repository* document)
{
    IPDFFile* file = document ? &document->GetFile() : nullptr;
    const PDFObjectString* subject = AsString(ResolveObject(dictionary.Get("Subj"), file));
    if (subject && subject->GetTextString() == u"Block Arrow")
        return std::make_shared<BlockArrowAnnotation>(document);
    return std::make_shared<PolyLineAnnotation>(document);
}

BlockArrowAnnotation::~BlockArrowAnnotation() = default;

std::shared_ptr<BlockArrowAnnotation> BlockArrowAnnotation::CreateNew(Repository* document,
    std::vector<Math::Point> vertices)
{
    auto arrow = std::make_shared<BlockArrowAnnotation>(document, std::move(vertices));
    arrow->m_color = MakeDefaultShapeColor();
    arrow->m_borderEffect = std::make_shared<BorderEffect>();
    arrow->m_borderStyle = std::make_shared<BorderStyle>();
    arrow->SetSubject(u"Block Arrow");
    return arrow;
}

void BlockArrowAnnotation::GenerateAppearance()
{
    AdjustArrowHead();
    PolyLineAnnotation::GenerateAppearance();
}

void BlockArrowAnnotation::AdjustArrowHead()
{
    if (m_vertices.size() < kBlockArrowMinVertices)
        return;
    const Math::Matrix upright = GetUnrotatedShapeMatrix();
    Math::Rectangle box(0, 0, 1, 1);
    upright.TransformRect(box);
    // The head is half as long as the box is thick.
    const float headLength = std::min(std::fabs(box.x2 - box.x1), std::fabs(box.y2 - box.y1)) / 2;
    const bool horizontal = m_vertices[0].x != m_vertices[1].x;
    const std::optional<float> coordinate = ComputeHeadCoordinate(upright, headLength, horizontal);
    if (!coordinate)
        return;
    for (size_t index : {1, 2, 4, 5}) {
        if (horizontal)
            m_vertices[index].x = *coordinate;
        else
            m_vertices[index].y = *coordinate;
    }
}

std::optional<float> BlockArrowAnnotation::ComputeHeadCoordinate(const Math::Matrix& upright, float headLength,
    bool horizontal) const
{
    const Math::Rectangle bounds = GetVertexBounds();
    const float extentX = std::fabs(bounds.x2 - bounds.x1);
    const float extentY = std::fabs(bounds.y2 - bounds.y1);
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
    Math::Point tip = toBox(m_vertices[kBlockArrowTip]);
    const Math::Point corner = toBox(m_vertices[1]);
    float& tipAxis = horizontal ? tip.x : tip.y;
    const float cornerAxis = horizontal ? corner.x : corner.y;
    tipAxis += tipAxis > cornerAxis ? -headLength : headLength;
    const Math::Point base = back.Transform(tip);
    const float coordinate = horizontal ? base.x * extentX + bounds.x1 : base.y * extentY + bounds.y1;
    if (!std::isfinite(coordinate))
        return std::nullopt;
    return coordinate;
}

} // namespace Core
