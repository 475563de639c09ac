// A decoded image as a bitmap in the pixel format its kind calls for: a
// stencil mask as a one-bit mask, a colour-keyed image as colour with alpha,
// one-bit grey as one-bit grey, deeper grey as grey bytes, an indexed image
// as palette indices with its palette, anything else as device colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class Image;
}

namespace graphics {
class Bitmap;
}

namespace Converter {

// Per colour component, the smallest and the largest sample value that is
// masked out.
using ColorKeyRanges = std::vector<std::pair<uint16_t, uint16_t>>;

// Empty for an image of no samples. An image that is neither a stencil mask
// nor colour-keyed and has no colour space gives no bitmap either; then the
// reason goes to `diagnostic` when one is given.
std::shared_ptr<graphics::Bitmap> ImageToBitmap(Core::Image& image, const ColorKeyRanges* ranges,
    std::string* diagnostic = nullptr);

} // namespace Converter
