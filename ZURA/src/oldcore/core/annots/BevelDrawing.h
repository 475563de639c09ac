// The two bands of a beveled or inset border: a lighter or darker band one
// unit wide along the left and top edges and another along the bottom and
// right edges, just inside a border of the given width. Links draw them in
// their border; the form widgets draw them in theirs.
//
//   Core::DrawBevel(*form->GetContent(), width, rect, state,
//       Core::Color::MakeGray(0.75f), Core::Color::MakeGray(0.5f));
#pragma once

#include "base/Rectangle.h"

#include <memory>

namespace Core {

class CElement_Graphics_State;
class Color;
class PageElementSequence;

// Appends two filled polygons to the content, in a box [0 0 W H] where W and
// H are the width and height of `box`: the upper band (colour `upper`) with
// the corners (w, w), (w, H - w), (W - w, H - w), (W - w - 1, H - w - 1),
// (w + 1, H - w - 1), (w + 1, w + 1), then the lower band (colour `lower`)
// with the corners (w, w), (W - w, w), (W - w, H - w), (W - w - 1, H - w - 1),
// (W - w - 1, w + 1), (w + 1, w + 1). Each band takes a copy of `state`
// with its fill colour. A box without area, or a width or box that is not
// finite, draws nothing.
void DrawBevel(PageElementSequence& content, float width, const Math::Rectangle& box,
    const CElement_Graphics_State& state, const std::shared_ptr<Color>& upper, const std::shared_ptr<Color>& lower);

} // namespace Core
