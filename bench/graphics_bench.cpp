// Times the graphics layer against the same drawing made on Cairo directly,
// in one run: 100,000 small paths (a triangle with a curved side), each
// built, filled and stroked, and 1,000 bitmaps (64 x 64) drawn under varying
// scales. Prints the best of several runs of each and the layer's ratio.
//   graphics_bench [RUNS]
#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/RenderTarget.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace graphics;

// The canvas is kSize by kSize for both the layer and Cairo, and the shape and bitmap positions
// are drawn from ranges derived from it, so changing it moves the drawing as well.
constexpr int kSize = 1024;
constexpr int kPaths = 100000;
constexpr int kBitmaps = 1000;

// Keeps the shortest run, since interruptions by other work can only lengthen one. It needs at
// least one run: with none, the 1e30 start value would be returned as the time, which is why main
// clamps the argument to 1 or more.
double Best(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

struct Shape {
    float x, y, size;
    uint32_t fill, stroke;
};

// The fixed seed gives the same shapes on every start, and both sides draw this one list, so they
// face equal work. Positions stop 20 short of the canvas edge and sizes stay below 16, so a shape
// starting near 1004 ends near 1020 and its one-pixel outline still fits within 1024.
std::vector<Shape> Shapes()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0, kSize - 20);
    std::uniform_real_distribution<float> size(4, 16);
    std::vector<Shape> shapes;
    for (int i = 0; i < kPaths; ++i) {
        // Elements of a braced list are evaluated left to right, so the order of the random draws
        // is fixed. The 0xFF000000 mask makes both colours opaque, whatever the generator returns.
        shapes.push_back({place(random), place(random), size(random), 0xFF000000u | uint32_t(random() & 0xFFFFFF),
            0xFF000000u | uint32_t(random() & 0xFFFFFF)});
    }
    return shapes;
}

// Splits a colour with alpha in its top byte, then red, green and blue, into Cairo's 0 to 1
// components: 0xFF336699 becomes red 0.2, green 0.4, blue 0.6 and alpha 1.
void SetRgba(cairo_t* cr, uint32_t c)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
        (c >> 24) / 255.0);
}

