// Brushes of PDF shadings: function-based shadings as a bitmap of their
// function sampled at the device's pixels, axial and radial shadings as
// gradients whose stops are sampled from the shading's function, the
// triangle and patch meshes as one gradient mesh of device-space vertices.
#pragma once
#include "PaintCalls.h"

#include <graphics/GraphicsTypes.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace paintkit {

// The brush of `shading` drawn with `matrix` (shading space to device),
// `opacity` applied to the whole brush and colours converted for `intent`.
// `visible` is the device rectangle the brush will paint: a function-based
// shading is sampled there only. Empty when the shading paints nothing (an
// axial shading whose ends coincide); unknown types give opaque black.
gfx::ObjectPtr MakeShadingBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& matrix,
    const gfx::GRectI& visible, PDEShading shading);

// Gradient stops. A gradient is sampled at kFirstStopIntervals even steps
// (at every device pixel when it spans fewer), then every interval whose
// colour does not change linearly (a probe at its quarters is more than
// kStopTolerance levels off the straight blend of its ends) is halved until
// its samples are one device pixel apart. An interval a pixel wide whose
// ends differ by more than kStepLevels in a channel holds a step: the step
// is placed to a millionth (where the colour crosses half way) and, unless
// another step lies within a pixel of it, its colour ramps over one pixel
// centred on it, each pixel blending the two sides by its share of them.
// At most kMaxGradientStops samples: intervals are halved widest first, so
// a gradient that reaches the bound is evenly fine. The samples that the straight blend of their
// neighbours gives within the tolerance are then dropped: where the colour
// changes linearly, the gradient's own interpolation is exact.
constexpr int32_t kFirstStopIntervals = 512;
constexpr int32_t kStopTolerance = 2;
constexpr int32_t kStepLevels = 25;
constexpr size_t kMaxGradientStops = 8192;

// The packed colour of the gradient at parameter 0..1.
using GradientColorAt = std::function<uint32_t(float)>;

// The stops over 0..1, ascending, the first at 0 and the last at 1; `pixel`
// is the change of the parameter across one device pixel.
std::vector<graphics::GradientStop> SampleGradientStops(const GradientColorAt& colorAt, float pixel);

// The change of an axial gradient's parameter across one device pixel, for
// the axis from (x0, y0) to (x1, y1) drawn with `matrix`; 1 when the axis
// does not reach the device (a singular matrix).
float AxialPixelStep(const gfx::GMatrix& matrix, float x0, float y0, float x1, float y1);

// The same for a radial gradient between the circles (x0, y0, r0) and
// (x1, y1, r1): a point of the circle moves at most |c1 - c0| + |r1 - r0|
// units as the parameter goes from 0 to 1.
float RadialPixelStep(const gfx::GMatrix& matrix, float x0, float y0, float r0, float x1, float y1, float r1);

// A function-based shading is sampled once per device pixel, up to this many
// samples; a larger area is sampled more coarsely and the bitmap stretched.
constexpr int64_t kMaxFunctionSamples = int64_t(1) << 20;

} // namespace paintkit
