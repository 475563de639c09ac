// Drawings as table detection sees them: classification, splitting, parts,
// primitives, the wrappers' touch tests, glyph outlines into geometries and
// clipping applied to paths.
#include "converter/ElementWrappers.h"
#include "converter/GeometryConversion.h"
#include "converter/VectorImageAnalysis.h"

#include "content/Clip_Objects.h"
#include "content/TextObject.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vector_analysis_test {

using Core::VectorImage;
using Path = std::function<void(VectorImage&)>;

// The constructor is not explicit, so a case table can write a bare operator in braces, or add a
// matrix, width and cap in that order. What is left out means a plain stroke of width 1 under the
// default matrix with cap 0.
struct DrawingSetup {
    DrawingSetup(int32_t paintOperator = VectorImage::Stroke, const Math::Matrix& m = {}, float width = 1,
        int32_t cap = 0)
        : paint(paintOperator), matrix(m), lineWidth(width), lineCap(cap)
    {
    }
    int32_t paint;
    Math::Matrix matrix;
    float lineWidth;
    int32_t lineCap;
};

// Matrix, width and cap go into the graphics state the drawing is constructed from. The path
// callback runs last and adds its points in the drawing's own coordinates, before the matrix.
std::shared_ptr<VectorImage> Drawing(const DrawingSetup& setup, const Path& path)
{
    Core::CElement_Graphics_State state;
    state.matrix = setup.matrix;
    state.lineWidth = setup.lineWidth;
    state.lineCap = setup.lineCap;
    auto drawing = std::make_shared<VectorImage>(state);
    drawing->paintOperator = setup.paint;
    path(*drawing);
    return drawing;
}

std::shared_ptr<VectorImage> Drawing(int32_t paint, const Path& path)
{
    return Drawing(DrawingSetup{paint}, path);
}

// Sine and cosine of 45 degrees, so edges that were horizontal or vertical in the drawing are
// slanted on the page. The shift by 200 and 100 doesn't affect that.
const Math::Matrix kTurn45(0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 200, 100);

// The kinds of a path's elements, one letter each: m l c v y r h.
std::string Kinds(const VectorImage& drawing)
{
    // The number from GetKind is used as a position in the letter string: 2 gives m, 3 gives l, 4
    // gives r, and so on up to 8 for h. The string must follow the numbering of the element kinds.
    // A drawing without a path gives an empty string.
    std::string kinds;
    if (const Core::CPE_Subpath* path = drawing.GetPath())
        for (const auto& element : path->GetElements())
            kinds += "?smlrcvyh"[element->GetKind()];
    return kinds;
}

// Writes the primitives as one line of text, so that a test can compare the whole result at once
// and sees extra primitives as well as wrong ones. The four lists follow one another in a fixed
// order, which means the text doesn't show how segments, rectangles, dots and wide strokes were
// interleaved in the path.
std::string Describe(const Converter::VectorImagePrimitives& p)
{
    std::string text;
    char line[96];
    for (const auto& s : p.segments) {
        // The %g format drops trailing zeros and keeps six significant digits, so expected strings
        // say 10 and not 10.000000, and rounding noise beyond the sixth digit is hidden.
        std::snprintf(line, sizeof line, "segment %g %g %g %g; ", s.x1, s.y1, s.x2, s.y2);
        text += line;
    }
    for (const auto& r : p.filledRects) {
        std::snprintf(line, sizeof line, "rect %g %g %g %g; ", r.x1, r.y1, r.x2, r.y2);
        text += line;
    }
    for (const auto& d : p.dots) {
        std::snprintf(line, sizeof line, "dot %g %g; ", d.x, d.y);
        text += line;
    }
    for (const auto& r : p.wideStrokes) {
        std::snprintf(line, sizeof line, "wide %g %g %g %g; ", r.x1, r.y1, r.x2, r.y2);
        text += line;
    }
    return text;
}

// A single arch from (10, 10) to (100, 10) with both control points at height 80. The tests that
// append to it rely on two of its properties: the pen ends at (100, 10), and its points span 10 to
// 100 across and 10 to 80 up.
void Curve(VectorImage& v)
{
    v.MoveTo(10, 10);
    v.CurveTo(50, 80, 90, 80, 100, 10);
}

