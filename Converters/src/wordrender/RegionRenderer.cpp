// Groups of page elements, page regions and single images rendered into
// bitmaps of the graphics layer.
#include "wordrender/RegionRenderer.h"

#include "wordrender/PageRenderer.h"

#include "base/Tetragon.h"
#include "content/GraphicsObject.h"
#include "content/InlineImageElement.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "graphics/Image.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "pages/PDFPage.h"

#include <graphics/Bitmap.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Converter::Preprocessing {

namespace {

constexpr float kDegenerate = 1e-4f;

// One short side is enough, so a thin horizontal or vertical line counts as degenerate too. The
// order of the corners does not matter.
bool Degenerate(const Math::Rectangle& r)
{
    return std::fabs(r.x2 - r.x1) < kDegenerate || std::fabs(r.y2 - r.y1) < kDegenerate;
}

// A whole-pixel side, or 0 when it is not one the layer can hold.
int32_t Side(double extent)
{
    // The fraction is cut off, so 841.9 becomes 841. NaN, infinity and anything below 1 give 0,
    // which callers take as a refusal; the test has to precede the cast, which is undefined for
    // such values.
    if (!std::isfinite(extent) || extent < 1 || extent > graphics::kMaxBitmapSide)
        return 0;
    return int32_t(extent);
}

// Both members are set or both are null, so testing the bitmap is enough.
struct Canvas {
    std::shared_ptr<graphics::Bitmap> bitmap;
    std::shared_ptr<graphics::RenderTarget> target;
};

// A cleared straight-ARGB bitmap with a target on it, painting begun; empty
// for a size the layer cannot hold.
Canvas MakeCanvas(double width, double height, uint32_t clear)
{
    Canvas canvas;
    const int32_t w = Side(width);
    const int32_t h = Side(height);
    if (w == 0 || h == 0)
        return canvas;
    // The target is created only once the bitmap exists. If either step fails, a new Canvas is
    // returned so that no bitmap without a target gets out.
    if (graphics::Bitmap::Create(w, h, graphics::kFormatArgb32, &canvas.bitmap) != graphics::kOk
        || graphics::RenderTarget::CreateForBitmap(canvas.bitmap, &canvas.target) != graphics::kOk)
        return Canvas{};
    // Painting begun here is ended by Finish, which has to be called before the bitmap is used.
    canvas.target->BeginPaint();
    canvas.target->Clear(clear);
    return canvas;
}

// Ends the painting and gives up the canvas's hold on the target before the bitmap is handed out.
// The canvas is empty afterwards. The explicit move is needed because a returned member would
// otherwise be copied.
std::shared_ptr<graphics::Bitmap> Finish(Canvas& canvas)
{
    canvas.target->EndPaint();
    canvas.target.reset();
    return std::move(canvas.bitmap);
}

Math::Rectangle Ordered(const Math::Rectangle& r)
{
    return Math::Rectangle(std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2));
}

// Translate the rectangle's low corner to the origin, flip, and move down
// by the height: page space onto pixel rows from the top, whichever way
// round the rectangle's vertical edges are given.
Math::Matrix Flip(const Math::Rectangle& r)
{
    // For a rectangle from 10,20 to 110,70 the corner 10,70 goes to 0,50, then 0,-50, then 0,0,
    // the top left pixel. The corner 10,20 ends at 0,50, the bottom edge.
    return Math::Matrix(1, 0, 0, 1, -std::min(r.x1, r.x2), -std::min(r.y1, r.y2)) * Math::Matrix(1, 0, 0, -1, 0, 0)
        * Math::Matrix(1, 0, 0, 1, 0, std::fabs(r.y2 - r.y1));
}

Math::Matrix RotationAbout(int32_t angle, const Math::Rectangle& box)
{
    Math::Matrix r;
    r.MakeRotationAboutCenter(float(angle), box);
    return r;
}

// The determinant is computed in double, so that products of large float entries do not overflow
// and small ones do not vanish.
bool Invertible(const Math::Matrix& m)
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    return det != 0 && std::isfinite(det);
}

