// The pixel size of a PNG, JPEG or GIF image, read from its header.
#pragma once

#include <optional>
#include <string>

namespace ebook {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// None for other formats (SVG among them) and for headers that do not parse.
std::optional<ImageSize> ReadImageSize(const std::string& data);

} // namespace ebook
