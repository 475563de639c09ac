/*
 * Builds a bitmap from an image by first choosing a pixel format and then filling the locked pixel
 * memory with the helper that suits it. The choice rests on whether the image is a stencil,
 * whether key ranges were given, its colour space family and its bit depth. Helpers write straight
 * into the lock's memory row by row, stepping by the bitmap's stride and not by the image's row
 * length. A failed step returns null and leaves its reason in the optional diagnostic string. The
 * palette of an indexed image is worked out while the bitmap is locked and attached after it is
 * unlocked.
 */
#include "converter/ImageBitmap.h"

#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/ImageConversion.h"

#include <graphics/Bitmap.h>
#include <graphics/GraphicsTypes.h>
#include <graphics/Palette.h>

#include <algorithm>
#include <cstring>

namespace Converter {

namespace {

void Report(std::string* diagnostic, const char* text)
{
    if (diagnostic)
        *diagnostic = text;
}

// One-bit samples copied row by row; a /Decode of [1 0] turns them over, so
// that 0 always means black (grey) or paint (stencil).
void CopyBits(Core::Image& image, const uint8_t* samples, const graphics::BitmapLock& lock)
{
    const auto decode = image.GetDecodeArray();
    // Only the order of the first pair counts: [1 0] gives 1 > 0 and inverts, so byte 0xA0 is
    // stored as 0x5F. An empty array leaves the bits as they are.
    const bool invert = !decode.empty() && decode[0].first > decode[0].second;
    const int64_t rowBytes = image.GetRowBytes();
    // The shorter of the two row lengths limits the copy, so neither buffer is overrun. With 2
    // bytes of samples and a stride of 4, 2 bytes are copied and the padding is left alone.
    const int64_t copy = std::min<int64_t>(rowBytes, lock.stride);
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* out = lock.data + int64_t(lock.stride) * y;
        std::memcpy(out, samples + rowBytes * y, size_t(copy));
        if (invert) {
            for (int64_t i = 0; i < copy; ++i)
                out[i] = uint8_t(~out[i]);
        }
    }
}

// Three bytes R G B per pixel turned into the bitmap's B G R order.
void SwapToBgr(const graphics::BitmapLock& lock, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        // Widening to 64 bits before the multiplication keeps the row offset from overflowing in
        // tall, wide bitmaps.
        uint8_t* row = lock.data + int64_t(lock.stride) * y;
        for (int32_t x = 0; x < width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
    }
}

// Device colour with an alpha of 0 where every component's sample lies in
// its key range, 255 elsewhere.
void FillColorKeyed(Core::Image& image, const uint8_t* samples, const ColorKeyRanges& ranges,
    const graphics::BitmapLock& lock)
{
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const int32_t components = image.GetComponentCount();
    // The converted colours go to a tightly packed buffer of their own, because the key ranges are
    // compared with the raw samples and the output has four bytes per pixel, not three.
    std::vector<uint8_t> rgb(size_t(width) * 3 * size_t(height));
    Core::ConvertImageSamples(image, rgb.data(), width * 3);
    const auto read = image.GetAccessors().read;
    const int64_t rowBytes = image.GetRowBytes();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = samples + rowBytes * y;
        uint8_t* out = lock.data + int64_t(lock.stride) * y;
        for (int32_t x = 0; x < width; ++x) {
            // A pixel without components stays opaque. Otherwise it counts as keyed until one
            // component falls outside its range, which also ends the loop.
            bool keyed = components > 0;
            for (int32_t c = 0; c < components && keyed; ++c) {
                // Samples are counted from the start of the row: with three components, component
                // 1 of pixel 2 is sample 2 * 3 + 1 = 7. Both range ends are inclusive, and a
                // component that has no range makes the pixel opaque.
                const uint32_t value = read(in, int64_t(x) * components + c);
                keyed =
                    size_t(c) < ranges.size() && value >= ranges[size_t(c)].first && value <= ranges[size_t(c)].second;
            }
            const uint8_t* colour = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            // 0xAARRGGBB as stored: B G R A.
            out[4 * x] = colour[2];
            out[4 * x + 1] = colour[1];
            out[4 * x + 2] = colour[0];
            out[4 * x + 3] = keyed ? 0 : 255;
        }
    }
}