// What a form's content draws in the form's own space, by form and by the
// nesting left: a form drawn many times (forms that each draw the next one
// twice) is walked once, not once per drawing.
struct FormBounds {
    bool empty = true;
    // Holds a meaningful value only while empty is false.
    Math::Rectangle box;
};
using FormBoundsCache = std::map<std::pair<const Core::XObjectForm*, int>, FormBounds>;

// The union of what a sequence draws, in its own space; `limit` stands in
// for shadings without a box of their own.
void CollectBounds(const Core::PageElementList& children, const Math::Rectangle& limit, bool& empty,
    Math::Rectangle& collected, int depth, FormBoundsCache& forms);

// The flag is needed because a default rectangle cannot stand for "nothing yet": uniting with it
// would pull the bounds towards its own corners.
void Collect(const Math::Rectangle& box, bool& empty, Math::Rectangle& collected)
{
    const Math::Rectangle ordered = Ordered(box);
    if (empty) {
        collected = ordered;
        empty = false;
    } else {
        collected.x1 = std::min(collected.x1, ordered.x1);
        collected.y1 = std::min(collected.y1, ordered.y1);
        collected.x2 = std::max(collected.x2, ordered.x2);
        collected.y2 = std::max(collected.y2, ordered.y2);
    }
}

void CollectElement(const std::shared_ptr<Core::PageElement>& child, const Math::Rectangle& limit, bool& empty,
    Math::Rectangle& collected, int depth, FormBoundsCache& forms)
{
    if (!child)
        return;
    // Sequences, marked content and text objects have no bounds of their own here; their children
    // are collected in the same space and at the same depth. Only entering a form uses up depth.
    switch (child->GetType()) {
    case Core::PageElementType::Sequence:
    case Core::PageElementType::BMC:
    case Core::PageElementType::BDC:
        if (const auto sequence = std::dynamic_pointer_cast<Core::PageElementSequence>(child))
            CollectBounds(sequence->GetChildren(), limit, empty, collected, depth, forms);
        return;
    case Core::PageElementType::TextObject:
        if (const auto text = std::dynamic_pointer_cast<Core::TextObject>(child))
            CollectBounds(text->GetChildren(), limit, empty, collected, depth, forms);
        return;
    case Core::PageElementType::RasterImage:
        if (const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(child)) {
            if (const auto form = std::dynamic_pointer_cast<Core::XObjectForm>(raster->GetXObject())) {
                // At depth 0 a form adds nothing, which also ends the walk through a form that
                // draws itself.
                if (depth <= 0 || !form->GetContent())
                    return;
                // The depth belongs to the key because the result can depend on it: near the
                // limit, inner forms drop out that would still be counted higher up.
                const auto key = std::make_pair(form.get(), depth);
                auto known = forms.find(key);
                if (known == forms.end()) {
                    FormBounds inner;
                    // Inside the form its own box becomes the limit, and the bounds are collected
                    // in the form's space from an empty start. The entry is stored after the
                    // recursion, which may add entries of its own; a map's iterators survive that.
                    CollectBounds(form->GetContent()->GetChildren(), form->GetFormBBox(), inner.empty, inner.box,
                        depth - 1, forms);
                    known = forms.emplace(key, inner).first;
                }
                const bool inner = known->second.empty;
                // The box is copied before it is transformed, since the cached one must stay in
                // the form's space for the next drawing at another place.
                Math::Rectangle box = known->second.box;
                if (!inner) {
                    (form->GetMatrix() * raster->GetMatrix()).TransformRect(box);
                    Collect(box, empty, collected);
                }
                return;
            }
        }
        break;
    case Core::PageElementType::ShadingImage: {
        const auto shading = std::dynamic_pointer_cast<Core::ShadingImage>(child);
        // A shading without a box paints everything its surroundings let through, so it counts as
        // filling the limit.
        if (shading && shading->GetShading() && !shading->GetShading()->hasBBox) {
            Collect(limit, empty, collected);
            return;
        }
        break;
    }
    // Marked-content points draw nothing and must not widen the bounds.
    case Core::PageElementType::MP:
    case Core::PageElementType::DP: return;
    default: break;
    }
    Collect(child->GetBBox(), empty, collected);
}

void CollectBounds(const Core::PageElementList& children, const Math::Rectangle& limit, bool& empty,
    Math::Rectangle& collected, int depth, FormBoundsCache& forms)
{
    for (const auto& child : children)
        CollectElement(child, limit, empty, collected, depth, forms);
}

