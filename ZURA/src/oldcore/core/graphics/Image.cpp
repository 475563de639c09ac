#include "graphics/Image.h"

#include "filters/DecodeLimits.h"
#include "filters/ImageCodecs.h"
#include "graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace Core {

Image::Image(int32_t width, int32_t height, int32_t bitsPerComponent, std::shared_ptr<ColorSpace> colorSpace,
    DecodePairs decode, int32_t renderingIntent, bool imageMask, bool interpolate)
    : m_width(width),
      m_height(height),
      m_bitsPerComponent(bitsPerComponent),
      m_colorSpace(std::move(colorSpace)),
      m_decode(std::move(decode)),
      m_renderingIntent(renderingIntent),
      m_imageMask(imageMask),
      m_interpolate(interpolate),
      m_accessors(SampleAccessors::For(bitsPerComponent))
{
    FitDecodeArray();
}

void Image::SetBitsPerComponent(int32_t bitsPerComponent)
{
    if (bitsPerComponent == m_bitsPerComponent)
        return;
    m_bitsPerComponent = bitsPerComponent;
    m_accessors = SampleAccessors::For(bitsPerComponent);
    DropCodestream();
    m_samples.reset();
}

void Image::SetColorSpace(std::shared_ptr<ColorSpace> colorSpace)
{
    m_colorSpace = std::move(colorSpace);
    FitDecodeArray();
}

// One /Decode pair per component: extra pairs are dropped, and an array too
// short to cover every component is dropped whole (the default ranges then
// apply), so that readers that size their arrays by the component count
// never see more pairs than that.
void Image::FitDecodeArray()
{
    const size_t components = static_cast<size_t>(std::max(GetComponentCount(), 0));
    if (m_decode.size() < components)
        m_decode.clear();
    else
        m_decode.resize(components);
}

Image::~Image()
{
    if (m_temporaryFile) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(m_temporaryPath), ignored);
    }
}

void Image::SetTemporaryFile(std::u16string path)
{
    m_temporaryPath = std::move(path);
    m_temporaryFile = !m_temporaryPath.empty();
}

int32_t Image::GetComponentCount() const
{
    if (m_imageMask)
        return 1;
    return m_colorSpace ? m_colorSpace->GetComponentCount() : 0;
}

int64_t Image::GetRowBytes() const
{
    if (m_width <= 0)
        return 0;
    return (int64_t(GetComponentCount()) * m_bitsPerComponent * m_width + 7) / 8;
}

int32_t Image::GetDataSize() const
{
    if (m_width <= 0 || m_height <= 0 || !m_accessors.read || GetComponentCount() <= 0)
        return 0;
    const int64_t rowBytes = GetRowBytes();
    if (rowBytes > std::numeric_limits<int32_t>::max() / m_height)
        return 0;
    return int32_t(rowBytes * m_height);
}

uint8_t* Image::GetSamples(int32_t access)
{
    m_access = access;
    DecodePending();
    if (access != kRead)
        DropCodestream();
    return AllocateSamples();
}

uint8_t* Image::GetSamples()
{
    DecodePending();
    DropCodestream();
    return AllocateSamples();
}

uint8_t* Image::GetSampleBuffer() const
{
    DecodePending();
    return m_samples.get();
}

void Image::ResetSamples(std::shared_ptr<uint8_t[]> samples)
{
    DropCodestream();
    m_samples = std::move(samples);
}

void Image::SetCodestream(std::shared_ptr<const std::vector<uint8_t>> codestream)
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    m_reduced.clear();
    m_samples.reset();
    m_codestream = std::move(codestream);
    m_pending = m_codestream != nullptr;
}

void Image::DropCodestream()
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    m_pending = false;
    m_codestream.reset();
    m_reduced.clear();
}

void Image::DecodePending() const
{
    if (!m_pending)
        return;
    std::lock_guard<std::mutex> hold(m_decodeLock);
    if (!m_pending || !m_codestream)
        return;
    const int32_t size = GetDataSize();
    uint8_t* out = nullptr;
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> decoded;
    if (m_codestream->size() <= size_t(INT32_MAX)
        && DecodeImageCodestream(m_codestream->data(), int32_t(m_codestream->size()), out, length,
            // The colour space was fitted to the JPEG 2000 components when
            // the image loaded: other components are not these samples.
            [this](int32_t components) { return components == GetComponentCount(); }))
        decoded.reset(out);
    // As a decoded stream fills the samples: a short decode leaves the rest
    // zero, a failed one leaves the image without samples.
    if (decoded && size > 0 && length >= size) {
        m_samples = std::shared_ptr<uint8_t[]>(std::move(decoded));
    } else if (decoded && size > 0 && size <= GetDecodeOutputLimit()) {
        m_samples = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]());
        if (m_samples && length > 0)
            std::memcpy(m_samples.get(), decoded.get(), size_t(length));
    }
    m_pending = false;
}