// The colours of an indexed space's entries, opaque.
std::shared_ptr<graphics::Palette> IndexedPalette(const Core::ColorSpace& space, int32_t intent)
{
    const auto* indexed = dynamic_cast<const Core::ColorSpaceIndexed*>(&space);
    if (!indexed)
        return nullptr;
    // The high value is the last valid index, so 15 gives 16 entries. The clamp keeps at least one
    // entry and no more than a byte can index: 300 still gives 256.
    const int32_t count = std::clamp(indexed->GetHival() + 1, 1, 256);
    std::vector<uint8_t> indices(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        indices[size_t(i)] = uint8_t(i);
    std::vector<uint8_t> rgb(size_t(count) * 3);
    // Feeding the indices 0, 1, 2 and so on through the space as if they were pixels yields each
    // entry's colour in palette order.
    Core::SamplesToRgb(space, indices.data(), count, intent, rgb.data());
    std::vector<uint32_t> colours(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* c = rgb.data() + size_t(i) * 3;
        // Packed as 0xAARRGGBB: red 255, green 128, blue 0 becomes 0xffff8000.
        colours[size_t(i)] = 0xff000000u | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
    }
    std::shared_ptr<graphics::Palette> palette;
    if (graphics::Palette::Create(colours.data(), uint32_t(count), &palette) != 0)
        return nullptr;
    return palette;
}

} // namespace

std::shared_ptr<graphics::Bitmap> ImageToBitmap(Core::Image& image, const ColorKeyRanges* ranges,
    std::string* diagnostic)
{
    const auto space = image.GetColorSpace();
    const bool stencil = image.IsImageMask();
    // A stencil may lack a colour space, since its bits only say where to paint.
    if (!stencil && !space) {
        Report(diagnostic, "the image has no colour space");
        return nullptr;
    }
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetDataSize() <= 0) {
        Report(diagnostic, "the image has no samples");
        return nullptr;
    }
    const int32_t family = space ? space->GetFamily() : -1;
    const bool gray = family == Core::ColorSpace::DeviceGray;
    // The order of the tests matters. Key ranges come before grey and indexed because only the
    // four-byte format can hold the resulting alpha: a one-bit grey image with ranges becomes
    // Argb32, without them Gray1. Grey of any other depth becomes Gray8, and colour spaces not
    // named here stay at 24 bits.
    int32_t format = graphics::kFormatBgr24;
    if (stencil)
        format = graphics::kFormatMask1;
    else if (ranges)
        format = graphics::kFormatArgb32;
    else if (gray && image.GetBitsPerComponent() == 1)
        format = graphics::kFormatGray1;
    else if (gray)
        format = graphics::kFormatGray8;
    else if (family == Core::ColorSpace::Indexed)
        format = graphics::kFormatIndexed8;

    // Data shorter than the image reads as zeros: the buffer always has the
    // image's full size.
    const uint8_t* samples = image.GetSamples(Core::Image::kRead);
    if (!samples) {
        Report(diagnostic, "the image's samples could not be read");
        return nullptr;
    }
    std::shared_ptr<graphics::Bitmap> bitmap;
    if (graphics::Bitmap::Create(image.GetWidth(), image.GetHeight(), format, &bitmap) != 0 || !bitmap) {
        Report(diagnostic, "no bitmap of the image's size can be made");
        return nullptr;
    }
    graphics::BitmapLock lock{};
    if (bitmap->Lock(nullptr, graphics::kLockWrite, &lock) != 0) {
        Report(diagnostic, "the bitmap could not be locked");
        return nullptr;
    }
    std::shared_ptr<graphics::Palette> palette;
    switch (format) {
    case graphics::kFormatMask1:
    case graphics::kFormatGray1: CopyBits(image, samples, lock); break;
    // This format is chosen only when ranges is set, so the dereference has a target.
    case graphics::kFormatArgb32: FillColorKeyed(image, samples, *ranges, lock); break;
    case graphics::kFormatGray8: Core::UnpackImageSamples(image, lock.data, lock.stride); break;
    case graphics::kFormatIndexed8:
        Core::UnpackImageSamples(image, lock.data, lock.stride);
        palette = IndexedPalette(*space, image.GetRenderingIntent());
        break;
    default:
        // The conversion leaves R G B in the bitmap's own rows, so the swap has to follow it and
        // run before the unlock.
        Core::ConvertImageSamples(image, lock.data, lock.stride);
        SwapToBgr(lock, image.GetWidth(), image.GetHeight());
        break;
    }
    bitmap->Unlock();
    // Null for formats other than the indexed one, and also when the palette could not be made;
    // the bitmap is then returned without one set here.
    if (palette)
        bitmap->SetPalette(palette);
    return bitmap;
}

} // namespace Converter
