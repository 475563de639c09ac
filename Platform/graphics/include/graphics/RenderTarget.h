// A render target drawing into a bitmap through Cairo, with a state stack
// (transform, clip, blend mode, interpolation, masks) and layers.
//
// The current transform maps user space to device pixels and applies to
// geometries, rectangles and bitmaps drawn; never to brushes, whose own
// matrices are absolute. A transform that cannot be inverted (singular or not
// finite) makes drawing calls draw nothing, and clips made under it clip
// everything, until the transform is set again or the state is popped.
//
// Masks set in a state multiply with each other and stay until that state is
// popped; opacity and shape masks act alike here (the mask's value scales
// what is painted). A layer collects what is drawn between BeginLayer and
// EndLayer and composites it, clipped to its bounds, with its opacity and the
// blend mode and masks in force at BeginLayer. A layer starts transparent
// (isolated), except a non-isolated knockout layer, which starts from what
// lies under it and replaces that, in proportion to its opacity and masks,
// when it ends. In a knockout layer each drawing is composited (with its
// blend mode, opacity and masks) onto the layer's initial backdrop, not onto
// earlier drawings, and that result replaces what the layer holds under the
// drawing's shape (its coverage and stencils), so later elements knock out
// earlier ones; at anti-aliased edges the two mix by coverage.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct _cairo;
struct _cairo_pattern;
struct _cairo_surface;

namespace graphics {

class Bitmap;
class Brush;
class Geometry;

class RenderTarget {
public:
    // A target drawing into `bitmap`. Premultiplied 32-bit and alpha bitmaps
    // are drawn into directly; the others through a 32-bit copy written back
    // (converted) at EndPaint.
    static int32_t CreateForBitmap(std::shared_ptr<Bitmap> bitmap, std::shared_ptr<RenderTarget>* out);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::shared_ptr<Bitmap>& GetBitmap() const { return bitmap_; }

    // Fills everything inside the clip with the colour, replacing what was
    // there (no blend, no mask).
    int32_t Clear(uint32_t color);
    // Drawing may go on outside a Begin/End pair; EndPaint makes what was
    // drawn visible in the bitmap, BeginPaint picks up changes made to the
    // bitmap's pixels since.
    int32_t BeginPaint();
    int32_t EndPaint();

    int32_t PushState();
    // kWrongState without a matching PushState (or with a layer open above it).
    int32_t PopState();

    GMatrix GetTransform() const { return state_.transform; }
    // Null: identity.
    int32_t SetTransform(const GMatrix* matrix);
    // `matrix` applied first, then the current transform.
    int32_t MultiplyTransform(const GMatrix& matrix);
    int32_t TranslateTransform(float dx, float dy);
    int32_t SetInterpolationMode(int32_t mode);
    int32_t SetBlendMode(int32_t mode);
    // Accepted and without effect: glyphs are drawn as outlines like any path.
    int32_t SetRenderOption(int32_t option);
    int32_t SetOpacityMask(int32_t mode, std::shared_ptr<const Brush> brush);
    int32_t SetShapeMask(int32_t mode, std::shared_ptr<const Brush> brush);

    int32_t BeginLayer(const LayerParameters& parameters);
    int32_t EndLayer();

    int32_t FillGeometry(const Geometry& geometry, const Brush& brush);
    int32_t FillRectangle(const GRect& rect, const Brush& brush);
    // Width 0 draws a hairline: one device pixel wide whatever the transform.
    // Null parameters: miter joins, butt caps, miter limit 10, no dashes.
    int32_t StrokeGeometry(const Geometry& geometry, const Brush& brush, float width,
        const StrokeParameters* parameters);
    // Combine mode 0 (intersect) is the only one.
    int32_t ClipGeometry(const Geometry& geometry, int32_t combine);
    int32_t ClipRectangle(const GRect& rect, int32_t combine);
    // The bitmap's pixel (i, j) covers user space [i, i+1] x [j, j+1], drawn
    // with the interpolation mode in force.
    int32_t DrawBitmap(const Bitmap& bitmap, float opacity);

private:
    struct Mask {
        int32_t mode;
        std::shared_ptr<const Brush> brush;
    };
    // A rectangle of whole device pixels, [x0, x1) x [y0, y1).
    struct PixelBox {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
        int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
        bool Contains(const PixelBox& other) const
        {
            return x0 <= other.x0 && y0 <= other.y0 && x1 >= other.x1 && y1 >= other.y1;
        }
    };
    struct State {
        GMatrix transform;
        bool singular = false;
        int32_t blendMode = kBlendNormal;
        int32_t interpolation = kInterpolationGood;
        bool knockout = false;
        std::vector<Mask> masks;
        std::shared_ptr<_cairo_surface> combinedMask; // made on first use
        PixelBox combinedBox;                         // the device pixels it covers
        bool layer = false;                           // pushed by BeginLayer
        float layerOpacity = 1;
        // In a non-isolated knockout layer: the pixels it started from.
        std::shared_ptr<_cairo_surface> knockoutBackdrop;
        // In a layer that a knockout layer holds (and in the layers inside
        // it): the union of its elements' shapes, an alpha surface of device
        // pixels. The layer knocks out what it covers by its shape, not by
        // its alpha, which holds its elements' opacity as well.
        std::shared_ptr<_cairo_surface> shape;
    };

    RenderTarget() = default;
    void ApplyTransform();
    int32_t AddMask(int32_t mode, std::shared_ptr<const Brush> brush);
    static PixelBox CoveringBox(double x0, double y0, double x1, double y1);
    static PixelBox Intersect(const PixelBox& a, const PixelBox& b);
    template <class Extents>
    PixelBox DeviceBox(Extents extents) const;
    PixelBox ClipBox() const;
    _cairo_surface* CombinedMask(const PixelBox& needed, const PixelBox& clip);
    _cairo_surface* MaskProduct(const PixelBox& box, bool stencilsOnly) const;
    std::shared_ptr<_cairo_surface> CopyDevicePixels(const PixelBox& box) const;
    int32_t Replace(_cairo_pattern* pattern, float opacity);
    template <class Source, class Shape>
    int32_t KnockOut(Source&& source, Shape&& shape, bool ownShape);
    template <class Shape>
    int32_t KnockOutWithBrush(const Brush& brush, Shape&& shape);
    // Adds what `shape` covers (drawn with the source in place, under the
    // clip) to the layer's shape, when the layer keeps one.
    template <class Shape>
    void RecordShape(Shape&& shape);
    int32_t Check() const;
    template <class Body, class Outline = std::nullptr_t>
    int32_t Paint(const Brush* brush, Body&& body, Outline&& outline = nullptr);

    std::shared_ptr<Bitmap> bitmap_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool direct_ = false;
    _cairo_surface* surface_ = nullptr;
    _cairo* cr_ = nullptr;
    State state_;
    std::vector<State> saved_;
};

} // namespace graphics
