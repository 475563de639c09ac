#include "annots/LineAnnotation.h"

#include "annots/BorderStyle.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Core {

namespace {

constexpr const char* kLineOpenArrow = "OpenArrow";
// Each stroke of an open arrow head leaves the line at this angle.
constexpr float kLineArrowHalfAngle = 15.0f;

bool LineIsFinite(const LineAnnotation::EndPoints& line)
{
    return std::isfinite(line.x1) && std::isfinite(line.y1) && std::isfinite(line.x2) && std::isfinite(line.y2);
}

// The line's bounding box grown by the margin on every side.
Math::Rectangle LineFrame(const LineAnnotation::EndPoints& line, float margin)
{
    return Math::Rectangle(std::min(line.x1, line.x2) - margin, std::min(line.y1, line.y2) - margin,
        std::max(line.x1, line.x2) + margin, std::max(line.y1, line.y2) + margin);
}

// The point turned counter-clockwise about the centre.
Math::Point LineRotateAbout(const Math::Point& point, const Math::Point& centre, float degrees)
{
    float sine = 0;
    float cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    const float x = point.x - centre.x;
    const float y = point.y - centre.y;
    return {centre.x + cosine * x - sine * y, centre.y + sine * x + cosine * y};
}

// Two strokes from the points beside the line to the tip and back out:
// base is the point on the line one stroke length from the tip.
void AddLineOpenArrow(VectorImage& path, const Math::Point& tip, const Math::Point& base)
{
    const Math::Point left = LineRotateAbout(base, tip, kLineArrowHalfAngle);
    const Math::Point right = LineRotateAbout(base, tip, -kLineArrowHalfAngle);
    path.MoveTo(left.x, left.y);
    path.LineTo(tip.x, tip.y);
    path.LineTo(right.x, right.y);
}

} // namespace

Math::Matrix ShapeMatrixOfRect(const Math::Rectangle& rect)
{
    const float left = std::min(rect.x1, rect.x2);
    const float bottom = std::min(rect.y1, rect.y2);
    return Math::Matrix(std::fabs(rect.x2 - rect.x1), 0, 0, std::fabs(rect.y2 - rect.y1), left, bottom);
}

LineAnnotation::LineAnnotation(Repository* document, const std::pair<std::string, std::string>& endings)
    : MarkupAnnotation(document, kAnnotLine), m_startEnding(endings.first), m_endEnding(endings.second)
{
    LineAnnotation::SetRect(LineFrame(m_line, static_cast<float>(m_leaderLength) + 1.0f));
}

LineAnnotation::~LineAnnotation() = default;

std::shared_ptr<LineAnnotation> LineAnnotation::CreateNew(Repository* document,
    const std::pair<std::string, std::string>& endings)
{
    auto line = std::make_shared<LineAnnotation>(document, endings);
    line->m_color = MakeDefaultShapeColor();
    line->SetSubject(u"Line");
    line->m_borderStyle = std::make_shared<BorderStyle>();
    line->m_interiorColor = MakeDefaultShapeColor();
    return line;
}

void LineAnnotation::SetRect(const Math::Rectangle& rect)
{
    Annotation::SetRect(rect);
    m_shapeMatrix = ShapeMatrixOfRect(m_rect);
}

float LineAnnotation::StrokeWidth() const
{
    return m_borderStyle ? m_borderStyle->width : 1.0f;
}

void LineAnnotation::BorderStyleFromBorder()
{
    m_borderStyle = MakeBorderStyleFromBorder(m_borderStyle ? nullptr : m_border.get());
}

bool LineAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    m_shapeMatrix = ShapeMatrixOfRect(m_rect);

    // The end points as given in the dictionary; files write integers as
    // often as reals, and both are read.
    if (PDFObject* entry = dictionary->Get("L")) {
        auto* points = PDFObjectCast<PDFObjectArray>(entry);
        if (points && points->GetCount() == 4) {
            std::array<float*, 4> targets{&m_line.x1, &m_line.y1, &m_line.x2, &m_line.y2};
            for (size_t i = 0; i < targets.size(); ++i) {
                if (PDFObject* value = points->Get(i); value && value->IsNumber())
                    *targets[i] = GetNumberValue(value);
            }
        }
    } else {
        // Without /L the line runs across the rectangle from its upper left
        // to its lower right corner.
        m_line = {m_rect.x1, m_rect.y2, m_rect.x2, m_rect.y1};
    }

    if (PDFObject* entry = dictionary->Get("LE")) {
        auto* endings = PDFObjectCast<PDFObjectArray>(entry);
        if (endings && endings->GetCount() == 2) {
            if (auto* start = PDFObjectCast<PDFObjectName>(endings->Get(0)))
                m_startEnding = start->GetValue();
            if (auto* end = PDFObjectCast<PDFObjectName>(endings->Get(1)))
                m_endEnding = end->GetValue();
        }
    } else {
        m_startEnding = kLineOpenArrow;
        m_endEnding = kLineOpenArrow;
    }

    PDFObject* leader = dictionary->Get("LL");
    m_leaderLength = leader && leader->IsNumber() ? static_cast<int32_t>(GetIntegerValue(leader)) : 0;

    m_borderStyle = ReadShapeBorderStyle(*dictionary, file, m_border.get(), m_borderStyle);

    if (PDFObject* entry = dictionary->Get("IC")) {
        if (PDFObjectArray* interior = GetArrayObject(entry, file))
            m_interiorColor = Color::FromArray(interior, m_document);
    }
    // What was read is what the file holds: nothing to write back yet.
    m_modified = false;
    return true;
}

