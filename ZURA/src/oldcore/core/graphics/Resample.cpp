/*
 * Shrinks images with three kernels that share one frame. BeginResampling checks the input, makes
 * the target and works out the source pixels per target pixel. Each kernel then walks the target
 * row by row, gathers source pixels through GetPixelClamped and stores the result with SetPixel.
 * Unusable input gives a null image.
 */
#include "graphics/Resample.h"

#include "graphics/ColorSpace.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace Core {
namespace {

// What every resampling starts from: a new image of the target size with the
// source's properties (its samples allocated for writing, the source's
// obtained for reading) and the source pixels per target pixel across (sx)
// and down (sy). No target when a size or the source is unusable.
struct Resampling {
    std::shared_ptr<Image> target;
    float sx = 0.0f;
    float sy = 0.0f;
};

Resampling BeginResampling(int32_t width, int32_t height, const std::shared_ptr<Image>& source)
{
    // The size tests protect the divisions below and the clamping in GetPixelClamped, which needs
    // a width and height of at least 1.
    if (!source || width <= 0 || height <= 0 || source->GetWidth() <= 0 || source->GetHeight() <= 0
        || source->GetDataSize() <= 0)
        return {};
    auto target = std::make_shared<Image>(width, height, source->GetBitsPerComponent(), source->GetColorSpace(),
        source->GetDecodeArray(), source->GetRenderingIntent(), source->IsImageMask(), source->IsInterpolated());
    target->GetSamples(Image::kWrite);
    source->GetSamples(Image::kRead);
    // A source 100 wide and a target 25 wide give sx = 4.
    return {std::move(target), float(source->GetWidth()) / float(width), float(source->GetHeight()) / float(height)};
}

// Components beyond the shorter of the two vectors are ignored, so sum keeps its length.
void AddScaled(std::vector<float>& sum, const std::vector<float>& pixel, float weight)
{
    for (size_t c = 0; c < sum.size() && c < pixel.size(); ++c)
        sum[c] += pixel[c] * weight;
}

float Positive(float t)
{
    return t > 0.0f ? t : 0.0f;
}

// The cubic B-spline weight.
float R(float t)
{
    // From 2 onward the four terms cancel out, and returning early gives an exact zero instead of
    // a rounding remainder. Below -2 every term is zero already. Inside, R(0) = (8 - 4) / 6 = 2/3
    // and R(1) = (27 - 32 + 6) / 6 = 1/6.
    if (t > 2.0f)
        return 0.0f;
    const auto cube = [](float v) { return v * v * v; };
    return (cube(Positive(t + 2)) - 4 * cube(Positive(t + 1)) + 6 * cube(Positive(t)) - 4 * cube(Positive(t - 1)))
        / 6.0f;
}

} // namespace

std::vector<float> GetPixelClamped(const Image& source, int32_t x, int32_t y)
{
    x = std::clamp(x, 0, source.GetWidth() - 1);
    y = std::clamp(y, 0, source.GetHeight() - 1);
    return source.GetPixel(x, y);
}

std::shared_ptr<Image> ResampleNearest(int32_t width, int32_t height, const std::shared_ptr<Image>& source)
{
    const auto [target, sx, sy] = BeginResampling(width, height, source);
    if (!target)
        return nullptr;
    for (int32_t i = 0; i < height; ++i) {
        // Takes the source pixel under the centre of the target pixel: with sy = 4, row 1 gives 4
        // + 2 = 6.
        const auto y = int32_t(float(i) * sy + sy * 0.5f);
        for (int32_t j = 0; j < width; ++j) {
            const auto x = int32_t(float(j) * sx + sx * 0.5f);
            target->SetPixel(j, i, GetPixelClamped(*source, x, y));
        }
    }
    return target;
}

