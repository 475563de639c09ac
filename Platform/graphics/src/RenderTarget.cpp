#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/MatrixMath.h>
#include <graphics/PixelConverter.h>
#include <graphics/RenderTarget.h>

#include "CairoModes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

namespace graphics {
namespace {

// Blend modes in the order of BlendMode.
constexpr cairo_operator_t kOperators[kBlendModeCount] = {CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_MULTIPLY,
    CAIRO_OPERATOR_SCREEN, CAIRO_OPERATOR_OVERLAY, CAIRO_OPERATOR_DARKEN, CAIRO_OPERATOR_LIGHTEN,
    CAIRO_OPERATOR_COLOR_BURN, CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_HARD_LIGHT, CAIRO_OPERATOR_SOFT_LIGHT,
    CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION, CAIRO_OPERATOR_HSL_HUE, CAIRO_OPERATOR_HSL_SATURATION,
    CAIRO_OPERATOR_HSL_COLOR, CAIRO_OPERATOR_HSL_LUMINOSITY};

bool Finite(const GRect& r)
{
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

bool Finite(const GMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
        && std::isfinite(m.f);
}

void AppendRect(cairo_t* cr, const GRect& r)
{
    cairo_rectangle(cr, std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::fabs(r.x1 - r.x0), std::fabs(r.y1 - r.y0));
}

void ClipEverything(cairo_t* cr)
{
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

// The drawing library samples a bitmap through a fixed-point transform
// (16.16): a bitmap brush that maps one device pixel onto more than 32,767
// of its pixels cannot be drawn, and trying puts the context in an error
// state for good. Such a bitmap is seen at a scale where all of it blends
// into each pixel: it is painted in its average colour instead.
constexpr double kMostSamplesPerPixel = 32767;

cairo_pattern_t* AverageColour(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (data == nullptr || width <= 0 || height <= 0
        || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        return nullptr;
    }
    double sum[4] = {0, 0, 0, 0};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t p = format == CAIRO_FORMAT_RGB24 ? row[x] | 0xFF000000u : row[x];
            for (int c = 0; c < 4; ++c) {
                sum[c] += (p >> (8 * c)) & 0xFF;
            }
        }
    }
    const double n = double(width) * double(height) * 255;
    const double alpha = sum[3] / n;
    if (alpha <= 0) {
        return cairo_pattern_create_rgba(0, 0, 0, 0);
    }
    // Premultiplied sums: the colour is their share of the alpha.
    return cairo_pattern_create_rgba(sum[2] / n / alpha, sum[1] / n / alpha, sum[0] / n / alpha, alpha);
}

// `pattern`, or its bitmap's average colour when the library cannot sample
// the bitmap at the scale `transform` (user space to device) draws it.
cairo_pattern_t* Drawable(cairo_pattern_t* pattern, const GMatrix& transform)
{
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_type(pattern) != CAIRO_PATTERN_TYPE_SURFACE
        || cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return pattern;
    }
    cairo_matrix_t toDevice = MatrixMath::ToCairo(transform);
    if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) {
        return pattern;
    }
    cairo_matrix_t toPattern;
    cairo_pattern_get_matrix(pattern, &toPattern);
    cairo_matrix_t fromDevice;
    cairo_matrix_multiply(&fromDevice, &toDevice, &toPattern);
    const double largest = std::max({std::fabs(fromDevice.xx), std::fabs(fromDevice.yx), std::fabs(fromDevice.xy),
        std::fabs(fromDevice.yy)});
    if (largest < kMostSamplesPerPixel) {
        return pattern;
    }
    cairo_pattern_t* average = AverageColour(surface);
    if (average == nullptr) {
        return pattern;
    }
    cairo_pattern_destroy(pattern);
    return average;
}

} // namespace

