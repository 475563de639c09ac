#include "graphics/ImageEncoding.h"

#include "cos/PDFObject.h"
#include "filters/DecodeLimits.h"
#include "filters/ImageCodecs.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/ImageConversion.h"
#include "streams/FilterChain.h"

#include <algorithm>
#include <new>

namespace Core {
namespace {

// The colour space a decoded JPEG 2000 image gets: its own when that has `n`
// components (or the base of an Indexed space that has them), else the
// device space the count implies; false when no space takes `n` components.
// The decoded samples are 8-bit whatever /BitsPerComponent says (an
// optional entry with this filter: the codestream has depths of its own,
// and a palette of its own that decoding has applied).
bool AdjustDecodedColorSpace(Image& image, int32_t n)
{
    if (!image.IsImageMask())
        image.SetBitsPerComponent(8);
    const std::shared_ptr<ColorSpace> current = image.GetColorSpace();
    if (current && current->GetComponentCount() == n)
        return true;
    if (current && n > 1 && current->GetFamily() == ColorSpace::Indexed) {
        const auto& base = static_cast<const ColorSpaceIndexed&>(*current).GetBase();
        if (base && base->GetComponentCount() == n) {
            image.SetColorSpace(base);
            return true;
        }
    }
    // Otherwise the space the count implies: the samples are what counts
    // (a bare codestream usually names no space at all).
    if (n == 4) {
        image.SetColorSpace(ColorSpaceDeviceCmyk::Get());
        return true;
    }
    if (n == 3) {
        image.SetColorSpace(ColorSpaceDeviceRgb::Get());
        return true;
    }
    if (n == 1) {
        image.SetColorSpace(ColorSpaceDeviceGray::Get());
        return true;
    }
    return false;
}

// The image's samples as 8-bit rows of width x n bytes: RGB through the
// colour space for 3 components, grey bytes for 1.
std::unique_ptr<uint8_t[]> EightBitSamples(Image& image, int32_t n)
{
    const int64_t size = int64_t(image.GetWidth()) * image.GetHeight() * n;
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || size > GetDecodeOutputLimit()
        || !image.GetSamples(Image::kRead))
        return nullptr;
    std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[size_t(size)]());
    if (!samples)
        return nullptr;
    if (n == 3)
        ConvertImageSamples(image, samples.get(), image.GetWidth() * 3);
    else
        UnpackImageSamples(image, samples.get(), image.GetWidth());
    return samples;
}

int32_t EncodableComponents(const Image& image)
{
    const auto space = image.GetColorSpace();
    const int32_t n = space && !image.IsImageMask() ? space->GetComponentCount() : 0;
    return n == 1 || n == 3 ? n : 0;
}

// What an encoder starts from: the output emptied, the component count (1
// or 3) and the 8-bit samples; null when the image cannot be encoded so.
std::unique_ptr<uint8_t[]> EncoderSamples(Image& image, int32_t& n, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    n = EncodableComponents(image);
    return n ? EightBitSamples(image, n) : nullptr;
}

std::unique_ptr<PDFObjectStream> MakeEncodedImageStream(uint8_t* out, int32_t length, int32_t kind)
{
    auto stream = std::make_unique<PDFObjectStream>(std::unique_ptr<uint8_t[]>(out), length, kind);
    stream->SetLoadState(ESLS_Decrypted);
    return stream;
}

// ASCIIHex, ASCII85 or RunLength of the stored samples, else Flate.
std::unique_ptr<PDFObjectStream> EncodeStoredImageSamples(Image& image, int32_t kind)
{
    const uint8_t* samples = image.GetSamples(Image::kRead);
    const int32_t size = image.GetDataSize();
    if (!samples || size <= 0)
        return nullptr;
    if (!HasFilterEncoder(kind))
        kind = EFK_Flate;
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok = EncodeWithFilter(kind, samples, size, out, length);
    if (!ok) {
        delete[] out;
        return nullptr;
    }
    return MakeEncodedImageStream(out, length, kind);
}

} // namespace

ComponentCheck ImageComponentCheck(Image* image)
{
    if (!image)
        return nullptr;
    return [image](int32_t components) { return AdjustDecodedColorSpace(*image, components); };
}

bool EncodeDCT(Image& image, int32_t qualityIndex, uint8_t*& out, int32_t& outLength)
{
    int32_t n = 0;
    const auto samples = EncoderSamples(image, n, out, outLength);
    if (!samples)
        return false;
    return EncodeJpegSamples(samples.get(), image.GetWidth(), image.GetHeight(), n, qualityIndex, out, outLength);
}

bool EncodeJPX(Image& image, int32_t rateIndex, int32_t tileSize, uint8_t*& out, int32_t& outLength)
{
    int32_t n = 0;
    const auto samples = EncoderSamples(image, n, out, outLength);
    if (!samples)
        return false;
    return EncodeJpeg2000Samples(samples.get(), image.GetWidth(), image.GetHeight(), n, rateIndex, tileSize, out,
        outLength);
}

std::unique_ptr<PDFObjectStream> EncodeImageByKind(int32_t qualityIndex, int32_t filterKind, int32_t tileSize,
    Image& image)
{
    if ((filterKind == EFK_DCT || filterKind == EFK_JPX) && EncodableComponents(image) == 0)
        filterKind = EFK_Flate;
    if (filterKind != EFK_DCT && filterKind != EFK_JPX)
        return EncodeStoredImageSamples(image, filterKind);
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok = filterKind == EFK_JPX ? EncodeJPX(image, qualityIndex, tileSize, out, length)
                                          : EncodeDCT(image, qualityIndex, out, length);
    if (!ok) {
        delete[] out;
        return nullptr;
    }
    return MakeEncodedImageStream(out, length, filterKind);
}

std::unique_ptr<PDFObjectStream> EncodeImageLossless(Image& image, int32_t filterKind)
{
    return EncodeStoredImageSamples(image, filterKind);
}

bool IsDirectImageData(const Image& image)
{
    return image.GetDecodeArray().empty() && image.GetBitsPerComponent() == 8;
}

std::vector<std::pair<float, float>> GetImageDecodeRanges(const Image& image)
{
    std::vector<std::pair<float, float>> ranges = image.GetDecodeArray();
    if (!ranges.empty())
        return ranges;
    const auto space = image.GetColorSpace();
    if (!space)
        return ranges;
    if (space->GetFamily() == ColorSpace::Indexed) {
        ranges.emplace_back(0.0f, float((1u << std::clamp(image.GetBitsPerComponent(), 1, 16)) - 1u));
        return ranges;
    }
    for (int32_t i = 0; i < space->GetComponentCount(); ++i)
        ranges.emplace_back(space->GetRangeMin(i), space->GetRangeMax(i));
    return ranges;
}

} // namespace Core