// Forms nested deeper than this add nothing to the bounds.
constexpr int kMaxFormDepth = 32;

} // namespace

// Maps page space to device pixels with the origin at the top left. Without a page object, a crop
// box of 612 by 792 and no rotation are assumed. A rotation that is not a multiple of 90 leaves
// the page upright.
Math::Matrix PageDeviceMatrix(const Core::Page& page, float zoom)
{
    const Core::PDFPage* object = page.GetPageObject();
    const Math::Rectangle crop = object ? Ordered(object->GetCropBox()) : Math::Rectangle(0, 0, 612, 792);
    // The second addition brings negative angles into range: -90 becomes 270, and -450 does as
    // well.
    const int32_t rotate = object ? ((object->GetRotate() % 360) + 360) % 360 : 0;
    const float w = crop.x2 - crop.x1;
    const float h = crop.y2 - crop.y1;
    // Page space to the crop box's top-left with y downwards, then turned
    // clockwise by the rotation and moved back into view.
    Math::Matrix m(zoom, 0, 0, -zoom, -crop.x1 * zoom, crop.y2 * zoom);
    switch (rotate) {
    // On a 612 by 792 page at zoom 1 the page's top left corner is at 0,0 before this step and at
    // 792,0 after it, the top right of the turned page.
    case 90: m = m * Math::Matrix(0, 1, -1, 0, h * zoom, 0); break;
    case 180: m = m * Math::Matrix(-1, 0, 0, -1, w * zoom, h * zoom); break;
    case 270: m = m * Math::Matrix(0, -1, 1, 0, 0, w * zoom); break;
    default: break;
    }
    return m;
}

// The size is in page units without zoom. Its handling of rotation and of a missing page object
// has to agree with PageDeviceMatrix, since RenderElementGroup uses both for one picture.
void PageSize(const Core::Page& page, float& width, float& height)
{
    const Core::PDFPage* object = page.GetPageObject();
    const Math::Rectangle crop = object ? Ordered(object->GetCropBox()) : Math::Rectangle(0, 0, 612, 792);
    const int32_t rotate = object ? ((object->GetRotate() % 360) + 360) % 360 : 0;
    width = crop.x2 - crop.x1;
    height = crop.y2 - crop.y1;
    if (rotate == 90 || rotate == 270)
        std::swap(width, height);
}

// Forms are measured by what their content draws, not by their box; everything else by its own
// BBox, put in order. On false, for a null element or a form that draws nothing, bounds is left
// untouched.
bool GetVisibleBounds(const std::shared_ptr<Core::PageElement>& element, Math::Rectangle& bounds)
{
    if (!element)
        return false;
    if (element->GetType() == Core::PageElementType::RasterImage) {
        const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
        if (raster && std::dynamic_pointer_cast<Core::XObjectForm>(raster->GetXObject())) {
            bool empty = true;
            Math::Rectangle collected;
            FormBoundsCache forms;
            // The empty limit is not used for any shading, because the element is a form and its
            // content is measured against the form's box.
            CollectElement(element, Math::Rectangle(), empty, collected, kMaxFormDepth, forms);
            if (empty)
                return false;
            bounds = collected;
            return true;
        }
    }
    bounds = Ordered(element->GetBBox());
    return true;
}

