// Inline images and image XObjects with their stencil, colour-key, /Mask
// and /SMask masks, and the soft masks of graphics states as masks of the
// render target.
#include "wordrender/PageRenderer.h"

#include "converter/ImageBitmap.h"

#include "content/InlineImageElement.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Function.h"
#include "graphics/Graphics_State.h"
#include "graphics/Image.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Converter::Preprocessing {

namespace {

// 2^-23: a device extent within a float's precision of the pixel count is
// not counted as fewer pixels.
constexpr float kSmoothingSlack = 1.1920929e-07f;

std::shared_ptr<graphics::Brush> BitmapBrush(const std::shared_ptr<graphics::Bitmap>& bitmap,
    const graphics::GMatrix& matrix, int32_t interpolation, float opacity = 1)
{
    const graphics::BitmapBrushProps props{interpolation, graphics::kExtendClamp, graphics::kExtendClamp};
    std::shared_ptr<graphics::Brush> brush;
    graphics::Brush::CreateBitmap(bitmap, std::clamp(std::isfinite(opacity) ? opacity : 1.0f, 0.0f, 1.0f), props,
        matrix, &brush);
    return brush;
}

graphics::GMatrix Times(const graphics::GMatrix& first, const graphics::GMatrix& second)
{
    return ToGraphics(FromGraphics(first) * FromGraphics(second));
}

// The image's unit square seen as its pixel grid, rows from the top.
graphics::GMatrix PixelGrid(int32_t width, int32_t height)
{
    return graphics::GMatrix{1.0f / float(width), 0, 0, -1.0f / float(height), 0, 1};
}

float Frac(float v)
{
    return float(std::fmod(double(v), 1.0));
}

// Horizontal or vertical placement of a mask bitmap on the device grid:
// `size` may shrink to the target, `offset` is where the bitmap starts and
// `shift` the translation of the painting matrix.
void PlaceAxis(int32_t targetSize, int32_t& size, float translation, float low, int32_t& offset, float& shift)
{
    if (targetSize < size) {
        size = targetSize;
        shift = std::floor(translation);
        return;
    }
    const float s = Frac(translation + low) - low;
    const float k = std::floor(translation - s);
    if (translation >= s) {
        offset = int32_t(k);
        shift = s;
    } else {
        size = int32_t(float(size) + k);
        shift = translation;
    }
}

void ApplyTransfer(const Core::Function& transfer, graphics::Bitmap& mask)
{
    std::shared_ptr<graphics::Bitmap> out;
    if (graphics::Bitmap::Create(mask.Width(), mask.Height(), mask.Format(), &out) != graphics::kOk)
        return;
    graphics::BitmapLock in{};
    graphics::BitmapLock to{};
    if (mask.Lock(nullptr, graphics::kLockRead, &in) != graphics::kOk)
        return;
    if (out->Lock(nullptr, graphics::kLockWrite, &to) != graphics::kOk) {
        mask.Unlock();
        return;
    }
    std::vector<float> outputs(size_t(std::max(1, transfer.n)), 0.0f);
    for (int32_t y = 0; y < mask.Height(); ++y) {
        const uint8_t* row = in.data + size_t(y) * size_t(in.stride);
        uint8_t* written = to.data + size_t(y) * size_t(to.stride);
        for (int32_t x = 0; x < mask.Width(); ++x) {
            const float v = float(row[x]) / 255.0f;
            transfer.Evaluate(&v, outputs.data());
            const float value = std::isfinite(outputs[0]) ? std::clamp(outputs[0], 0.0f, 1.0f) : 0.0f;
            written[x] = uint8_t(int(value * 255));
        }
    }
    out->Unlock();
    mask.Unlock();
    mask.CopyFromBitmap(*out);
}

bool Hidden(const std::shared_ptr<Core::OCMembership>& membership)
{
    return membership && !membership->IsVisible(nullptr);
}

} // namespace

int32_t SmoothingMode(const graphics::GMatrix& t, int32_t width, int32_t height, bool interpolate)
{
    const float w = float(width);
    const float h = float(height);
    if (interpolate || w > std::fabs(t.a * w + t.c * h) + kSmoothingSlack
        || h > std::fabs(t.b * w + t.d * h) + kSmoothingSlack)
        return graphics::kInterpolationGood;
    return graphics::kInterpolationNearest;
}

