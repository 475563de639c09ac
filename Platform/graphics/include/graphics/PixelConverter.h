// Rows of every pixel format to and from premultiplied 0xAARRGGBB, the form
// the drawing library works in.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstdint>

namespace graphics {

class Palette;

class PixelConverter {
public:
    // Bytes of one row of `width` pixels of the format, without padding; 0
    // for a format that does not exist.
    static uint64_t RowBytes(int32_t format, int32_t width);
    static bool IsFormat(int32_t format);

    // `width` pixels of a row of the format into premultiplied colours. An
    // indexed format without a palette reads its indices as gray levels
    // (0 and 1 as black and white for one bit).
    static void ToPremultiplied(int32_t format, const uint8_t* row, int32_t width, const Palette* palette,
        uint32_t* out);
    // Premultiplied colours into a row of the format: alpha is dropped by the
    // opaque formats, gray takes the luminosity over black, a mask bit is 0
    // where alpha is at least half, indices are the nearest palette colour.
    static void FromPremultiplied(int32_t format, const uint32_t* colors, int32_t width, const Palette* palette,
        uint8_t* row);

    static uint32_t Premultiply(uint32_t color);
    static uint32_t Unpremultiply(uint32_t color);
    // Luminosity of a premultiplied colour (0.30 R + 0.59 G + 0.11 B).
    static uint8_t Luminosity(uint32_t premultiplied);
};

} // namespace graphics
