/*
 * Builds solid, bitmap and gradient brushes and turns them into cairo patterns. Each create
 * function checks its input, fills a fresh object and hands it out only when complete, so a failed
 * call leaves the caller's pointer as it was. MakePattern is then given the current transform and
 * returns a new pattern that the caller must destroy, or null when none can be made. Opacity is
 * painted into a copy of a bitmap at creation, but is passed to a gradient each time a pattern is
 * made.
 */
#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Gradient.h>
#include <graphics/MatrixMath.h>

#include "CairoModes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace graphics {
namespace {

bool FiniteMatrix(const GMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

cairo_extend_t ExtendOf(int32_t mode)
{
    // A mode that is neither wrap nor mirror pads: points outside the bitmap take the nearest edge
    // pixel.
    switch (mode) {
    case kExtendWrap: return CAIRO_EXTEND_REPEAT;
    case kExtendMirror: return CAIRO_EXTEND_REFLECT;
    default: return CAIRO_EXTEND_PAD;
    }
}

} // namespace

Brush::~Brush()
{
    if (faded_ != nullptr) {
        cairo_surface_destroy(faded_);
    }
}

int32_t Brush::CreateSolid(uint32_t color, std::shared_ptr<Brush>* out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Brush> made(new (std::nothrow) Brush);
    if (!made) {
        return kFailed;
    }
    made->kind_ = Kind::Solid;
    made->color_ = color;
    *out = std::move(made);
    return kOk;
}

int32_t Brush::CreateBitmap(std::shared_ptr<Bitmap> bitmap, float opacity, const BitmapBrushProps& props,
    const GMatrix& matrix, std::shared_ptr<Brush>* out)
{
    if (out == nullptr || !bitmap || !std::isfinite(opacity) || !FiniteMatrix(matrix) || props.interpolationMode < 0
        || props.interpolationMode > kInterpolationGood || props.extendX < 0 || props.extendX > kExtendMirror
        || props.extendY < 0 || props.extendY > kExtendMirror) {
        return kBadParameter;
    }
    std::shared_ptr<Brush> made(new (std::nothrow) Brush);
    if (!made) {
        return kFailed;
    }
    made->kind_ = Kind::Bitmap;
    made->opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    made->props_ = props;
    made->matrix_ = matrix;
    // A surface pattern carries no opacity of its own, so the fading is painted into a copy. At
    // full opacity faded_ stays null and MakePattern uses the bitmap itself.
    if (made->opacity_ < 1) {
        // The bitmap as the brush paints it, made once.
        cairo_surface_t* source = bitmap->AcquireSurface();
        if (source == nullptr) {
            return kFailed;
        }
        made->faded_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->Width(), bitmap->Height());
        cairo_t* cr = cairo_create(made->faded_);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint_with_alpha(cr, made->opacity_);
        // Cairo errors stick to the context, so this one check also covers a failed surface or
        // source. On failure the shared pointer destroys the half-made brush, and its destructor
        // frees faded_.
        const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(source);
        if (!ok) {
            return kFailed;
        }
    }
    made->bitmap_ = std::move(bitmap);
    *out = std::move(made);
    return kOk;
}

int32_t Brush::CreateGradient(std::shared_ptr<const Gradient> gradient, float opacity, const GMatrix* matrix,
    std::shared_ptr<Brush>* out)
{
    if (out == nullptr || !gradient || !std::isfinite(opacity) || (matrix != nullptr && !FiniteMatrix(*matrix))) {
        return kBadParameter;
    }
    std::shared_ptr<Brush> made(new (std::nothrow) Brush);
    if (!made) {
        return kFailed;
    }
    made->kind_ = Kind::Gradient;
    made->opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    if (matrix != nullptr) {
        made->matrix_ = *matrix;
    }
    made->gradient_ = std::move(gradient);
    *out = std::move(made);
    return kOk;
}

cairo_pattern_t* Brush::MakePattern(const GMatrix& ctm) const
{
    if (kind_ == Kind::Solid) {
        // The color is 0xAARRGGBB, not premultiplied: 0x80FF0000 gives red 1.0 and alpha 128 /
        // 255, about 0.5. A solid color needs no matrix, hence the early return.
        return cairo_pattern_create_rgba(((color_ >> 16) & 0xFF) / 255.0, ((color_ >> 8) & 0xFF) / 255.0,
            (color_ & 0xFF) / 255.0, (color_ >> 24) / 255.0);
    }
    // Brush space to device is the brush's own matrix; the pattern takes
    // user space to brush space: the current transform, then the inverse.
    if (!MatrixMath::Invertible(matrix_)) {
        return nullptr;
    }
    cairo_matrix_t inverse = MatrixMath::ToCairo(matrix_);
    cairo_matrix_invert(&inverse);
    const cairo_matrix_t user = MatrixMath::ToCairo(ctm);
    cairo_matrix_t toBrush;
    // Cairo applies the first factor first. With a ctm that doubles and a brush matrix that shifts
    // by 10, user x = 8 goes to device 16 and then to brush 6.
    cairo_matrix_multiply(&toBrush, &user, &inverse);

    cairo_pattern_t* pattern = nullptr;
    if (kind_ == Kind::Bitmap) {
        // Both branches yield a reference owned here, so the single destroy below fits either; the
        // pattern holds its own.
        cairo_surface_t* surface = faded_ != nullptr ? cairo_surface_reference(faded_) : bitmap_->AcquireSurface();
        if (surface == nullptr) {
            return nullptr;
        }
        pattern = cairo_pattern_create_for_surface(surface);
        cairo_surface_destroy(surface);
        cairo_pattern_set_filter(pattern, CairoModes::Filter(props_.interpolationMode));
        // The library has one extend mode for both directions; x decides.
        cairo_pattern_set_extend(pattern, ExtendOf(props_.extendX));
    } else {
        pattern = gradient_->MakePattern(opacity_);
        if (pattern == nullptr) {
            return nullptr;
        }
    }
    cairo_pattern_set_matrix(pattern, &toBrush);
    // A pattern in an error state would put the drawing context in one.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return pattern;
}

} // namespace graphics
