/*
 * Sorts the geometry of a vector drawing into straight and other pieces, cuts it into part images
 * and reduces it to segments, boxes and dots in page space. The checker counts what the path
 * holds, names a class for the whole drawing and lists the filled rectangles that stand apart,
 * which is the list SeparateIsolatedRects takes to move them into parts of their own. The splitter
 * cuts the path into runs of one kind, while the part factory makes a part per straight edge; both
 * append to a vector the caller owns. Straightness is judged on transformed points, so each
 * visitor carries a pen position from element to element and depends on path order.
 */
#include "converter/VectorImageAnalysis.h"

#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>

namespace Converter {
namespace {

// Compared with the family of the fill's colour space in Classify, where a match ends the
// classification before the path is walked.
constexpr int32_t kPatternFamily = 8;

bool IsStroke(int32_t paintOperator)
{
    return paintOperator == Core::VectorImage::Stroke || paintOperator == Core::VectorImage::CloseStroke;
}

bool Finite(Math::Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Reads the last coordinate pair, so one helper serves moves, lines and curves: {1, 2, 3, 4, 5, 6}
// ends at (5, 6). A list shorter than two gives the origin.
Math::Point EndPoint(const Core::CPath_Element& element)
{
    const auto& c = element.GetCoordinates();
    if (c.size() < 2)
        return {0, 0};
    return {c[c.size() - 2], c[c.size() - 1]};
}

// The rectangle element's page-space box, top (the smaller y) first.
Math::Rectangle RectBox(const Core::CPE_Rect& element, const Math::Matrix& m)
{
    // Coordinates the element lacks count as 0, so a short list gives a degenerate box instead of
    // a read past the end.
    const auto& c = element.GetCoordinates();
    const float x = c.size() > 0 ? c[0] : 0, y = c.size() > 1 ? c[1] : 0;
    const float w = c.size() > 2 ? c[2] : 0, h = c.size() > 3 ? c[3] : 0;
    // Four corners are needed because a turn or a mirror changes which of them is leftmost or
    // topmost. With y scaled by -1, y = 20 and h = 40 land on -20 and -60, so top is -60 and
    // bottom is -20.
    const Math::Point corners[4] = {
        m.Transform({x, y}), m.Transform({x + w, y}), m.Transform({x + w, y + h}), m.Transform({x, y + h})};
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const Math::Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    Math::Rectangle box(left, top, right, bottom);
    box.flag1 = true;
    box.flag2 = true;
    return box;
}

// The matrix keeps axis-aligned rectangles axis-aligned: no shear and a
// rotation of a whole number of quarter turns.
bool KeepsRectsAligned(const Math::Matrix& m)
{
    // The angle is compared exactly, so 89.9 degrees does not count as a quarter turn. Both signs
    // are listed, so that -90 and 270 are accepted alike.
    const Math::MatrixDecomposition parts = m.Decompose();
    if (parts.shear != 0)
        return false;
    static constexpr float kQuarterTurns[] = {0, 90, 180, 270, 360, -90, -180, -270, -360};
    return std::find(std::begin(kQuarterTurns), std::end(kQuarterTurns), parts.rotation) != std::end(kQuarterTurns);
}

bool Invertible(const Math::Matrix& m, Math::Matrix& inverse)
{
    // The determinant is tested first, since a zero one has no inverse. A tiny one can still
    // overflow the floats, hence the finite checks below. `inverse` may have been written even
    // when the answer is false, so callers use it only on true.
    if (m.a * m.d - m.b * m.c == 0)
        return false;
    inverse = m.GetInverse();
    return std::isfinite(inverse.a) && std::isfinite(inverse.b) && std::isfinite(inverse.c) && std::isfinite(inverse.d)
        && std::isfinite(inverse.e) && std::isfinite(inverse.f);
}

// A page-space point back in the drawing's content space; the content-space
// point the caller tracked when the matrix has no inverse.
Math::Point BackToContent(const Math::Matrix& m, Math::Point page, Math::Point content)
{
    Math::Matrix inverse;
    if (!Invertible(m, inverse))
        return content;
    const Math::Point p = inverse.Transform(page);
    return Finite(p) ? p : content;
}

// Shared edges count as inside, so a box contains itself and two equal boxes contain each other.
bool Contains(const Math::Rectangle& outer, const Math::Rectangle& inner)
{
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

} // namespace

// Content space, not page space. The visitors below take it as their start point until a move
// replaces it; a drawing without a path or without a move starts at the origin.
Math::Point FirstMovePoint(const Core::VectorImage& drawing)
{
    if (const Core::CPE_Subpath* path = drawing.GetPath()) {
        for (const auto& element : path->GetElements())
            if (element->GetKind() == Core::CPath_Element::Move)
                return EndPoint(*element);
    }
    return {0, 0};
}

std::shared_ptr<Core::VectorImage> MakePartImage(const Core::VectorImage& source, int32_t paintOperator)
{
    // The part has the source's matrix and shared graphics state but no path elements yet; the
    // caller adds them in content space. The even-odd flag follows the operator passed in, so a
    // Stroke part of an even-odd fill does not carry it.
    auto part = std::make_shared<Core::VectorImage>(source.GetMatrix(), source.GetSharedGraphicsState());
    part->paintOperator = paintOperator;
    part->evenOdd = paintOperator == Core::VectorImage::FillEvenOdd
        || paintOperator == Core::VectorImage::FillStrokeEvenOdd
        || paintOperator == Core::VectorImage::CloseFillStrokeEvenOdd;
    return part;
}

// --- checker ----------------------------------------------------------------

VectorImageChecker::VectorImageChecker(std::shared_ptr<Core::VectorImage> drawing)
    : drawing_(std::move(drawing)), matrix_(drawing_->GetMatrix())
{
    // Page space, so that a closer met before a move has a point to return to. The initialiser
    // reads drawing_ and not the moved-from argument, so drawing_ has to be declared ahead of
    // matrix_, and the drawing must not be null.
    start_ = matrix_.Transform(FirstMovePoint(*drawing_));
}

void VectorImageChecker::Segment(Math::Point end)
{
    // The comparison is exact and made after the transform: (0, 0) to (10, 0) is straight, (0, 0)
    // to (10, 0.1) is not. A segment of no length counts as straight.
    if (end.x == current_.x || end.y == current_.y)
        ++straightCount;
    else
        ++otherCount;
    current_ = end;
}

void VectorImageChecker::VisitMove(const Core::CPE_Move& element)
{
    current_ = start_ = matrix_.Transform(EndPoint(element));
}

void VectorImageChecker::VisitLine(const Core::CPE_Line& element)
{
    Segment(matrix_.Transform(EndPoint(element)));
}

void VectorImageChecker::VisitCloser(const Core::CPE_Closer&)
{
    // The closing edge counts like a drawn line. Move (0, 0), line (10, 0), line (10, 10) and a
    // close give two straight segments and one other, the diagonal back to the start.
    Segment(start_);
}

void VectorImageChecker::VisitCCurve(const Core::CPE_C_Curve&)
{
    ++otherCount;
}

void VectorImageChecker::VisitVCurve(const Core::CPE_V_Curve&)
{
    ++otherCount;
}

void VectorImageChecker::VisitYCurve(const Core::CPE_Y_Curve&)
{
    ++otherCount;
}

void VectorImageChecker::VisitRect(const Core::CPE_Rect& element)
{
    const Math::Rectangle box = RectBox(element, matrix_);
    current_ = {box.x1, box.y1};
    // A rectangle that the matrix tilts counts as other geometry. An aligned one becomes a
    // candidate for separation only when the drawing is not a plain stroke. The entry borrows the
    // element pointer, so it holds only while the path keeps that element.
    if (KeepsRectsAligned(matrix_)) {
        ++rectCount;
        if (!IsStroke(drawing_->paintOperator))
            isolatedRects.push_back({&element, box});
    } else {
        ++otherCount;
    }
}

// Drops from the list each rectangle whose box meets another element of the path and moves it from
// rectCount to otherCount. The comparison runs against the path and not the list, so when two of
// three rectangles overlap both are dropped, whichever comes first: rectCount goes from 3 to 1 and
// otherCount grows by 2.
void VectorImageChecker::FilterIsolated()
{
    const Core::CPE_Subpath* path = drawing_->GetPath();
    if (!path)
        return;
    std::vector<Math::Point> points;
    for (auto entry = isolatedRects.begin(); entry != isolatedRects.end();) {
        bool touches = false;
        for (const auto& element : path->GetElements()) {
            // An element is recognised by its address, so an identical rectangle drawn twice still
            // meets its twin.
            if (element.get() == entry->element)
                continue;
            points.clear();
            element->CollectPoints(points);
            Math::Point low{0, 0}, high{0, 0};
            if (!points.empty()) {
                low = high = points.front();
                for (const Math::Point& p : points) {
                    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
                }
            }
            // Two opposite corners are enough here: the list has entries only when the matrix
            // keeps rectangles aligned. The min and max below put them in order again after a
            // mirror or a turn.
            const Math::Point a = matrix_.Transform(low), b = matrix_.Transform(high);
            const Math::Rectangle box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
            if (BoxesOverlap(entry->box, box) || Contains(entry->box, box) || Contains(box, entry->box)) {
                touches = true;
                break;
            }
        }
        if (touches) {
            // erase hands back the next entry, so the iterator advances by hand only in the other
            // branch.
            entry = isolatedRects.erase(entry);
            --rectCount;
            ++otherCount;
        } else {
            ++entry;
        }
    }
}

// Settles the paints that need no geometry first, then walks the path and reads the class off the
// three counts. The counts are not reset here, so one checker serves one call.
int VectorImageChecker::Classify()
{
    const int32_t paint = drawing_->paintOperator;
    if (paint == Core::VectorImage::None)
        return kClassPicture;
    const auto& fill = drawing_->GetGraphicsState().fillColor;
    if (!IsStroke(paint) && fill && fill->GetColorSpace() && fill->GetColorSpace()->GetFamily() == kPatternFamily)
        return kClassPicture;
    if (const Core::CPE_Subpath* path = drawing_->GetPath())
        VisitSubpath(*path);
    if (IsStroke(paint)) {
        // An empty path has no other geometry either and therefore ends as straight.
        if (otherCount == 0)
            return kClassStraight;
        return straightCount != 0 || rectCount != 0 ? kClassMixedStroke : kClassPicture;
    }
    // Has to come before the counts are read, because it changes them. A fill of just two
    // overlapping rectangles goes from rectCount 2 and otherCount 0 to 0 and 2, and so ends as a
    // picture instead of straight.
    FilterIsolated();
    if (otherCount == 0)
        return kClassStraight;
    if (straightCount == 0)
        return rectCount == 0 ? kClassPicture : kClassCurvesAndRects;
    return rectCount == 0 ? kClassCurvesAndStraight : kClassCurvesStraightAndRects;
}

// --- splitter ---------------------------------------------------------------

VectorImageSplitter::VectorImageSplitter(std::vector<VectorImagePart>& output,
    std::shared_ptr<Core::VectorImage> drawing)
    : output_(output), drawing_(std::move(drawing)), matrix_(drawing_->GetMatrix())
{
    // Content space, unlike the checker's start_; the closer transforms it when it needs the page
    // point.
    start_ = FirstMovePoint(*drawing_);
}

void VectorImageSplitter::Run()
{
    if (const Core::CPE_Subpath* path = drawing_->GetPath())
        VisitSubpath(*path);
    // The visits emit a run when the kind of geometry changes, so the last run is still pending
    // here.
    Emit();
}

void VectorImageSplitter::Emit()
{
    // A run of moves alone paints nothing and makes no part.
    const bool paints = std::any_of(run_.begin(), run_.end(),
        [](const auto& element) { return element->GetKind() != Core::CPath_Element::Move; });
    if (paints) {
        // Parts are stroked whatever the drawing's own operator is. isStraight_ is read here to
        // label the finished run, so callers emit before they change the flag.
        auto part = MakePartImage(*drawing_, Core::VectorImage::Stroke);
        for (auto& element : run_)
            part->AddPathElement(std::move(element));
        output_.push_back({part, isStraight_, false});
    }
    run_.clear();
}

// Ends the run and opens the next with a move to the pen position, so that the following segment
// starts where the last one stopped. It must be called before current_ and currentContent_
// advance.
void VectorImageSplitter::Restart()
{
    Emit();
    const Math::Point p = BackToContent(matrix_, current_, currentContent_);
    run_.push_back(std::make_unique<Core::CPE_Move>(std::vector<float>{p.x, p.y}));
}

void VectorImageSplitter::VisitMove(const Core::CPE_Move& element)
{
    start_ = currentContent_ = EndPoint(element);
    current_ = matrix_.Transform(start_);
    run_.emplace_back(element.Clone());
}

void VectorImageSplitter::VisitLine(const Core::CPE_Line& element)
{
    const Math::Point end = EndPoint(element);
    const Math::Point p = matrix_.Transform(end);
    // A change of kind cuts the run. Under an identity matrix, move (0, 0), line (10, 0), line
    // (20, 5) gives a straight part from (0, 0) to (10, 0), then a new run that begins with a move
    // to (10, 0) and holds the tilted line.
    if (p.x == current_.x || p.y == current_.y) {
        if (!isStraight_)
            Restart();
        isStraight_ = true;
    } else {
        if (isStraight_)
            Restart();
        isStraight_ = false;
    }
    current_ = p;
    currentContent_ = end;
    run_.emplace_back(element.Clone());
}

void VectorImageSplitter::VisitCloser(const Core::CPE_Closer&)
{
    const Math::Point p = matrix_.Transform(start_);
    if (p.x == current_.x || p.y == current_.y) {
        if (!isStraight_)
            Restart();
        isStraight_ = true;
    } else {
        if (isStraight_)
            Restart();
        isStraight_ = false;
    }
    current_ = p;
    currentContent_ = start_;
    // The closing edge is not drawn by the part: the part moves back to the
    // start instead, so that a run ending here stays straight.
    run_.push_back(std::make_unique<Core::CPE_Move>(std::vector<float>{start_.x, start_.y}));
}

// Curves count as not straight whatever their control points are, so consecutive curves and tilted
// lines share one run.
void VectorImageSplitter::Curve(const Core::CPath_Element& element, float x, float y)
{
    if (isStraight_)
        Restart();
    run_.emplace_back(element.Clone());
    isStraight_ = false;
    currentContent_ = {x, y};
    current_ = matrix_.Transform(currentContent_);
}

void VectorImageSplitter::VisitCCurve(const Core::CPE_C_Curve& element)
{
    const Math::Point end = EndPoint(element);
    Curve(element, end.x, end.y);
}

void VectorImageSplitter::VisitVCurve(const Core::CPE_V_Curve& element)
{
    const Math::Point end = EndPoint(element);
    Curve(element, end.x, end.y);
}

void VectorImageSplitter::VisitYCurve(const Core::CPE_Y_Curve& element)
{
    const Math::Point end = EndPoint(element);
    Curve(element, end.x, end.y);
}

void VectorImageSplitter::VisitRect(const Core::CPE_Rect& element)
{
    // Emit is enough where lines use Restart: a rectangle carries its own origin and needs no move
    // before it.
    if (KeepsRectsAligned(matrix_)) {
        if (!isStraight_)
            Emit();
        isStraight_ = true;
    } else {
        if (isStraight_)
            Emit();
        isStraight_ = false;
    }
    run_.emplace_back(element.Clone());
    const Math::Rectangle box = RectBox(element, matrix_);
    current_ = {box.x1, box.y1};
    currentContent_ = BackToContent(matrix_, current_, EndPoint(element));
}

// --- part factory -----------------------------------------------------------

VectorImagePartFactory::VectorImagePartFactory(std::vector<VectorImagePart>& output,
    std::shared_ptr<Core::VectorImage> drawing)
    : output_(output), drawing_(std::move(drawing)), matrix_(drawing_->GetMatrix())
{
    // The start is kept in both spaces: the page point for the straightness test, the content
    // point for building the closing edge.
    startContent_ = FirstMovePoint(*drawing_);
    start_ = matrix_.Transform(startContent_);
}

void VectorImagePartFactory::Run()
{
    if (const Core::CPE_Subpath* path = drawing_->GetPath())
        VisitSubpath(*path);
}

// Makes a two-element stroke part of an edge that is horizontal or vertical on the page; a tilted
// edge only moves the pen. For (0, 0), (10, 0), (10, 5) and a close under an identity matrix this
// gives two parts, and none for the slanted closing edge.
void VectorImagePartFactory::Segment(Math::Point endContent)
{
    const Math::Point p = matrix_.Transform(endContent);
    if (p.x == current_.x || p.y == current_.y) {
        const Math::Point a = BackToContent(matrix_, current_, currentContent_);
        const Math::Point b = BackToContent(matrix_, p, endContent);
        auto part = MakePartImage(*drawing_, Core::VectorImage::Stroke);
        part->AddPathElement(std::make_unique<Core::CPE_Move>(std::vector<float>{a.x, a.y}));
        part->AddPathElement(std::make_unique<Core::CPE_Line>(std::vector<float>{b.x, b.y}));
        output_.push_back({part, true, true});
    }
    current_ = p;
    currentContent_ = endContent;
}

void VectorImagePartFactory::VisitMove(const Core::CPE_Move& element)
{
    startContent_ = currentContent_ = EndPoint(element);
    start_ = current_ = matrix_.Transform(startContent_);
}

void VectorImagePartFactory::VisitLine(const Core::CPE_Line& element)
{
    Segment(EndPoint(element));
}

void VectorImagePartFactory::VisitCloser(const Core::CPE_Closer&)
{
    Segment(startContent_);
}

// --- rectangle separation ---------------------------------------------------

void SeparateIsolatedRects(const std::shared_ptr<Core::VectorImage>& drawing, std::vector<VectorImagePart>& output,
    const std::vector<IsolatedRect>& isolatedRects)
{
    for (const IsolatedRect& entry : isolatedRects) {
        // Fetched again for each entry, because the removal below changes the path.
        const Core::CPE_Subpath* path = drawing->GetPath();
        if (!path)
            return;
        const auto& elements = path->GetElements();
        // Looks for the address without following the pointer, so an entry whose element has
        // already left the path is skipped before it is used.
        const bool present = std::any_of(elements.begin(), elements.end(),
            [&](const auto& element) { return element.get() == entry.element; });
        if (!present)
            continue;
        auto part = MakePartImage(*drawing, drawing->paintOperator);
        // Cloned before the removal, after which the pointer must not be used. The part keeps the
        // drawing's own paint operator, so a filled rectangle stays filled.
        part->AddPathElement(std::unique_ptr<Core::CPath_Element>(entry.element->Clone()));
        drawing->RemovePathElement(entry.element);
        output.push_back({part, true, false});
    }
}

// --- points extractor -------------------------------------------------------

VectorImagePointsExtractor::VectorImagePointsExtractor(std::shared_ptr<Core::VectorImage> drawing, Math::Point start,
    VectorImagePrimitives& output)
    : drawing_(std::move(drawing)), matrix_(drawing_->GetMatrix()), output_(output), start_(start)
{
}

// The pen stays in content space here, because AddSegment applies the line width before the
// transform.
void VectorImagePointsExtractor::VisitMove(const Core::CPE_Move& element)
{
    current_ = start_ = EndPoint(element);
}

void VectorImagePointsExtractor::VisitLine(const Core::CPE_Line& element)
{
    const Math::Point end = EndPoint(element);
    AddSegment(current_, end);
    current_ = end;
}

void VectorImagePointsExtractor::VisitCloser(const Core::CPE_Closer&)
{
    AddSegment(current_, start_);
    current_ = start_;
}

void VectorImagePointsExtractor::VisitRect(const Core::CPE_Rect& element)
{
    const Math::Rectangle box = RectBox(element, matrix_);
    const float left = box.x1, top = box.y1, right = box.x2, bottom = box.y2;
    if (!Finite({left, top}) || !Finite({right, bottom}))
        return;
    // A side of 1 or less counts as having no extent, whatever the paint. A box of 20 by 0.5
    // becomes one horizontal segment along its bottom, 0.5 by 20 a vertical one along its left,
    // and 0.5 by 0.5 a dot at the bottom left. Only a box large both ways is kept as a fill or
    // split into four edges.
    const bool wide = right - left > 1;
    const bool tall = bottom - top > 1;
    if (wide && tall) {
        if (!IsStroke(drawing_->paintOperator)) {
            output_.filledRects.push_back(box);
        } else {
            output_.segments.push_back({left, bottom, left, top});
            output_.segments.push_back({left, bottom, right, bottom});
            output_.segments.push_back({right, bottom, right, top});
            output_.segments.push_back({left, top, right, top});
        }
    } else if (wide) {
        output_.segments.push_back({left, bottom, right, bottom});
    } else if (tall) {
        output_.segments.push_back({left, bottom, left, top});
    } else {
        output_.dots.push_back({left, bottom});
    }
}

// A stroked edge is first measured as the box its ink covers on the page, and that size decides
// between a wide stroke and a line. For other paints r stays all zero, so the size tests fail and
// the edge goes straight to the end-point tests at the bottom.
void VectorImagePointsExtractor::AddSegment(Math::Point a, Math::Point b)
{
    Math::Rectangle r(0, 0, 0, 0);
    if (IsStroke(drawing_->paintOperator)) {
        const auto& state = drawing_->GetGraphicsState();
        const float h = state.lineWidth * 0.5f;
        float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        // Cap style 2 is the projecting square, which also lengthens the line by half its width at
        // both ends. With width 4, (0, 0) to (10, 0) covers x 0 to 10 and y -2 to 2; with this cap
        // x runs from -2 to 12.
        if (state.lineCap == 2) {
            left -= h, right += h, top -= h, bottom += h;
        } else if (a.x == b.x) {
            left -= h, right += h;
        } else {
            top -= h, bottom += h;
        }
        const Math::Point corners[4] = {matrix_.Transform({left, top}), matrix_.Transform({right, top}),
            matrix_.Transform({right, bottom}), matrix_.Transform({left, bottom})};
        r = Math::Rectangle(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
        for (const Math::Point& p : corners) {
            r.x1 = std::min(r.x1, p.x);
            r.x2 = std::max(r.x2, p.x);
            r.y1 = std::min(r.y1, p.y);
            r.y2 = std::max(r.y2, p.y);
        }
        if (!Finite({r.x1, r.y1}) || !Finite({r.x2, r.y2}))
            return;
    }
    const float w = std::fabs(r.x2 - r.x1), t = std::fabs(r.y2 - r.y1);
    // Thicker than 3 both ways is an area and not a line. Unscaled, a 100 long line of width 4 is
    // kept as a 100 by 4 box, while width 2 falls through and becomes a segment between its end
    // points.
    if (w > 3 && t > 3) {
        r.flag1 = r.flag2 = true;
        output_.wideStrokes.push_back(r);
        return;
    }
    // Vertical in content space yet wider than tall on the page, through a pen wider than the line
    // is long or through a turn. (0, 0) to (0, 2) with width 20 covers 20 by 2 and becomes the
    // horizontal segment from (-10, 2) to (10, 2). The next test is the mirror case.
    if (a.x == b.x && w > t) {
        output_.segments.push_back({r.x1, r.y2, r.x2, r.y2});
        return;
    }
    if (a.y == b.y && t > w) {
        output_.segments.push_back({r.x1, r.y2, r.x1, r.y1});
        return;
    }
    const Math::Point pa = matrix_.Transform(a), pb = matrix_.Transform(b);
    if (!Finite(pa) || !Finite(pb))
        return;
    // What remains is judged by its end points on the page. Shorter than 1 becomes a dot at the
    // left or the bottom end, as for small rectangles: (5, 7) to (5.4, 7) gives a dot at (5, 7).
    // An edge still tilted on the page adds nothing.
    if (pa.y == pb.y) {
        if (std::fabs(pa.x - pb.x) < 1)
            output_.dots.push_back(pa.x <= pb.x ? VectorImagePrimitives::Dot{pa.x, pa.y}
                                                : VectorImagePrimitives::Dot{pb.x, pb.y});
        else
            output_.segments.push_back({pa.x, pa.y, pb.x, pb.y});
    } else if (pa.x == pb.x) {
        if (std::fabs(pa.y - pb.y) < 1)
            output_.dots.push_back(pa.y >= pb.y ? VectorImagePrimitives::Dot{pa.x, pa.y}
                                                : VectorImagePrimitives::Dot{pb.x, pb.y});
        else
            output_.segments.push_back({pa.x, pa.y, pb.x, pb.y});
    }
}

// Feeds the elements to one extractor in path order, since each line starts where the element
// before it left the pen. A drawing without a path gives empty lists.
VectorImagePrimitives ExtractPrimitives(const std::shared_ptr<Core::VectorImage>& drawing)
{
    VectorImagePrimitives primitives;
    VectorImagePointsExtractor extractor(drawing, FirstMovePoint(*drawing), primitives);
    if (const Core::CPE_Subpath* path = drawing->GetPath())
        for (const auto& element : path->GetElements())
            element->Accept(extractor);
    return primitives;
}

} // namespace Converter
