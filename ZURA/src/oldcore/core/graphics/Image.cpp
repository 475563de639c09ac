#include "graphics/Image.h"

#include "graphics/ColorSpace.h"

#include <cmath>
#include <limits>
#include <new>

namespace Core {

Image::Image(int32_t width, int32_t height, int32_t bitsPerComponent, std::shared_ptr<ColorSpace> colorSpace,
    DecodePairs decode, int32_t renderingIntent, bool imageMask, bool interpolate)
    : m_width(width)
    , m_height(height)
    , m_bitsPerComponent(bitsPerComponent)
    , m_colorSpace(std::move(colorSpace))
    , m_decode(std::move(decode))
    , m_renderingIntent(renderingIntent)
    , m_imageMask(imageMask)
    , m_interpolate(interpolate)
{
}

Image::~Image() = default;

int32_t Image::GetComponentCount() const
{
    if (m_imageMask || !m_colorSpace)
        return 1;
    return m_colorSpace->GetComponentCount();
}

int64_t Image::RowBytes() const
{
    return (int64_t(GetComponentCount()) * m_bitsPerComponent * m_width + 7) / 8;
}

int32_t Image::GetDataSize() const
{
    const int32_t b = m_bitsPerComponent;
    if (m_width <= 0 || m_height <= 0 || !(b == 1 || b == 2 || b == 4 || b == 8 || b == 16))
        return 0;
    const int64_t size = RowBytes() * m_height;
    return size > std::numeric_limits<int32_t>::max() ? 0 : int32_t(size);
}

uint8_t* Image::GetSamples(int32_t access)
{
    m_access = access;
    if (!m_samples) {
        const int32_t size = GetDataSize();
        if (size > 0)
            m_samples.reset(new (std::nothrow) uint8_t[size_t(size)]());
    }
    return m_samples.get();
}

std::pair<float, float> Image::Range(int32_t component) const
{
    if (size_t(component) < m_decode.size())
        return m_decode[size_t(component)];
    if (m_imageMask || !m_colorSpace)
        return {0.0f, 1.0f};
    return {m_colorSpace->GetRangeMin(component), m_colorSpace->GetRangeMax(component)};
}

std::vector<float> Image::GetPixel(int32_t x, int32_t y) const
{
    const int32_t n = GetComponentCount();
    std::vector<float> out(size_t(n), 0.0f);
    if (!m_samples)
        return out;
    const int32_t bits = m_bitsPerComponent;
    const float maxValue = float((1u << bits) - 1u);
    const uint8_t* row = m_samples.get() + RowBytes() * y;
    for (int32_t c = 0; c < n; ++c) {
        const int64_t bit = (int64_t(x) * n + c) * bits;
        uint32_t s = 0;
        if (bits == 8) {
            s = row[bit >> 3];
        } else if (bits == 16) {
            s = uint32_t(row[bit >> 3]) << 8 | row[(bit >> 3) + 1];
        } else {
            s = (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1u);
        }
        const auto [lo, hi] = Range(c);
        out[size_t(c)] = lo + float(s) / maxValue * (hi - lo);
    }
    return out;
}

void Image::SetPixel(int32_t x, int32_t y, const std::vector<float>& components)
{
    uint8_t* samples = GetSamples(kWrite);
    if (!samples)
        return;
    const int32_t n = GetComponentCount();
    const int32_t bits = m_bitsPerComponent;
    const uint32_t maxValue = (1u << bits) - 1u;
    uint8_t* row = samples + RowBytes() * y;
    for (int32_t c = 0; c < n && size_t(c) < components.size(); ++c) {
        const auto [lo, hi] = Range(c);
        const float scaled = hi != lo ? (components[size_t(c)] - lo) / (hi - lo) * float(maxValue) : 0.0f;
        // Integer part, kept within the sample's bits.
        const double t = std::trunc(double(scaled));
        const uint32_t s = t <= 0 ? 0u : t >= double(maxValue) ? maxValue : uint32_t(t);
        const int64_t bit = (int64_t(x) * n + c) * bits;
        if (bits == 8) {
            row[bit >> 3] = uint8_t(s);
        } else if (bits == 16) {
            row[bit >> 3] = uint8_t(s >> 8);
            row[(bit >> 3) + 1] = uint8_t(s);
        } else {
            const int shift = int(8 - bits - (bit & 7));
            const uint8_t mask = uint8_t(maxValue << shift);
            row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((s << shift) & mask));
        }
    }
}

} // namespace Core