int32_t RenderTarget::CreateForBitmap(std::shared_ptr<Bitmap> bitmap, std::shared_ptr<RenderTarget>* out)
{
    if (out == nullptr || !bitmap) {
        return kBadParameter;
    }
    std::shared_ptr<RenderTarget> made(new (std::nothrow) RenderTarget);
    if (!made) {
        return kFailed;
    }
    made->width_ = bitmap->Width();
    made->height_ = bitmap->Height();
    const int32_t format = bitmap->Format();
    if (format == kFormatPargb32 || format == kFormatAlpha8) {
        made->direct_ = true;
        made->surface_ = cairo_image_surface_create_for_data(bitmap->Data(),
            format == kFormatPargb32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, made->width_, made->height_,
            bitmap->Stride());
    } else {
        made->surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, made->width_, made->height_);
    }
    if (cairo_surface_status(made->surface_) != CAIRO_STATUS_SUCCESS) {
        return kFailed;
    }
    made->bitmap_ = std::move(bitmap);
    if (!made->direct_) {
        made->BeginPaint();
    }
    made->cr_ = cairo_create(made->surface_);
    if (cairo_status(made->cr_) != CAIRO_STATUS_SUCCESS) {
        return kFailed;
    }
    *out = std::move(made);
    return kOk;
}

RenderTarget::~RenderTarget()
{
    if (cr_ != nullptr) {
        EndPaint();
        cairo_destroy(cr_);
    }
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

int32_t RenderTarget::Check() const
{
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS ? kOk : kFailed;
}

int32_t RenderTarget::BeginPaint()
{
    if (!direct_) {
        cairo_surface_flush(surface_);
        bitmap_->ReadPremultiplied(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)),
            cairo_image_surface_get_stride(surface_) / 4);
        cairo_surface_mark_dirty(surface_);
    }
    return kOk;
}

int32_t RenderTarget::EndPaint()
{
    cairo_surface_flush(surface_);
    if (direct_) {
        bitmap_->Touched();
    } else {
        bitmap_->WritePremultiplied(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_)),
            cairo_image_surface_get_stride(surface_) / 4);
    }
    return Check();
}

int32_t RenderTarget::Clear(uint32_t color)
{
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
        (color >> 24) / 255.0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    return Check();
}