void DrawInlineImage(RenderContext& context, const std::shared_ptr<Core::InlineImage>& element)
{
    if (!element || !element->GetImage() || !context.target)
        return;
    Core::Image& image = *element->GetImage();
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    graphics::RenderTarget& target = *context.target;
    target.MultiplyTransform(PixelGrid(w, h));
    const int32_t mode = SmoothingMode(target.GetTransform(), w, h, image.IsInterpolated());
    target.SetInterpolationMode(mode);
    const std::shared_ptr<graphics::Bitmap> bitmap = ImageToBitmap(image, nullptr);
    if (!bitmap)
        return;
    if (image.IsImageMask()) {
        const auto mask = BitmapBrush(bitmap, target.GetTransform(), mode);
        if (!mask)
            return;
        target.SetShapeMask(graphics::kMaskStencil, mask);
        const Core::CElement_Graphics_State state = element->GetFullGraphicsState();
        const auto fill = CreateBrush(state.fillColor ? state.fillColor : context.glyphFill, state.fillAlpha,
            Math::Matrix(), state.matrix, context);
        if (fill)
            target.FillRectangle(graphics::GRect{0, float(h), float(w), 0}, *fill);
        return;
    }
    // Inline images are drawn at full opacity.
    target.DrawBitmap(*bitmap, 1.0f);
}

void DrawImageXObject(RenderContext& context, const std::shared_ptr<Core::XObjectImage>& xobject,
    const Core::CElement_Graphics_State& state)
{
    if (!xobject || !context.target)
        return;
    const std::shared_ptr<Core::Image> image = xobject->GetImage();
    if (!image || Hidden(xobject->GetOptionalContent()))
        return;
    const int32_t W = image->GetWidth();
    const int32_t H = image->GetHeight();
    if (W <= 0 || H <= 0)
        return;
    graphics::RenderTarget& target = *context.target;
    target.MultiplyTransform(PixelGrid(W, H));
    const graphics::GMatrix T = target.GetTransform();
    const Math::Rectangle snapped = SnapRectToPixels(Math::Rectangle(0, 0, float(W), float(H)), FromGraphics(T));
    const graphics::GRect R{snapped.x1, snapped.y1, snapped.x2, snapped.y2};
    const graphics::GMatrix B =
        Times(graphics::GMatrix{(R.x1 - R.x0) / float(W), 0, 0, (R.y1 - R.y0) / float(H), R.x0, R.y0}, T);
    const int32_t mode = SmoothingMode(T, std::max(W, xobject->GetMaxWidth()), std::max(H, xobject->GetMaxHeight()),
        image->IsInterpolated());
    target.SetInterpolationMode(mode);

    const Core::XObjectImage::ColorKey& key = xobject->GetColorKey();
    const Converter::ColorKeyRanges ranges(key.begin(), key.end());
    const std::shared_ptr<graphics::Bitmap> bitmap = ImageToBitmap(*image, key.empty() ? nullptr : &ranges);
    if (!bitmap)
        return;
    if (image->IsImageMask()) {
        const auto mask = BitmapBrush(bitmap, B, mode);
        if (!mask)
            return;
        target.SetShapeMask(graphics::kMaskStencil, mask);
        const auto fill = CreateBrush(state.fillColor ? state.fillColor : context.glyphFill, state.fillAlpha,
            Math::Matrix(), state.matrix, context);
        if (fill)
            target.FillRectangle(R, *fill);
        return;
    }
    const std::shared_ptr<Core::XObjectImage>& soft = xobject->GetSoftMask();
    const std::shared_ptr<Core::XObjectImage>& hard = xobject->GetMask();
    const std::shared_ptr<Core::XObjectImage>& maskObject = soft ? soft : hard;
    std::shared_ptr<Core::Image> maskImage = maskObject ? maskObject->GetImage() : nullptr;
    if (maskImage) {
        if (const std::shared_ptr<graphics::Bitmap> maskBitmap = ImageToBitmap(*maskImage, nullptr)) {
            // The mask's pixels spread over the image's, whatever its size.
            const float mw = float(maskBitmap->Width());
            const float mh = float(maskBitmap->Height());
            const graphics::GMatrix onImage{float(W) / mw, 0, 0, float(H) / mh, 0, 0};
            const auto maskBrush = BitmapBrush(maskBitmap, Times(onImage, B), mode);
            if (maskBrush)
                target.SetShapeMask(soft ? graphics::kMaskLuminosity : graphics::kMaskStencil, maskBrush);
        }
    }
    const auto brush = BitmapBrush(bitmap, B, mode, state.fillAlpha);
    if (brush)
        target.FillRectangle(R, *brush);
}

// --- soft masks ----------------------------------------------------------------

