// Soft masks: the transparency group of a graphics state's SMask is drawn
// into a scratch bitmap laid on the device pixel grid, reduced to one byte
// of alpha or luminosity per pixel, run through the mask's transfer
// function, and installed on the render target as an opacity (or shape)
// mask. The mask lasts until the render state around the element is
// restored.
#include "SoftMask.h"

#include "ElementDrawing.h"
#include "ImageDecoding.h"

#include <graphics/MaskRules.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace paintkit {

namespace {

constexpr int32_t kLockRead = 1;
constexpr int32_t kLockWrite = 2;

int32_t MaskFormat(int32_t type)
{
    return type == kSoftMaskLuminosity ? graphics::kFormatGray8 : graphics::kFormatAlpha8;
}

int32_t MaskType(PDESoftMask mask)
{
    int32_t type = kSoftMaskAlpha;
    PK_READ(PDESoftMaskGetType)(mask, &type);
    return type;
}

} // namespace

SoftMaskContext::SoftMaskContext(gfx::ObjectPtr graphics, PDESoftMask softMask)
    : graphics_(std::move(graphics)), mask_(SoftMaskHandle::Share(softMask))
{
}

void SoftMaskContext::Apply(DrawingState& state, PDEGState gs)
{
    Render(state, gs);
    if (!bitmap_) {
        return;
    }
    const int32_t mode =
        MaskType(mask_.get()) == kSoftMaskLuminosity ? graphics::kMaskLuminosity : graphics::kMaskAlpha;
    const graphics::BitmapBrushProps props{0, 0, 0};
    const gfx::GMatrix placement{1, 0, 0, 1, float(rect_.x0), float(rect_.y0)};
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapBrush(graphics_.get(), bitmap_.get(), 1.0f, &props, &placement, &made);
    const gfx::ObjectPtr brush(made);
    PDBool alphaIsShape = 0;
    PK_READ(PDEGStateGetAlphaIsShape)(gs, &alphaIsShape);
    auto& setMask = alphaIsShape != 0 ? gfx::target::SetShapeMask : gfx::target::SetOpacityMask;
    setMask(state.Target(), mode, brush.get());
}

void SoftMaskContext::Render(DrawingState& state, PDEGState gs)
{
    XObjectHandle group;
    PK_READ(PDESoftMaskGetGroup)(mask_.get(), group.Out());
    // A group that paints through its own mask is drawn once: inside it the
    // mask is not applied again.
    if (!group || DrawingAlready(state, group.get())) {
        return;
    }
    ServiceObject* target = state.Target();
    int32_t tw = 0;
    int32_t th = 0;
    gfx::target::GetSize(target, &tw, &th);
    PDEMatrix s{1, 0, 0, 1, 0, 0};
    PK_READ(PDEGStateGetSoftMaskMatrix)(gs, &s);
    const gfx::GMatrix n = gfx::Concat(gfx::ToMatrix(s), gfx::GetTransform(target));

    SLRectF box{};
    PK_READ(PDEFormGetBBox)(group.get(), &box);
    // The box is in the group's own space: its /Matrix (a unit box scaled
    // up to the page, say) places it, and the bitmap must cover it there.
    PDEMatrix form{1, 0, 0, 1, 0, 0};
    if (PK_READ(PDEFormGetMatrix)(group.get(), &form) != PD_OK) {
        form = {1, 0, 0, 1, 0, 0};
    }
    const gfx::GMatrix placed = gfx::Concat(gfx::ToMatrix(form), n);
    const graphics::MaskPlacement mask =
        graphics::PlaceMask(tw, th, placed, gfx::GRect{box.left, box.bottom, box.right, box.top});
    const gfx::GRectI r = mask.placed ? IntersectRect(mask.area, gfx::GRectI{0, 0, tw, th}) : gfx::GRectI{0, 0, 0, 0};
    placement_ = mask;
    // The group is drawn with `n`, the form adding its own matrix: the
    // placement found for the form's origin moves by what that matrix moves.
    BuildBitmap(state, gfx::GMatrix{n.a, n.b, n.c, n.d, mask.moveX + n.e - placed.e, mask.moveY + n.f - placed.f}, r,
        gs);
}