bool Image::GetReducedSamples(int32_t level, const uint8_t*& samples, int32_t& width, int32_t& height) const
{
    if (level < 1 || level > kMaxJpegReduction || m_bitsPerComponent != 8 || m_imageMask)
        return false;
    std::lock_guard<std::mutex> hold(m_decodeLock);
    if (!m_codestream)
        return false;
    for (const Reduced& reduced : m_reduced) {
        if (reduced.level == level) {
            samples = reduced.samples.get();
            width = reduced.width;
            height = reduced.height;
            return true;
        }
    }
    if (m_codestream->size() > size_t(INT32_MAX))
        return false;
    Reduced reduced;
    reduced.level = level;
    uint8_t* out = nullptr;
    int32_t length = 0;
    int32_t components = 0;
    if (!DecodeImageCodestreamReduced(m_codestream->data(), int32_t(m_codestream->size()), level, out, length,
            reduced.width, reduced.height, components))
        return false;
    reduced.samples.reset(out);
    if (components != GetComponentCount() || reduced.width <= 0 || reduced.height <= 0
        || int64_t(length) < int64_t(reduced.width) * reduced.height * components)
        return false;
    samples = reduced.samples.get();
    width = reduced.width;
    height = reduced.height;
    m_reduced.push_back(std::move(reduced));
    return true;
}

bool Image::HasCodestream() const
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    return m_codestream != nullptr;
}

uint8_t* Image::AllocateSamples()
{
    if (!m_samples) {
        const int32_t size = GetDataSize();
        // Sizes come from files: beyond what a decoder may produce, nothing
        // is allocated.
        if (size > 0 && size <= GetDecodeOutputLimit())
            m_samples = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]());
    }
    return m_samples.get();
}

bool Image::FillSamples(const uint8_t* data, int64_t length)
{
    DropCodestream();
    uint8_t* samples = GetSamples(kWrite);
    if (!samples)
        return false;
    const int64_t count = std::min<int64_t>(std::max<int64_t>(length, 0), GetDataSize());
    if (data && count > 0)
        std::memcpy(samples, data, size_t(count));
    return true;
}

bool Image::AdoptSamples(std::unique_ptr<uint8_t[]>& data, int64_t length)
{
    const int32_t size = GetDataSize();
    if (!data || size <= 0 || length < size)
        return false;
    DropCodestream();
    m_access = kWrite;
    m_samples = std::shared_ptr<uint8_t[]>(std::move(data));
    return true;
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
    DecodePending();
    if (!m_samples || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return out;
    const float maxValue = float((1u << m_bitsPerComponent) - 1u);
    const uint8_t* row = m_samples.get() + GetRowBytes() * y;
    for (int32_t c = 0; c < n; ++c) {
        const uint32_t s = m_accessors.read(row, int64_t(x) * n + c);
        const auto [lo, hi] = Range(c);
        out[size_t(c)] = lo + float(s) / maxValue * (hi - lo);
    }
    return out;
}

void Image::SetPixel(int32_t x, int32_t y, const std::vector<float>& components)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* samples = GetSamples(kWrite);
    if (!samples)
        return;
    const int32_t n = GetComponentCount();
    const uint32_t maxValue = (1u << m_bitsPerComponent) - 1u;
    uint8_t* row = samples + GetRowBytes() * y;
    for (int32_t c = 0; c < n && size_t(c) < components.size(); ++c) {
        const auto [lo, hi] = Range(c);
        const float scaled = hi != lo ? (components[size_t(c)] - lo) / (hi - lo) * float(maxValue) : 0.0f;
        // Integer part, kept within the sample's bits.
        const double t = std::trunc(double(scaled));
        const uint32_t s = t <= 0 ? 0u : t >= double(maxValue) ? maxValue : uint32_t(t);
        m_accessors.write(row, int64_t(x) * n + c, s);
    }
}

} // namespace Core
