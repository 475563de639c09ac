/*
 * Reads, writes and draws a page's redaction regions and their interior colour. Loading fills the
 * quadrilaterals and the colour without drawing; the rectangle constructor and the setters store
 * their value first and then call UpdateAppearance, which reads it back from the fields. Drawing
 * goes through PrepareForm, which empties or creates a form sized to the rectangle, and
 * AddRegionsPath, which moves page coordinates to that form's origin. Fill and outline share both
 * helpers and differ in colour, paint operator and inset. The table kRedactFileOrder links the
 * file's point order to the held one in loading, saving and drawing alike.
 */
#include "annots/RedactAnnotation.h"

#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"

#include <cmath>
#include <utility>

namespace Core {

namespace {

// Numbers per quadrilateral in /QuadPoints.
constexpr size_t kRedactQuadNumbers = 8;

// The file's order of a quadrilateral's points, P1 P2 P3 P4, as indices of
// the held points (held P1, P4, P3, P2).
constexpr int kRedactFileOrder[4] = {0, 3, 2, 1};

// The index is not checked: it must be 0 to 3, as the values of kRedactFileOrder are.
Math::Point& RedactHeldPoint(Math::Tetragon& tetragon, int index)
{
    Math::Point* points[] = {&tetragon.p0, &tetragon.p1, &tetragon.p2, &tetragon.p3};
    return *points[index];
}

const Math::Point& RedactHeldPoint(const Math::Tetragon& tetragon, int index)
{
    const Math::Point* points[] = {&tetragon.p0, &tetragon.p1, &tetragon.p2, &tetragon.p3};
    return *points[index];
}

// Applied to coordinates after the corner has been subtracted, so it also catches a difference
// that overflowed.
bool IsFiniteRedactPoint(const Math::Point& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// /IC as it is written: gray, RGB and CMYK in their own space; a colour of
// any other space (which /IC cannot name) as DeviceRGB.
std::unique_ptr<PDFObjectArray> RedactInteriorColorArray(const Color& color)
{
    const std::shared_ptr<ColorSpace>& space = color.GetColorSpace();
    // A colour without a space counts as DeviceRGB and returns below, so the conversion further
    // down never dereferences a null space.
    const int32_t family = space ? space->GetFamily() : ColorSpace::DeviceRgb;
    if (family == ColorSpace::DeviceGray || family == ColorSpace::DeviceRgb || family == ColorSpace::DeviceCmyk)
        return color.ToArray();
    const uint32_t rgb = space->ToRgb(color.GetComponents(), IntentPerceptual);
    return Color::FromRgbValue(rgb)->ToArray();
}

} // namespace

RedactAnnotation::RedactAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotRedact)
{
    InitNew();
}

RedactAnnotation::RedactAnnotation(Repository* document, const Math::Rectangle& rect,
    std::vector<Math::Tetragon> quadPoints)
    : MarkupAnnotation(document, kAnnotRedact), quadPoints_(std::move(quadPoints))
{
    // The qualified call stores the rectangle without this class's SetRect, which would draw at
    // once; the only drawing comes last, when rectangle, quadrilaterals and defaults are all in
    // place.
    Annotation::SetRect(rect);
    InitNew();
    UpdateAppearance();
}

RedactAnnotation::~RedactAnnotation() = default;

Math::Point RedactAnnotation::ReadPointPair(PDFObjectArray& array, size_t index) const
{
    IPDFFile* file = File();
    // Both slots start at 0 and only a number overwrites one, so 10 followed by a name gives (10,
    // 0).
    float values[2] = {0, 0};
    for (size_t i = 0; i < 2; ++i) {
        if (PDFObject* number = GetNumberObject(array.Get(index + i), file))
            values[i] = GetNumberValue(number);
    }
    return {values[0], values[1]};
}

bool RedactAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    // The base goes first; when it fails, the regions and the colour held so far stay untouched.
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    if (PDFObjectArray* quads = GetArrayObject(dictionary->Get("QuadPoints"), file)) {
        // Emptied only when the array is there: a dictionary without /QuadPoints keeps the list
        // already held.
        quadPoints_.clear();
        // Numbers that do not fill a group of eight are ignored.
        for (size_t group = 0; group + kRedactQuadNumbers <= quads->GetCount(); group += kRedactQuadNumbers) {
            // With 19 numbers the groups start at 0 and 8; 16 + 8 is more than 19, so two
            // quadrilaterals are read and three numbers are left over.
            Math::Tetragon tetragon;
            // Pair k of the group goes to the held point kRedactFileOrder[k]: the second pair
            // (numbers 2 and 3) lands in p3, the fourth (6 and 7) in p1.
            for (int k = 0; k < 4; ++k)
                RedactHeldPoint(tetragon, kRedactFileOrder[k]) = ReadPointPair(*quads, group + 2 * k);
            quadPoints_.push_back(tetragon);
        }
    }

