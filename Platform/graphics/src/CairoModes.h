// The layer's modes as the drawing library names them.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cairo.h>

namespace graphics {

class CairoModes {
public:
    static cairo_filter_t Filter(int32_t interpolation)
    {
        // Any value other than nearest and linear gets the good filter, so the result is a valid
        // cairo filter for every input.
        switch (interpolation) {
        case kInterpolationNearest: return CAIRO_FILTER_NEAREST;
        case kInterpolationLinear: return CAIRO_FILTER_BILINEAR;
        default: return CAIRO_FILTER_GOOD;
        }
    }
    static cairo_fill_rule_t FillRule(int32_t rule)
    {
        // Winding is cairo's name for the nonzero rule.
        return rule == kFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    }
};

} // namespace graphics