// The codes as the cases use them: 1 is a drawing left as a picture, 2 a stroked mix of curves and
// straight pieces, 3 straight pieces alone. Filled drawings with curves give 4 when they also have
// isolated rectangles, 5 when they have straight edges, and 6 when they have both.
TEST(VectorImageCheckerTest, ClassifiesDrawingsByWhatTheyAreMadeOf)
{
    struct Case {
        const char* name;
        DrawingSetup setup;
        Path path;
        int expected;
    };
    const Case cases[] = {
        {"nothing painted", {VectorImage::None}, [](VectorImage& v) { v.AppendRect(0, 0, 10, 10); }, 1},
        {"stroked rectangle", {VectorImage::Stroke}, [](VectorImage& v) { v.AppendRect(10, 10, 100, 50); }, 3},
        {"stroked rectangle turned 45 degrees", {VectorImage::Stroke, kTurn45},
            [](VectorImage& v) { v.AppendRect(10, 10, 100, 50); }, 1},
        {"stroked rectangle turned a quarter", {VectorImage::Stroke, Math::Matrix(0, 1, -1, 0, 300, 0)},
            [](VectorImage& v) { v.AppendRect(10, 10, 100, 50); }, 3},
        {"filled rectangle", {VectorImage::Fill}, [](VectorImage& v) { v.AppendRect(10, 10, 100, 50); }, 3},
        {"filled rectangles apart", {VectorImage::FillEvenOdd},
            [](VectorImage& v) {
                // The rectangles span 10 to 20 and 40 to 50 across, so neither touches the other
                // and both stay isolated.
                v.AppendRect(10, 10, 10, 10);
                v.AppendRect(40, 10, 10, 10);
            },
            3},
        {"stroked curve and lines", {VectorImage::Stroke},
            [](VectorImage& v) {
                Curve(v);
                v.LineTo(150, 10);
                v.LineTo(150, 100);
            },
            2},
        {"stroked curve and rectangle", {VectorImage::CloseStroke},
            [](VectorImage& v) {
                Curve(v);
                v.AppendRect(200, 200, 10, 10);
            },
            2},
        {"stroked curve alone", {VectorImage::Stroke}, Curve, 1},
        {"stroked slanted line", {VectorImage::Stroke},
            [](VectorImage& v) {
                // A line that is neither horizontal nor vertical on the page counts as
                // non-straight, and with nothing straight beside it the drawing is a picture.
                v.MoveTo(0, 0);
                v.LineTo(10, 20);
            },
            1},
        {"filled curve and a separate rectangle", {VectorImage::Fill},
            [](VectorImage& v) {
                // The rectangle starts at 200, well clear of the curve, whose points end at 100,
                // so it is isolated. The curve itself has no straight edge, which makes this 4 and
                // not 6.
                Curve(v);
                v.AppendRect(200, 200, 50, 50);
            },
            4},
        {"filled curve and straight edges", {VectorImage::Fill},
            [](VectorImage& v) {
                // Judged from (10, 10), the first edge to (100, 0) is slanted. The edge from (100,
                // 0) to (10, 0) and the closing edge up to (10, 10) are the straight ones that
                // lead to 5.
                Curve(v);
                v.LineTo(100, 0);
                v.LineTo(10, 0);
                v.ClosePath();
            },
            5},
        {"filled curve, straight edges and a separate rectangle", {VectorImage::FillStroke},
            [](VectorImage& v) {
                // The checker keeps the point before a curve as the
                // current point, so the edge from there is straight.
                Curve(v);
                // The pen is really at (100, 10), from where this edge would be slanted. Measured
                // from the kept point (10, 10) it is vertical, and that supplies the straight edge
                // needed for 6.
                v.LineTo(10, 0);
                v.AppendRect(200, 200, 50, 50);
            },
            6},
        // The rectangle crosses the curve's box, so it is no longer
        // isolated and counts as non-straight.
        {"filled rectangle crossing a curve", {VectorImage::Fill},
            [](VectorImage& v) {
                // The rectangle spans 40 to 140 both ways and the curve's points reach 100 across
                // and 80 up, so the two boxes overlap.
                Curve(v);
                v.AppendRect(40, 40, 100, 100);
            },
            1},
        // A zero-height line lying inside the rectangle touches it.
        {"filled rectangle with a line inside", {VectorImage::Fill},
            [](VectorImage& v) {
                // The second figure lies wholly within 0 to 100, so it crosses no side of the
                // rectangle. Lying inside is enough to end the isolation.
                v.AppendRect(0, 0, 100, 100);
                v.MoveTo(10, 50);
                v.CurveTo(20, 60, 30, 60, 40, 50);
            },
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converter::VectorImageChecker checker(Drawing(c.setup, c.path));
        EXPECT_EQ(checker.Classify(), c.expected);
    }
}

TEST(VectorImageCheckerTest, APatternFillIsAPicture)
{
    auto drawing = Drawing(VectorImage::Fill, [](VectorImage& v) { v.AppendRect(0, 0, 10, 10); });
    // A colour in the pattern space with no components. The path is a plain rectangle, which would
    // give 3 under an ordinary fill, so the answer 1 below comes from the colour space alone.
    drawing->ChangeGraphicsState().fillColor =
        std::make_shared<Core::Color>(Core::ColorSpacePattern::Get(), std::vector<float>{});
    EXPECT_EQ(Converter::VectorImageChecker(drawing).Classify(), 1);
    // Stroking in a pattern space is judged by the path.
    drawing->paintOperator = VectorImage::Stroke;
    // The pattern is still set as the fill colour. A stroke doesn't use it, so changing the
    // operator is enough to move the answer from 1 to 3.
    EXPECT_EQ(Converter::VectorImageChecker(drawing).Classify(), 3);
}

// The path runs from the curve's end at (100, 10) through three lines to (10, 5) and closes to
// (10, 10). The splitter breaks it at the change from curved to straight and appends the pieces in
// path order.
TEST(VectorImageSplitterTest, CutsACurveAndThreeEdgesIntoACurvedAndAStraightPart)
{
    auto drawing = Drawing(VectorImage::CloseStroke, [](VectorImage& v) {
        Curve(v);
        v.LineTo(100, 0);
        v.LineTo(10, 0);
        v.LineTo(10, 5);
        v.ClosePath();
    });
    Converter::VectorImageChecker checker(drawing);
    // Asserted first, so that a change in classification shows up here and not as a puzzling list
    // of parts further down.
    ASSERT_EQ(checker.Classify(), 2);
    std::vector<Converter::VectorImagePart> parts;
    Converter::VectorImageSplitter(parts, drawing).Run();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FALSE(parts[0].isStraight);
    EXPECT_EQ(Kinds(*parts[0].image), "mc");
    EXPECT_TRUE(parts[1].isStraight);
    EXPECT_FALSE(parts[1].isSegmentPart);
    // Starts where the curve ended, ends with a move back to the start
    // instead of the closing edge.
    EXPECT_EQ(Kinds(*parts[1].image), "mlllm");
    const auto& elements = parts[1].image->GetPath()->GetElements();
    // A part needs a start point of its own. The opening move repeats the point where the curve
    // stopped, since the first line would otherwise have nowhere to begin.
    EXPECT_EQ(elements.front()->GetCoordinates(), (std::vector<float>{100, 10}));
    EXPECT_EQ(elements.back()->GetCoordinates(), (std::vector<float>{10, 10}));
    // The drawing was painted with close-and-stroke, but the parts must use a plain stroke.
    // Closing the curved part would draw a chord from (100, 10) back to (10, 10) that the drawing
    // doesn't contain.
    for (const auto& part : parts)
        EXPECT_EQ(part.image->paintOperator, VectorImage::Stroke);
    // The move at the end of the part paints nothing, so three lines give exactly three segments.
    EXPECT_EQ(Describe(Converter::ExtractPrimitives(parts[1].image)),
        "segment 100 10 100 0; segment 100 0 10 0; segment 10 0 10 5; ");
}

// Each straight edge becomes a drawing of two points that is stroked, although the source was
// filled. Such a part is marked both as straight and as a segment part, unlike the straight part
// that the splitter makes.
TEST(VectorImagePartFactoryTest, CutsEveryStraightEdgeOfAFilledDrawing)
{
    // One matrix leaves the points alone, one doubles and shifts them, and the last maps all
    // points to (5, 5) and has no inverse.
    for (const Math::Matrix& matrix :
        {Math::Matrix(), Math::Matrix(2, 0, 0, 2, 5, 5), Math::Matrix(0, 0, 0, 0, 5, 5)}) {
        SCOPED_TRACE(matrix.ToString());
        auto drawing = Drawing(DrawingSetup{VectorImage::Fill, matrix}, [](VectorImage& v) {
            Curve(v);
            v.LineTo(100, 0);
            v.LineTo(10, 0);
            v.ClosePath();
        });
        std::vector<Converter::VectorImagePart> parts;
        Converter::VectorImagePartFactory(parts, drawing).Run();
        // The edge after the curve is judged from the point before it, so
        // it is slanted; under the singular matrix every point is the same
        // and every edge counts as straight.
        const bool singular = matrix.a == 0;
        ASSERT_EQ(parts.size(), singular ? 3u : 2u);
        // These are coordinates of the drawing before its matrix, which is why one table serves
        // both regular matrices. The second entry is the edge made by closing the path, from (10,
        // 0) up to the start at (10, 10).
        const std::vector<std::vector<float>> expected{{100, 0, 10, 0}, {10, 0, 10, 10}};
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(parts[i].isStraight);
            EXPECT_TRUE(parts[i].isSegmentPart);
            EXPECT_EQ(parts[i].image->paintOperator, VectorImage::Stroke);
            ASSERT_EQ(Kinds(*parts[i].image), "ml");
            const auto& e = parts[i].image->GetPath()->GetElements();
            // A matrix without an inverse invites a division by zero on the way back from page
            // space. The parts must still carry ordinary numbers.
            for (float value : e[0]->GetCoordinates())
                EXPECT_TRUE(std::isfinite(value));
            // Positions are compared for regular matrices only. The singular one yields three
            // parts while the table has two entries, so index 2 would run past its end.
            if (!singular) {
                const std::vector<float> got{e[0]->GetCoordinates()[0], e[0]->GetCoordinates()[1],
                    e[1]->GetCoordinates()[0], e[1]->GetCoordinates()[1]};
                // The small tolerance leaves room for float rounding in the coordinates.
                for (size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(got[k], expected[i][k], 1e-4);
            }
        }
    }
}

// The checker finds the isolated rectangles and SeparateIsolatedRects takes them out, so Classify
// has to run before its list is used. The source drawing is changed in place, while new drawings
// are appended to parts.
TEST(SeparateIsolatedRectsTest, MovesTheIsolatedRectanglesIntoDrawingsOfTheirOwn)
{
    auto drawing = Drawing(VectorImage::FillEvenOdd, [](VectorImage& v) {
        Curve(v);
        v.AppendRect(200, 200, 50, 50);
        v.AppendRect(300, 200, 50, 50);
    });
    Converter::VectorImageChecker checker(drawing);
    ASSERT_EQ(checker.Classify(), 4);
    // Both rectangles have to be listed: they span 200 to 250 and 300 to 350, apart from each
    // other and from the curve.
    ASSERT_EQ(checker.isolatedRects.size(), 2u);
    std::vector<Converter::VectorImagePart> parts;
    Converter::SeparateIsolatedRects(drawing, parts, checker.isolatedRects);
    ASSERT_EQ(parts.size(), 2u);
    // The path was a move, a curve and two rectangles; what stays behind is the curve with its
    // move.
    EXPECT_EQ(Kinds(*drawing), "mc");
    for (const auto& part : parts) {
        EXPECT_EQ(Kinds(*part.image), "r");
        // A separated rectangle keeps the operator of its source, in contrast to the pieces cut by
        // the splitter and the part factory, which are turned into strokes.
        EXPECT_EQ(part.image->paintOperator, VectorImage::FillEvenOdd);
        EXPECT_TRUE(part.isStraight);
    }
    // A second pass finds the rectangles gone and does nothing.
    Converter::SeparateIsolatedRects(drawing, parts, checker.isolatedRects);
    EXPECT_EQ(parts.size(), 2u);
}

// A stroke is judged by the box it paints, its length one way and its line width the other, and
// the shape of that box decides between dot, segment and wide stroke. Filled shapes go by the path
// itself. Results are in page space, after the matrix.
TEST(VectorImagePointsExtractorTest, ListsWhatADrawingPaints)
{
    struct Case {
        const char* name;
        DrawingSetup setup;
        Path path;
        const char* expected;
    };
    const Case cases[] = {
        {"a short horizontal stroke is a dot at its left end", {VectorImage::Stroke, {}, 0.1f},
            [](VectorImage& v) {
                // Drawn from right to left on purpose: the dot sits at the smaller x, not at the
                // first or last point of the path.
                v.MoveTo(10.5f, 20);
                v.LineTo(10, 20);
            },
            "dot 10 20; "},
        {"a short vertical stroke is a dot at its upper end", {VectorImage::Stroke, {}, 0.1f},
            [](VectorImage& v) {
                // The y axis points up, so the upper end is the larger value, 20.5.
                v.MoveTo(10, 20);
                v.LineTo(10, 20.5f);
            },
            "dot 10 20.5; "},
        {"a thick short vertical stroke is a horizontal segment at the top", {VectorImage::Stroke, {}, 4},
            [](VectorImage& v) {
                // The stroke is 2 long but 4 wide, so it paints a box from 8 to 12 across and 20
                // to 22 up. The longer side is the horizontal one, and the segment runs along the
                // top at 22.
                v.MoveTo(10, 20);
                v.LineTo(10, 22);
            },
            "segment 8 22 12 22; "},
        {"a stroke wider than 3 both ways", {VectorImage::Stroke, {}, 5},
            [](VectorImage& v) {
                // Half the width of 5 goes to either side of y = 20, which gives 17.5 to 22.5.
                // With a length of 20 the box is more than 3 in both directions.
                v.MoveTo(10, 20);
                v.LineTo(30, 20);
            },
            "wide 10 17.5 30 22.5; "},
        {"a projecting cap widens the length too", {VectorImage::Stroke, {}, 4, 2},
            [](VectorImage& v) {
                // The line has no length. Cap style 2 adds half the width of 4 beyond either end,
                // which makes the box 18 to 22 high as well as 8 to 12 wide.
                v.MoveTo(10, 20);
                v.LineTo(10, 20);
            },
            "wide 8 18 12 22; "},
        {"a short slanted stroke paints no primitive", {VectorImage::Stroke},
            [](VectorImage& v) {
                // The box is 2 across, not more than 3 both ways, so this is no wide stroke. Being
                // slanted, it is no segment either, and an empty list is a valid result.
                v.MoveTo(0, 0);
                v.LineTo(2, 2.5f);
            },
            ""},
        {"a long slanted stroke is wide by its box", {VectorImage::Stroke},
            [](VectorImage& v) {
                // For a slanted line the box of the two points is taken, with half the width of 1
                // added below and above but not at the sides: 0 to 10 across and -0.5 to 20.5 up.
                v.MoveTo(0, 0);
                v.LineTo(10, 20);
            },
            "wide 0 -0.5 10 20.5; "},
        {"a stroked rectangle is four edges", {VectorImage::Stroke}, [](VectorImage& v) { v.AppendRect(0, 0, 10, 5); },
            "segment 0 5 0 0; segment 0 5 10 5; segment 10 5 10 0; segment 0 0 10 0; "},
        {"a filled rectangle", {VectorImage::Fill}, [](VectorImage& v) { v.AppendRect(0, 0, 10, 5); },
            "rect 0 0 10 5; "},
        {"a flat filled rectangle is a segment", {VectorImage::Fill},
            [](VectorImage& v) { v.AppendRect(0, 0, 10, 0.5f); }, "segment 0 0.5 10 0.5; "},
        {"a tiny filled rectangle is a dot", {VectorImage::Fill},
            [](VectorImage& v) { v.AppendRect(3, 4, 0.5f, 0.5f); }, "dot 3 4.5; "},
        {"filled edges are centre lines as drawn", {VectorImage::Fill},
            [](VectorImage& v) {
                // The first edge keeps its direction from 50 down to 0, as filled edges are not
                // reordered from left to right. The line width of the state plays no part in a
                // fill.
                v.MoveTo(50, 0);
                v.LineTo(0, 0);
                v.LineTo(0, 30);
            },
            "segment 50 0 0 0; segment 0 0 0 30; "},
        // The second subpath's close runs to its own start.
        {"each subpath closes to its own start", {VectorImage::Fill},
            [](VectorImage& v) {
                // The close runs from (20, 80) to (0, 50), which is slanted and adds no segment.
                // The first subpath has no close of its own and contributes its one line.
                v.MoveTo(0, 0);
                v.LineTo(20, 0);
                v.MoveTo(0, 50);
                v.LineTo(20, 50);
                v.LineTo(20, 80);
                v.ClosePath();
            },
            "segment 0 0 20 0; segment 0 50 20 50; segment 20 50 20 80; "},
        {"the matrix maps everything into page space", {VectorImage::Stroke, Math::Matrix(2, 0, 0, 2, 100, 0), 0.5f},
            [](VectorImage& v) {
                // Doubling and the shift by 100 take (0, 10) to (100, 20) and (20, 10) to (140,
                // 20).
                v.MoveTo(0, 10);
                v.LineTo(20, 10);
            },
            "segment 100 20 140 20; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(Converter::ExtractPrimitives(Drawing(c.setup, c.path))), c.expected);
    }
}

// --- wrappers ----------------------------------------------------------------

std::shared_ptr<Converter::PageElementWrapper> Picture(float x0, float y0, float x1, float y1, int id = 0)
{
    // Takes two corners, while AppendRect wants a width and height, hence the subtractions.
    // Although the content is a drawing, the plain page element wrapper makes it count as an
    // ordinary element that is compared by its box.
    auto element = Drawing(VectorImage::Fill, [&](VectorImage& v) { v.AppendRect(x0, y0, x1 - x0, y1 - y0); });
    return std::make_shared<Converter::PageElementWrapper>(element, id);
}

std::shared_ptr<Converter::VectorImageWrapper> Ruling(int32_t paint, const Path& path, int id = 0)
{
    // The primitives handed to the wrapper come from the same drawing it wraps, so the two agree.
    // The line width of 0.1 keeps a rule thin enough to count as a segment and not as a wide
    // stroke.
    auto drawing = Drawing(DrawingSetup{paint, {}, 0.1f}, path);
    return std::make_shared<Converter::VectorImageWrapper>(drawing, Converter::ExtractPrimitives(drawing), false, id);
}

TEST(ElementWrapperTest, ADrawingTouchesOnlyWhereItPaints)
{
    const auto rule = Ruling(VectorImage::Stroke, [](VectorImage& v) {
        v.MoveTo(0, 100);
        v.LineTo(200, 100);
    });
    // Four stroked edges with nothing painted between them, so the box of the frame covers far
    // more than the frame paints.
    const auto frame = Ruling(VectorImage::Stroke, [](VectorImage& v) { v.AppendRect(0, 0, 200, 200); });
    struct Case {
        const char* name;
        std::shared_ptr<Converter::ElementWrapper> drawing;
        std::shared_ptr<Converter::PageElementWrapper> picture;
        bool touches;
    };
    // The first three cases pin down the band that a rule at y = 100 occupies. A picture starting
    // at 99.97 reaches into it, one starting at 100 merely shares its border, and one ending at
    // 99.94 stays below it. The band thus ends at or below 100 and is no more than 0.06 deep.
    const Case cases[] = {
        {"reaching down into the band below the rule", rule, Picture(50, 99.97f, 60, 150), true},
        {"resting on the rule", rule, Picture(50, 100, 60, 150), false},
        {"ending below the band", rule, Picture(50, 50, 60, 99.94f), false},
        {"across the rule", rule, Picture(50, 90, 60, 110), true},
        {"inside a frame, touching no edge", frame, Picture(50, 50, 60, 60), false},
        {"across a frame's edge", frame, Picture(-5, 50, 5, 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The question is put from both sides because either wrapper may be the one that is asked,
        // and the answers have to agree.
        EXPECT_EQ(c.drawing->IntersectsWith(*c.picture), c.touches);
        EXPECT_EQ(c.picture->IntersectsWith(*c.drawing), c.touches);
    }
    // Two drawings never touch, whichever starts.
    EXPECT_FALSE(rule->IntersectsWith(*frame));
    // The rule crosses the frame's sides at y = 100, so a comparison of what they paint would say
    // yes. For two drawings the answer is no by definition.
    EXPECT_FALSE(frame->IntersectsWith(*rule));
    // Two ordinary elements compare boxes.
    EXPECT_TRUE(Picture(0, 0, 10, 10)->IntersectsWith(*Picture(5, 5, 15, 15)));
    // Boxes that share the border x = 10 without overlapping do not intersect.
    EXPECT_FALSE(Picture(0, 0, 10, 10)->IntersectsWith(*Picture(10, 0, 20, 10)));
}

// The same line is wrapped once as a stroke and once as a fill. The area test passes over the
// stroke's segment but counts the filled one, while the page element test counts the stroke too.
TEST(ElementWrapperTest, AreaTestsLeaveOutTheThinStrokesOfAStrokedDrawing)
{
    const Path edges = [](VectorImage& v) {
        v.MoveTo(0, 100);
        v.LineTo(200, 100);
    };
    const auto across = Picture(50, 90, 60, 110);
    EXPECT_FALSE(Ruling(VectorImage::Stroke, edges)->IntersectsArea(*across));
    EXPECT_TRUE(Ruling(VectorImage::Stroke, edges)->IntersectsPageElement(*across));
    EXPECT_TRUE(Ruling(VectorImage::Fill, edges)->IntersectsArea(*across));
    // A filled rectangle from 95 to 105 up, which overlaps the picture's 90 to 110, so the area
    // test sees it.
    const auto filled = Ruling(VectorImage::Fill, [](VectorImage& v) { v.AppendRect(0, 95, 200, 10); });
    EXPECT_TRUE(filled->IntersectsArea(*across));
}

TEST(ElementWrapperTest, CollectedBoxesSkipTheListedDrawingsAndOrderById)
{
    // The ids are given in reverse, 7 for the first wrapper and 3 for the second, so that the
    // order checked at the end can't come from the order of creation.
    const auto rule = Ruling(
        VectorImage::Fill, [](VectorImage& v) { v.AppendRect(0, 0, 10, 10); }, 7);
    const auto picture = Picture(0, 0, 5, 5, 3);
    std::map<int, Math::Rectangle> boxes;
    rule->CollectBoundingBox(boxes, {rule->GetElement().get()});
    // The picture names itself in the list of drawings to skip and is collected all the same. The
    // list has an effect on drawing wrappers, not on ordinary elements.
    picture->CollectBoundingBox(boxes, {picture->GetElement().get()});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.count(3), 1u);
    EXPECT_TRUE(boxes[3].flag1 && boxes[3].flag2);
    // With an empty list the drawing is no longer skipped, and its box joins the picture's under
    // key 7.
    rule->CollectBoundingBox(boxes, {});
    EXPECT_EQ(boxes.size(), 2u);
    // The comparison holds in one direction and not in the other, as a sort function requires.
    EXPECT_TRUE(Converter::CompareWrapperIds(picture, rule));
    EXPECT_FALSE(Converter::CompareWrapperIds(rule, picture));
}

// --- glyph outlines ----------------------------------------------------------

class RecordingSink : public graphics::GeometrySink {
public:
    // The overrides turn each call into a piece of text in the log, so one string comparison
    // checks the kind of calls, their arguments and their order.
    int32_t SetFillRule(int32_t rule) override { return Add("rule " + std::to_string(rule)); }
    int32_t BeginFigure(graphics::GPoint p) override { return Add("begin " + Point(p)); }
    // An open and a closed figure leave different words in the log, so a lost closing edge is
    // noticed.
    int32_t EndFigure(bool closed) override { return Add(closed ? "close" : "end"); }
    int32_t LineTo(graphics::GPoint p) override { return Add("line " + Point(p)); }
    int32_t CurveTo(graphics::GPoint a, graphics::GPoint b, graphics::GPoint c) override
    {
        return Add("curve " + Point(a) + " " + Point(b) + " " + Point(c));
    }
    std::string log;

private:
    static std::string Point(graphics::GPoint p)
    {
        char text[48];
        // Four significant digits are enough to tell the points apart and keep thirds short: two
        // thirds reads 0.6667 and four thirds 1.333.
        std::snprintf(text, sizeof text, "%.4g,%.4g", p.x, p.y);
        return text;
    }
    // Reports success for each call, so the code that feeds the sink has no reason to stop early.
    int32_t Add(const std::string& entry)
    {
        log += entry + "; ";
        return graphics::kOk;
    }
};

// A conic has one control point and a cubic has two. The cubic traces the same curve when its
// controls lie two thirds of the way from either end to the conic's control. From (0, 0) and (2,
// 0) towards (1, 1) that gives (0.6667, 0.6667) and (1.333, 0.6667).
TEST(OutlineConvertionTest, ConicsBecomeTheCubicsThatTraceThem)
{
    auto sink = std::make_shared<RecordingSink>();
    Converter::_OutlineConvertion converter(sink, Math::Matrix());
    converter.MoveTo({0, 0});
    converter.ConicTo({1, 1}, {2, 0});
    converter.LineTo({0, 0});
    // A second move closes the figure that was open, which accounts for the close in the log
    // without a call for it here. The last figure is still open when the log is read.
    converter.MoveTo({10, 0});
    converter.CubicTo({11, 1}, {12, 1}, {13, 0});
    EXPECT_EQ(sink->log,
        "begin 0,0; curve 0.6667,0.6667 1.333,0.6667 2,0; line 0,0; close; begin 10,0; curve 11,1 12,1 13,0; ");

    // Under a matrix the controls follow the mapped points.
    auto scaled = std::make_shared<RecordingSink>();
    // The end points map to (1, 1) and (7, 1) and the control to (4, 4). Two thirds of the way
    // gives (3, 3) and (5, 3). The start point remembered for a conic must therefore be the mapped
    // one.
    Converter::_OutlineConvertion mapped(scaled, Math::Matrix(3, 0, 0, 3, 1, 1));
    mapped.MoveTo({0, 0});
    mapped.ConicTo({1, 1}, {2, 0});
    EXPECT_EQ(scaled->log, "begin 1,1; curve 3,3 5,3 7,1; ");
}

// The two short curve forms are written out in full. CurveToV uses the current point, here (5, 6),
// as its first control, and CurveToY uses its end point (13, 14) as the second.
TEST(WritePathToGeometryTest, WritesEveryElementKind)
{
    auto drawing = Drawing(VectorImage::Fill, [](VectorImage& v) {
        v.MoveTo(0, 0);
        v.LineTo(10, 0);
        v.CurveTo(1, 2, 3, 4, 5, 6);
        v.CurveToV(7, 8, 9, 10);
        v.CurveToY(11, 12, 13, 14);
        v.ClosePath();
        // The rectangle becomes a figure of its own: a begin, three lines and a close that
        // supplies the fourth side.
        v.AppendRect(20, 20, 5, 5);
    });
    graphics::Geometry geometry;
    ASSERT_EQ(Converter::WritePathToGeometry(geometry, *drawing->GetPath(), true), graphics::kOk);
    RecordingSink sink;
    geometry.SendToSink(sink);
    EXPECT_EQ(sink.log,
        "rule 0; begin 0,0; line 10,0; curve 1,2 3,4 5,6; curve 5,6 7,8 9,10; curve 11,12 13,14 13,14; close; "
        "begin 20,20; line 25,20; line 25,25; line 20,25; close; ");
    // The paint operator has to carry its even-odd rule into the geometry, or overlapping figures
    // would be filled differently.
    const auto evenOdd = Converter::VectorImageToGeometry(*Drawing(VectorImage::FillEvenOdd,
                                                              [](VectorImage& v) { v.AppendRect(0, 0, 1, 1); }),
        nullptr);
    EXPECT_EQ(evenOdd->FillRule(), graphics::kFillEvenOdd);
}

// --- clipping ----------------------------------------------------------------

void ClipTo(VectorImage& drawing, float x, float y, float w, float h, const Math::Matrix& matrix = {})
{
    // The clip has a graphics state of its own, so its matrix is independent of the matrix of the
    // drawing it clips.
    Core::CElement_Graphics_State state;
    state.matrix = matrix;
    auto clip = std::make_shared<VectorImage>(state);
    clip->AppendRect(x, y, w, h);
    // A reference into the drawing's state. AddClip returns the extended list, and storing it back
    // through this reference is what gives the drawing the clip.
    auto& list = drawing.ChangeGraphicsState().clip;
    list = Core::AddClip(list, std::make_shared<Core::CVector_Clip_Object>(clip));
}

graphics::GRect Bound(const VectorImage& drawing)
{
    graphics::GRect box{0, 0, 0, 0};
    Converter::VectorImageToGeometry(drawing, nullptr)->GetBound(nullptr, box);
    return box;
}

TEST(ApplyClipPathsTest, CutsAPathToTheOverlapOfItsClips)
{
    // A 100 x 100 square drawn under a doubling matrix, clipped by two
    // rectangles overlapping in 150..180 by 120..170.
    auto square = Drawing(DrawingSetup{VectorImage::FillEvenOdd, Math::Matrix(2, 0, 0, 2, 0, 0)},
        [](VectorImage& v) { v.AppendRect(50, 50, 50, 50); });
    // In page space the square covers 100 to 200 both ways. This clip covers 150 to 250 by 120 to
    // 170, and the next one, stretched by its own matrix, covers 130 to 180 by 50 to 200.
    ClipTo(*square, 150, 120, 100, 50);
    ClipTo(*square, 65, 50, 25, 150, Math::Matrix(2, 0, 0, 1, 0, 0));
    ASSERT_TRUE(Converter::ApplyClipPaths(*square, true));
    const graphics::GRect box = Bound(*square);
    // A quarter of a unit is allowed for the small shifts that cutting may bring; the exact
    // overlap is not demanded.
    EXPECT_NEAR(box.x0, 150, 0.25);
    EXPECT_NEAR(box.y0, 120, 0.25);
    EXPECT_NEAR(box.x1, 180, 0.25);
    EXPECT_NEAR(box.y1, 170, 0.25);
    // The cut path is stored in page coordinates, so the drawing's matrix must be reset. If the
    // doubling stayed, the result would be scaled a second time.
    EXPECT_TRUE(square->GetMatrix().IsIdentity());
    EXPECT_EQ(square->GetMatrix().a, 1);
    // After cutting, the path is painted with the ordinary fill rule, although the drawing began
    // as even-odd.
    EXPECT_EQ(square->paintOperator, VectorImage::Fill);
    // The overlap of rectangles has to remain recognisable as straight, since a cut table cell
    // would otherwise end up as a picture.
    EXPECT_EQ(Converter::VectorImageChecker(square).Classify(), 3);

    // A stroked rule keeps its stroke and is cut as a line.
    auto rule = Drawing(VectorImage::Stroke, [](VectorImage& v) {
        v.MoveTo(0, 50);
        v.LineTo(300, 50);
    });
    ClipTo(*rule, 100, 0, 100, 100);
    ASSERT_TRUE(Converter::ApplyClipPaths(*rule, true));
    EXPECT_EQ(rule->paintOperator, VectorImage::Stroke);
    const std::string cut = Describe(Converter::ExtractPrimitives(rule));
    // The cut line may come back in either direction; both describe the same rule from 100 to 200.
    EXPECT_TRUE(cut == "segment 100 50 200 50; " || cut == "segment 200 50 100 50; ") << cut;
}

TEST(ApplyClipPathsTest, LeavesTheDrawingAloneWhenItCannotClip)
{
    const Path square = [](VectorImage& v) { v.AppendRect(0, 0, 100, 100); };
    // No clip: true whatever the permission.
    for (bool allowed : {true, false}) {
        auto drawing = Drawing(DrawingSetup{VectorImage::FillEvenOdd, Math::Matrix(2, 0, 0, 2, 1, 1)}, square);
        // With no clip there is nothing to cut, so the answer is true even when cutting is not
        // permitted.
        EXPECT_TRUE(Converter::ApplyClipPaths(*drawing, allowed));
        EXPECT_EQ(Kinds(*drawing), "r");
        EXPECT_EQ(drawing->paintOperator, VectorImage::FillEvenOdd);
        EXPECT_EQ(drawing->GetMatrix().a, 2);
    }
    // A clip that is not allowed.
    auto refused = Drawing(VectorImage::Fill, square);
    ClipTo(*refused, 0, 0, 50, 50);
    // The clip would take away three quarters of the square, and cutting is not permitted. The
    // answer is false and the path stays whole.
    EXPECT_FALSE(Converter::ApplyClipPaths(*refused, false));
    EXPECT_EQ(Kinds(*refused), "r");
    // A text clip after a path clip.
    auto text = Drawing(DrawingSetup{VectorImage::Fill, Math::Matrix(2, 0, 0, 2, 0, 0)}, square);
    ClipTo(*text, 0, 0, 50, 50);
    auto& list = text->ChangeGraphicsState().clip;
    list =
        Core::AddClip(list, std::make_shared<Core::CPhrase_Clip_Object>(std::make_shared<Core::TextObject>(nullptr)));
    // The path clip comes first in the list and could be applied by itself. The checks below make
    // sure that no half-finished result is left when the text clip stops the work: the rectangle
    // and its doubling matrix are both still there.
    EXPECT_FALSE(Converter::ApplyClipPaths(*text, true));
    EXPECT_EQ(Kinds(*text), "r");
    EXPECT_EQ(text->GetMatrix().a, 2);
}

// A clip of any path, drawn under its own matrix, W or W*.
void ClipWith(VectorImage& drawing, const Path& path, const Math::Matrix& matrix = {}, bool evenOdd = false)
{
    Core::CElement_Graphics_State state;
    state.matrix = matrix;
    auto clip = std::make_shared<VectorImage>(state);
    clip->evenOdd = evenOdd;
    path(*clip);
    auto& list = drawing.ChangeGraphicsState().clip;
    list = Core::AddClip(list, std::make_shared<Core::CVector_Clip_Object>(clip));
}

Path Polygon(std::vector<std::pair<float, float>> points, bool close = true)
{
    // The points are captured by copy, because the returned function runs after the argument is
    // gone. The first point is read without a check, so the list must not be empty.
    return [points, close](VectorImage& v) {
        v.MoveTo(points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i)
            v.LineTo(points[i].first, points[i].second);
        if (close)
            v.ClosePath();
    };
}

Path Box(float x, float y, float w, float h)
{
    // Captured by value for the same reason as in Polygon. The last two numbers are a width and a
    // height, not a second corner as in Picture.
    return [=](VectorImage& v) { v.AppendRect(x, y, w, h); };
}

TEST(ApplyClipPathsTest, ClipsThatHoldTheWholeDrawingCountAsNone)
{
    // A table border as office suites draw it: one stroked rule from
    // (100, 700) to (500, 700) on a 612 x 792 page, or the same rule drawn
    // at a tenth under a flipping matrix.
    const Path rule = [](VectorImage& v) {
        v.MoveTo(100, 700);
        v.LineTo(500, 700);
    };
    const Path tenthRule = [](VectorImage& v) {
        // Under the flipping matrix 1000 becomes 100, and 920 becomes 792 - 92 = 700, so on the
        // page this is the same rule as the one above.
        v.MoveTo(1000, 920);
        v.LineTo(5000, 920);
    };
    const Math::Matrix tenthFlipped(0.1f, 0, 0, -0.1f, 0, 792);
    // The defaults let a case give just a path, which then means a clip under the default matrix
    // with the nonzero rule.
    struct Clip {
        Path path;
        Math::Matrix matrix = {};
        bool evenOdd = false;
    };
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        // True when the clips together take nothing away from the drawing, so that it may be
        // analysed as if it had none.
        bool held;
        // Left null in the cases that use a standard rule; the loop then picks one by the matrix.
        Path drawn = nullptr;
        Math::Matrix matrix = {};
    };
    // Holding goes by the points of the path and not by the stroke's width: a rule on the clip's
    // edge at 700 is held, although half its width of 1 lies above. An overrun of half a point at
    // the end is not forgiven. A box that holds the rule is not enough either, as the L and the
    // star show: the L ends at 690 to the right of 300, while the rule runs on there at 700.
    const Case cases[] = {
        {"page-sized rectangle", {{Box(0, 0, 612, 792)}}, true},
        {"page rectangle a hair inside the page, even-odd", {{Box(0, 0.028f, 611.971f, 791.971f), {}, true}}, true},
        {"page clip under a scaling matrix", {{Box(0, 0, 6120, 7920), Math::Matrix(0.1f, 0, 0, 0.1f, 0, 0)}}, true},
        {"rule under a flipping matrix", {{Box(0, 0, 612, 792)}}, true, tenthRule, tenthFlipped},
        {"clockwise polygon with a point in the middle of a side, left open",
            {{Polygon({{0, 0}, {0, 792}, {306, 792}, {612, 792}, {612, 0}}, false)}}, true},
        {"convex hexagon around the rule",
            {{Polygon({{50, 700}, {100, 650}, {500, 650}, {550, 700}, {500, 750}, {100, 750}})}}, true},
        {"page clip and a margin clip inside it", {{Box(0, 0, 612, 792)}, {Box(72, 72, 468, 648)}}, true},
        {"the rule lies on the clip's edge", {{Box(100, 600, 400, 100)}}, true},
        {"a lone move beside the rectangle", {{[](VectorImage& v) {
             // A move that draws nothing adds no area, so the clip still counts as one rectangle.
             v.MoveTo(900, 900);
             v.AppendRect(0, 0, 612, 792);
         }}},
            true},
        {"clip cuts the rule", {{Box(200, 0, 100, 792)}}, false},
        {"page clip and a clip that cuts", {{Box(0, 0, 612, 792)}, {Box(0, 0, 300, 792)}}, false},
        {"rule passes the edge by half a point", {{Box(0, 0, 499.5f, 792)}}, false},
        {"the notch of an L cuts the rule",
            {{Polygon({{0, 0}, {612, 0}, {612, 690}, {300, 690}, {300, 792}, {0, 792}})}}, false},
        {"star whose box holds the rule", {{Polygon({{300, 1000}, {476, 400}, {0, 800}, {600, 800}, {124, 400}})}},
            false},
        {"two rectangles in one clip",
            {{[](VectorImage& v) {
                  // Under the even-odd rule the inner rectangle is a hole from 200 to 300 across
                  // and 650 to 750 up, and the rule at 700 runs through it.
                  v.AppendRect(0, 0, 612, 792);
                  v.AppendRect(200, 650, 100, 100);
              },
                {}, true}},
            false},
        {"empty page-wide rectangle", {{Box(0, 700, 612, 0)}}, false},
        {"ellipse around the rule", {{[](VectorImage& v) { v.AppendEllipse(Math::Rectangle(0, 500, 612, 900)); }}},
            false},
        {"rule far outside the page clip", {{Box(0, 0, 612, 792)}}, false,
            [](VectorImage& v) {
                // At y = 900 the rule lies above the page's 792. Nothing of it would be seen,
                // which is the opposite of being held.
                v.MoveTo(100, 900);
                v.LineTo(500, 900);
            }},
    };
    for (const Case& c : cases) {
        for (bool allowed : {false, true}) {
            auto drawing = Drawing(DrawingSetup{VectorImage::Stroke, c.matrix},
                c.drawn                     ? c.drawn
                    : c.matrix.IsIdentity() ? rule
                                            : tenthRule);
            for (const Clip& clip : c.clips)
                ClipWith(*drawing, clip.path, clip.matrix, clip.evenOdd);
            // Taken before the call, so the comparison below covers positions on the page as well
            // as the path and matrix.
            const std::string before = Describe(Converter::ExtractPrimitives(drawing));
            const bool answer = Converter::ApplyClipPaths(*drawing, allowed);
            if (!allowed) {
                // Without permission to cut, only clips that cut nothing
                // let the drawing be analysed.
                EXPECT_EQ(answer, c.held) << c.name;
            }
            // A clip that cuts, with permission to cut, is the one combination left out, because
            // there the path and matrix may change.
            if (c.held || !allowed) {
                // Held or refused: the drawing is as it was.
                EXPECT_EQ(Kinds(*drawing), "ml") << c.name << " allowed " << allowed;
                EXPECT_EQ(drawing->GetMatrix().a, c.matrix.a) << c.name;
                EXPECT_EQ(drawing->GetMatrix().d, c.matrix.d) << c.name;
                EXPECT_EQ(Describe(Converter::ExtractPrimitives(drawing)), before) << c.name;
                // Read it as an implication: if the clips hold the drawing, the answer must be
                // true, whatever the permission.
                EXPECT_TRUE(answer || !c.held) << c.name;
            }
        }
    }

    // A filled even-odd drawing under a matrix inside a page clip keeps its
    // rule and matrix even where cutting is allowed; the clip list stays.
    auto square = Drawing(DrawingSetup{VectorImage::FillEvenOdd, Math::Matrix(2, 0, 0, 2, 10, 10)},
        [](VectorImage& v) { v.AppendRect(50, 50, 50, 50); });
    // The matrix takes the square to 110 to 210 both ways, well inside the page.
    ClipTo(*square, 0, 0, 612, 792);
    EXPECT_TRUE(Converter::ApplyClipPaths(*square, true));
    // Compare the test that cuts an even-odd square: there the matrix was reset and the operator
    // became a plain fill. Here nothing needs cutting, so the call must not go through that
    // rewriting.
    EXPECT_EQ(Kinds(*square), "r");
    EXPECT_EQ(square->paintOperator, VectorImage::FillEvenOdd);
    EXPECT_EQ(square->GetMatrix().a, 2);
    EXPECT_TRUE(square->GetGraphicsState().HasClip());

    // A text clip beside a page clip still stops the analysis.
    auto text = Drawing(VectorImage::Stroke, rule);
    // This clip holds the rule and would count as none. One text clip in the list is still enough
    // for the answer false, even with permission to cut.
    ClipTo(*text, 0, 0, 612, 792);
    auto& list = text->ChangeGraphicsState().clip;
    list =
        Core::AddClip(list, std::make_shared<Core::CPhrase_Clip_Object>(std::make_shared<Core::TextObject>(nullptr)));
    EXPECT_FALSE(Converter::ApplyClipPaths(*text, true));
    EXPECT_EQ(Kinds(*text), "ml");
}

// --- bad input ---------------------------------------------------------------

void ExpectFinite(const Converter::VectorImagePrimitives& p)
{
    // A single NaN or infinity in a coordinate fails the check, since isfinite rejects both.
    for (const auto& s : p.segments)
        EXPECT_TRUE(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2));
    // The two lists have the same type, so pointers to them let one loop serve both.
    for (const auto* list : {&p.filledRects, &p.wideStrokes})
        for (const auto& r : *list)
            EXPECT_TRUE(std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2));
    for (const auto& d : p.dots)
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
}

