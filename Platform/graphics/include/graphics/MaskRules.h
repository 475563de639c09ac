// Where a soft mask's bitmap lies on the device and how its transfer
// function maps its bytes: the rules both renderers (the page renderer and
// the Word converter's) follow, so that a mask covers the same pixels and
// holds the same values in each.
//
// Placement: the mask group's box, mapped to the device by the linear part
// of the group's matrix, widened by two pixels on each side and cut to the
// target (and two pixels round it), is laid on the device's pixel grid so
// that the group's drawing keeps the fraction of its translation; a box
// wider than the target is held to it. Each
// renderer cuts the area to its target as it draws.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace graphics {

struct MaskPlacement {
    // The mask's pixels in the target's, not yet cut to the target.
    GRectI area{0, 0, 0, 0};
    // The translation to draw the group with into a bitmap whose first
    // pixel is the area's first corner, in place of the matrix's own.
    float moveX = 0;
    float moveY = 0;
    // False when the box or the matrix is not finite: no placement exists.
    bool placed = false;
    // Which edges of the area lie outside the group's box (the box widened
    // by two pixels leaves them there) rather than cut by the target: its
    // first and last columns, its first and last rows.
    bool outsideX0 = false;
    bool outsideX1 = false;
    bool outsideY0 = false;
    bool outsideY1 = false;
};

namespace mask_rules {

struct Axis {
    int32_t offset;
    int32_t size;
    float move;
    // Whether the bitmap's first pixel lies outside the box, not cut by
    // the target's start.
    bool lowOutside;
};

// One axis: `extent` the target's size, `size` the widened box's, `low` its
// lowest coordinate without translation, `move` the translation.
inline Axis PlaceAxis(int32_t extent, int32_t size, float low, float move)
{
    // A box wider than the target: the bitmap is the target's own pixels,
    // and the group keeps its translation whole.
    if (extent < size) {
        return {0, extent, move, false};
    }
    const float shift = std::fmod(low + move, 1.0f) - low;
    const auto whole = static_cast<int32_t>(std::trunc(move - shift));
    if (move < shift) {
        return {0, size + whole, move, false};
    }
    return {whole, size, shift, true};
}

} // namespace mask_rules

// `groupToDevice` maps the group's own space (its form matrix included) to
// the target's pixels; `box` is the group's box in that space.
inline MaskPlacement PlaceMask(int32_t targetWidth, int32_t targetHeight, const GMatrix& groupToDevice,
    const GRect& box)
{
    MaskPlacement result;
    const GMatrix& m = groupToDevice;
    float minX = 0;
    float maxX = 0;
    float minY = 0;
    float maxY = 0;
    bool first = true;
    for (const GPoint corner :
        {GPoint{box.x0, box.y0}, GPoint{box.x0, box.y1}, GPoint{box.x1, box.y0}, GPoint{box.x1, box.y1}}) {
        const float x = m.a * corner.x + m.c * corner.y;
        const float y = m.b * corner.x + m.d * corner.y;
        minX = first ? x : std::min(minX, x);
        maxX = first ? x : std::max(maxX, x);
        minY = first ? y : std::min(minY, y);
        maxY = first ? y : std::max(maxY, y);
        first = false;
    }
    minX -= 2;
    maxX += 2;
    minY -= 2;
    maxY += 2;
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)
        || !std::isfinite(m.e) || !std::isfinite(m.f)) {
        return result;
    }
    // Only the part of the box over the target (and two pixels round it)
    // needs pixels: beyond it the mask is its backdrop, which the bitmap's
    // edge gives. A box that misses the target has no pixel on it.
    minX = std::max(minX, -2.0f - m.e);
    maxX = std::min(maxX, float(targetWidth) + 2.0f - m.e);
    minY = std::max(minY, -2.0f - m.f);
    maxY = std::min(maxY, float(targetHeight) + 2.0f - m.f);
    if (!(maxX > minX) || !(maxY > minY)) {
        result.placed = true;
        return result;
    }
    // No bitmap is wider than the graphics library's largest.
    const auto side = [](float low, float high) {
        return static_cast<int32_t>(std::min<double>(std::ceil(high - low), kMaxBitmapSide + 1.0));
    };
    const mask_rules::Axis x = mask_rules::PlaceAxis(targetWidth, side(minX, maxX), minX, m.e);
    const mask_rules::Axis y = mask_rules::PlaceAxis(targetHeight, side(minY, maxY), minY, m.f);
    result.area = GRectI{x.offset, y.offset, x.offset + x.size, y.offset + y.size};
    const bool wholeX = targetWidth < side(minX, maxX);
    const bool wholeY = targetHeight < side(minY, maxY);
    result.outsideX0 = x.lowOutside;
    result.outsideY0 = y.lowOutside;
    result.outsideX1 = !wholeX && result.area.x1 <= targetWidth;
    result.outsideY1 = !wholeY && result.area.y1 <= targetHeight;
    result.moveX = x.move;
    result.moveY = y.move;
    result.placed = true;
    return result;
}

// The byte each mask value becomes through a transfer function, which
// `evaluate(float)` gives (its first output) for an input in 0..1. A result
// outside 0..1 is held to the nearer end; one that is not a number counts
// as 0.
template <class Evaluate>
std::array<uint8_t, 256> MaskTransferTable(Evaluate&& evaluate)
{
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
        const float r = evaluate(float(i) / 255.0f);
        const float v = std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, 1.0f);
        table[size_t(i)] = static_cast<uint8_t>(v * 255.0f);
    }
    return table;
}

// Maps a mask's bytes (one a pixel, rows `stride` apart) through its
// transfer table, but for its first and last rows and columns that lie
// outside the group's box: there the mask keeps its backdrop as it is, and
// that is what it holds beyond its bitmap too, as other renderers read it.
inline void TransferMaskBytes(uint8_t* data, ptrdiff_t stride, int32_t width, int32_t height,
    const std::array<uint8_t, 256>& table, const MaskPlacement& placement)
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + ptrdiff_t(y) * stride;
        const bool edgeRow = (y == 0 && placement.outsideY0) || (y == height - 1 && placement.outsideY1);
        for (int32_t x = 0; x < width; ++x) {
            const bool edge = edgeRow || (x == 0 && placement.outsideX0) || (x == width - 1 && placement.outsideX1);
            if (!edge)
                row[x] = table[row[x]];
        }
    }
}

} // namespace graphics
