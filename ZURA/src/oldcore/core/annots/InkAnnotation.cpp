/*
 * Turns lists of points into one stroked drawing and keeps the strokes, the rectangle and the
 * drawing in step. Loading fills the stroke list and border style from the dictionary and draws
 * only when no appearance is there yet; saving writes both back from the members. The drawing
 * places points relative to rect_, so the rectangle has to be settled before GenerateAppearance
 * runs. FitRectToStrokes derives the rectangle from the strokes, while SetRect goes the other way
 * and maps the strokes into a new rectangle. Code that edits the strokes through GetInkList has to
 * refit and redraw by itself.
 */
#include "annots/InkAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Diagnostic_Sink.h"
#include "base/Limits.h"
#include "base/Matrix.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "platform/IgnoreError.h"
#include "resources/PageRepository.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Core {

namespace {

// The margin between the strokes and the rectangle a new ink annotation
// fits around them, so that a wide pen is not cut off at the edge.
constexpr float kInkRectMargin = 12.0f;

// A lone point is drawn as a small square whose upper-right corner is the
// point: a move alone would paint nothing.
constexpr float kInkDotSize = 0.5f;

// Applied to the mapped point, so it also catches a finite point that overflows when it is shifted
// by the rectangle's corner.
bool IsFiniteInkPoint(const Math::Point& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// The points of one /InkList element, read in pairs; false when the element
// is no array or holds a coordinate that is no number. A trailing single
// number has no partner and is dropped.
bool ReadInkStroke(PDFObject* element, IPDFFile* file, InkStroke& stroke)
{
    PDFObjectArray* array = GetArrayObject(element, file);
    if (!array)
        return false;
    // With five numbers this reads the pairs (0,1) and (2,3) and leaves index 4 to the check
    // below. An empty array gives a stroke without points, which is accepted.
    for (size_t i = 0; i + 1 < array->GetCount(); i += 2) {
        PDFObject* x = GetNumberObject(array->Get(i), file);
        PDFObject* y = GetNumberObject(array->Get(i + 1), file);
        if (!x || !y)
            return false;
        stroke.emplace_back(GetNumberValue(x), GetNumberValue(y));
    }
    // The dropped last element must still be a number: [1 2 3] gives the point (1,2), while [1 2
    // /X] fails the stroke.
    if (array->GetCount() % 2 != 0 && !GetNumberObject(array->Get(array->GetCount() - 1), file))
        return false;
    return true;
}

// The factor that takes an extent to another; 1 when the old extent is
// empty (or not finite), so that the points only move instead of becoming
// infinite.
float InkScaleFactor(float oldExtent, float newExtent)
{
    const float from = std::fabs(oldExtent);
    const float to = std::fabs(newExtent);
    // Only the old extent is tested for zero, since it is the divisor. Going from 50 to 100 gives
    // 2; going to an extent of 0 gives 0, which flattens the strokes onto the new edge, and a
    // later call starting from that empty extent gets 1 and cannot spread them again.
    if (from == 0 || !std::isfinite(from) || !std::isfinite(to))
        return 1.0f;
    return to / from;
}

} // namespace

InkAnnotation::InkAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotInk)
{
    InitNew();
}

InkAnnotation::InkAnnotation(Repository* document, const InkStrokeList& strokes, const std::u16string& author,
    uint32_t rgb, float borderWidth, float opacity)
    : MarkupAnnotation(document, kAnnotInk), borderStyle_(std::make_shared<BorderStyle>(borderWidth)), inkList_(strokes)
{
    // Comes before the drawing, which is placed relative to rect_. Without strokes nothing is
    // fitted, and the drawing calls below return without making an appearance.
    FitRectToStrokes();
    InitNew();
    SetContents(std::u16string());
    SetName(std::u16string());
    StampModificationDate();
    PDFDate now;
    now.SetToNow();
    SetModificationDate(now);
    SetTitle(author);
    SetSubject(u"Pencil");
    SetColor(rgb);
    SetOpacity(opacity);
    // Colour and opacity are set before this point because the drawing copies both into its
    // graphics state.
    UpdateAppearance();
    StampModificationDate();
    modified_ = true;
    GenerateAppearance();
}

InkAnnotation::~InkAnnotation() = default;

void InkAnnotation::UpdateAppearance()
{
    GenerateAppearance();
}

float InkAnnotation::GetLineWidth() const
{
    return borderStyle_ ? borderStyle_->width : GetBorderWidth();
}

void InkAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle)
{
    borderStyle_ = std::move(borderStyle);
    UpdateAppearance();
    StampModificationDate();
    modified_ = true;
}

