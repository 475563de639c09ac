// Stroke adjustment of hairlines: lines at most one device pixel wide are
// drawn one pixel wide on the pixel grid, as pdftocairo draws them.
#pragma once
#include "GraphicsCalls.h"

namespace paintkit {

// A copy of `geometry` whose points that end or start a horizontal or
// vertical line (in device space, under `device`) lie on device pixel
// centres, so that a one-pixel stroke along them covers whole pixels
// instead of smearing over two rows; curve control points stay. Null when
// `device` cannot be inverted.
gfx::ObjectPtr AlignHairline(ServiceObject* graphics, ServiceObject* geometry, const gfx::GMatrix& device);

} // namespace paintkit
