// Image elements: inline images and image XObjects drawn into the image's
// unit square, stencil masks painted with the fill brush, /SMask and /Mask
// images applied as opacity masks, bitmaps taken from the images cache.
#include "ElementDrawing.h"
#include "ImageDecoding.h"
#include "ImageDrawing.h"
#include "ImagesCache.h"

namespace paintkit {

namespace {

enum MaskKind : int32_t { kStencilMask = 1, kSoftMask = 2 };

// Maps pixel (0, 0) to (0, 1) and pixel (w, h) to (1, 0): the first row of
// samples is the top of the unit square.
gfx::GMatrix ImageToUnitSquare(int32_t width, int32_t height)
{
    return gfx::GMatrix{1.0f / float(width), 0, 0, -1.0f / float(height), 0, 1};
}

gfx::ObjectPtr MakeBitmapBrush(ServiceObject* graphics, ServiceObject* bitmap, int32_t mode, const gfx::GMatrix& m)
{
    const graphics::BitmapBrushProps props{mode, 0, 0};
    ServiceObject* out = nullptr;
    gfx::service::CreateBitmapBrush(graphics, bitmap, 1.0f, &props, &m, &out);
    return gfx::ObjectPtr(out);
}

// What both kinds share once the image's attributes are known: the unit
// square, the interpolation, the bitmap, and the painting.
struct ImageDraw {
    DrawingState& state;
    const PDEImageAttrs& attrs;
    PDEGState gs;
    const RenderCancelCallback* cancel;
    // /Interpolate true: the image is smoothed also where it is drawn
    // larger (bilinearly, as other readers do), not in pixel steps.
    bool interpolate = false;
};

// Steps after the bitmap is had; `pushMasks` pushes the image's own masks
// (told the image's bitmap).
template <class GetBitmap, class PushMasks>
void Paint(ImageDraw draw, GetBitmap getBitmap, PushMasks pushMasks)
{
    ServiceObject* target = draw.state.Target();
    const gfx::ObjectPtr graphics = gfx::ObjectPtr::Share(draw.state.Graphics());
    const gfx::GMatrix device = gfx::GetTransform(target);
    if (draw.attrs.width <= 0 || draw.attrs.height <= 0) {
        return;
    }
    const gfx::ObjectPtr bitmap = getBitmap(gfx::ObjectPtr::Share(graphics.get()), device);
    if (ShouldStop(draw.cancel) || !bitmap) {
        return;
    }
    // The bitmap's size, not the image's: an image too large for a bitmap
    // comes out smaller, and still fills the unit square.
    int32_t width = 0;
    int32_t height = 0;
    gfx::bitmap::GetSize(bitmap.get(), &width, &height);
    if (width <= 0 || height <= 0) {
        return;
    }
    const gfx::GMatrix unit = ImageToUnitSquare(width, height);
    gfx::MultiplyTransform(target, unit);
    int32_t mode = ChooseInterpolationMode(width, height, device);
    if (mode == int32_t(graphics::kInterpolationNearest) && draw.interpolate) {
        mode = int32_t(graphics::kInterpolationLinear);
    }
    gfx::target::SetInterpolationMode(target, mode);
    float alpha = 1.0f;
    PK_READ(PDEGStateGetFillAlpha)(draw.gs, &alpha);
    const gfx::GMatrix placed = gfx::Concat(unit, device);
    if (draw.attrs.imageMask != 0) {
        const gfx::ObjectPtr stencil = MakeBitmapBrush(graphics.get(), bitmap.get(), mode, placed);
        if (stencil) {
            gfx::target::SetShapeMask(target, int32_t(kStencilMask), stencil.get());
        }
        const BrushPair fill = MakeFillBrush(draw.state, draw.gs);
        if (fill.mask) {
            gfx::target::SetShapeMask(target, int32_t(0), fill.mask.get());
        }
        const gfx::GRect whole{0, 0, float(width), float(height)};
        gfx::target::FillRectangle(target, &whole, fill.brush.get());
        return;
    }
    pushMasks(graphics, mode, placed, device, bitmap);
    gfx::target::DrawBitmap(target, bitmap.get(), alpha);
}

} // namespace

namespace {

// The cached bitmap of `key` at the step it is drawn at, else the decoded
// one, put into the cache. `attrs` reads the image's size.
template <class Key, class Attrs, class Decode>
gfx::ObjectPtr CachedBitmap(gfx::ObjectPtr graphics, ImagesCache* images, Key key, const gfx::GMatrix& device,
    gfx::ObjectPtr (ImagesCache::*get)(Key, int32_t), void (ImagesCache::*put)(Key, int32_t, ServiceObject*),
    Attrs attrs, Decode decode)
{
    if (key == nullptr) {
        return {};
    }
    PDEImageAttrs size{};
    size.size = int32_t(sizeof(PDEImageAttrs));
    attrs(key, &size);
    const DrawnDecode drawn{ChooseDrawnStep(size.width, size.height, device), true};
    if (images != nullptr) {
        if (gfx::ObjectPtr hit = (images->*get)(key, drawn.step)) {
            return hit;
        }
    }
    gfx::ObjectPtr bitmap = decode(std::move(graphics), key, drawn);
    if (images != nullptr && bitmap) {
        (images->*put)(key, drawn.step, bitmap.get());
    }
    return bitmap;
}

} // namespace

gfx::ObjectPtr GetImageXObjectBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject xobject,
    const gfx::GMatrix& device)
{
    return CachedBitmap(std::move(graphics), images, xobject, device, &ImagesCache::GetXObject,
        &ImagesCache::PutXObject, PK_READ(PDEImageGetAttrs), &DecodeImageXObjectBitmap);
}

