// A brush: a solid colour, a bitmap or a gradient. Every brush matrix maps
// brush space to device pixels: the render target's current transform is
// never applied to a brush.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstdint>
#include <memory>

struct _cairo_pattern;
struct _cairo_surface;

namespace graphics {

class Bitmap;
class Gradient;

class Brush {
public:
    enum class Kind { Solid, Bitmap, Gradient };

    static int32_t CreateSolid(uint32_t color, std::shared_ptr<Brush>* out);
    // Opacity 0..1; interpolation and extend modes of BitmapBrushProps. A
    // brush with opacity below 1 paints the bitmap as it was when the brush
    // was made; at opacity 1 it paints the bitmap as it is when drawn.
    static int32_t CreateBitmap(std::shared_ptr<Bitmap> bitmap, float opacity, const BitmapBrushProps& props,
        const GMatrix& matrix, std::shared_ptr<Brush>* out);
    // A null matrix is the identity (mesh vertices are already in pixels).
    static int32_t CreateGradient(std::shared_ptr<const Gradient> gradient, float opacity, const GMatrix* matrix,
        std::shared_ptr<Brush>* out);
    ~Brush();
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    Kind GetKind() const { return kind_; }
    uint32_t Color() const { return color_; }
    // A new source pattern for drawing in the user space that `ctm` maps to
    // device pixels; null when the brush paints nothing.
    _cairo_pattern* MakePattern(const GMatrix& ctm) const;

private:
    Brush() = default;

    Kind kind_ = Kind::Solid;
    uint32_t color_ = 0;
    GMatrix matrix_;
    float opacity_ = 1;
    BitmapBrushProps props_{};
    std::shared_ptr<Bitmap> bitmap_;
    _cairo_surface* faded_ = nullptr; // the bitmap with its opacity applied
    std::shared_ptr<const Gradient> gradient_;
};

} // namespace graphics
