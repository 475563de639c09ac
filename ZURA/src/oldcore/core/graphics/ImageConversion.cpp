/*
 * Turns an image's stored samples into 8-bit rows, as RGB or in the bytes of its own colour space,
 * and works out the size of a smaller copy. Both conversions check for a space and samples, then
 * pass each row through a RowReader, which hides bit depth and decode ranges from them. The RGB
 * path needs a second step per row, because the reader's output is still in the image's colour
 * space.
 */
#include "graphics/ImageConversion.h"

#include "graphics/ImageEncoding.h"
#include "graphics/Resample.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Core {
namespace {

// One image row as N bytes per pixel: copied when direct, else each sample
// mapped through its range and turned into a byte by the colour space.
class RowReader {
public:
    explicit RowReader(Image& image)
        : image_(image),
          space_(image.GetColorSpace()),
          n_(image.GetComponentCount()),
          direct_(IsDirectImageData(image)),
          ranges_(direct_ ? std::vector<std::pair<float, float>>() : GetImageDecodeRanges(image)),
          maxValue_(float((1u << image.GetBitsPerComponent()) - 1u)),
          pixel_(size_t(n_))
    {
        // A /Decode array may hold fewer or more pairs than there are components; after this,
        // ranges_[i] exists for each i below n_, with 0 to 1 for missing pairs.
        ranges_.resize(size_t(n_), {0.0f, 1.0f});
    }

    // Fills width x components bytes (components 1 when `firstOnly`).
    void Read(const uint8_t* row, uint8_t* out, bool firstOnly)
    {
        const int32_t width = image_.GetWidth();
        if (direct_ && !firstOnly) {
            std::memcpy(out, row, size_t(width) * size_t(n_));
            return;
        }
        const auto read = image_.GetAccessors().read;
        const int32_t used = firstOnly ? 1 : n_;
        std::vector<uint8_t> bytes(static_cast<size_t>(n_));
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t i = 0; i < used; ++i) {
                const auto [lo, hi] = ranges_[size_t(i)];
                // Maps 0..maxValue_ linearly onto lo..hi. A 4-bit sample 5 with the pair (1, 0)
                // gives (0 - 1) * 5/15 + 1, about 0.67; with the default Indexed pair (0, 15) it
                // gives 5, the index itself.
                pixel_[size_t(i)] = (hi - lo) * (float(read(row, int64_t(x) * n_ + i)) / maxValue_) + lo;
            }
            // The space converts a whole pixel, so the result goes to scratch first; with
            // firstOnly the other components stay at their initial 0 and one byte is kept.
            ComponentsToBytes(*space_, pixel_.data(), bytes.data());
            std::memcpy(out + size_t(x) * size_t(used), bytes.data(), size_t(used));
        }
    }

private:
    // Declaration order matters: ranges_ is initialised from direct_, and pixel_ from n_.
    Image& image_;
    std::shared_ptr<ColorSpace> space_;
    int32_t n_;
    bool direct_;
    std::vector<std::pair<float, float>> ranges_;
    float maxValue_;
    std::vector<float> pixel_;
};

bool Convertible(Image& image)
{
    return image.GetColorSpace() && image.GetComponentCount() > 0 && image.GetSamples(Image::kRead);
}

} // namespace

void ComponentsToBytes(const ColorSpace& space, const float* components, uint8_t* out)
{
    space.ComponentsToBytes(components, out);
}

void SamplesToRgb(const ColorSpace& space, const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb)
{
    space.SamplesToRgb(samples, count, intent, rgb);
}

void ConvertImageSamples(Image& image, uint8_t* out, int32_t stride)
{
    if (!out || !Convertible(image))
        return;
    const auto space = image.GetColorSpace();
    const int32_t width = image.GetWidth();
    std::vector<uint8_t> row(size_t(width) * size_t(image.GetComponentCount()));
    RowReader reader(image);
    const uint8_t* samples = image.GetSamples(Image::kRead);
    const int64_t rowBytes = image.GetRowBytes();
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        reader.Read(samples + rowBytes * y, row.data(), false);
        SamplesToRgb(*space, row.data(), width, image.GetRenderingIntent(), out + int64_t(stride) * y);
    }
}

void UnpackImageSamples(Image& image, uint8_t* out, int32_t stride)
{
    if (!out || !Convertible(image))
        return;
    RowReader reader(image);
    // A direct image is copied with all its components, so its stride has to cover width x
    // components.
    const bool firstOnly = !IsDirectImageData(image);
    const uint8_t* samples = image.GetSamples(Image::kRead);
    const int64_t rowBytes = image.GetRowBytes();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        reader.Read(samples + rowBytes * y, out + int64_t(stride) * y, firstOnly);
}

std::shared_ptr<Image> ResampleImage(const std::shared_ptr<Image>& image, int32_t method, float resolutionX,
    float resolutionY)
{
    if (!image || !image->GetSamples(Image::kRead))
        return nullptr;
    const float targetX = std::min(resolutionX, image->GetResolutionX());
    const float targetY = std::min(resolutionY, image->GetResolutionY());
    // The negated comparisons also turn down a target that is not a number, and an own resolution
    // of 0 ends here before it could become a divisor.
    if (!(targetX > 0) || !(targetY > 0))
        return nullptr;
    // Truncates, then keeps the result within 1..size: 1001 pixels from 200 to 100 per inch give
    // 500.5, so 500; 3 pixels from 300 to 72 give 0.72, so 1.
    const auto scaled = [](int32_t size, float from, float to) {
        const double v = std::trunc(double(size) / double(from) * double(to));
        return v < 1 ? 1 : v > double(size) ? size : int32_t(v);
    };
    const int32_t width = scaled(image->GetWidth(), image->GetResolutionX(), targetX);
    const int32_t height = scaled(image->GetHeight(), image->GetResolutionY(), targetY);
    std::shared_ptr<Image> result = method == 0 ? ResampleNearest(width, height, image)
        : method == 2                           ? ResampleBicubic(width, height, image)
                                                : ResampleArea(width, height, image);
    if (result)
        result->SetResolution(targetX, targetY);
    return result;
}

} // namespace Core
