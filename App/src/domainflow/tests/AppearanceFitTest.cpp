// The appearance transform that maps an appearance's box onto its
// annotation's rectangle, whichever corners the rectangle is stored by.
#include "annotation/AnnotService.h"

#include <gtest/gtest.h>

namespace {

TEST(AppearanceFit, MapsTheBoxOntoTheRectangle)
{
    const struct {
        SLRectF rect;
        float box[4]; // left, bottom, right, top
        domainflow::AppearanceFit want;
    } cases[] = {
        {{200, 400, 400, 300}, {10, 10, 110, 60}, {2, 2, 180, 280}},
        // Stored with left > right and top < bottom: the same fit.
        {{400, 300, 200, 400}, {10, 10, 110, 60}, {2, 2, 180, 280}},
        {{0, 50, 100, 0}, {0, 0, 100, 50}, {1, 1, 0, 0}},
        {{10, 20, 30, 10}, {-5, -5, 15, 5}, {1, 1, 15, 15}},
    };
    for (const auto& c : cases) {
        const domainflow::AppearanceFit fit = domainflow::FitAppearance(c.rect, c.box[0], c.box[1], c.box[2], c.box[3]);
        EXPECT_FLOAT_EQ(fit.sx, c.want.sx);
        EXPECT_FLOAT_EQ(fit.sy, c.want.sy);
        EXPECT_FLOAT_EQ(fit.e, c.want.e);
        EXPECT_FLOAT_EQ(fit.f, c.want.f);
    }
}

} // namespace