bool InkAnnotation::FitRectToStrokes()
{
    // The first stroke must have a point, because that point seeds the bounds. Later strokes may
    // be null or empty.
    if (inkList_.empty() || !inkList_.front() || inkList_.front()->empty())
        return false;
    // Starting from a real point instead of zero keeps the page origin out of the bounds.
    const Math::Point& first = inkList_.front()->front();
    float left = first.x;
    float bottom = first.y;
    float right = first.x;
    float top = first.y;
    for (const std::shared_ptr<InkStroke>& stroke : inkList_) {
        if (!stroke)
            continue;
        for (const Math::Point& point : *stroke) {
            // The bound is the first argument on purpose-relevant grounds: a NaN coordinate then
            // loses the comparison and the bound stays, whereas with the arguments swapped the NaN
            // would be taken over.
            left = std::min(left, point.x);
            bottom = std::min(bottom, point.y);
            right = std::max(right, point.x);
            top = std::max(top, point.y);
        }
    }
    // Points (10,20) and (50,40) give the rectangle (-2,8,62,52). It is assigned directly, because
    // SetRect would scale the strokes into it.
    rect_ =
        Math::Rectangle(left - kInkRectMargin, bottom - kInkRectMargin, right + kInkRectMargin, top + kInkRectMargin);
    StampModificationDate();
    modified_ = true;
    return true;
}

bool InkAnnotation::GenerateAppearance()
{
    if (inkList_.empty())
        return false;

    CElement_Graphics_State state;
    state.fillColor = GetColor();
    state.strokeColor = state.fillColor;
    state.fillAlpha = GetOpacity();
    state.strokeAlpha = GetOpacity();
    if (borderStyle_) {
        // A negative or non-finite width is passed over and the graphics state keeps its default
        // width, as it does when there is no border style.
        if (std::isfinite(borderStyle_->width) && borderStyle_->width >= 0)
            state.lineWidth = borderStyle_->width;
        if (borderStyle_->style == BorderStyle::Dashed)
            state.dashArray = borderStyle_->dash;
    }

    // Points are taken relative to the rectangle's lower-left corner.
    const float width = rect_.x2 - rect_.x1;
    const float height = rect_.y2 - rect_.y1;
    const Math::Matrix toForm(1, 0, 0, 1, -rect_.x1, -rect_.y1);
    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = VectorImage::Stroke;
    // A rectangle without area shows nothing; one that is not finite
    // cannot be written.
    if (width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
        for (const std::shared_ptr<InkStroke>& stroke : inkList_) {
            if (!stroke)
                continue;
            // Set at the first finite point rather than the first point, so a stroke with unusable
            // leading points still begins with a move. An unusable point further on is skipped and
            // its neighbours are joined directly.
            bool started = false;
            for (const Math::Point& point : *stroke) {
                const Math::Point mapped = toForm.Transform(point);
                if (!IsFiniteInkPoint(mapped))
                    continue;
                if (!started) {
                    path->MoveTo(mapped.x, mapped.y);
                    started = true;
                    if (stroke->size() == 1) {
                        // A lone point mapped to (12,12) gives a square from (11.5,11.5) with
                        // sides of 0.5.
                        path->AddPathElement(std::make_unique<CPE_Rect>(std::vector<float>{
                            mapped.x - kInkDotSize, mapped.y - kInkDotSize, kInkDotSize, kInkDotSize}));
                    }
                } else {
                    path->LineTo(mapped.x, mapped.y);
                }
            }
        }
    }

    auto form = std::make_shared<XObjectForm>();
    // The box starts at the origin because the points were shifted there. A non-finite side
    // becomes 0, so the form can still be written, with no path in it.
    form->SetFormBBox(Math::Rectangle(0, 0, std::isfinite(width) ? width : 0, std::isfinite(height) ? height : 0));
    auto content = std::make_shared<PageElementSequence>();
    // A path without points would paint with no current path.
    if (path->GetPath())
        content->Add(path);
    form->SetContent(std::move(content));
    if (document_)
        form->SetResources(std::make_shared<PageRepository>(*document_));

    auto element = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    // Both places share one element, so the move into the second call has to come last.
    SetCurrentAppearance(element);
    appearance_.SetNormal(std::move(element));
    return true;
}

