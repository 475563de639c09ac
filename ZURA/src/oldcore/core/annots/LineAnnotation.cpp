/*
 * Draws a segment with optional open arrow heads while keeping the end points, the rectangle and
 * the shape matrix in agreement. SetRect only records a box; the next GenerateAppearance shifts
 * the end points to the centre of that box, shrinks or grows the rectangle to fit them and draws
 * the result in page coordinates. SetEndPoints works the other way and derives the rectangle from
 * the points. Loading reads the geometry and style without drawing here. Most setters just store
 * their value, so a caller changing several of them finishes with GenerateAppearance.
 */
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

// The one ending that is drawn. Other names are kept and saved, but their end of the line stays
// plain.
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
    // Turning (90,100) about (100,100) by 15 degrees gives roughly (90.34,97.41).
    return {centre.x + cosine * x - sine * y, centre.y + sine * x + cosine * y};
}

// Two strokes from the points beside the line to the tip and back out:
// base is the point on the line one stroke length from the tip.
void AddLineOpenArrow(VectorImage& path, const Math::Point& tip, const Math::Point& base)
{
    // Turning the base about the tip keeps its distance, so both strokes are exactly as long as
    // the stretch from base to tip.
    const Math::Point left = LineRotateAbout(base, tip, kLineArrowHalfAngle);
    const Math::Point right = LineRotateAbout(base, tip, -kLineArrowHalfAngle);
    // The move starts a subpath apart from the segment, and running through the tip lets the two
    // strokes meet there in a join.
    path.MoveTo(left.x, left.y);
    path.LineTo(tip.x, tip.y);
    path.LineTo(right.x, right.y);
}

} // namespace

Math::Matrix ShapeMatrixOfRect(const Math::Rectangle& rect)
{
    const float left = std::min(rect.x1, rect.x2);
    const float bottom = std::min(rect.y1, rect.y2);
    // The rectangle (10,20,110,70) gives [100 0 0 50 10 20], which takes (0.5,0.5) to the centre
    // (60,45).
    return Math::Matrix(std::fabs(rect.x2 - rect.x1), 0, 0, std::fabs(rect.y2 - rect.y1), left, bottom);
}

LineAnnotation::LineAnnotation(Repository* document, const std::pair<std::string, std::string>& endings)
    : MarkupAnnotation(document, kAnnotLine), startEnding_(endings.first), endEnding_(endings.second)
{
    // The default line from (0,0) to (20,20) with a leader length of 10 gets the rectangle
    // (-11,-11,31,31). The 1 is the width StrokeWidth returns while no border style is set.
    LineAnnotation::SetRect(LineFrame(line_, static_cast<float>(leaderLength_) + 1.0f));
}

LineAnnotation::~LineAnnotation() = default;

std::shared_ptr<LineAnnotation> LineAnnotation::CreateNew(Repository* document,
    const std::pair<std::string, std::string>& endings)
{
    auto line = std::make_shared<LineAnnotation>(document, endings);
    line->color_ = MakeDefaultShapeColor();
    line->SetSubject(u"Line");
    line->borderStyle_ = std::make_shared<BorderStyle>();
    line->interiorColor_ = MakeDefaultShapeColor();
    return line;
}

void LineAnnotation::SetRect(const Math::Rectangle& rect)
{
    Annotation::SetRect(rect);
    // Taken from rect_ after the base call, so the matrix follows what the base has stored.
    shapeMatrix_ = ShapeMatrixOfRect(rect_);
}

float LineAnnotation::StrokeWidth() const
{
    return borderStyle_ ? borderStyle_->width : 1.0f;
}

void LineAnnotation::BorderStyleFromBorder()
{
    // The /Border record counts only while no style is set. With one set, null is passed and the
    // result is a default style: width 1, solid.
    borderStyle_ = MakeBorderStyleFromBorder(borderStyle_ ? nullptr : border_.get());
}

