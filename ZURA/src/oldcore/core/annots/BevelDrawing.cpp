/*
 * Builds the two bands of a bevel as closed, filled paths and appends them to the content, the
 * upper band before the lower.
 */
#include "annots/BevelDrawing.h"

#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "graphics/Element_Graphics_State.h"

#include <cmath>
#include <initializer_list>

namespace Core {

namespace {

// A closed polygon through the points, filled with the colour.
std::shared_ptr<VectorImage> MakeBevelBand(const CElement_Graphics_State& state, const std::shared_ptr<Color>& color,
    std::initializer_list<Math::Point> points)
{
    auto band = std::make_shared<VectorImage>(state);
    band->ChangeGraphicsState().fillColor = color;
    band->paintOperator = VectorImage::Fill;
    bool first = true;
    for (const Math::Point& point : points) {
        if (first)
            band->MoveTo(point.x, point.y);
        else
            band->LineTo(point.x, point.y);
        first = false;
    }
    band->ClosePath();
    return band;
}

} // namespace

void DrawBevel(PageElementSequence& content, float width, const Math::Rectangle& box,
    const CElement_Graphics_State& state, const std::shared_ptr<Color>& upper, const std::shared_ptr<Color>& lower)
{
    // Only the size of the box counts, so swapped corners give the same bands.
    const float W = std::fabs(box.x2 - box.x1);
    const float H = std::fabs(box.y2 - box.y1);
    const float w = width;
    // The finite checks are needed beside the size test, since a NaN compares false with 0 and
    // would pass it.
    if (!std::isfinite(W) || !std::isfinite(H) || !std::isfinite(w) || W <= 0 || H <= 0)
        return;
    // With W = 100, H = 20 and w = 2 the outer edge runs (2, 2), (2, 18), (98, 18) and the inner
    // one returns by (97, 17), (3, 17), (3, 3). Both bands share the slanted ends (2, 2)-(3, 3)
    // and (98, 18)-(97, 17), so they meet without overlapping.
    content.Add(MakeBevelBand(state, upper,
        {{w, w}, {w, H - w}, {W - w, H - w}, {W - w - 1, H - w - 1}, {w + 1, H - w - 1}, {w + 1, w + 1}}));
    content.Add(MakeBevelBand(state, lower,
        {{w, w}, {W - w, w}, {W - w, H - w}, {W - w - 1, H - w - 1}, {W - w - 1, w + 1}, {w + 1, w + 1}}));
}

} // namespace Core