// Must trace the same outline as the Geometry built in the layer's loop, point for point;
// otherwise the two timings would compare different drawings.
void CairoPath(cairo_t* cr, const Shape& s)
{
    cairo_move_to(cr, s.x, s.y);
    cairo_line_to(cr, s.x + s.size, s.y);
    cairo_curve_to(cr, s.x + s.size, s.y + s.size / 2, s.x + s.size / 2, s.y + s.size, s.x, s.y + s.size);
    cairo_close_path(cr);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<Shape> shapes = Shapes();

    std::shared_ptr<Bitmap> canvas;
    std::shared_ptr<RenderTarget> target;
    std::shared_ptr<Bitmap> image;
    // The order matters because the render target is made from the canvas; the short-circuit stops
    // at the first failure, so a target is not requested for a canvas that could not be made.
    if (Bitmap::Create(kSize, kSize, kFormatPargb32, &canvas) != kOk
        || RenderTarget::CreateForBitmap(canvas, &target) != kOk
        || Bitmap::Create(64, 64, kFormatBgr24, &image) != kOk) {
        std::fprintf(stderr, "cannot make the bitmaps\n");
        return 1;
    }
    BitmapLock lock{};
    image->Lock(nullptr, kLockWrite, &lock);
    for (uint32_t i = 0; i < lock.size; ++i) {
        // The cast keeps the low eight bits, so the pattern wraps: byte 36 holds 252 and byte 37
        // holds 3. Varied pixels give the interpolation something to blend.
        lock.data[i] = uint8_t(i * 7);
    }
    image->Unlock();
    StrokeParameters stroke{0, 0, 10, 0, {}, 0};

    // The geometry and both brushes are created inside the loop on purpose, so their construction
    // counts towards the layer's time just as path building counts towards Cairo's.
    const double layerPaths = Best(runs, [&] {
        target->Clear(0xFFFFFFFF);
        for (const Shape& s : shapes) {
            Geometry g;
            g.BeginFigure({s.x, s.y});
            g.LineTo({s.x + s.size, s.y});
            g.CurveTo({s.x + s.size, s.y + s.size / 2}, {s.x + s.size / 2, s.y + s.size}, {s.x, s.y + s.size});
            g.EndFigure(true);
            std::shared_ptr<Brush> fill;
            std::shared_ptr<Brush> line;
            Brush::CreateSolid(s.fill, &fill);
            Brush::CreateSolid(s.stroke, &line);
            target->PushState();
            target->FillGeometry(g, *fill);
            target->StrokeGeometry(g, *line, 1, &stroke);
            target->PopState();
        }
        // Finishing the paint belongs to the timed work, as the surface flush does on the Cairo
        // side.
        target->EndPaint();
    });

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    const double cairoPaths = Best(runs, [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape& s : shapes) {
            cairo_save(cr);
            CairoPath(cr, s);
            SetRgba(cr, s.fill);
            cairo_fill(cr);
            // cairo_fill consumes the current path, so it has to be built again; without this call
            // the stroke would have nothing to draw.
            CairoPath(cr, s);
            SetRgba(cr, s.stroke);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
    });

    // The same bitmap drawn at scales from 0.5 to 2.5, interpolated.
    const auto scaleOf = [](int i) { return 0.5f + float(i % 20) / 10; };
    const double layerBitmaps = Best(runs, [&] {
        target->Clear(0xFFFFFFFF);
        for (int i = 0; i < kBitmaps; ++i) {
            const float scale = scaleOf(i);
            // Offsets stay below 1024 - 160 = 864. The largest scale is 0.5 + 1.9 = 2.4, which
            // makes the 64-pixel bitmap 153.6 wide, so even at offset 863 it ends before 1017 and
            // is not clipped. Bitmap 30, for example, lands at x = 1110 % 864 = 246.
            const GMatrix m{scale, 0, 0, scale, float((i * 37) % (kSize - 160)), float((i * 53) % (kSize - 160))};
            target->PushState();
            target->SetTransform(&m);
            target->SetInterpolationMode(kInterpolationLinear);
            target->DrawBitmap(*image, 1);
            target->PopState();
        }
        target->EndPaint();
    });

    // Cairo draws the very pixels the layer drew. The surface is acquired once, outside the
    // timing, and is released below after its last use.
    cairo_surface_t* source = image->AcquireSurface();
    const double cairoBitmaps = Best(runs, [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int i = 0; i < kBitmaps; ++i) {
            const double scale = scaleOf(i);
            cairo_save(cr);
            // Translation comes before scaling so that the offset is in canvas pixels, as in the
            // layer's matrix; in the other order the offset would be multiplied by the scale.
            cairo_translate(cr, (i * 37) % (kSize - 160), (i * 53) % (kSize - 160));
            cairo_scale(cr, scale, scale);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
            // Beyond the bitmap's border the edge pixels repeat, so bilinear sampling there does
            // not mix in transparency. The 64 by 64 rectangle below bounds what gets painted.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            // The context holds its own reference after cairo_set_source, so this drops only the
            // local one.
            cairo_pattern_destroy(pattern);
            cairo_rectangle(cr, 0, 0, 64, 64);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
    });
    cairo_surface_destroy(source);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    std::printf("%d paths filled and stroked: layer %.3f s, cairo %.3f s, ratio %.2f\n", kPaths, layerPaths, cairoPaths,
        layerPaths / cairoPaths);
    std::printf("%d bitmaps drawn: layer %.3f s, cairo %.3f s, ratio %.2f\n", kBitmaps, layerBitmaps, cairoBitmaps,
        layerBitmaps / cairoBitmaps);
    // The combined ratio divides summed times, so the slower test weighs more than it would in a
    // mean of the two ratios.
    std::printf("together: layer %.3f s, cairo %.3f s, ratio %.2f\n", layerPaths + layerBitmaps,
        cairoPaths + cairoBitmaps, (layerPaths + layerBitmaps) / (cairoPaths + cairoBitmaps));
    return 0;
}