// Runs everything table detection would run over the drawing, clipped
// first when it has a clip.
void Analyse(const std::shared_ptr<VectorImage>& drawing, bool finiteInput)
{
    // The answer is ignored, so a drawing whose clip was refused goes through the remaining steps
    // unclipped. Clipping comes first because it may replace the path that the later steps read.
    Converter::ApplyClipPaths(*drawing, true);
    Converter::VectorImageChecker checker(drawing);
    checker.Classify();
    // The splitter, the factory and the separation append to this one list, whatever class the
    // checker found. In that way they also meet drawings that classification would have kept from
    // them.
    std::vector<Converter::VectorImagePart> parts;
    Converter::VectorImageSplitter(parts, drawing).Run();
    Converter::VectorImagePartFactory(parts, drawing).Run();
    // Uses the list that Classify filled, so it has to come after that call. It may take
    // rectangles out of the drawing; those are then checked as parts in the loop below.
    Converter::SeparateIsolatedRects(drawing, parts, checker.isolatedRects);
    ExpectFinite(Converter::ExtractPrimitives(drawing));
    for (const auto& part : parts) {
        ExpectFinite(Converter::ExtractPrimitives(part.image));
        // Parts copy the elements they are cut from, so only a drawing of
        // finite points makes parts of finite points.
        if (const Core::CPE_Subpath* path = part.image->GetPath(); path && finiteInput) {
            for (const auto& element : path->GetElements())
                for (float value : element->GetCoordinates())
                    EXPECT_TRUE(std::isfinite(value)) << Kinds(*part.image);
        }
    }
}