void InkAnnotation::SetRect(const Math::Rectangle& rect)
{
    // Corners may come in any order; sorting them first keeps a swapped pair from counting as a
    // change.
    const Math::Rectangle next(std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), std::max(rect.x1, rect.x2),
        std::max(rect.y1, rect.y2));
    if (next.x1 == rect_.x1 && next.y1 == rect_.y1 && next.x2 == rect_.x2 && next.y2 == rect_.y2)
        return;
    // The factors and the matrix need the old rectangle, so rect_ is replaced only after both are
    // built. From (0,0,100,50) to (10,10,210,60) the factors are 2 and 1, and the point (50,25)
    // goes to (110,35). The margin around the strokes is scaled along with them.
    const float sx = InkScaleFactor(rect_.x2 - rect_.x1, next.x2 - next.x1);
    const float sy = InkScaleFactor(rect_.y2 - rect_.y1, next.y2 - next.y1);
    // From the old corner to the origin, scaled, then to the new corner.
    const Math::Matrix move = Math::Matrix(1, 0, 0, 1, -rect_.x1, -rect_.y1) * Math::Matrix(sx, 0, 0, sy, 0, 0)
        * Math::Matrix(1, 0, 0, 1, next.x1, next.y1);
    rect_ = next;
    StampModificationDate();
    modified_ = true;
    for (const std::shared_ptr<InkStroke>& stroke : inkList_) {
        if (!stroke)
            continue;
        // Points are rewritten in place, so another list sharing the stroke sees the new positions
        // too.
        for (Math::Point& point : *stroke)
            point = move.Transform(point);
    }
    GenerateAppearance();
}

bool InkAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    // Without a usable /BS the style stays as it was: null after the loading constructor, in which
    // case GetLineWidth falls back on the /Border width.
    if (PDFObject* bs = dictionary->Get("BS")) {
        if (PDFObjectDictionary* style = GetDictionaryObject(bs, file)) {
            borderStyle_ = std::make_shared<BorderStyle>();
            if (!borderStyle_->LoadDictionary(*style))
                borderStyle_.reset();
        }
    }

    PDFObjectArray* inkList = GetArrayObject(dictionary->Get("InkList"), file);
    // Failing here or at a bad stroke leaves the object partly loaded, as the base entries and the
    // border style have already been taken over.
    if (!inkList)
        return false;
    inkList_.clear();
    // A crafted /InkList can hold millions of strokes: what is past the
    // bounds is left out (a rewrite of the annotation drops it).
    const size_t count = std::min(inkList->GetCount(), Limits::kMaxInkStrokes);
    size_t points = 0;
    // The point bound is tested before a stroke is read, so the stroke that crosses it is kept
    // whole. Were the bound 100, strokes of 60, 60 and 10 points would give the first two, 120
    // points in all.
    for (size_t i = 0; i < count && points < Limits::kMaxInkPoints; ++i) {
        auto stroke = std::make_shared<InkStroke>();
        if (!ReadInkStroke(inkList->Get(i), file, *stroke))
            return false;
        points += stroke->size();
        inkList_.push_back(std::move(stroke));
    }
    // Comparing the sizes covers both bounds with one test.
    if (inkList_.size() < inkList->GetCount() && file) {
        try {
            file->ReportDiagnostic(EDK_Damaged, reference_ ? static_cast<int64_t>(reference_->GetNumber()) : -1, -1,
                "an ink annotation has more than " + std::to_string(Limits::kMaxInkStrokes) + " strokes or "
                    + std::to_string(Limits::kMaxInkPoints) + " points; only the first "
                    + std::to_string(inkList_.size()) + " strokes are read");
        } catch (...) {
            platform::IgnoreError("a diagnostic that cannot be kept must not stop the annotation's load");
        }
    }

    // An appearance already present is kept and not redrawn. An empty /InkList therefore loads
    // only with such an appearance.
    if (!GetAppearance() && !GenerateAppearance())
        return false;
    return true;
}

std::unique_ptr<PDFObject> InkAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Ink"));
        auto inkList = std::make_unique<PDFObjectArray>();
        for (const std::shared_ptr<InkStroke>& stroke : inkList_) {
            std::vector<float> coordinates;
            // A null stroke is written as an empty array, so the strokes after it keep their index
            // when read back.
            if (stroke) {
                coordinates.reserve(stroke->size() * 2);
                for (const Math::Point& point : *stroke) {
                    coordinates.push_back(point.x);
                    coordinates.push_back(point.y);
                }
            }
            inkList->Adopt(PDFObjectArray::OfReals(coordinates));
        }
        dictionary.Put("InkList", std::move(inkList));
        // The dictionary may still hold an earlier /BS; unless it is removed, a style set to null
        // would return at the next load. Remove hands the object over to the caller, hence the
        // delete.
        if (borderStyle_)
            dictionary.Put("BS", borderStyle_->SaveDictionary());
        else
            delete dictionary.Remove("BS");
    });
    return nullptr;
}

} // namespace Core
