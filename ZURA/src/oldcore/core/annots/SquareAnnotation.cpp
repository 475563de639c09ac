/*
 * Loads, saves and draws rectangle and ellipse annotations, with the subtype code picking the
 * shape and the written name. Loading runs the markup base first, then reads the shape's own
 * entries into shared pointers, where null means that the entry is absent; Save turns each null
 * back into a removed entry. SetRect, SetBorderStyle and SetInteriorColor store their value before
 * GenerateAppearance runs, because it takes everything from the fields. Each drawing builds a new
 * form and makes it both the current and the normal appearance.
 */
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
    // Collected in full before the result is made, so one element that is no number rejects the
    // whole entry; numbers after the fourth are ignored.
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
    // The fourth side is drawn back to the start explicitly; closing then joins the line there as
    // a corner instead of leaving two loose ends.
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
    // For a box from (1, 1) to (101, 51) the centre is (51, 26), the radii are 50 and 25, and the
    // control distances about 27.6 and 13.8. The first curve then runs from (51, 51) to (101, 26)
    // with control points (78.6, 51) and (101, 39.8).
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
    // The fields are assigned directly, not through the setters, which would draw before the
    // caller has given a rectangle.
    square->borderEffect_ = std::make_shared<BorderEffect>();
    square->borderStyle_ = std::make_shared<BorderStyle>();
    square->color_ = MakeDefaultShapeColor();
    square->SetSubject(u"Rectangle");
    // Any other code leaves the square that the constructor set up.
    if (subtype == kAnnotCircle)
        square->subtype_ = kAnnotCircle;
    return square;
}

void SquareAnnotation::UpdateAppearance()
{
    // GenerateAppearance is virtual, so a derived class that overrides it changes what this and
    // the setters draw.
    GenerateAppearance();
}

void SquareAnnotation::SetRect(const Math::Rectangle& rect)
{
    // The rectangle has to be stored before the drawing below, which takes its size from rect_.
    Annotation::SetRect(rect);
    StampModificationDate();
    GenerateAppearance();
}

void SquareAnnotation::SetColor(uint32_t rgb)
{
    // Adds the date to what the base does and makes no drawing call of its own.
    MarkupAnnotation::SetColor(rgb);
    StampModificationDate();
}

void SquareAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle)
{
    // Stored first because the drawing reads it. With null, the shape gets a solid line of width 1
    // and Save removes /BS.
    borderStyle_ = std::move(borderStyle);
    UpdateAppearance();
    StampModificationDate();
    modified_ = true;
}

void SquareAnnotation::SetInteriorColor(std::shared_ptr<Color> color)
{
    // The colour also decides how the shape is painted: with null it is only stroked, and Save
    // removes /IC.
    interiorColor_ = std::move(color);
    StampModificationDate();
    modified_ = true;
    UpdateAppearance();
}

void SquareAnnotation::BorderStyleFromBorder()
{
    // The held style is not looked at beyond its presence. With a /Border width of 3, a first call
    // without a style gives width 3, while a second call gives the default style.
    borderStyle_ = MakeBorderStyleFromBorder(borderStyle_ ? nullptr : border_.get());
}

bool SquareAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    if (PDFObject* subtype = dictionary->Get("Subtype")) {
        // The name may be an indirect reference, so it is resolved first. A refusal here comes
        // after the base has loaded, so the markup entries are already set when false is returned;
        // without /Subtype the present code stays.
        const PDFObjectName* name = GetNameObject(subtype, file);
        if (!name)
            return false;
        if (name->GetValue() == "Square")
            subtype_ = kAnnotSquare;
        else if (name->GetValue() == "Circle")
            subtype_ = kAnnotCircle;
        else
            return false;
    }

    // Needs the base load above to have run, since border_ stands in when /BS is absent.
    borderStyle_ = ReadShapeBorderStyle(*dictionary, file, border_.get(), borderStyle_);

    // Anything but an array is passed over and the held colour stays.
    if (PDFObject* ic = dictionary->Get("IC"); ic && GetArrayObject(ic, file))
        interiorColor_ = Color::FromArray(ic, document_);

    // An effect that cannot be read leaves none held but does not fail the annotation; without a
    // /BE dictionary the held effect stays.
    if (PDFObjectDictionary* be = GetDictionaryObject(dictionary->Get("BE"), file)) {
        borderEffect_ = std::make_shared<BorderEffect>();
        if (!borderEffect_->LoadDictionary(*be, file))
            borderEffect_.reset();
    }

    // An entry that is present but not four numbers clears the held differences; an absent one
    // keeps them.
    if (PDFObject* rd = dictionary->Get("RD"))
        rectDifferences_ = ReadShapeRectDifferences(rd, file);
    return true;
}