void SoftMaskContext::BuildBitmap(DrawingState& state, const gfx::GMatrix& matrix, const gfx::GRectI& rect,
    PDEGState gs)
{
    matrix_ = matrix;
    rect_ = rect;
    int32_t width = std::abs(rect.x1 - rect.x0);
    int32_t height = std::abs(rect.y1 - rect.y0);
    const bool empty = width == 0 || height == 0;
    if (empty) {
        width = 1;
        height = 1;
    }
    const int32_t type = MaskType(mask_.get());
    // The backdrop of a luminosity mask is opaque: the group is composited
    // over it, and where the group paints nothing its luminosity shows.
    uint32_t backdrop = 0;
    if (type == kSoftMaskLuminosity) {
        ColorHandle color;
        PK_READ(PDESoftMaskGetBackdropColor)(mask_.get(), color.Out());
        if (color) {
            int32_t intent = 0;
            PK_READ(PDEGStateGetRenderingIntent)(gs, &intent);
            backdrop = 0xFF000000u | (BackdropRGB(color.get(), intent) & 0x00FFFFFFu);
        }
    }
    // Premultiplied, the format the graphics library draws in: the group is
    // drawn straight into the bitmap's memory, with no conversion of the
    // whole bitmap when painting begins and ends.
    const gfx::ObjectPtr scratch = gfx::CreateBitmap(graphics_.get(), width, height, graphics::kFormatPargb32);
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapRenderTarget(graphics_.get(), scratch.get(), int32_t(1), &made);
    const gfx::ObjectPtr offscreen(made);
    gfx::target::BeginPaint(offscreen.get());
    gfx::target::Clear(offscreen.get(), backdrop);
    if (!empty) {
        DrawGroup(state, offscreen.get());
    }
    gfx::target::EndPaint(offscreen.get());

    bitmap_ = gfx::ObjectPtr();
    gfx::ObjectPtr mask = gfx::CreateBitmap(graphics_.get(), width, height, MaskFormat(type));
    gfx::bitmap::CopyFromBitmap(mask.get(), static_cast<const void*>(nullptr), scratch.get(),
        static_cast<const gfx::GRectI*>(nullptr));
    bitmap_ = std::move(mask);
    // A mask with no pixel on the target is its backdrop alone, as it is
    // outside its group's box.
    if (!empty) {
        ApplyTransferFunction();
    }
}

// The backdrop's components are in the group's colour space: one missing
// there counts as 0 and one too many is left out, as other renderers read
// them (/BC [1] in an RGB group is red, not white).
uint32_t SoftMaskContext::BackdropRGB(PDEColor color, int32_t intent) const
{
    XObjectHandle group;
    PK_READ(PDESoftMaskGetGroup)(mask_.get(), group.Out());
    XGroupHandle transparency;
    if (group) {
        PK_READ_SLOT(FormGetGroup, PDEFormGetGroup)(group.get(), transparency.Out());
    }
    ColorSpaceHandle space;
    if (transparency) {
        PK_READ(PDEXGroupGetColorSpace)(transparency.get(), space.Out());
    }
    int32_t wanted = 0;
    int32_t given = 0;
    if (space) {
        PK_READ(PDEColorSpaceGetNumComponents)(space.get(), &wanted);
    }
    PK_READ(PDEColorGetNumComponents)(color, &given);
    uint32_t packed = 0;
    constexpr int32_t kMaxComponents = 32;
    if (wanted <= 0 || wanted > kMaxComponents || given < 0 || given > kMaxComponents || wanted == given) {
        PK_READ(PDEColorGetPackedRGB)(color, intent, &packed);
        return packed;
    }
    std::vector<float> components(size_t(std::max(wanted, given)), 0.0f);
    PK_READ(PDEColorGetComponents)(color, components.data());
    PK_READ(PDEColorSpaceColorToPackedRGB)(space.get(), components.data(), intent, &packed);
    return packed;
}

void SoftMaskContext::DrawGroup(const DrawingState& outer, ServiceObject* offscreen)
{
    XObjectHandle group;
    PK_READ(PDESoftMaskGetGroup)(mask_.get(), group.Out());
    if (!group) {
        return;
    }
    gfx::MultiplyTransform(offscreen, matrix_);
    DrawingState state(graphics_, gfx::ObjectPtr::Share(offscreen), nullptr, OCConfigHandle());
    // The group starts from a fresh graphics state; it only counts as one
    // more level of nesting under the content it masks, and knows the forms
    // drawn around it so that a mask that uses itself ends.
    state.depth = outer.depth;
    state.parent = &outer;
    state.budget = outer.budget;
    // Parameters of the state that names the mask (its constant alpha
    // among them) do not apply inside the group: the mask is drawn opaque,
    // and the alpha is applied once, to what the mask lets through.
    DrawForm(state, group.get(), 1.0f, nullptr, nullptr);
}

