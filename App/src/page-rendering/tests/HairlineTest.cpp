// Hairlines (at most one device pixel wide) on the pixel grid: horizontal
// and vertical lines cover one whole row or column, as pdftocairo's stroke
// adjustment draws them, wherever between two rows they were placed.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rendertest;

TEST(Hairline, AxisLinesCoverWholePixels)
{
    InitLibrary();
    Ptr service = sotest::Service("PaintkitService");
    ASSERT_TRUE(service);
    // Page y 50 is the edge between two device rows; the line moves onto
    // the lower row's centre (device row 50, page point y 49 of the canvas
    // probe). Widths 0.5 and 1 are adjusted; 0 and 2 are not.
    for (const char* width : {"0.5", "1"}) {
        Canvas h = DrawPage(service.get(), std::string(width) + " w 0 G 10 50 m 90 50 l S");
        EXPECT_EQ(0xFF000000u, h.At(50, 49)) << width;
        EXPECT_EQ(0xFFFFFFFFu, h.At(50, 50)) << width;
        Canvas v = DrawPage(service.get(), std::string(width) + " w 0 G 30 10 m 30 90 l S");
        EXPECT_EQ(0xFF000000u, v.At(30, 50)) << width;
        EXPECT_EQ(0xFFFFFFFFu, v.At(29, 50)) << width;
        // A rectangle's four sides, the closing one included.
        Canvas r = DrawPage(service.get(), std::string(width) + " w 0 G 20 20 60 40 re S");
        EXPECT_EQ(0xFF000000u, r.At(20, 40)) << width;
        EXPECT_EQ(0xFF000000u, r.At(40, 19)) << width;
        EXPECT_EQ(0xFF000000u, r.At(80, 40)) << width;
        EXPECT_EQ(0xFF000000u, r.At(40, 59)) << width;
    }
    // A width of 2 pixels straddles the edge as drawn.
    Canvas wide = DrawPage(service.get(), "2 w 0 G 10 50 m 90 50 l S");
    EXPECT_EQ(0xFF000000u, wide.At(50, 49));
    EXPECT_EQ(0xFF000000u, wide.At(50, 50));
    // A slanted hairline keeps its place: its pixels stay partly covered.
    Canvas slanted = DrawPage(service.get(), "0.5 w 0 G 10 10 m 90 50 l S");
    EXPECT_NE(0xFF000000u, slanted.At(50, 30));
}

} // namespace
