#pragma once
// A decoded raster: size, bit depth, colour space, /Decode pairs, flags and
// a buffer of packed samples (rows padded to whole bytes, most significant
// bit first) with per-pixel float access in the colour space's units.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Core {

class ColorSpace;

class Image {
public:
    using DecodePairs = std::vector<std::pair<float, float>>;
    enum SampleAccess : int32_t { kRead = 1, kWrite = 2 };

    // An image without samples.
    Image(int32_t width, int32_t height, int32_t bitsPerComponent, std::shared_ptr<ColorSpace> colorSpace,
        DecodePairs decode, int32_t renderingIntent, bool imageMask, bool interpolate);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetBitsPerComponent() const { return m_bitsPerComponent; }
    std::shared_ptr<ColorSpace> GetColorSpace() const { return m_colorSpace; }
    DecodePairs GetDecodeArray() const { return m_decode; }
    int32_t GetRenderingIntent() const { return m_renderingIntent; }
    bool IsImageMask() const { return m_imageMask; }
    bool IsInterpolated() const { return m_interpolate; }
    int32_t GetComponentCount() const;

    // height x ((components x bits x width + 7) / 8); 0 when that does not
    // fit in 32 bits or the sizes are not positive.
    int32_t GetDataSize() const;
    // The sample buffer, allocated on first use (null when the size is 0).
    uint8_t* GetSamples(int32_t access);

    // The pixel's components: each sample s maps to min + s / (2^bits - 1) x
    // (max - min) with the /Decode pair or the colour space's range. Callers
    // keep 0 <= x < width and 0 <= y < height.
    std::vector<float> GetPixel(int32_t x, int32_t y) const;
    // Stores each component c as the integer part of (c - min) / (max - min)
    // x (2^bits - 1), limited to the sample's bits.
    void SetPixel(int32_t x, int32_t y, const std::vector<float>& components);

private:
    std::pair<float, float> Range(int32_t component) const;
    int64_t RowBytes() const;

    int32_t m_width;
    int32_t m_height;
    int32_t m_bitsPerComponent;
    std::shared_ptr<ColorSpace> m_colorSpace;
    DecodePairs m_decode;
    int32_t m_renderingIntent;
    bool m_imageMask;
    bool m_interpolate;
    int32_t m_access = 0;
    std::unique_ptr<uint8_t[]> m_samples;
};

} // namespace Core