bool LineAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    // GenerateAppearance centres the line by this matrix and not by rect_, so it has to match the
    // rectangle just loaded.
    shapeMatrix_ = ShapeMatrixOfRect(rect_);

    // The end points as given in the dictionary; files write integers as
    // often as reals, and both are read.
    if (PDFObject* entry = dictionary->Get("L")) {
        auto* points = PDFObjectCast<PDFObjectArray>(entry);
        // An /L of another kind or length leaves the points as they were; the diagonal below is
        // only for a missing entry.
        if (points && points->GetCount() == 4) {
            std::array<float*, 4> targets{&line_.x1, &line_.y1, &line_.x2, &line_.y2};
            for (size_t i = 0; i < targets.size(); ++i) {
                // Each coordinate stands alone: [10 /X 30 40] sets three of them and y1 keeps its
                // earlier value.
                if (PDFObject* value = points->Get(i); value && value->IsNumber())
                    *targets[i] = GetNumberValue(value);
            }
        }
    } else {
        // Without /L the line runs across the rectangle from its upper left
        // to its lower right corner.
        line_ = {rect_.x1, rect_.y2, rect_.x2, rect_.y1};
    }

    if (PDFObject* entry = dictionary->Get("LE")) {
        auto* endings = PDFObjectCast<PDFObjectArray>(entry);
        if (endings && endings->GetCount() == 2) {
            // Either ending can be replaced without the other; an element that is no name keeps
            // the ending set before.
            if (auto* start = PDFObjectCast<PDFObjectName>(endings->Get(0)))
                startEnding_ = start->GetValue();
            if (auto* end = PDFObjectCast<PDFObjectName>(endings->Get(1)))
                endEnding_ = end->GetValue();
        }
    } else {
        startEnding_ = kLineOpenArrow;
        endEnding_ = kLineOpenArrow;
    }

    PDFObject* leader = dictionary->Get("LL");
    // A missing length becomes 0, not the member's initial 10, so an OpenArrow end then has no
    // head until a length is set.
    leaderLength_ = leader && leader->IsNumber() ? static_cast<int32_t>(GetIntegerValue(leader)) : 0;

    // The result is null when /BS is present but no dictionary and no style was set before;
    // StrokeWidth and Save allow for that.
    borderStyle_ = ReadShapeBorderStyle(*dictionary, file, border_.get(), borderStyle_);

    if (PDFObject* entry = dictionary->Get("IC")) {
        if (PDFObjectArray* interior = GetArrayObject(entry, file))
            interiorColor_ = Color::FromArray(interior, document_);
    }
    // What was read is what the file holds: nothing to write back yet.
    modified_ = false;
    return true;
}

std::unique_ptr<PDFObject> LineAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Line"));
        if (borderStyle_)
            dictionary.Put("BS", borderStyle_->SaveDictionary());
        if (interiorColor_)
            dictionary.Put("IC", interiorColor_->ToArray());
        const std::array<float, 4> points{line_.x1, line_.y1, line_.x2, line_.y2};
        dictionary.Put("L", PDFObjectArray::OfReals(points));
        // Written even when both endings are "None", because a dictionary without /LE loads with
        // open arrows at both ends.
        auto endings = std::make_unique<PDFObjectArray>();
        endings->Adopt(std::make_unique<PDFObjectName>(startEnding_));
        endings->Adopt(std::make_unique<PDFObjectName>(endEnding_));
        dictionary.Put("LE", std::move(endings));
        dictionary.Put("LL", std::make_unique<PDFObjectInt>(leaderLength_));
    });
    return nullptr;
}

void LineAnnotation::SetEndPoints(float x1, float y1, float x2, float y2)
{
    line_ = {x1, y1, x2, y2};
    // The margin is equal on all sides, so the box is centred on the line and the next rebuild
    // leaves it in place. For (100,100) to (200,100), leader length 10 and width 1, the rectangle
    // is (89,89,211,111) with its centre at (150,100).
    SetRect(LineFrame(line_, static_cast<float>(leaderLength_) + StrokeWidth()));
}

void LineAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    // A new width reaches the rectangle's margin only at the next rebuild.
    borderStyle_ = std::move(style);
    StampModificationDate();
    modified_ = true;
}

void LineAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    interiorColor_ = std::move(color);
    StampModificationDate();
    // The rebuild sets modified_, which is why it is not set here.
    UpdateAppearance();
}

void LineAnnotation::SetEndings(std::string start, std::string end)
{
    startEnding_ = std::move(start);
    endEnding_ = std::move(end);
    modified_ = true;
}

