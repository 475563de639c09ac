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
#include <graphics/MaskRules.h>
#include <graphics/RenderTarget.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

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

// The byte each mask value becomes through a soft mask's transfer
// function, evaluated with as many inputs and outputs as it has (the first
// input is the value, the first output the mask's).
std::array<uint8_t, 256> TransferTable(const Core::Function& transfer)
{
    std::vector<float> inputs(size_t(std::max(1, transfer.m)), 0.0f);
    std::vector<float> outputs(size_t(std::max(1, transfer.n)), 0.0f);
    return graphics::MaskTransferTable([&](float v) {
        inputs[0] = v;
        std::fill(outputs.begin(), outputs.end(), 0.0f);
        transfer.Evaluate(inputs.data(), outputs.data());
        return outputs[0];
    });
}

// Through the table but for the mask's edges outside the group's box,
// which keep the backdrop.
void ApplyTransfer(const std::array<uint8_t, 256>& table, const graphics::MaskPlacement& placement,
    graphics::Bitmap& mask)
{
    graphics::BitmapLock bytes{};
    if (mask.Lock(nullptr, graphics::kLockRead | graphics::kLockWrite, &bytes) != graphics::kOk)
        return;
    graphics::TransferMaskBytes(bytes.data, bytes.stride, mask.Width(), mask.Height(), table, placement);
    mask.Unlock();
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
    // The group's box in its own space, placed on the device through its
    // form matrix and the mask's: the rule the page renderer follows.
    Math::Matrix groupToDevice = C;
    Math::Rectangle box = mask.group->GetBBox();
    if (const auto form = std::dynamic_pointer_cast<Core::XObjectForm>(mask.group)) {
        groupToDevice = form->GetMatrix() * C;
        box = form->GetFormBBox();
    }
    // The backdrop of a luminosity mask (an alpha mask has none: its group
    // is composited over nothing).
    uint32_t backdrop = 0;
    if (mask.luminosity && mask.backdrop && mask.backdrop->GetColorSpace())
        backdrop = 0xFF000000u | (mask.backdrop->GetColorSpace()->ToRgb(mask.backdrop->GetComponents(), 0) & 0xFFFFFFu);
    std::optional<std::array<uint8_t, 256>> table;
    if (mask.transferFunction)
        table = TransferTable(*mask.transferFunction);
    const graphics::MaskPlacement placement =
        graphics::PlaceMask(TW, TH, ToGraphics(groupToDevice), graphics::GRect{box.x1, box.y1, box.x2, box.y2});
    // The group is drawn with the mask's matrix, its form adding its own:
    // the placement found for the form's origin moves by what that matrix
    // moves.
    placed.matrix = Math::Matrix(C.a, C.b, C.c, C.d, placement.moveX + C.e - groupToDevice.e,
        placement.moveY + C.f - groupToDevice.f);
    placed.rect = Math::Rectangle(float(placement.area.x0), float(placement.area.y0), float(placement.area.x1),
        float(placement.area.y1));
    placed.rect.x1 = std::max(placed.rect.x1, 0.0f);
    placed.rect.y1 = std::max(placed.rect.y1, 0.0f);
    placed.rect.x2 = std::min(placed.rect.x2, float(TW));
    placed.rect.y2 = std::min(placed.rect.y2, float(TH));

    int32_t w = int32_t(std::fabs(placed.rect.x2 - placed.rect.x1));
    int32_t h = int32_t(std::fabs(placed.rect.y2 - placed.rect.y1));
    // A mask with no pixel on the target (or no place at all) is its
    // backdrop alone, one pixel that stands for the whole target: what it
    // masks is hidden or shown as the backdrop says, never left unmasked.
    const bool empty =
        !placement.placed || placed.rect.x2 <= placed.rect.x1 || placed.rect.y2 <= placed.rect.y1 || w <= 0 || h <= 0;
    if (empty) {
        placed.rect = Math::Rectangle(0, 0, 1, 1);
        w = 1;
        h = 1;
    }
    std::shared_ptr<graphics::Bitmap> colour;
    std::shared_ptr<graphics::RenderTarget> painter;
    if (graphics::Bitmap::Create(w, h, graphics::kFormatPargb32, &colour) != graphics::kOk
        || graphics::RenderTarget::CreateForBitmap(colour, &painter) != graphics::kOk)
        return placed;
    // The group: backdrop, then its content in the mask's pixel space.
    painter->BeginPaint();
    painter->Clear(backdrop);
    const graphics::GMatrix toMask = ToGraphics(placed.matrix);
    painter->SetTransform(&toMask);
    RenderContext groupContext(painter);
    groupContext.flag = context.flag;
    groupContext.area = TransformRectFast(placed.matrix.GetInverse(), Math::Rectangle(0, 0, float(w), float(h)));
    Core::CElement_Graphics_State groupState(state);
    groupState.softMask.reset();
    groupState.fillAlpha = 1;
    if (!empty)
        DrawXObject(groupContext, mask.group, groupState);
    painter->EndPaint();
    painter.reset();

    std::shared_ptr<graphics::Bitmap> values;
    if (graphics::Bitmap::Create(w, h, mask.luminosity ? graphics::kFormatGray8 : graphics::kFormatAlpha8, &values)
        != graphics::kOk)
        return placed;
    values->CopyFromBitmap(*colour);
    // A mask with no pixel on the target is its backdrop alone, as it is
    // outside its group's box.
    if (table && !empty)
        ApplyTransfer(*table, placement, *values);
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