    if (PDFObject* ic = dictionary->Get("IC"))
        interiorColor_ = Color::FromArray(ic, document_);
    return true;
}

std::unique_ptr<PDFObject> RedactAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    // The entries are written in the callback handed to SaveWithPopup; the return value is null in
    // every case and carries no result.
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Redact"));
        if (!quadPoints_.empty()) {
            std::vector<float> numbers;
            numbers.reserve(quadPoints_.size() * kRedactQuadNumbers);
            for (const Math::Tetragon& tetragon : quadPoints_) {
                // The reading table serves for writing too, because swapping points 1 and 3 is its
                // own inverse: p0, p3, p2, p1 go out as P1 P2 P3 P4.
                for (int index : kRedactFileOrder) {
                    numbers.push_back(RedactHeldPoint(tetragon, index).x);
                    numbers.push_back(RedactHeldPoint(tetragon, index).y);
                }
            }
            dictionary.Put("QuadPoints", PDFObjectArray::OfReals(numbers));
        } else {
            // Without this, a rewrite would keep the quadrilaterals read earlier. Remove passes
            // ownership to the caller, hence the delete.
            delete dictionary.Remove("QuadPoints");
        }
        if (interiorColor_)
            dictionary.Put("IC", RedactInteriorColorArray(*interiorColor_));
        else
            delete dictionary.Remove("IC");
    });
    return nullptr;
}

void RedactAnnotation::SetRect(const Math::Rectangle& rect)
{
    // The quadrilaterals keep their page coordinates; the redraw only measures them from the new
    // lower-left corner.
    Annotation::SetRect(rect);
    UpdateAppearance();
}

void RedactAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    // Stored before drawing, since GenerateFill reads the field. A null colour leaves the rollover
    // form empty and makes Save remove /IC.
    interiorColor_ = std::move(color);
    modified_ = true;
    UpdateAppearance();
}

void RedactAnnotation::UpdateAppearance()
{
    const std::string& state = appearanceState_;
    std::shared_ptr<RasterImage> rollover = GenerateFill(appearance_.GetRollover(state));
    // Must come before the move below, which empties the local pointer. The normal appearance is
    // set the same way afterwards and so ends up as the current one.
    SetCurrentAppearance(rollover);
    appearance_.SetRollover(state, std::move(rollover));
    // A file may place one stream as both appearances; drawn into twice,
    // that form would show the outline in both, so the outline gets its own.
    std::shared_ptr<RasterImage> existingNormal = appearance_.GetNormal(state);
    const std::shared_ptr<RasterImage> filled = appearance_.GetRollover(state);
    if (existingNormal && filled && existingNormal->GetXObject() == filled->GetXObject())
        existingNormal.reset();
    std::shared_ptr<RasterImage> normal = GenerateOutline(existingNormal);
    SetCurrentAppearance(normal);
    appearance_.SetNormal(state, std::move(normal));
}

std::shared_ptr<XObjectForm> RedactAnnotation::PrepareForm(const std::shared_ptr<RasterImage>& existing) const
{
    // Null both when there is no element and when it places something other than a form.
    std::shared_ptr<XObjectForm> form =
        existing ? std::dynamic_pointer_cast<XObjectForm>(existing->GetXObject()) : nullptr;
    if (form) {
        // A fresh sequence drops the earlier drawing; otherwise each redraw would add another path
        // on top of the last.
        form->SetContent(std::make_shared<PageElementSequence>());
        if (!form->GetResources() && document_)
            form->SetResources(std::make_shared<PageRepository>(*document_));
    } else {
        // An image placed as the appearance is replaced by a form of its own.
        form = std::make_shared<XObjectForm>();
        form->SetContent(std::make_shared<PageElementSequence>());
        if (document_)
            form->SetResources(std::make_shared<PageRepository>(*document_));
        form->SetTransparencyGroup(true, false, nullptr);
    }
    // The corners may come in either order: x from 110 to 10 still gives a width of 100. A side
    // that is not finite becomes 0 below, and the callers then draw nothing.
    const float width = std::fabs(rect_.x2 - rect_.x1);
    const float height = std::fabs(rect_.y2 - rect_.y1);
    form->SetFormBBox(Math::Rectangle(0, 0, std::isfinite(width) ? width : 0, std::isfinite(height) ? height : 0));
    // The paths are built from the origin at page scale, so a matrix left over from a form read
    // from the file would shift or scale them.
    form->SetMatrix(Math::Matrix());
    return form;
}