std::unique_ptr<PDFObject> LineAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Line"));
        if (m_borderStyle)
            dictionary.Put("BS", m_borderStyle->SaveDictionary());
        if (m_interiorColor)
            dictionary.Put("IC", m_interiorColor->ToArray());
        const std::array<float, 4> points{m_line.x1, m_line.y1, m_line.x2, m_line.y2};
        dictionary.Put("L", PDFObjectArray::OfReals(points));
        auto endings = std::make_unique<PDFObjectArray>();
        endings->Adopt(std::make_unique<PDFObjectName>(m_startEnding));
        endings->Adopt(std::make_unique<PDFObjectName>(m_endEnding));
        dictionary.Put("LE", std::move(endings));
        dictionary.Put("LL", std::make_unique<PDFObjectInt>(m_leaderLength));
    });
    return nullptr;
}

void LineAnnotation::SetEndPoints(float x1, float y1, float x2, float y2)
{
    m_line = {x1, y1, x2, y2};
    SetRect(LineFrame(m_line, static_cast<float>(m_leaderLength) + StrokeWidth()));
}

void LineAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    m_borderStyle = std::move(style);
    StampModificationDate();
    m_modified = true;
}

void LineAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    m_interiorColor = std::move(color);
    StampModificationDate();
    UpdateAppearance();
}

void LineAnnotation::SetEndings(std::string start, std::string end)
{
    m_startEnding = std::move(start);
    m_endEnding = std::move(end);
    m_modified = true;
}

void LineAnnotation::SetLeaderLength(int32_t length)
{
    m_leaderLength = length;
    m_modified = true;
}

void LineAnnotation::GenerateAppearance()
{
    if (!m_document)
        return;
    const float width = StrokeWidth();
    CElement_Graphics_State state;
    state.strokeColor = GetColor();
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    state.lineWidth = width;
    if (m_borderStyle && m_borderStyle->style == BorderStyle::Dashed)
        state.dashArray = m_borderStyle->dash;
    state.fillColor = MakeDefaultShapeColor();

    // The line moves, without turning or stretching, to the centre of the
    // box the rectangle was last set to; the rectangle then frames it.
    const Math::Point centre = m_shapeMatrix.Transform(Math::Point(0.5f, 0.5f));
    const float shiftX = centre.x - (std::min(m_line.x1, m_line.x2) + std::max(m_line.x1, m_line.x2)) / 2;
    const float shiftY = centre.y - (std::min(m_line.y1, m_line.y2) + std::max(m_line.y1, m_line.y2)) / 2;
    const EndPoints moved{m_line.x1 + shiftX, m_line.y1 + shiftY, m_line.x2 + shiftX, m_line.y2 + shiftY};
    const float margin = static_cast<float>(m_leaderLength) + width;
    const Math::Rectangle frame = LineFrame(moved, margin);
    if (LineIsFinite(moved) && std::isfinite(frame.x1) && std::isfinite(frame.x2) && std::isfinite(frame.y1)
        && std::isfinite(frame.y2)) {
        m_line = moved;
        LineAnnotation::SetRect(frame);
    }

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = VectorImage::Stroke;
    const float dx = m_line.x2 - m_line.x1;
    const float dy = m_line.y2 - m_line.y1;
    const float length = std::hypot(dx, dy);
    // A line without length (or without finite numbers) draws nothing.
    if (length > 0 && std::isfinite(length) && LineIsFinite(m_line)) {
        path->MoveTo(m_line.x1, m_line.y1);
        path->LineTo(m_line.x2, m_line.y2);
        // The head's strokes are /LL long; with /LL 0 there is no head.
        const float stroke = static_cast<float>(m_leaderLength);
        if (stroke != 0) {
            const float vx = dx * (stroke / length);
            const float vy = dy * (stroke / length);
            if (m_startEnding == kLineOpenArrow)
                AddLineOpenArrow(*path, {m_line.x1, m_line.y1}, {m_line.x1 + vx, m_line.y1 + vy});
            if (m_endEnding == kLineOpenArrow)
                AddLineOpenArrow(*path, {m_line.x2, m_line.y2}, {m_line.x2 - vx, m_line.y2 - vy});
        }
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

} // namespace Core
