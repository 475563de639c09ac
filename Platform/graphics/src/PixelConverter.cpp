/*
 * Converts rows of pixels between the bitmap formats and premultiplied 32-bit color, which serves
 * as the common form. To change a row from one format to another, a caller goes through
 * ToPremultiplied and then FromPremultiplied, with RowBytes giving the size of the packed row.
 * Indexed formats use a palette if there is one and gray levels otherwise. Nothing is kept between
 * calls, and an unknown format leaves the output untouched.
 */
#include <graphics/Palette.h>
#include <graphics/PixelConverter.h>

#include <cstring>

namespace graphics {
namespace {

uint32_t Gray(uint32_t level)
{
    return 0xFF000000u | level << 16 | level << 8 | level;
}

uint32_t Bit(const uint8_t* row, int32_t x)
{
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}

void SetBit(uint8_t* row, int32_t x, bool on)
{
    const uint8_t bit = uint8_t(0x80u >> (x & 7));
    // Only the one bit changes, so unused bits at the end of a row keep what they held.
    row[x >> 3] = on ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
}

} // namespace

bool PixelConverter::IsFormat(int32_t format)
{
    return format >= 1 && format <= 10 && format != 4;
}

uint64_t PixelConverter::RowBytes(int32_t format, int32_t width)
{
    const uint64_t w = width < 0 ? 0 : uint64_t(width);
    switch (format) {
    case kFormatBgr24: return w * 3;
    case kFormatArgb32:
    case kFormatPargb32: return w * 4;
    case kFormatAlpha8:
    case kFormatIndexed8:
    case kFormatGray8: return w;
    case kFormatMask1:
    case kFormatIndexed1:
    // Rounds up to whole bytes, so 9 pixels take 2. No padding to a wider boundary is included.
    case kFormatGray1: return (w + 7) / 8;
    default: return 0;
    }
}

uint32_t PixelConverter::Premultiply(uint32_t color)
{
    const uint32_t a = color >> 24;
    if (a == 255) {
        return color;
    }
    // Adding 127 rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128, so
    // 0x80FF0000 becomes 0x80800000.
    const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((color >> 16) & 0xFF) << 16 | mul((color >> 8) & 0xFF) << 8 | mul(color & 0xFF);
}

uint32_t PixelConverter::Unpremultiply(uint32_t color)
{
    const uint32_t a = color >> 24;
    if (a == 255) {
        return color;
    }
    // Color cannot be recovered without alpha, and the division below would be by zero.
    if (a == 0) {
        return 0;
    }
    const auto div = [a](uint32_t c) {
        // Half the divisor is added to round. For 128 at alpha 128 this is (32640 + 64) / 128 =
        // 255, which undoes the example in Premultiply.
        const uint32_t v = (c * 255 + a / 2) / a;
        // A channel larger than its alpha, which is not valid premultiplied color, would pass 255
        // and spill into the next channel.
        return v > 255 ? 255u : v;
    };
    return a << 24 | div((color >> 16) & 0xFF) << 16 | div((color >> 8) & 0xFF) << 8 | div(color & 0xFF);
}

uint8_t PixelConverter::Luminosity(uint32_t p)
{
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // The weights add up to 100 and 50 rounds, so white stays 255 and pure red becomes 77.
    return uint8_t((r * 30 + g * 59 + b * 11 + 50) / 100);
}

void PixelConverter::ToPremultiplied(int32_t format, const uint8_t* row, int32_t width, const Palette* palette,
    uint32_t* out)
{
    switch (format) {
    case kFormatBgr24:
        for (int32_t x = 0; x < width; ++x, row += 3) {
            out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        }
        break;
    case kFormatArgb32:
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            // Copied bytewise because a row need not be aligned for 32-bit access.
            std::memcpy(&v, row + 4 * x, 4);
            out[x] = Premultiply(v);
        }
        break;
    case kFormatPargb32: std::memcpy(out, row, size_t(width) * 4); break;
    case kFormatAlpha8:
        for (int32_t x = 0; x < width; ++x) {
            // Alpha alone makes black of that opacity; zero color channels are already
            // premultiplied.
            out[x] = uint32_t(row[x]) << 24;
        }
        break;
    case kFormatIndexed8:
        for (int32_t x = 0; x < width; ++x) {
            out[x] = palette != nullptr ? Premultiply(palette->At(row[x])) : Gray(row[x]);
        }
        break;
    case kFormatGray8:
        for (int32_t x = 0; x < width; ++x) {
            out[x] = Gray(row[x]);
        }
        break;
    case kFormatMask1:
        for (int32_t x = 0; x < width; ++x) {
            // The mask is inverted: a set bit is transparent and a clear one opaque black.
            // FromPremultiplied writes it the same way round.
            out[x] = Bit(row, x) != 0 ? 0u : 0xFF000000u;
        }
        break;
    case kFormatIndexed1:
        for (int32_t x = 0; x < width; ++x) {
            out[x] = palette != nullptr ? Premultiply(palette->At(Bit(row, x))) : Gray(Bit(row, x) * 255);
        }
        break;
    case kFormatGray1:
        for (int32_t x = 0; x < width; ++x) {
            out[x] = Gray(Bit(row, x) * 255);
        }
        break;
    default: break;
    }
}

void PixelConverter::FromPremultiplied(int32_t format, const uint32_t* colors, int32_t width, const Palette* palette,
    uint8_t* row)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = colors[x];
        switch (format) {
        case kFormatBgr24: {
            // The format has no alpha, so the plain color is stored and a fully transparent pixel
            // turns black.
            const uint32_t s = Unpremultiply(p);
            row[3 * x] = uint8_t(s);
            row[3 * x + 1] = uint8_t(s >> 8);
            row[3 * x + 2] = uint8_t(s >> 16);
            break;
        }
        case kFormatArgb32: {
            const uint32_t s = Unpremultiply(p);
            std::memcpy(row + 4 * x, &s, 4);
            break;
        }
        case kFormatPargb32: std::memcpy(row + 4 * x, &p, 4); break;
        case kFormatAlpha8: row[x] = uint8_t(p >> 24); break;
        case kFormatIndexed8:
            // Palette entries are not premultiplied, so the color is restored before the search.
            // The gray fallback takes the premultiplied value, so transparent pixels come out
            // darker.
            row[x] = uint8_t(palette != nullptr ? palette->Nearest(Unpremultiply(p)) : Luminosity(p));
            break;
        case kFormatGray8: row[x] = Luminosity(p); break;
        // Pixels less than half opaque set the bit: alpha 127 counts as transparent, 128 as
        // opaque.
        case kFormatMask1: SetBit(row, x, (p >> 24) < 128); break;
        case kFormatIndexed1:
            SetBit(row, x, palette != nullptr ? palette->Nearest(Unpremultiply(p)) != 0 : Luminosity(p) >= 128);
            break;
        case kFormatGray1: SetBit(row, x, Luminosity(p) >= 128); break;
        default: break;
        }
    }
}

} // namespace graphics
