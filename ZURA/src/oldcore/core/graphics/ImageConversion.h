#pragma once
// Turning a Core::Image into device samples, and making a smaller copy of
// it for a target resolution.
#include <cstdint>
#include <memory>

namespace Core {

class ColorSpace;
class Image;

// Fills height rows of width x 3 bytes (R G B), `stride` bytes apart,
// through the image's colour space. The caller provides height x stride
// bytes with stride >= width x 3. An image without colour space or samples
// writes nothing.
void ConvertImageSamples(Image& image, uint8_t* out, int32_t stride);

// One byte per pixel, `stride` bytes apart, in the colour space's 8-bit
// encoding (an Indexed image gives its indices, DeviceGray its grey levels
// x 255). A direct image (8 bits, no /Decode) is copied as it is stored.
// Only the first component of each pixel is read from an image with
// several components that is not direct.
void UnpackImageSamples(Image& image, uint8_t* out, int32_t stride);

// A copy of the image downsampled to the target resolution (pixels per
// inch, never above the image's own) with method 0 nearest sample, 2 cubic
// B-spline or any other value area average. Null when the image has no
// samples to read.
std::shared_ptr<Image> ResampleImage(const std::shared_ptr<Image>& image, int32_t method, float resolutionX,
    float resolutionY);

// The colour-space conversions images need, one row at a time: component
// values to one byte each, and component bytes to R G B. Spaces the
// conversion cannot serve leave the RGB output white.
void ComponentsToBytes(const ColorSpace& space, const float* components, uint8_t* out);
void SamplesToRgb(const ColorSpace& space, const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb);

} // namespace Core
