// Brushes of PDF shadings: axial and radial shadings as gradients whose
// stops are sampled from the shading's function, the triangle and patch
// meshes as one gradient mesh of device-space vertices.
#pragma once
#include "PaintCalls.h"

#include <graphics/GraphicsTypes.h>

#include <vector>

namespace paintkit {

// The brush of `shading` drawn with `matrix` (shading space to device),
// `opacity` applied to the whole brush and colours converted for `intent`;
// empty when the shading paints nothing (an axial shading whose ends
// coincide). Function-based shadings and unknown types give opaque black.
gfx::ObjectPtr MakeShadingBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& matrix,
    PDEShading shading);

// The spacing of an axial gradient's stops along its axis from (x0, y0) to
// (x1, y1) drawn with `matrix`: the change of the axis parameter across one
// device pixel, at least 0.1 (so never more than eleven stops).
float AxialStopStep(const gfx::GMatrix& matrix, float x0, float y0, float x1, float y1);

// The positions of an axial gradient's stops for that step: 0, step, 2·step
// ... accumulated while below 1, then 1.
std::vector<float> AxialStopPositions(float step);

// Number of stops of every radial gradient, whatever its size.
constexpr int32_t kRadialStops = 512;

} // namespace paintkit