// Two rectangles come from the united bounds: one goes through converterMatrix and is returned as
// the picture's place, the other goes through the page's device matrix and says which pixels to
// paint. On any failure the bitmap is null and the rectangle is zero.
RenderedImage RenderElementGroup(const std::vector<std::shared_ptr<Core::PageElement>>& elements,
    const Math::Matrix& converterMatrix, const std::shared_ptr<Core::Page>& page, float pageScale)
{
    RenderedImage result;
    result.rect = Math::Rectangle(0, 0, 0, 0);
    if (!page)
        return result;
    // The first element decides for the whole group. The zoom doubles the pixels of the bitmap
    // only; the returned rectangle does not depend on it.
    const float zoom =
        !elements.empty() && elements.front() && elements.front()->GetType() == Core::PageElementType::Phrase ? 2.0f
                                                                                                              : 1.0f;
    bool found = false;
    Math::Rectangle united;
    for (const auto& element : elements) {
        Math::Rectangle bounds;
        if (!GetVisibleBounds(element, bounds))
            continue;
        if (!found) {
            united = bounds;
            found = true;
        } else if (Degenerate(united)) {
            // Degenerate bounds serve only as long as nothing better has come up: the next
            // element's bounds replace them, and later degenerate ones do not widen the union.
            united = bounds;
        } else if (!Degenerate(bounds)) {
            united.Unite(bounds);
        }
    }
    if (!found)
        return result;
    // GetVisibleBounds gives y1 as the smaller value. The swap makes y1 the upper edge, the same
    // way round as pageRect below.
    std::swap(united.y1, united.y2);
    Math::Rectangle placed = united;
    converterMatrix.TransformRect(placed);
    float w = 0;
    float h = 0;
    PageSize(*page, w, h);
    Math::Rectangle pageRect(0, h * pageScale, w * pageScale, 0);
    placed.Intersect(pageRect);
    placed.flag1 = true;
    placed.flag2 = true;

    const Math::Matrix M = PageDeviceMatrix(*page, zoom);
    const Math::Rectangle crop =
        page->GetPageObject() ? Ordered(page->GetPageObject()->GetCropBox()) : Math::Rectangle(0, 0, 612, 792);
    const Math::Point p0 = M.Transform({crop.x1, crop.y1});
    const Math::Point p1 = M.Transform({crop.x2, crop.y2});
    Math::Rectangle D = Ordered(Math::Rectangle(p0.x, p0.y, p1.x, p1.y));
    // The page in device pixels, moved to the origin. A 612 by 792 page at zoom 2 gives 1224 by
    // 1584, and the sides below become 1225 and 1585.
    D = Math::Rectangle(0, 0, D.x2 - D.x1, D.y2 - D.y1);
    const int32_t pageWidth = Side(std::fabs(D.x2) + 1);
    const int32_t pageHeight = Side(std::fabs(D.y2) + 1);
    if (pageWidth == 0 || pageHeight == 0)
        return result;

    // The part of the page bitmap the picture is cut from, in its pixels.
    const Math::Point c0 = M.Transform({united.x1, united.y1});
    // Two opposite corners are enough, since M only scales, flips, moves and turns by quarter
    // turns.
    const Math::Point c1 = M.Transform({united.x2, united.y2});
    Math::Rectangle copy = Ordered(Math::Rectangle(c0.x, c0.y, c1.x, c1.y));
    copy.Intersect(D);
    // The right and bottom ends are exclusive, so 1 is added to take in the last pixel touched:
    // 10.2 to 20.7 gives 10 to 21, the pixels 10 to 20.
    const graphics::GRectI from{int32_t(copy.x1), int32_t(copy.y1), int32_t(copy.x2) + 1, int32_t(copy.y2) + 1};
    const graphics::GRectI clamped{
        std::max(0, from.x0), std::max(0, from.y0), std::min(pageWidth, from.x1), std::min(pageHeight, from.y1)};
    // Bounds wholly outside the page end here, without a bitmap.
    if (clamped.x1 <= clamped.x0 || clamped.y1 <= clamped.y0)
        return result;

    // Only that part is painted, with a margin of a few pixels (the
    // coverage of a shape cut by a bitmap's edge is not what it is inside
    // the page), the page's device matrix moved by whole pixels onto it: the
    // same pixels as a page bitmap cut afterwards, at the cost of the
    // picture rather than of the page (a page may hold thousands of groups).
    constexpr int32_t kMargin = 2;
    const graphics::GRectI painted{std::max(0, clamped.x0 - kMargin), std::max(0, clamped.y0 - kMargin),
        std::min(pageWidth, clamped.x1 + kMargin), std::min(pageHeight, clamped.y1 + kMargin)};
    Canvas canvas = MakeCanvas(painted.x1 - painted.x0, painted.y1 - painted.y0, 0x00000000u);
    if (!canvas.bitmap)
        return result;
    RenderContext context(canvas.target);
    // The area is the whole page taken back into page space, not just the painted part. If the
    // matrix cannot be inverted, the context keeps its default area.
    if (Invertible(M))
        context.area = TransformRectFast(M.GetInverse(), D);
    // The shift is applied after the page matrix, so it is in pixels. Being whole, it leaves the
    // position of shapes within a pixel unchanged.
    const Math::Matrix placedDevice =
        M * Math::Matrix(1, 0, 0, 1, -static_cast<float>(painted.x0), -static_cast<float>(painted.y0));
    const graphics::GMatrix device = ToGraphics(placedDevice);
    canvas.target->SetTransform(&device);
    for (const auto& element : elements)
        RenderElement(context, element);
    std::shared_ptr<graphics::Bitmap> area = Finish(canvas);
    // The picture without the margin, counted from the corner of the painted part: with 10 to 21
    // wanted and 8 to 23 painted, this is 2 to 13.
    const graphics::GRectI inside{
        clamped.x0 - painted.x0, clamped.y0 - painted.y0, clamped.x1 - painted.x0, clamped.y1 - painted.y0};
    std::shared_ptr<graphics::Bitmap> picture;
    if (!area
        || graphics::Bitmap::Create(clamped.x1 - clamped.x0, clamped.y1 - clamped.y0, graphics::kFormatArgb32, &picture)
            != graphics::kOk
        || picture->CopyFromBitmap(nullptr, *area, &inside) != graphics::kOk)
        return result;
    result.bitmap = std::move(picture);
    result.rect = placed;
    return result;
}