std::optional<std::array<uint8_t, 256>> SoftMaskContext::TransferTable() const
{
    Handle<PDEFunction, ZURA::Slot::PDEFunctionRelease> function;
    PK_READ(PDESoftMaskGetTransferFunction)(mask_.get(), function.Out());
    if (!function) {
        return std::nullopt;
    }
    // The mask holds bytes only: the function is evaluated once per value,
    // with as many inputs and outputs as it has (a hostile /TR may take or
    // give several: the first input is the value, the first output the
    // mask's).
    int32_t inputCount = 1;
    int32_t outputCount = 1;
    PK_READ(PDEFunctionGetNumInputs)(function.get(), &inputCount);
    PK_READ(PDEFunctionGetNumOutputs)(function.get(), &outputCount);
    std::vector<float> inputs(size_t(std::clamp(inputCount, 1, 64)), 0.0f);
    std::vector<float> outputs(size_t(std::clamp(outputCount, 1, 64)), 0.0f);
    return graphics::MaskTransferTable([&](float v) {
        inputs[0] = v;
        std::fill(outputs.begin(), outputs.end(), 0.0f);
        PK_READ(PDEFunctionEval)(function.get(), inputs.data(), outputs.data());
        return outputs[0];
    });
}

void SoftMaskContext::ApplyTransferFunction()
{
    const auto found = TransferTable();
    if (!found) {
        return;
    }
    int32_t w = 0;
    int32_t h = 0;
    gfx::bitmap::GetSize(bitmap_.get(), &w, &h);
    graphics::BitmapLock bytes{};
    if (gfx::bitmap::Lock(bitmap_.get(), static_cast<const gfx::GRectI*>(nullptr), int32_t(kLockRead | kLockWrite),
            &bytes)
        != 0) {
        return;
    }
    graphics::TransferMaskBytes(bytes.data, bytes.stride, w, h, *found, placement_);
    gfx::bitmap::Unlock(bitmap_.get());
}

void ClipToDrawing(DrawingState& state, const gfx::GRectI& rect, const std::function<void(DrawingState&)>& draw)
{
    ServiceObject* target = state.Target();
    const int32_t width = rect.x1 - rect.x0;
    const int32_t height = rect.y1 - rect.y0;
    if (width <= 0 || height <= 0) {
        const gfx::GRect nothing{0, 0, 0, 0};
        gfx::target::ClipRectangle(target, &nothing, int32_t(0));
        return;
    }
    ServiceObject* graphics = state.Graphics();
    const gfx::ObjectPtr scratch = gfx::CreateBitmap(graphics, width, height, graphics::kFormatPargb32);
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapRenderTarget(graphics, scratch.get(), int32_t(1), &made);
    const gfx::ObjectPtr offscreen(made);
    gfx::target::BeginPaint(offscreen.get());
    gfx::target::Clear(offscreen.get(), uint32_t(0));
    gfx::SetTransform(offscreen.get(),
        gfx::Concat(gfx::GetTransform(target), gfx::GMatrix{1, 0, 0, 1, -float(rect.x0), -float(rect.y0)}));
    DrawingState inside(gfx::ObjectPtr::Share(graphics), offscreen, nullptr, state.ConfigHandle());
    inside.depth = state.depth;
    inside.parent = &state;
    inside.budget = state.budget;
    draw(inside);
    gfx::target::EndPaint(offscreen.get());

    const graphics::BitmapBrushProps props{0, 0, 0};
    const gfx::GMatrix placement{1, 0, 0, 1, float(rect.x0), float(rect.y0)};
    made = nullptr;
    gfx::service::CreateBitmapBrush(graphics, scratch.get(), 1.0f, &props, &placement, &made);
    const gfx::ObjectPtr brush(made);
    gfx::target::SetShapeMask(target, int32_t(graphics::kMaskStencil), brush.get());
}

void ApplySoftMask(DrawingState& state, PDESoftMask mask, PDEGState gs)
{
    SoftMaskContext context(gfx::ObjectPtr::Share(state.Graphics()), mask);
    context.Apply(state, gs);
}

} // namespace paintkit