gfx::ObjectPtr GetInlineImageBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEElement element,
    const gfx::GMatrix& device)
{
    return CachedBitmap(std::move(graphics), images, element, device, &ImagesCache::GetInline, &ImagesCache::PutInline,
        PK_READ(PDEInlineImageGetAttrs), &DecodeInlineImageBitmap);
}

gfx::ObjectPtr GetImageMaskBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject image,
    const gfx::GMatrix& device)
{
    if (image == nullptr) {
        return {};
    }
    XObjectHandle softMask;
    XObjectHandle mask;
    PK_READ(PDEImageGetSMask)(image, softMask.Out());
    PK_READ(PDEImageGetMask)(image, mask.Out());
    if (softMask) {
        return CachedBitmap(std::move(graphics), images, softMask.get(), device, &ImagesCache::GetXObject,
            &ImagesCache::PutXObject, PK_READ(PDEImageGetAttrs), &DecodeSoftMaskBitmap);
    }
    return mask ? GetImageXObjectBitmap(std::move(graphics), images, mask.get(), device) : gfx::ObjectPtr();
}

void DrawInlineImageElement(DrawingState& state, PDEElement element, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    if (element == nullptr) {
        return;
    }
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    PDEImageAttrs attrs{};
    attrs.size = int32_t(sizeof(PDEImageAttrs));
    PK_READ(PDEInlineImageGetAttrs)(element, &attrs);
    PDBool interpolate = 0;
    PK_READ(PDEInlineImageGetInterpolate)(element, &interpolate);
    Paint(
        ImageDraw{state, attrs, gs.get(), cancel, interpolate != 0},
        [&](gfx::ObjectPtr graphics, const gfx::GMatrix& device) {
            return GetInlineImageBitmap(std::move(graphics), images, element, device);
        },
        [](const gfx::ObjectPtr&, int32_t, const gfx::GMatrix&, const gfx::GMatrix&, const gfx::ObjectPtr&) {});
}

void DrawImageXObject(DrawingState& state, PDEXObject image, PDEGState gs, ImagesCache* images,
    const RenderCancelCallback* cancel)
{
    if (image == nullptr) {
        return;
    }
    if (state.Config() != nullptr) {
        OCMDHandle membership;
        PK_READ(PDEImageGetOCMD)(image, membership.Out());
        PDBool visible = 1;
        if (membership) {
            PK_DOCGRAPH_SLOT(OCMDIsVisible, PDOCMDIsVisible)(membership.get(), state.Config(), &visible);
        }
        if (visible == 0) {
            return;
        }
    }
    PDEImageAttrs attrs{};
    attrs.size = int32_t(sizeof(PDEImageAttrs));
    PK_READ(PDEImageGetAttrs)(image, &attrs);
    PDBool interpolate = 0;
    PK_READ(PDEImageGetInterpolate)(image, &interpolate);
    ServiceObject* target = state.Target();
    Paint(
        ImageDraw{state, attrs, gs, cancel, interpolate != 0},
        [&](gfx::ObjectPtr graphics, const gfx::GMatrix& device) {
            return GetImageXObjectBitmap(std::move(graphics), images, image, device);
        },
        [&](const gfx::ObjectPtr& graphics, int32_t mode, const gfx::GMatrix& placed, const gfx::GMatrix& device,
            const gfx::ObjectPtr& imageBitmap) {
            XObjectHandle softMask;
            XObjectHandle mask;
            PK_READ(PDEImageGetSMask)(image, softMask.Out());
            PK_READ(PDEImageGetMask)(image, mask.Out());
            if (!softMask && !mask) {
                return;
            }
            const int32_t kind = softMask ? kSoftMask : kStencilMask;
            const gfx::ObjectPtr bitmap =
                GetImageMaskBitmap(gfx::ObjectPtr::Share(graphics.get()), images, image, device);
            if (!bitmap) {
                return;
            }
            int32_t mw = 0;
            int32_t mh = 0;
            gfx::bitmap::GetSize(bitmap.get(), &mw, &mh);
            if (mw <= 0 || mh <= 0) {
                return;
            }
            // The mask covers the image's place whatever its own pixel size
            // (`placed` maps the image's bitmap onto that place).
            int32_t iw = 0;
            int32_t ih = 0;
            gfx::bitmap::GetSize(imageBitmap.get(), &iw, &ih);
            const gfx::GMatrix scale{float(iw) / float(mw), 0, 0, float(ih) / float(mh), 0, 0};
            const gfx::ObjectPtr brush =
                MakeBitmapBrush(graphics.get(), bitmap.get(), mode, gfx::Concat(scale, placed));
            if (brush) {
                gfx::target::SetShapeMask(target, kind, brush.get());
            }
        });
}

} // namespace paintkit
