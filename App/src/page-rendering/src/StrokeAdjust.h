// Stroke adjustment of hairlines: lines at most one device pixel wide are
// drawn one pixel wide on the pixel grid, as pdftocairo draws them.
#pragma once
#include "DrawingState.h"

namespace paintkit {

// A copy of `geometry` whose points that end or start a horizontal or
// vertical line (in device space, under `device`) lie on device pixel
// centres, so that a one-pixel stroke along them covers whole pixels
// instead of smearing over two rows; curve control points stay. Null when
// `device` cannot be inverted.
gfx::ObjectPtr AlignHairline(ServiceObject* graphics, ServiceObject* geometry, const gfx::GMatrix& device);

// Strokes a path's geometry with the state; a line of at most one pixel
// (not 0) is aligned first. Glyph outlines are stroked as they are, as
// pdftocairo strokes them.
void StrokePathWithState(const DrawingState& state, ServiceObject* geometry, PDEGState gs);

} // namespace paintkit