MaskBitmap PlaceSoftMask(const Core::SoftMask& mask, RenderContext& context, const Core::CElement_Graphics_State& state)
{
    MaskBitmap placed;
    if (!mask.group || !context.target)
        return placed;
    const int32_t TW = context.target->Width();
    const int32_t TH = context.target->Height();
    const Math::Matrix C = mask.matrix * FromGraphics(context.target->GetTransform());
    Math::Matrix D = C;
    D.e = 0;
    D.f = 0;
    Math::Rectangle box = TransformRectFast(D, mask.group->GetBBox());
    const float left = std::min(box.x1, box.x2) - 2;
    const float right = std::max(box.x1, box.x2) + 2;
    const float low = std::min(box.y1, box.y2) - 2;
    const float high = std::max(box.y1, box.y2) + 2;
    const double width = std::ceil(std::fabs(double(right) - left));
    const double height = std::ceil(std::fabs(double(high) - low));
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(C.e) || !std::isfinite(C.f))
        return placed;
    int32_t W = int32_t(std::min<double>(width, graphics::kMaxBitmapSide + 1.0));
    int32_t H = int32_t(std::min<double>(height, graphics::kMaxBitmapSide + 1.0));
    int32_t ox = 0;
    int32_t oy = 0;
    float tx = 0;
    float ty = 0;
    PlaceAxis(TW, W, C.e, left, ox, tx);
    PlaceAxis(TH, H, C.f, low, oy, ty);
    placed.matrix = D * Math::Matrix(1, 0, 0, 1, tx, ty);
    placed.rect = Math::Rectangle(float(ox), float(oy), float(ox + W), float(oy + H));
    placed.rect.x1 = std::max(placed.rect.x1, 0.0f);
    placed.rect.y1 = std::max(placed.rect.y1, 0.0f);
    placed.rect.x2 = std::min(placed.rect.x2, float(TW));
    placed.rect.y2 = std::min(placed.rect.y2, float(TH));

    const int32_t w = int32_t(std::fabs(placed.rect.x2 - placed.rect.x1));
    const int32_t h = int32_t(std::fabs(placed.rect.y2 - placed.rect.y1));
    if (placed.rect.x2 <= placed.rect.x1 || placed.rect.y2 <= placed.rect.y1 || w <= 0 || h <= 0)
        return placed;
    std::shared_ptr<graphics::Bitmap> colour;
    std::shared_ptr<graphics::RenderTarget> painter;
    if (graphics::Bitmap::Create(w, h, graphics::kFormatPargb32, &colour) != graphics::kOk
        || graphics::RenderTarget::CreateForBitmap(colour, &painter) != graphics::kOk)
        return placed;
    // The group: backdrop, then its content in the mask's pixel space.
    painter->BeginPaint();
    uint32_t backdrop = 0;
    if (mask.backdrop && mask.backdrop->GetColorSpace())
        backdrop = 0xFF000000u | (mask.backdrop->GetColorSpace()->ToRgb(mask.backdrop->GetComponents(), 0) & 0xFFFFFFu);
    painter->Clear(backdrop);
    const graphics::GMatrix toMask = ToGraphics(placed.matrix);
    painter->SetTransform(&toMask);
    RenderContext groupContext(painter);
    groupContext.flag = context.flag;
    groupContext.area = TransformRectFast(placed.matrix.GetInverse(), Math::Rectangle(0, 0, float(w), float(h)));
    Core::CElement_Graphics_State groupState(state);
    groupState.softMask.reset();
    groupState.fillAlpha = 1;
    DrawXObject(groupContext, mask.group, groupState);
    painter->EndPaint();
    painter.reset();

    std::shared_ptr<graphics::Bitmap> values;
    if (graphics::Bitmap::Create(w, h, mask.luminosity ? graphics::kFormatGray8 : graphics::kFormatAlpha8, &values)
        != graphics::kOk)
        return placed;
    values->CopyFromBitmap(*colour);
    if (mask.transferFunction)
        ApplyTransfer(*mask.transferFunction, *values);
    placed.bitmap = std::move(values);
    return placed;
}

void SetSoftMask(RenderContext& context, const std::shared_ptr<Core::SoftMask>& mask,
    const Core::CElement_Graphics_State& state)
{
    if (!mask || !context.target)
        return;
    const MaskBitmap placed = PlaceSoftMask(*mask, context, state);
    if (!placed.bitmap)
        return;
    const auto brush = BitmapBrush(placed.bitmap, graphics::GMatrix{1, 0, 0, 1, placed.rect.x1, placed.rect.y1},
        graphics::kInterpolationNearest);
    if (!brush)
        return;
    const int32_t type = mask->luminosity ? graphics::kMaskLuminosity : graphics::kMaskAlpha;
    if (state.alphaIsShape)
        context.target->SetShapeMask(type, brush);
    else
        context.target->SetOpacityMask(type, brush);
}

} // namespace Converter::Preprocessing
