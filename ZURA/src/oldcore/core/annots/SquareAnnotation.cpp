#include "annots/SquareAnnotation.h"

#include "annots/BorderEffect.h"
#include "annots/BorderStyle.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Core {

namespace {

// The control-point distance of a quarter ellipse drawn as one cubic curve,
// as a fraction of the radius: the float nearest 4(sqrt(2) - 1)/3.
constexpr float kShapeEllipseKappa = 0.5522848f;

// The four numbers of /RD in their file order (left, top, right, bottom
// differences), which are no rectangle and must not be reordered; null
// unless the array starts with four numbers.
std::shared_ptr<Math::Rectangle> ReadShapeRectDifferences(PDFObject* entry, IPDFFile* file)
{
    PDFObjectArray* array = GetArrayObject(entry, file);
    if (!array || array->GetCount() < 4)
        return nullptr;
    float values[4];
    for (size_t i = 0; i < 4; ++i) {
        PDFObject* number = GetNumberObject(array->Get(i), file);
        if (!number)
            return nullptr;
        values[i] = GetNumberValue(number);
    }
    return std::make_shared<Math::Rectangle>(values[0], values[1], values[2], values[3]);
}

// The closed rectangle from the upper-left corner of the box, clockwise.
void AddShapeRectanglePath(VectorImage& path, float left, float bottom, float right, float top)
{
    path.MoveTo(left, top);
    path.LineTo(right, top);
    path.LineTo(right, bottom);
    path.LineTo(left, bottom);
    path.LineTo(left, top);
    path.ClosePath();
}

// The ellipse inscribed in the box: four curves from the middle of its upper
// side, clockwise.
void AddShapeEllipsePath(VectorImage& path, float left, float bottom, float right, float top)
{
    const float cx = (left + right) / 2;
    const float cy = (bottom + top) / 2;
    const float rx = std::fabs(right - left) / 2;
    const float ry = std::fabs(top - bottom) / 2;
    const float kx = kShapeEllipseKappa * rx;
    const float ky = kShapeEllipseKappa * ry;
    path.MoveTo(cx, cy + ry);
    path.CurveTo(cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy);
    path.CurveTo(cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry);
    path.CurveTo(cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy);
    path.CurveTo(cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry);
    path.ClosePath();
}

} // namespace

SquareAnnotation::SquareAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotSquare) {}

SquareAnnotation::~SquareAnnotation() = default;

std::shared_ptr<SquareAnnotation> SquareAnnotation::Create(Repository* document)
{
    return std::make_shared<SquareAnnotation>(document);
}

std::shared_ptr<SquareAnnotation> SquareAnnotation::CreateNew(Repository* document, int32_t subtype)
{
    auto square = std::make_shared<SquareAnnotation>(document);
    square->m_borderEffect = std::make_shared<BorderEffect>();
    square->m_borderStyle = std::make_shared<BorderStyle>();
    square->m_color = MakeDefaultShapeColor();
    square->SetSubject(u"Rectangle");
    if (subtype == kAnnotCircle)
        square->m_subtype = kAnnotCircle;
    return square;
}

void SquareAnnotation::UpdateAppearance()
{
    GenerateAppearance();
}

void SquareAnnotation::SetRect(const Math::Rectangle& rect)
{
    Annotation::SetRect(rect);
    StampModificationDate();
    GenerateAppearance();
}

void SquareAnnotation::SetColor(uint32_t rgb)
{
    MarkupAnnotation::SetColor(rgb);
    StampModificationDate();
}

void SquareAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle)
{
    m_borderStyle = std::move(borderStyle);
    UpdateAppearance();
    StampModificationDate();
    m_modified = true;
}

void SquareAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    m_interiorColor = std::move(color);
    StampModificationDate();
    m_modified = true;
    UpdateAppearance();
}

void SquareAnnotation::BorderStyleFromBorder()
{
    m_borderStyle = MakeBorderStyleFromBorder(m_borderStyle ? nullptr : m_border.get());
}

