#pragma once
// Image downsampling kernels: nearest sample, area average and cubic
// B-spline. Each builds a new image of the target size with the source's
// properties and fills it through the images' float pixel access, so any
// colour space and bit depth works. Callers limit the target size to the
// source size and to at least 1.
#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class Image;

std::shared_ptr<Image> ResampleNearest(int32_t width, int32_t height, const std::shared_ptr<Image>& source);
std::shared_ptr<Image> ResampleArea(int32_t width, int32_t height, const std::shared_ptr<Image>& source);
std::shared_ptr<Image> ResampleBicubic(int32_t width, int32_t height, const std::shared_ptr<Image>& source);

// The source pixel with x clamped to 0 .. width - 1 and y to 0 .. height - 1.
std::vector<float> GetPixelClamped(const Image& source, int32_t x, int32_t y);

} // namespace Core