std::shared_ptr<Image> ResampleArea(int32_t width, int32_t height, const std::shared_ptr<Image>& source)
{
    const auto [target, sx, sy] = BeginResampling(width, height, source);
    if (!target)
        return nullptr;
    const int32_t n = source->GetComponentCount();
    const auto space = source->GetColorSpace();
    const Image& src = *source;
    for (int32_t i = 0; i < height; ++i) {
        // The target pixel covers y0 to y1 in the source; wt and wb are the shares of the first
        // and last row it touches. Across, sx = 2.5 and j = 1 cover 2.5 to 5: pixel 2 counts half,
        // 3 and 4 fully, and 5 has weight 0, together 2.5. The shares add up this way only for sx
        // and sy of at least 1.
        const float y0 = float(i) * sy, y1 = y0 + sy;
        const auto Y0 = int32_t(std::floor(y0)), Y1 = int32_t(std::floor(y1));
        const float wt = 1.0f - y0 + float(Y0), wb = y1 - float(Y1);
        for (int32_t j = 0; j < width; ++j) {
            const float x0 = float(j) * sx, x1 = x0 + sx;
            const auto X0 = int32_t(std::floor(x0)), X1 = int32_t(std::floor(x1));
            const float wl = 1.0f - x0 + float(X0), wr = x1 - float(X1);
            std::vector<float> sum(size_t(n), 0.0f);
            // The four corners come first, weighted by the product of their two shares. The edges
            // between them and then the fully covered inside follow.
            if (wt > 0) {
                if (wl > 0)
                    AddScaled(sum, GetPixelClamped(src, X0, Y0), wl * wt);
                if (wr > 0)
                    AddScaled(sum, GetPixelClamped(src, X1, Y0), wr * wt);
            }
            if (wb > 0) {
                if (wl > 0)
                    AddScaled(sum, GetPixelClamped(src, X0, Y1), wl * wb);
                AddScaled(sum, GetPixelClamped(src, X1, Y1), wr * wb);
            }
            for (int32_t x = X0 + 1; x < X1; ++x) {
                if (wt > 0)
                    AddScaled(sum, GetPixelClamped(src, x, Y0), wt);
                if (wb > 0)
                    AddScaled(sum, GetPixelClamped(src, x, Y1), wb);
            }
            for (int32_t y = Y0 + 1; y < Y1; ++y) {
                if (wl > 0)
                    AddScaled(sum, GetPixelClamped(src, X0, y), wl);
                if (wr > 0)
                    AddScaled(sum, GetPixelClamped(src, X1, y), wr);
            }
            for (int32_t y = Y0 + 1; y < Y1; ++y)
                for (int32_t x = X0 + 1; x < X1; ++x)
                    AddScaled(sum, GetPixelClamped(src, x, y), 1.0f);
            for (int32_t c = 0; c < n; ++c) {
                // The weights add up to sx * sy, so this division makes the sum an average. The
                // clamp catches rounding that would leave the colour space's range.
                float v = sum[size_t(c)] / (sx * sy);
                if (space)
                    v = std::clamp(v, space->GetRangeMin(c), space->GetRangeMax(c));
                sum[size_t(c)] = v;
            }
            target->SetPixel(j, i, sum);
        }
    }
    return target;
}

std::shared_ptr<Image> ResampleBicubic(int32_t width, int32_t height, const std::shared_ptr<Image>& source)
{
    const auto [target, sx, sy] = BeginResampling(width, height, source);
    if (!target)
        return nullptr;
    const int32_t n = source->GetComponentCount();
    for (int32_t m = 0; m < height; ++m) {
        const float y = float(m) * sy - 0.5f;
        // Rounded down, so that the fraction stays in 0..1 and the four
        // weights add up to 1 on the first row too (rounding -0.5 toward
        // zero would drop a 1/48 share and darken the edge).
        const auto Y = int32_t(std::floor(y));
        const float dy = y - float(Y);
        for (int32_t i = 0; i < width; ++i) {
            const float x = float(i) * sx - 0.5f;
            const auto X = int32_t(std::floor(x));
            const float dx = x - float(X);
            std::vector<float> sum(size_t(n), 0.0f);
            // Sixteen source pixels are weighted whatever the scale is. With dx = 0.5 the weights
            // across are 1/48, 23/48, 23/48 and 1/48. None is negative and they add up to 1, so
            // the result needs no clamping to the colour range.
            for (int32_t a = -1; a <= 2; ++a)
                for (int32_t b = -1; b <= 2; ++b)
                    AddScaled(sum, GetPixelClamped(*source, X + b, Y + a), R(dy - float(a)) * R(float(b) - dx));
            target->SetPixel(i, m, sum);
        }
    }
    return target;
}

} // namespace Core