// Turns the region about its centre and sizes the canvas by the turned rectangle, so a quarter
// turn of a 100 by 50 region gives 50 by 100. The content is not cut to the region other than by
// the canvas edge.
std::shared_ptr<graphics::Bitmap> RenderRegion(int32_t angle, const std::shared_ptr<Core::PageElement>& element,
    const Math::Rectangle& region)
{
    const Math::Matrix R = RotationAbout(angle, region);
    Math::Rectangle r = region;
    R.TransformRect(r);
    Canvas canvas = MakeCanvas(std::fabs(double(r.x2) - r.x1), std::fabs(double(r.y2) - r.y1), 0x00FFFFFFu);
    if (!canvas.bitmap)
        return nullptr;
    // The turn comes first and Flip second, because Flip is built from the rectangle as it lies
    // after the turn.
    canvas.target->MultiplyTransform(ToGraphics(R * Flip(r)));
    RenderContext context(canvas.target);
    context.area = region;
    RenderElement(context, element);
    return Finish(canvas);
}

// width and height are the pixels given to one unit of the element's own space. For an image,
// whose space is the unit square, that is the size of the whole picture; for other content it acts
// as a zoom.
std::shared_ptr<graphics::Bitmap> RenderElementToBitmap(const std::shared_ptr<Core::GraphicsObject>& element,
    float width, float height, int32_t angle)
{
    if (!element)
        return nullptr;
    const Math::MatrixDecomposition parts = element->GetMatrix().Decompose();
    // The scales are divisors below, so a collapsed matrix has to be turned away first.
    if (parts.scaleX == 0 || parts.scaleY == 0 || !std::isfinite(parts.scaleX) || !std::isfinite(parts.scaleY))
        return nullptr;
    const Math::Rectangle B = element->GetUnitSquare().GetBoundingRect();
    // An image 400 pixels wide and placed 200 units wide is scaled by 400 / 200 = 2. The element's
    // own matrix still applies when it is rendered, so the two together give 400 pixels.
    const Math::Matrix O =
        Math::Matrix(width / parts.scaleX, 0, 0, height / parts.scaleY, 0, 0) * RotationAbout(angle, B);
    Math::Rectangle r = B;
    O.TransformRect(r);
    // The extra pixel leaves room for an edge that falls on a fraction, which MakeCanvas would cut
    // off.
    Canvas canvas = MakeCanvas(std::fabs(double(r.x2) - r.x1) + 1, std::fabs(double(r.y2) - r.y1) + 1, 0x00000000u);
    if (!canvas.bitmap)
        return nullptr;
    const graphics::GMatrix placement = ToGraphics(O * Flip(r));
    canvas.target->SetTransform(&placement);
    RenderContext context(canvas.target);
    RenderElement(context, element);
    return Finish(canvas);
}