int32_t RenderTarget::PushState()
{
    try {
        saved_.push_back(state_);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    saved_.back().layer = false;
    cairo_save(cr_);
    return kOk;
}

int32_t RenderTarget::PopState()
{
    if (saved_.empty() || saved_.back().layer) {
        return kWrongState;
    }
    state_ = std::move(saved_.back());
    saved_.pop_back();
    cairo_restore(cr_);
    return Check();
}

void RenderTarget::ApplyTransform()
{
    // The library's context is never given a matrix it cannot invert: that
    // would put it in an error state for good.
    state_.singular = !MatrixMath::Invertible(state_.transform);
    if (!state_.singular) {
        const cairo_matrix_t m = MatrixMath::ToCairo(state_.transform);
        cairo_set_matrix(cr_, &m);
    }
}

int32_t RenderTarget::SetTransform(const GMatrix* matrix)
{
    if (matrix != nullptr && !Finite(*matrix)) {
        return kBadParameter;
    }
    state_.transform = matrix != nullptr ? *matrix : GMatrix{};
    ApplyTransform();
    return kOk;
}

int32_t RenderTarget::MultiplyTransform(const GMatrix& matrix)
{
    if (!Finite(matrix)) {
        return kBadParameter;
    }
    state_.transform = MatrixMath::Multiply(matrix, state_.transform);
    ApplyTransform();
    return kOk;
}

int32_t RenderTarget::TranslateTransform(float dx, float dy)
{
    return MultiplyTransform(GMatrix{1, 0, 0, 1, dx, dy});
}

int32_t RenderTarget::SetInterpolationMode(int32_t mode)
{
    if (mode < kInterpolationNearest || mode > kInterpolationGood) {
        return kBadParameter;
    }
    state_.interpolation = mode;
    return kOk;
}

int32_t RenderTarget::SetBlendMode(int32_t mode)
{
    if (mode < 0 || mode >= kBlendModeCount) {
        return kBadParameter;
    }
    state_.blendMode = mode;
    return kOk;
}

int32_t RenderTarget::SetRenderOption(int32_t)
{
    return kOk;
}

int32_t RenderTarget::AddMask(int32_t mode, std::shared_ptr<const Brush> brush)
{
    if (!brush || mode < kMaskAlpha || mode > kMaskLuminosity) {
        return kBadParameter;
    }
    try {
        state_.masks.push_back(Mask{mode, std::move(brush)});
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    state_.combinedMask.reset();
    return kOk;
}

int32_t RenderTarget::SetOpacityMask(int32_t mode, std::shared_ptr<const Brush> brush)
{
    return AddMask(mode, std::move(brush));
}

int32_t RenderTarget::SetShapeMask(int32_t mode, std::shared_ptr<const Brush> brush)
{
    return AddMask(mode, std::move(brush));
}

// Whole device pixels that cover the device rectangle [x0, x1] x [y0, y1],
// with one pixel to spare for anti-aliased edges.
RenderTarget::PixelBox RenderTarget::CoveringBox(double x0, double y0, double x1, double y1)
{
    constexpr double kFar = 1 << 30;
    PixelBox box;
    if (!(x0 <= x1 && y0 <= y1)) {
        return box;
    }
    box.x0 = int32_t(std::clamp(std::floor(x0) - 1, -kFar, kFar));
    box.y0 = int32_t(std::clamp(std::floor(y0) - 1, -kFar, kFar));
    box.x1 = int32_t(std::clamp(std::ceil(x1) + 1, -kFar, kFar));
    box.y1 = int32_t(std::clamp(std::ceil(y1) + 1, -kFar, kFar));
    return box;
}

RenderTarget::PixelBox RenderTarget::Intersect(const RenderTarget::PixelBox& a, const RenderTarget::PixelBox& b)
{
    return PixelBox{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The whole device pixels covering what `extents` (cairo_clip_extents,
// cairo_fill_extents) measures in the context.
template <class Extents>
RenderTarget::PixelBox RenderTarget::DeviceBox(Extents extents) const
{
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    cairo_identity_matrix(cr_);
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    extents(cr_, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr_, &saved);
    return CoveringBox(x0, y0, x1, y1);
}

// The device pixels the clip leaves open, within the target.
RenderTarget::PixelBox RenderTarget::ClipBox() const
{
    return Intersect(DeviceBox(cairo_clip_extents), PixelBox{0, 0, width_, height_});
}

namespace {

// True for a bitmap pattern drawn smaller than its samples in both
// directions: more than one sample a device pixel along either axis.
bool ShrunkBitmap(cairo_pattern_t* pattern)
{
    if (cairo_pattern_get_type(pattern) != CAIRO_PATTERN_TYPE_SURFACE) {
        return false;
    }
    // The pattern's matrix takes device space to the bitmap's samples.
    cairo_matrix_t m;
    cairo_pattern_get_matrix(pattern, &m);
    return std::hypot(m.xx, m.yx) > 1 && std::hypot(m.xy, m.yy) > 1;
}

} // namespace

// The product of the state's masks over the device pixels of `needed` (at
// least), as an alpha surface whose pixel (0, 0) is device pixel
// (combinedBox.x0, combinedBox.y0). Building it costs in proportion to its
// area, so it covers only what a drawing can touch; a drawing that needs a
// large part of the clip gets the whole clip box, which later drawings under
// the same masks then reuse.
cairo_surface_t* RenderTarget::CombinedMask(const PixelBox& needed, const PixelBox& clip)
{
    if (state_.combinedMask && state_.combinedBox.Contains(needed)) {
        return state_.combinedMask.get();
    }
    const PixelBox box = needed.Area() * 4 >= clip.Area() ? clip : needed;
    cairo_surface_t* combined = MaskProduct(box, false);
    if (combined == nullptr) {
        return nullptr;
    }
    state_.combinedMask.reset(combined, cairo_surface_destroy);
    state_.combinedBox = box;
    return combined;
}

// The product of the state's masks (only the stencils with `stencilsOnly`)
// over `box`, as a new alpha surface whose pixel (0, 0) is device pixel
// (box.x0, box.y0); null when it cannot be made.
cairo_surface_t* RenderTarget::MaskProduct(const PixelBox& box, bool stencilsOnly) const
{
    const int32_t width = box.x1 - box.x0;
    const int32_t height = box.y1 - box.y0;
    cairo_surface_t* combined = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(combined) != CAIRO_STATUS_SUCCESS
        || cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(combined);
        cairo_surface_destroy(scratch);
        return nullptr;
    }
    cairo_surface_flush(combined);
    uint8_t* out = cairo_image_surface_get_data(combined);
    const int outStride = cairo_image_surface_get_stride(combined);
    for (int32_t y = 0; y < height; ++y) {
        std::fill_n(out + size_t(y) * size_t(outStride), size_t(width), uint8_t(255));
    }
    for (const Mask& mask : state_.masks) {
        if (stencilsOnly && mask.mode != kMaskStencil) {
            continue;
        }
        cairo_t* cr = cairo_create(scratch);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Mask brushes are placed by their own matrices, in device pixels;
        // the scratch surface starts at the box's corner.
        cairo_translate(cr, -box.x0, -box.y0);
        if (cairo_pattern_t* pattern = mask.brush->MakePattern(GMatrix{})) {
            if (mask.mode == kMaskStencil && ShrunkBitmap(pattern)) {
                // A shrunk stencil covers nothing beyond its bitmap: its edge
                // samples are averaged with empty space rather than repeated,
                // so the pixels along its edges get the share of it they hold,
                // as other renderers draw bitmap glyphs. A stretched one keeps
                // its edges, so that a one-sample stencil drawn as a rule
                // stays even to its ends.
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
            }
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            cairo_pattern_destroy(pattern);
        }
        cairo_destroy(cr);
        cairo_surface_flush(scratch);
        const uint8_t* in = cairo_image_surface_get_data(scratch);
        const int inStride = cairo_image_surface_get_stride(scratch);
        for (int32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(in + size_t(y) * size_t(inStride));
            uint8_t* target = out + size_t(y) * size_t(outStride);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t value = mask.mode == kMaskLuminosity ? PixelConverter::Luminosity(row[x]) : row[x] >> 24;
                target[x] = uint8_t((target[x] * value + 127) / 255);
            }
        }
    }
    cairo_surface_destroy(scratch);
    cairo_surface_mark_dirty(combined);
    return combined;
}

// Runs a drawing with the state's blend mode and masks: the body sets the
// path and paints; with masks it paints into a group that is then
// composited through the combined mask. Both the group and the mask cover
// only the device pixels the drawing can touch: the clip's box, narrowed to
// the outline's box when the drawing fills an outline (`outline` sets that
// path without painting it), or to the box of a stroke's path grown by the
// reach its `outline` answers.
template <class Body, class Outline>
int32_t RenderTarget::Paint(const Brush* brush, Body&& body, Outline&& outline)
{
    if (state_.singular) {
        return kOk;
    }
    cairo_pattern_t* pattern = nullptr;
    if (brush != nullptr) {
        pattern = brush->MakePattern(state_.transform);
        if (pattern == nullptr) {
            return kOk;
        }
        pattern = Drawable(pattern, state_.transform);
    }
    cairo_surface_t* mask = nullptr;
    PixelBox box;
    if (!state_.masks.empty()) {
        const PixelBox clip = ClipBox();
        box = clip;
        if constexpr (!std::is_same_v<std::decay_t<Outline>, std::nullptr_t>) {
            if constexpr (std::is_same_v<std::invoke_result_t<Outline&>, double>) {
                // A stroke: its outline sets the path and answers how far
                // past the path's points the pen reaches, in device pixels.
                const double reach = outline();
                box = Intersect(box, DeviceBox([reach](cairo_t* cr, double* x0, double* y0, double* x1, double* y1) {
                    cairo_path_extents(cr, x0, y0, x1, y1);
                    *x0 -= reach;
                    *y0 -= reach;
                    *x1 += reach;
                    *y1 += reach;
                }));
            } else {
                outline();
                box = Intersect(box, DeviceBox(cairo_fill_extents));
            }
            cairo_new_path(cr_);
        }
        if (box.Empty()) {
            if (pattern != nullptr) {
                cairo_pattern_destroy(pattern);
            }
            return Check();
        }
        mask = CombinedMask(box, clip);
        if (mask == nullptr) {
            if (pattern != nullptr) {
                cairo_pattern_destroy(pattern);
            }
            return kFailed;
        }
    }
    const cairo_operator_t op = kOperators[state_.blendMode];
    if (mask != nullptr) {
        // A clip on whole pixels changes no pixel inside it and keeps the
        // group as small as the box.
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        cairo_clip(cr_);
        ApplyTransform();
        cairo_push_group(cr_);
    } else {
        cairo_set_operator(cr_, op);
    }
    if (pattern != nullptr) {
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
    }
    body();
    if (mask != nullptr) {
        cairo_pop_group_to_source(cr_);
        cairo_set_operator(cr_, op);
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, mask, state_.combinedBox.x0, state_.combinedBox.y0);
        cairo_restore(cr_);
    }
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    return Check();
}

// A drawing in a knockout layer. The element is composited, with its blend
// mode and through the masks, onto the layer's initial backdrop (nothing in
// an isolated layer, a copy of what lay under a non-isolated one); that
// result replaces what the layer holds in proportion to the element's
// shape: its coverage times its stencils. Its opacity (alpha, soft masks)
// is not shape: a half-transparent element knocks out what lies under it
// in full. `source` sets the element's colour and paints it over the whole
// clip; `shape` paints the element's outline with the source in place.
// With `ownShape` (a group composited into the layer) the element's alpha is
// its shape and it is composited as it is, without the backdrop.
template <class Source, class Shape>
int32_t RenderTarget::KnockOut(Source&& source, Shape&& shape, bool ownShape)
{
    const PixelBox box = ClipBox();
    if (box.Empty()) {
        return Check();
    }
    cairo_surface_t* mask = nullptr;
    if (!state_.masks.empty()) {
        mask = CombinedMask(box, box);
        if (mask == nullptr) {
            return kFailed;
        }
    }
    const bool stencils =
        std::any_of(state_.masks.begin(), state_.masks.end(), [](const Mask& m) { return m.mode == kMaskStencil; });
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> stencil(stencils ? MaskProduct(box, true)
                                                                                        : nullptr,
        cairo_surface_destroy);
    if (stencils && !stencil) {
        return kFailed;
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr_);

    cairo_push_group(cr_);
    if (state_.knockoutBackdrop && !ownShape) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr_, state_.knockoutBackdrop.get(), 0, 0);
        cairo_paint(cr_);
    }
    cairo_set_operator(cr_, kOperators[state_.blendMode]);
    ApplyTransform();
    if (mask != nullptr) {
        cairo_push_group(cr_);
        source();
        cairo_pop_group_to_source(cr_);
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, mask, state_.combinedBox.x0, state_.combinedBox.y0);
    } else {
        source();
    }
    cairo_pattern_t* element = cairo_pop_group(cr_);

    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    ApplyTransform();
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    shape();
    if (stencil) {
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(cr_, stencil.get(), box.x0, box.y0);
        cairo_paint(cr_);
    }
    cairo_pattern_t* coverage = cairo_pop_group(cr_);

    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    cairo_mask(cr_, coverage);
    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
    cairo_set_source(cr_, element);
    if (ownShape) {
        cairo_paint(cr_);
    } else {
        cairo_mask(cr_, coverage);
    }
    cairo_pattern_destroy(coverage);
    cairo_pattern_destroy(element);
    cairo_restore(cr_);
    return Check();
}

