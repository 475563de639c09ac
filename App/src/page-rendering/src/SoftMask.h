// The soft mask of one graphics-state application: the mask bitmap made
// from the mask's group, where it lies on the device, and its installation
// on the render target.
#pragma once
#include "DrawingState.h"

#include <graphics/MaskRules.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace paintkit {

// Soft-mask subtypes as the document model numbers them.
constexpr int32_t kSoftMaskAlpha = 0;
constexpr int32_t kSoftMaskLuminosity = 1;

class SoftMaskContext {
public:
    // Holds a reference of its own to the soft mask.
    SoftMaskContext(gfx::ObjectPtr graphics, PDESoftMask softMask);
    SoftMaskContext(const SoftMaskContext&) = delete;
    SoftMaskContext& operator=(const SoftMaskContext&) = delete;

    // Makes the mask bitmap and installs it on the state's render target;
    // nothing when the mask has no group.
    void Apply(DrawingState& state, PDEGState gs);
    // Places the mask on the device grid and makes its bitmap.
    void Render(DrawingState& state, PDEGState gs);
    // Draws the group with `matrix` into a bitmap covering the device pixels
    // of `rect` and reduces it to the mask (a 1 x 1 bitmap holding the
    // backdrop for an empty rectangle).
    void BuildBitmap(DrawingState& state, const gfx::GMatrix& matrix, const gfx::GRectI& rect, PDEGState gs);

    // One byte per pixel, alpha or gray; empty until made.
    ServiceObject* Bitmap() const { return bitmap_.get(); }
    const gfx::GMatrix& Matrix() const { return matrix_; }
    const gfx::GRectI& Rect() const { return rect_; }

private:
    void DrawGroup(const DrawingState& outer, ServiceObject* offscreen);
    uint32_t BackdropRGB(PDEColor color, int32_t intent) const;
    // The byte each mask value becomes, when the mask has a transfer
    // function.
    std::optional<std::array<uint8_t, 256>> TransferTable() const;
    // Through the transfer function but for the bitmap's edges outside the
    // group's box, which keep the backdrop.
    void ApplyTransferFunction();

    gfx::ObjectPtr graphics_;
    gfx::ObjectPtr bitmap_;
    gfx::GMatrix matrix_;
    gfx::GRectI rect_{};
    graphics::MaskPlacement placement_;
    SoftMaskHandle mask_;
};

// Draws `draw` (given a state over an offscreen target whose transform is
// the target's) into a mask covering the device pixels of `rect`, and
// installs what it covers as a stencil on the target: later drawings show
// only where it painted, until the target's state is popped. An empty
// rectangle hides everything.
void ClipToDrawing(DrawingState& state, const gfx::GRectI& rect, const std::function<void(DrawingState&)>& draw);

} // namespace paintkit