void RedactAnnotation::AddRegionsPath(VectorImage& path, float width, float height, float inset) const
{
    // Only the whole box uses the inset. With a line width of 2 the inset is 1, and a 100 by 50
    // box gives the rectangle 1, 1, 98, 48, whose stroke reaches exactly to the box's edge.
    if (quadPoints_.empty()) {
        path.AddPathElement(std::make_unique<CPE_Rect>(std::vector<float>{
            inset, inset, width - 2 * inset, height - 2 * inset}));
        return;
    }
    // Relative to the rectangle's lower-left corner.
    const float left = std::fmin(rect_.x1, rect_.x2);
    const float bottom = std::fmin(rect_.y1, rect_.y2);
    for (const Math::Tetragon& tetragon : quadPoints_) {
        // Collected in the file's order first, so that a bad point is found before anything is
        // added to the path.
        Math::Point points[4];
        bool finite = true;
        for (int k = 0; k < 4; ++k) {
            const Math::Point& held = RedactHeldPoint(tetragon, kRedactFileOrder[k]);
            points[k] = Math::Point(held.x - left, held.y - bottom);
            finite = finite && IsFiniteRedactPoint(points[k]);
        }
        // Drops this quadrilateral alone; the others are still drawn.
        if (!finite)
            continue;
        path.MoveTo(points[0].x, points[0].y);
        for (int k = 1; k < 4; ++k)
            path.LineTo(points[k].x, points[k].y);
        path.ClosePath();
    }
}

std::shared_ptr<RasterImage> RedactAnnotation::GenerateOutline(const std::shared_ptr<RasterImage>& existing) const
{
    std::shared_ptr<XObjectForm> form = PrepareForm(existing);
    // The box starts at the origin, so its upper-right corner is the size, with sides that were
    // not finite already turned into 0.
    const float width = form->GetFormBBox().x2;
    const float height = form->GetFormBBox().y2;
    // A border of no width, like a rectangle without area, draws nothing.
    float lineWidth = border_ ? border_->width : 1.0f;
    if (std::isfinite(lineWidth) && lineWidth > 0 && width > 0 && height > 0) {
        // The outline stays inside the rectangle.
        if (2 * lineWidth > height)
            lineWidth = height / 2;
        // After both tests the line is at most half the shorter side: 6 on a 10 by 4 box becomes
        // 2, and the outline runs along 1, 1, 8, 2.
        if (2 * lineWidth > width)
            lineWidth = width / 2;
        CElement_Graphics_State state;
        state.strokeColor = color_;
        state.lineWidth = lineWidth;
        state.dashPhase = 0;
        if (border_)
            state.dashArray = border_->dash;
        auto path = std::make_shared<VectorImage>(state);
        path->paintOperator = VectorImage::Stroke;
        AddRegionsPath(*path, width, height, lineWidth / 2);
        if (path->GetPath())
            form->GetContent()->Add(path);
    }
    // Returned even when nothing was drawn, so an old outline is replaced by an empty form.
    return std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), form);
}

std::shared_ptr<RasterImage> RedactAnnotation::GenerateFill(const std::shared_ptr<RasterImage>& existing) const
{
    std::shared_ptr<XObjectForm> form = PrepareForm(existing);
    const float width = form->GetFormBBox().x2;
    const float height = form->GetFormBBox().y2;
    // Without an interior colour the form stays as PrepareForm emptied it, which clears an earlier
    // fill.
    if (interiorColor_ && width > 0 && height > 0) {
        CElement_Graphics_State state;
        state.fillColor = interiorColor_;
        auto path = std::make_shared<VectorImage>(state);
        path->paintOperator = VectorImage::Fill;
        // A fill has no line that could reach outside the box, so it needs no inset.
        AddRegionsPath(*path, width, height, 0);
        if (path->GetPath())
            form->GetContent()->Add(path);
    }
    return std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), form);
}

} // namespace Core