// A brush's drawing in a knockout layer; `shape` draws the outline with the
// source in place.
template <class Shape>
int32_t RenderTarget::KnockOutWithBrush(const Brush& brush, Shape&& shape)
{
    if (state_.singular) {
        return kOk;
    }
    cairo_pattern_t* pattern = brush.MakePattern(state_.transform);
    if (pattern == nullptr) {
        return kOk;
    }
    pattern = Drawable(pattern, state_.transform);
    const int32_t status = KnockOut(
        [&] {
            cairo_set_source(cr_, pattern);
            cairo_paint(cr_);
        },
        shape, false);
    cairo_pattern_destroy(pattern);
    return status;
}

template <class Shape>
void RenderTarget::RecordShape(Shape&& shape)
{
    if (!state_.shape || state_.singular) {
        return;
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    ApplyTransform();
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    shape();
    cairo_identity_matrix(cr_);
    cairo_pattern_t* drawn = cairo_pop_group(cr_);
    cairo_restore(cr_);
    cairo_t* into = cairo_create(state_.shape.get());
    cairo_set_source(into, drawn);
    cairo_paint(into);
    cairo_destroy(into);
    cairo_pattern_destroy(drawn);
}

int32_t RenderTarget::FillGeometry(const Geometry& geometry, const Brush& brush)
{
    const auto outline = [&] {
        cairo_new_path(cr_);
        geometry.AppendTo(cr_);
        cairo_set_fill_rule(cr_, CairoModes::FillRule(geometry.FillRule()));
    };
    const auto fill = [&] {
        outline();
        cairo_fill(cr_);
    };
    RecordShape(fill);
    if (state_.knockout) {
        return KnockOutWithBrush(brush, fill);
    }
    return Paint(&brush, fill, outline);
}

int32_t RenderTarget::FillRectangle(const GRect& rect, const Brush& brush)
{
    if (!Finite(rect)) {
        return kBadParameter;
    }
    const auto outline = [&] {
        cairo_new_path(cr_);
        AppendRect(cr_, rect);
    };
    const auto fill = [&] {
        outline();
        cairo_fill(cr_);
    };
    RecordShape(fill);
    if (state_.knockout) {
        return KnockOutWithBrush(brush, fill);
    }
    return Paint(&brush, fill, outline);
}

int32_t RenderTarget::StrokeGeometry(const Geometry& geometry, const Brush& brush, float width,
    const StrokeParameters* parameters)
{
    if (!std::isfinite(width)) {
        return kBadParameter;
    }
    width = std::fabs(width);
    StrokeParameters p{0, 0, 10, 0, {}, 0};
    if (parameters != nullptr) {
        p = *parameters;
    }
    // Dashes the library would refuse (negative, not finite, all zero) draw
    // the line solid.
    double dashes[11];
    int count = std::clamp(p.dashCount, 0, 11);
    double total = 0;
    for (int i = 0; i < count; ++i) {
        dashes[i] = p.dashes[i];
        if (!std::isfinite(p.dashes[i]) || p.dashes[i] < 0) {
            count = 0;
            break;
        }
        total += dashes[i];
    }
    if (total <= 0 || !std::isfinite(p.dashPhase)) {
        count = 0;
    }
    const double miter = std::isfinite(p.miterLimit) ? std::max(1.0f, p.miterLimit) : 10.0;
    const auto stroke = [&] {
        cairo_new_path(cr_);
        geometry.AppendTo(cr_);
        cairo_set_line_cap(cr_,
            p.lineCap == 1       ? CAIRO_LINE_CAP_ROUND
                : p.lineCap == 2 ? CAIRO_LINE_CAP_SQUARE
                                 : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_,
            p.lineJoin == 1       ? CAIRO_LINE_JOIN_ROUND
                : p.lineJoin == 2 ? CAIRO_LINE_JOIN_BEVEL
                                  : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr_, miter);
        if (width > 0) {
            cairo_set_line_width(cr_, width);
            cairo_set_dash(cr_, dashes, count, count > 0 ? p.dashPhase : 0);
            cairo_stroke(cr_);
            return;
        }
        // A hairline: one device pixel, not anti-aliased, with its dashes
        // scaled from user space to device pixels.
        const GMatrix& m = state_.transform;
        const double scale = std::sqrt(std::fabs(double(m.a) * m.d - double(m.b) * m.c));
        for (int i = 0; i < count; ++i) {
            dashes[i] *= scale;
        }
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_line_width(cr_, 1);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_dash(cr_, dashes, count, count > 0 ? p.dashPhase * scale : 0);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    };
    RecordShape(stroke);
    if (state_.knockout) {
        return KnockOutWithBrush(brush, stroke);
    }
    // How far the pen reaches past the path's points: half the width, out
    // to a miter's tip or a square cap's corner, under the transform's
    // largest stretch; a hairline one pixel. Two pixels more for smoothing.
    const auto reach = [&] {
        cairo_new_path(cr_);
        geometry.AppendTo(cr_);
        const GMatrix& m = state_.transform;
        const double stretch = std::sqrt(double(m.a) * m.a + double(m.b) * m.b + double(m.c) * m.c + double(m.d) * m.d);
        const double pen = width > 0 ? width / 2.0 * std::max(miter, 1.5) * stretch : 1.0;
        return pen + 2.0;
    };
    return Paint(&brush, stroke, reach);
}

int32_t RenderTarget::ClipGeometry(const Geometry& geometry, int32_t combine)
{
    if (combine != 0) {
        return kBadParameter;
    }
    if (state_.singular) {
        ClipEverything(cr_);
        return Check();
    }
    cairo_new_path(cr_);
    geometry.AppendTo(cr_);
    cairo_set_fill_rule(cr_, CairoModes::FillRule(geometry.FillRule()));
    cairo_clip(cr_);
    return Check();
}

int32_t RenderTarget::ClipRectangle(const GRect& rect, int32_t combine)
{
    if (combine != 0 || !Finite(rect)) {
        return kBadParameter;
    }
    if (state_.singular) {
        ClipEverything(cr_);
        return Check();
    }
    cairo_new_path(cr_);
    AppendRect(cr_, rect);
    cairo_clip(cr_);
    return Check();
}

int32_t RenderTarget::DrawBitmap(const Bitmap& bitmap, float opacity)
{
    if (!std::isfinite(opacity)) {
        return kBadParameter;
    }
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (state_.singular) {
        return kOk;
    }
    cairo_surface_t* surface = bitmap.AcquireSurface();
    if (surface == nullptr) {
        return kFailed;
    }
    const auto outline = [&] {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, bitmap.Width(), bitmap.Height());
    };
    const auto draw = [&] {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_filter(pattern, CairoModes::Filter(state_.interpolation));
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
        outline();
        if (opacity >= 1) {
            cairo_fill(cr_);
        } else {
            cairo_save(cr_);
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, opacity);
            cairo_restore(cr_);
        }
    };
    RecordShape([&] {
        outline();
        cairo_fill(cr_);
    });
    int32_t status = kOk;
    if (state_.knockout) {
        status = KnockOut(
            [&] {
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
                cairo_pattern_set_filter(pattern, CairoModes::Filter(state_.interpolation));
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                cairo_set_source(cr_, pattern);
                cairo_pattern_destroy(pattern);
                cairo_paint_with_alpha(cr_, opacity);
            },
            [&] {
                outline();
                cairo_fill(cr_);
            },
            false);
    } else {
        status = Paint(nullptr, draw, outline);
    }
    cairo_surface_destroy(surface);
    return status;
}