bool SquareAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    if (PDFObject* subtype = dictionary->Get("Subtype")) {
        const PDFObjectName* name = GetNameObject(subtype, file);
        if (!name)
            return false;
        if (name->GetValue() == "Square")
            m_subtype = kAnnotSquare;
        else if (name->GetValue() == "Circle")
            m_subtype = kAnnotCircle;
        else
            return false;
    }

    m_borderStyle = ReadShapeBorderStyle(*dictionary, file, m_border.get(), m_borderStyle);

    if (PDFObject* ic = dictionary->Get("IC"); ic && GetArrayObject(ic, file))
        m_interiorColor = Color::FromArray(ic, m_document);

    if (PDFObjectDictionary* be = GetDictionaryObject(dictionary->Get("BE"), file)) {
        m_borderEffect = std::make_shared<BorderEffect>();
        if (!m_borderEffect->LoadDictionary(*be, file))
            m_borderEffect.reset();
    }

    if (PDFObject* rd = dictionary->Get("RD"))
        m_rectDifferences = ReadShapeRectDifferences(rd, file);
    return true;
}

std::unique_ptr<PDFObject> SquareAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>(m_subtype == kAnnotCircle ? "Circle" : "Square"));
        if (m_borderStyle)
            dictionary.Put("BS", m_borderStyle->SaveDictionary());
        else
            delete dictionary.Remove("BS");
        // In the colour's own space: a CMYK interior stays CMYK.
        if (m_interiorColor)
            dictionary.Put("IC", m_interiorColor->ToArray());
        else
            delete dictionary.Remove("IC");
        if (m_borderEffect)
            dictionary.Put("BE", m_borderEffect->SaveDictionary());
        else
            delete dictionary.Remove("BE");
        if (m_rectDifferences) {
            const float differences[] = {
                m_rectDifferences->x1, m_rectDifferences->y1, m_rectDifferences->x2, m_rectDifferences->y2};
            dictionary.Put("RD", PDFObjectArray::OfReals(differences));
        } else {
            delete dictionary.Remove("RD");
        }
    });
    return nullptr;
}

void SquareAnnotation::GenerateAppearance()
{
    CElement_Graphics_State state;
    state.strokeColor = GetColor();
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    float lineWidth = 1.0f;
    if (m_borderStyle) {
        // A width that cannot be drawn with keeps the default.
        if (std::isfinite(m_borderStyle->width) && m_borderStyle->width >= 0)
            lineWidth = m_borderStyle->width;
        if (m_borderStyle->style == BorderStyle::Dashed)
            state.dashArray = m_borderStyle->dash;
    }
    state.lineWidth = lineWidth;
    state.fillColor = m_interiorColor ? m_interiorColor : MakeDefaultShapeColor();

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = m_interiorColor ? VectorImage::FillStroke : VectorImage::Stroke;

    const float width = m_rect.x2 - m_rect.x1;
    const float height = m_rect.y2 - m_rect.y1;
    const bool drawable = width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
    // A rectangle without area shows nothing.
    if (drawable) {
        // The shape lies inside the box by the full line width.
        const float left = lineWidth;
        const float bottom = lineWidth;
        const float right = width - lineWidth;
        const float top = height - lineWidth;
        if (m_subtype == kAnnotSquare)
            AddShapeRectanglePath(*path, left, bottom, right, top);
        else
            AddShapeEllipsePath(*path, left, bottom, right, top);
    }

    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(Math::Rectangle(0, 0, std::isfinite(width) ? width : 0, std::isfinite(height) ? height : 0));
    if (m_document)
        form->SetResources(std::make_shared<PageRepository>(*m_document));
    auto content = std::make_shared<PageElementSequence>();
    if (path->GetPath())
        content->Insert(0, path);
    form->SetContent(std::move(content));

    auto element = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    SetCurrentAppearance(element);
    m_appearance.SetNormal(std::move(element));
}

} // namespace Core
