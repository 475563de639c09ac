#include "graphics/ImageCrop.h"

#include "graphics/Image.h"
#include "graphics/XObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Core {

namespace {

float UnitFraction(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Copies `height` rows of `width` pixels starting at column `left`, row
// `top` of the source into the target, which has exactly that size.
void CopyPixels(const Image& source, Image& target, int32_t left, int32_t top)
{
    const uint8_t* from = source.GetSampleBuffer();
    uint8_t* to = target.GetSamples();
    if (from == nullptr || to == nullptr)
        return;
    const int64_t components = target.GetComponentCount();
    const int64_t bits = target.GetBitsPerComponent();
    const int64_t sourceRow = source.GetRowBytes();
    const int64_t targetRow = target.GetRowBytes();
    const int64_t samples = components * target.GetWidth();
    const Image::SampleAccessors& access = target.GetAccessors();
    for (int32_t row = 0; row < target.GetHeight(); ++row) {
        const uint8_t* in = from + (int64_t(top) + row) * sourceRow;
        uint8_t* out = to + int64_t(row) * targetRow;
        if (bits >= 8) {
            std::memcpy(out, in + int64_t(left) * components * bits / 8, size_t(targetRow));
            continue;
        }
        // Below a byte per sample the row is repacked sample by sample:
        // every component of every pixel in the span.
        const int64_t first = int64_t(left) * components;
        for (int64_t i = 0; i < samples; ++i)
            access.write(out, i, access.read(in, first + i));
    }
}

} // namespace

CropFractions ClampCropFractions(const CropFractions& fractions)
{
    const float x0 = UnitFraction(fractions.x0);
    const float x1 = UnitFraction(fractions.x1);
    const float y0 = UnitFraction(fractions.y0);
    const float y1 = UnitFraction(fractions.y1);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

std::shared_ptr<Image> CropImage(const Image& source, const CropFractions& fractions)
{
    const CropFractions unit = ClampCropFractions(fractions);
    const int32_t width = std::max(source.GetWidth(), 0);
    const int32_t height = std::max(source.GetHeight(), 0);
    const float left = float(width) * unit.x0;
    const float top = float(height) * unit.y0;
    const auto firstColumn = int32_t(left);
    const auto firstRow = int32_t(top);
    // The spans are bounded again by what is left of the source after the
    // first column and row, so that no row or sample past it is read.
    const int32_t newWidth = std::min(int32_t(float(width) * unit.x1 - left), width - firstColumn);
    const int32_t newHeight = std::min(int32_t(float(height) * unit.y1 - top), height - firstRow);
    auto image = std::make_shared<Image>(std::max(newWidth, 0), std::max(newHeight, 0), source.GetBitsPerComponent(),
        source.GetColorSpace(), source.GetDecodeArray(), source.GetRenderingIntent(), source.IsImageMask(),
        source.IsInterpolated());
    image->SetResolution(source.GetResolutionX(), source.GetResolutionY());
    if (source.HasSamples() && source.GetDataSize() > 0 && image->GetDataSize() > 0)
        CopyPixels(source, *image, firstColumn, firstRow);
    return image;
}

std::shared_ptr<XObjectImage> CropXObjectImage(const XObjectImage& source, const CropFractions& fractions)
{
    const std::shared_ptr<Image> raster = source.GetImage();
    if (!raster)
        return nullptr;
    auto cropped = std::make_shared<XObjectImage>(CropImage(*raster, fractions));
    if (const std::shared_ptr<XObjectImage>& softMask = source.GetSoftMask())
        cropped->SetSoftMask(CropXObjectImage(*softMask, fractions));
    else if (const std::shared_ptr<XObjectImage>& mask = source.GetMask())
        cropped->SetMask(CropXObjectImage(*mask, fractions));
    if (!source.GetColorKey().empty())
        cropped->SetColorKey(source.GetColorKey());
    if (!source.GetMatte().empty())
        cropped->SetMatte(source.GetMatte());
    return cropped;
}

} // namespace Core