TEST(VectorAnalysisBadInputTest, SurvivesHostileDrawings)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // One path with each thing the steps handle: a straight edge, a curve whose points all
    // coincide with its start, a vertical edge, a rectangle apart from the rest, and a close right
    // after that rectangle.
    const Path mixed = [](VectorImage& v) {
        v.MoveTo(0, 0);
        v.LineTo(100, 0);
        v.CurveTo(100, 0, 100, 0, 100, 0); // coincident control points
        v.LineTo(100, 100);
        v.AppendRect(200, 200, 10, 10);
        v.ClosePath();
    };
    struct Case {
        const char* name;
        DrawingSetup setup;
        Path path;
        bool clip;
        // Speaks of the path's coordinates, not of the matrix. The case with a non-finite matrix
        // leaves it true, so its parts must still have finite points.
        bool finite = true;
    };
    // The singular matrices have a determinant of zero, for example 1 * 4 - 2 * 2, and can't be
    // inverted. The huge scale keeps single coordinates within float range, about 2e32 for 210,
    // but a product of two of them overflows.
    const Case cases[] = {
        {"singular matrix, stroked", {VectorImage::Stroke, Math::Matrix(1, 1, 1, 1, 0, 0)}, mixed, false},
        {"zero matrix, filled", {VectorImage::Fill, Math::Matrix(0, 0, 0, 0, 3, 3)}, mixed, false},
        {"singular matrix under a clip", {VectorImage::Fill, Math::Matrix(1, 2, 2, 4, 0, 0)}, mixed, true},
        {"non-finite matrix", {VectorImage::Fill, Math::Matrix(nan, 0, 0, inf, 0, 0)}, mixed, true},
        {"non-finite coordinates", {VectorImage::Stroke},
            [&](VectorImage& v) {
                // NaN compares false with everything, so a test for a straight edge or a minimum
                // can take an unexpected branch, while infinities turn into NaN when subtracted
                // from each other.
                v.MoveTo(nan, 0);
                v.LineTo(inf, 0);
                v.LineTo(0, -inf);
                v.CurveTo(nan, nan, 1, 1, 2, 2);
                v.AppendRect(0, 0, inf, nan);
            },
            true, false},
        {"huge finite coordinates", {VectorImage::Fill, Math::Matrix(1e30f, 0, 0, 1e30f, 0, 0)}, mixed, true},
        {"coincident curve points", {VectorImage::Fill},
            [](VectorImage& v) {
                v.MoveTo(5, 5);
                v.CurveTo(5, 5, 5, 5, 5, 5);
                v.CurveToV(5, 5, 5, 5);
                v.ClosePath();
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawing = Drawing(c.setup, c.path);
        if (c.clip)
            ClipTo(*drawing, 0, 0, 150, 150);
        // No result is expected beyond finite primitives and parts, and that the run comes to an
        // end.
        Analyse(drawing, c.finite);
    }
}

TEST(VectorAnalysisBadInputTest, AClipOfNoAreaLeavesAnEmptyPath)
{
    auto drawing = Drawing(VectorImage::Fill, [](VectorImage& v) { v.AppendRect(0, 0, 100, 100); });
    // The clip is a rectangle of width 0, which lets nothing of the square through.
    ClipTo(*drawing, 10, 10, 0, 50);
    // Cutting everything away is a success, not a refusal.
    ASSERT_TRUE(Converter::ApplyClipPaths(*drawing, true));
    EXPECT_EQ(Kinds(*drawing), "");
    // An empty path counts as straight, because it has nothing that isn't. A caller that gets 3
    // must therefore be prepared for a drawing without primitives.
    EXPECT_EQ(Converter::VectorImageChecker(drawing).Classify(), 3);
    EXPECT_EQ(Describe(Converter::ExtractPrimitives(drawing)), "");
}

TEST(VectorAnalysisBadInputTest, APathOfTwoHundredThousandSegments)
{
    for (bool clipped : {false, true}) {
        auto drawing = Drawing(VectorImage::Stroke, [](VectorImage& v) {
            v.MoveTo(0, 0);
            for (int i = 1; i <= 200000; ++i) {
                // The points stay small, x from 0 to 999 and y from 0 to 6, so the load comes from
                // the number of elements and not from their size. One element in three is a curve,
                // which makes the path switch between curved and straight all the way through.
                const float x = float(i % 1000);
                if (i % 3 == 0)
                    v.CurveTo(x, 1, x + 1, 2, x + 2, float(i % 7));
                else
                    v.LineTo(x, float(i % 7));
            }
        });
        if (clipped) {
            // The clip covers 100 to 600 by 0 to 5 and really cuts the path, so it can't be passed
            // over as one that holds the drawing.
            ClipTo(*drawing, 100, 0, 500, 5);
            // Too many elements to cut: left as it is, to be taken for a picture.
            EXPECT_FALSE(Converter::ApplyClipPaths(*drawing, true));
        }
        // Analyse tries the clip again, is refused again, and then runs the remaining steps over
        // the full path. They have to cope with this length in both rounds.
        Analyse(drawing, true);
    }
}

} // namespace vector_analysis_test
