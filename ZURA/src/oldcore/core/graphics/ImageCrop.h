// Cutting a rectangle of pixels out of an image: the raster alone, or an
// image XObject with its masks.
#pragma once

#include <memory>

namespace Core {

class Image;
class XObjectImage;

// A rectangle of an image in fractions of its width and height, x to the
// right from the left column, y downward from the top row.
struct CropFractions {
    float x0 = 0;
    float y0 = 0;
    float x1 = 1;
    float y1 = 1;
};

// Each bound limited to 0..1 (a value that is not a number counts as 0) and
// each pair put in order, so that the rectangle lies inside the image.
CropFractions ClampCropFractions(const CropFractions& fractions);

// A new image of the pixels inside the fractions (clamped first): width and
// height are the covered spans truncated toward zero, possibly 0. It keeps
// the depth, colour space, /Decode pairs, intent, flags and resolution of
// the source; it has samples only when the source has them.
std::shared_ptr<Image> CropImage(const Image& source, const CropFractions& fractions);

// A new image XObject of the cropped raster. A soft mask is cropped by the
// same fractions and kept; otherwise an explicit mask is. The colour key and
// the /Matte values are copied. Null when the source has no raster.
std::shared_ptr<XObjectImage> CropXObjectImage(const XObjectImage& source, const CropFractions& fractions);

} // namespace Core