void LineAnnotation::SetLeaderLength(int32_t length)
{
    // Counts twice at the next rebuild: as the length of the head strokes and as part of the
    // margin.
    leaderLength_ = length;
    modified_ = true;
}

void LineAnnotation::GenerateAppearance()
{
    // The form's resources are built from the repository, so without one the method leaves before
    // anything changes, the modified flag included.
    if (!document_)
        return;
    const float width = StrokeWidth();
    CElement_Graphics_State state;
    state.strokeColor = GetColor();
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    state.lineWidth = width;
    if (borderStyle_ && borderStyle_->style == BorderStyle::Dashed)
        state.dashArray = borderStyle_->dash;
    state.fillColor = MakeDefaultShapeColor();

    // The line moves, without turning or stretching, to the centre of the
    // box the rectangle was last set to; the rectangle then frames it.
    const Math::Point centre = shapeMatrix_.Transform(Math::Point(0.5f, 0.5f));
    // With the line (0,0) to (20,20) and the box (100,100,200,200), the centre is (150,150) and
    // the shift is 140 each way. The line becomes (140,140) to (160,160), and a margin of 11 makes
    // the rectangle (129,129,171,171).
    const float shiftX = centre.x - (std::min(line_.x1, line_.x2) + std::max(line_.x1, line_.x2)) / 2;
    const float shiftY = centre.y - (std::min(line_.y1, line_.y2) + std::max(line_.y1, line_.y2)) / 2;
    const EndPoints moved{line_.x1 + shiftX, line_.y1 + shiftY, line_.x2 + shiftX, line_.y2 + shiftY};
    const float margin = static_cast<float>(leaderLength_) + width;
    const Math::Rectangle frame = LineFrame(moved, margin);
    if (LineIsFinite(moved) && std::isfinite(frame.x1) && std::isfinite(frame.x2) && std::isfinite(frame.y1)
        && std::isfinite(frame.y2)) {
        // Reached only when all results are finite; otherwise the old points and rectangle stay
        // and are used below. Storing the frame also renews the matrix around the same centre, so
        // a second rebuild does not move the line further.
        line_ = moved;
        LineAnnotation::SetRect(frame);
    }

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = VectorImage::Stroke;
    const float dx = line_.x2 - line_.x1;
    const float dy = line_.y2 - line_.y1;
    const float length = std::hypot(dx, dy);
    // A line without length (or without finite numbers) draws nothing.
    if (length > 0 && std::isfinite(length) && LineIsFinite(line_)) {
        path->MoveTo(line_.x1, line_.y1);
        path->LineTo(line_.x2, line_.y2);
        // The head's strokes are /LL long; with /LL 0 there is no head.
        const float stroke = static_cast<float>(leaderLength_);
        if (stroke != 0) {
            // Scales the line's direction to the stroke length: dx 30, dy 40 and length 50 with a
            // stroke of 10 give (6,8). The vector points from start to end, so it is added at the
            // start and subtracted at the end, and both heads open towards the line.
            const float vx = dx * (stroke / length);
            const float vy = dy * (stroke / length);
            if (startEnding_ == kLineOpenArrow)
                AddLineOpenArrow(*path, {line_.x1, line_.y1}, {line_.x1 + vx, line_.y1 + vy});
            if (endEnding_ == kLineOpenArrow)
                AddLineOpenArrow(*path, {line_.x2, line_.y2}, {line_.x2 - vx, line_.y2 - vy});
        }
    }

    auto form = std::make_shared<XObjectForm>();
    // The path is in page coordinates, so the box is the rectangle itself and not one moved to the
    // origin.
    form->SetFormBBox(rect_);
    form->SetResources(std::make_shared<PageRepository>(*document_));
    auto content = std::make_shared<PageElementSequence>();
    // A line without length leaves the content empty, but the form is still stored and replaces
    // the earlier drawing.
    if (path->GetPath())
        content->Insert(0, path);
    form->SetContent(content);
    auto image = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    SetCurrentAppearance(image);
    appearance_.SetNormal(image);
    // A finished rebuild counts as a change even when the line did not move.
    modified_ = true;
}

} // namespace Core