std::unique_ptr<PDFObject> SquareAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        // Every code but the circle's is written as Square.
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>(subtype_ == kAnnotCircle ? "Circle" : "Square"));
        if (borderStyle_)
            dictionary.Put("BS", borderStyle_->SaveDictionary());
        else
            delete dictionary.Remove("BS");
        // In the colour's own space: a CMYK interior stays CMYK.
        if (interiorColor_)
            dictionary.Put("IC", interiorColor_->ToArray());
        else
            delete dictionary.Remove("IC");
        if (borderEffect_)
            dictionary.Put("BE", borderEffect_->SaveDictionary());
        else
            delete dictionary.Remove("BE");
        if (rectDifferences_) {
            // Listed in the order in which they were read, so the four numbers go back to their
            // own places.
            const float differences[] = {
                rectDifferences_->x1, rectDifferences_->y1, rectDifferences_->x2, rectDifferences_->y2};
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
    // The one opacity applies to line and interior alike.
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    // Stays in force without a style and for a negative or non-finite width; a width of 0 is
    // accepted as it is.
    float lineWidth = 1.0f;
    if (borderStyle_) {
        // A width that cannot be drawn with keeps the default.
        if (std::isfinite(borderStyle_->width) && borderStyle_->width >= 0)
            lineWidth = borderStyle_->width;
        if (borderStyle_->style == BorderStyle::Dashed)
            state.dashArray = borderStyle_->dash;
    }
    state.lineWidth = lineWidth;
    // The fallback colour is set but not painted: without an interior colour the operator below
    // only strokes.
    state.fillColor = interiorColor_ ? interiorColor_ : MakeDefaultShapeColor();

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = interiorColor_ ? VectorImage::FillStroke : VectorImage::Stroke;

    // Signed on purpose of the test below: a rectangle with swapped corners has a negative side
    // and counts as one without area.
    const float width = rect_.x2 - rect_.x1;
    const float height = rect_.y2 - rect_.y1;
    const bool drawable = width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
    // A rectangle without area shows nothing.
    if (drawable) {
        // The shape lies inside the box by the full line width.
        const float left = lineWidth;
        // With a line width of 2, a 100 by 50 rectangle gives the box from (2, 2) to (98, 48);
        // half the line lies outside that path, so the ink ends 1 unit within the form.
        const float bottom = lineWidth;
        const float right = width - lineWidth;
        const float top = height - lineWidth;
        if (subtype_ == kAnnotSquare)
            AddShapeRectanglePath(*path, left, bottom, right, top);
        else
            AddShapeEllipsePath(*path, left, bottom, right, top);
    }

    // The form's origin is the rectangle's lower-left corner, which is why the shape was computed
    // from width and height alone.
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(Math::Rectangle(0, 0, std::isfinite(width) ? width : 0, std::isfinite(height) ? height : 0));
    if (document_)
        form->SetResources(std::make_shared<PageRepository>(*document_));
    auto content = std::make_shared<PageElementSequence>();
    // A shape that was not drawable adds no element, and the empty form still replaces the earlier
    // appearance.
    if (path->GetPath())
        content->Insert(0, path);
    form->SetContent(std::move(content));

    auto element = std::make_shared<RasterImage>(std::string(), state, std::move(form));
    // Has to precede the move into the appearance, which leaves the local pointer empty.
    SetCurrentAppearance(element);
    appearance_.SetNormal(std::move(element));
}

} // namespace Core