int32_t RenderTarget::BeginLayer(const LayerParameters& parameters)
{
    if (!Finite(parameters.bounds) || !std::isfinite(parameters.opacity)) {
        return kBadParameter;
    }
    try {
        saved_.push_back(state_);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    saved_.back().layer = true;
    saved_.back().layerOpacity = std::clamp(parameters.opacity, 0.0f, 1.0f);
    cairo_save(cr_);
    if (state_.singular) {
        ClipEverything(cr_);
    } else {
        cairo_new_path(cr_);
        AppendRect(cr_, parameters.bounds);
        cairo_clip(cr_);
    }
    // A non-isolated knockout layer starts from what lies under it, and its
    // elements composite onto that initial backdrop; a copy of it is kept.
    std::shared_ptr<cairo_surface_t> backdrop;
    if (parameters.knockout != 0 && parameters.isolated == 0 && !state_.singular) {
        backdrop = CopyDevicePixels(ClipBox());
    }
    cairo_push_group(cr_);
    if (backdrop) {
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr_, backdrop.get(), 0, 0);
        cairo_paint(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        ApplyTransform();
    }
    // A layer in a knockout layer keeps its shape apart from its pixels;
    // the layers inside it add to the same shape.
    if (state_.knockout && !state_.singular) {
        const PixelBox box = ClipBox();
        if (!box.Empty()) {
            cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, box.x1 - box.x0, box.y1 - box.y0);
            if (cairo_surface_status(shape) == CAIRO_STATUS_SUCCESS) {
                cairo_surface_set_device_offset(shape, -box.x0, -box.y0);
                state_.shape = std::shared_ptr<cairo_surface_t>(shape, cairo_surface_destroy);
            } else {
                cairo_surface_destroy(shape);
            }
        }
    }
    // Inside, drawing composites normally onto the layer; the blend mode and
    // masks of the state apply when the layer is composited.
    state_.blendMode = kBlendNormal;
    state_.masks.clear();
    state_.combinedMask.reset();
    state_.knockout = parameters.knockout != 0;
    state_.knockoutBackdrop = std::move(backdrop);
    return Check();
}

