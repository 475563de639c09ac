// The graphics-service operations that paint gradients, meshes and pattern
// cells: gradients and their brushes, bitmaps with their own render target,
// and bitmap brushes.
#pragma once
#include "GraphicsCalls.h"
#include "Handle.h"

namespace paintkit::paint {

// The brush of a gradient or mesh, with the opacity applied to the whole
// brush and `matrix` (null: none) placing it on the device. The gradient is
// released once the brush holds it.
inline gfx::ObjectPtr CreateGradientBrush(ServiceObject* graphics, const gfx::ObjectPtr& gradient, float opacity,
    const gfx::GMatrix* matrix)
{
    ServiceObject* out = nullptr;
    gfx::service::CreateGradientBrush(graphics, gradient.get(), opacity, matrix, &out);
    return gfx::ObjectPtr(out);
}

// Shading, function and colour-space handles of the read table.
using ShadingHandle = Handle<PDEShading, ZURA::Slot::PDEShadingRelease>;
using FunctionHandle = Handle<PDEFunction, ZURA::Slot::PDEFunctionRelease>;
using ColorSpaceHandle = Handle<PDEColorSpace, ZURA::Slot::PDEColorSpaceRelease>;

} // namespace paintkit::paint