// The unnamed angle is ignored; it is there so that the function has the same signature as
// RenderElementToBitmap and fits the same callback.
std::shared_ptr<graphics::Bitmap> RenderImageAtNativeSize(const std::shared_ptr<Core::GraphicsObject>& element,
    float width, float height, int32_t)
{
    // Written negated so that NaN is refused together with sizes below 1.
    if (!element || !(width >= 1) || !(height >= 1))
        return nullptr;
    Canvas canvas = MakeCanvas(std::trunc(width), std::trunc(height), 0x00FFFFFFu);
    if (!canvas.bitmap)
        return nullptr;
    // N takes a pixel to the page: at 400 by 300, pixel 0,0 goes to 0,1 and pixel 400,300 to 1,0
    // of the unit square, and the element's matrix goes on from there. Its inverse on the target
    // cancels that matrix during rendering, so the samples land one to one, whatever the turn or
    // skew on the page.
    const Math::Matrix N = Math::Matrix(1 / width, 0, 0, -1 / height, 0, 1) * element->GetMatrix();
    if (!Invertible(N))
        return nullptr;
    canvas.target->MultiplyTransform(ToGraphics(N.GetInverse()));
    RenderContext context(canvas.target);
    RenderElement(context, element);
    return Finish(canvas);
}

ImageRenderer::ImageRenderer(RenderCallback callback, int32_t angle) : callback_(std::move(callback)), angle_(angle) {}

// A shading has no pixel size of its own, so the callback is bypassed and a fixed 2 pixels per
// unit are used.
void ImageRenderer::VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element)
{
    result_ = RenderElementToBitmap(element, 2.0f, 2.0f, angle_);
}

void ImageRenderer::VisitRasterImage(const std::shared_ptr<Core::PageElement>& element)
{
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    if (!raster || !raster->GetXObject())
        return;
    // Forms and PostScript have no samples to count either and are treated like shadings. The kind
    // test also permits the static cast further down.
    if (raster->GetXObject()->GetXObjectKind() != Core::XObject::Image) {
        result_ = RenderElementToBitmap(raster, 2.0f, 2.0f, angle_);
        return;
    }
    const auto image = std::static_pointer_cast<Core::XObjectImage>(raster->GetXObject())->GetImage();
    if (!image || !callback_)
        return;
    // The callback decides how to render; this method supplies the image's size in samples. If an
    // earlier test returns, the result stays as it was.
    result_ = callback_(raster, float(image->GetWidth()), float(image->GetHeight()), angle_);
}

void ImageRenderer::VisitInlineImage(const std::shared_ptr<Core::PageElement>& element)
{
    const auto inlineImage = std::dynamic_pointer_cast<Core::InlineImage>(element);
    if (!inlineImage || !inlineImage->GetImage() || !callback_)
        return;
    const auto& image = inlineImage->GetImage();
    result_ = callback_(inlineImage, float(image->GetWidth()), float(image->GetHeight()), angle_);
}

namespace {

// Calls the visiting method that fits the element's type and then reads the result the renderer
// has kept. Other types and a null element give null.
std::shared_ptr<graphics::Bitmap> Visit(ImageRenderer& renderer, const std::shared_ptr<Core::PageElement>& element)
{
    if (!element)
        return nullptr;
    switch (element->GetType()) {
    case Core::PageElementType::InlineImage: renderer.VisitInlineImage(element); break;
    case Core::PageElementType::RasterImage: renderer.VisitRasterImage(element); break;
    case Core::PageElementType::ShadingImage:
        renderer.VisitShadingImage(std::dynamic_pointer_cast<Core::ShadingImage>(element));
        break;
    default: return nullptr;
    }
    return renderer.GetResult();
}

} // namespace

std::shared_ptr<graphics::Bitmap> RenderImageElement(const std::shared_ptr<Core::PageElement>& element, int32_t angle)
{
    ImageRenderer renderer(RenderElementToBitmap, angle);
    return Visit(renderer, element);
}

// Differs from RenderImageElement for real images only: shadings and forms bypass the callback in
// both, here with an angle of 0.
std::shared_ptr<graphics::Bitmap> RenderImageElementAtNativeSize(const std::shared_ptr<Core::PageElement>& element)
{
    ImageRenderer renderer(RenderImageAtNativeSize, 0);
    return Visit(renderer, element);
}

} // namespace Converter::Preprocessing