// The device pixels of `box` as they stand in the surface drawn into now
// (the innermost layer's), as a surface placed at the same device pixels.
std::shared_ptr<cairo_surface_t> RenderTarget::CopyDevicePixels(const PixelBox& box) const
{
    if (box.Empty()) {
        return nullptr;
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.x1 - box.x0, box.y1 - box.y0);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, cairo_get_group_target(cr_), -box.x0, -box.y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_set_device_offset(copy, -box.x0, -box.y0);
    return std::shared_ptr<cairo_surface_t>(copy, cairo_surface_destroy);
}

int32_t RenderTarget::EndLayer()
{
    if (saved_.empty() || !saved_.back().layer) {
        return kWrongState;
    }
    cairo_pattern_t* group = cairo_pop_group(cr_);
    // A layer that started from its backdrop holds the backdrop already:
    // it replaces what lies under it, in proportion to its opacity.
    const bool holdsBackdrop = state_.knockoutBackdrop != nullptr;
    std::shared_ptr<cairo_surface_t> ownShape = state_.shape;
    state_ = std::move(saved_.back());
    saved_.pop_back();
    state_.layer = false;
    if (ownShape == state_.shape) {
        ownShape.reset(); // the shape of an enclosing layer, added to as it was drawn
    }
    const float opacity = state_.layerOpacity;
    int32_t status = kOk;
    const auto paint = [&] {
        cairo_set_source(cr_, group);
        cairo_paint_with_alpha(cr_, opacity);
    };
    const auto shape = [&] {
        if (ownShape) {
            cairo_identity_matrix(cr_);
            cairo_set_source_surface(cr_, ownShape.get(), 0, 0);
        } else {
            cairo_set_source(cr_, group);
        }
        cairo_paint(cr_);
    };
    if (ownShape) {
        RecordShape(shape);
    }
    if (state_.singular) {
        status = kOk;
    } else if (state_.knockout) {
        // With its shape kept, the layer is an element like any other: put
        // over the knockout layer's backdrop, in place of what it covers.
        // Without (no room for it), its alpha stands for its shape.
        status = KnockOut(paint, shape, ownShape == nullptr);
    } else if (holdsBackdrop) {
        status = Replace(group, opacity);
    } else {
        status = Paint(nullptr, paint);
    }
    cairo_pattern_destroy(group);
    cairo_restore(cr_);
    return status != kOk ? status : Check();
}

// Puts the pattern in place of what lies under it, in proportion to
// `opacity` times the masks, within the clip.
int32_t RenderTarget::Replace(cairo_pattern_t* pattern, float opacity)
{
    ApplyTransform();
    cairo_set_source(cr_, pattern);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    if (state_.masks.empty()) {
        cairo_paint_with_alpha(cr_, opacity);
    } else {
        const PixelBox clip = ClipBox();
        cairo_surface_t* mask = clip.Empty() ? nullptr : CombinedMask(clip, clip);
        if (mask != nullptr) {
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
            cairo_set_source_rgba(cr_, 0, 0, 0, opacity);
            cairo_mask_surface(cr_, mask, state_.combinedBox.x0, state_.combinedBox.y0);
            cairo_pattern_t* share = cairo_pop_group(cr_);
            cairo_mask(cr_, share);
            cairo_pattern_destroy(share);
            cairo_restore(cr_);
        }
    }
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    return Check();
}

} // namespace graphics
