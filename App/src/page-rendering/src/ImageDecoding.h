// Image decoding: the samples of an inline image or an image XObject, as the
// document model holds them, turned into a bitmap of the graphics service.
#pragma once
#include "GraphicsCalls.h"
#include "Handle.h"

#include <platform/PackedSamples.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace paintkit {

using ColorSpaceHandle = Handle<PDEColorSpace, ZURA::Slot::PDEColorSpaceRelease>;

// Colour-space families as the document model numbers them.
enum ColorSpaceFamily : int32_t {
    kFamilyDeviceGray = 0,
    kFamilyDeviceRGB = 1,
    kFamilyDeviceCMYK = 2,
    kFamilyIndexed = 7,
};

// Reading and writing sample `index` of a packed row, as the document model
// does. The writer replaces only the addressed bits.
using platform::SampleAccessors;

using DecodePairs = std::vector<std::pair<float, float>>;

// What the renderer reads about one image.
struct ImageDesc {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    bool imageMask = false;
    ColorSpaceHandle colorSpace;
    int32_t intent = 0;
    // One (min, max) pair per component; null without a /Decode array.
    std::shared_ptr<DecodePairs> decode;
    // Owned by the document model; null when the image has none.
    const uint8_t* samples = nullptr;

    // Components per pixel: 1 for an image mask, else the colour space's.
    int32_t Components() const;
    // Bytes of one row of samples; 0 when the attributes describe no
    // decodable image (sizes not positive, a depth without accessors) or the
    // rows would not fit the document model's 32-bit buffer sizes, so that
    // nothing is read past the buffer whatever the attributes say.
    int64_t RowBytes() const;
};

ImageDesc DescribeInlineImage(PDEElement element);
// Without `withSamples` the samples are not asked for (nor decoded).
ImageDesc DescribeImageXObject(PDEXObject xobject, bool withSamples = true);

// The decode pairs in use: the image's own, or [0, 2^bits - 1] for an
// Indexed space, or each component's range.
DecodePairs GetDecodePairs(const ImageDesc& desc);

// The bitmap of an image (empty when it cannot be decoded). An image too
// large for a bitmap is decoded at a whole fraction of its size (every
// second, third ... sample): the bitmap's own size tells how large it came
// out.
//
// A drawing may ask for less: `step` shrinks an image of 8-bit colour
// samples (not palette indexes, stencils or colour-keyed images) to
// 1/step of its size, each pixel the mean of a step x step block, and
// `premultiplied` gives 32-bit premultiplied pixels (the form drawing
// reads) in place of 8-bit grey and 24-bit colour, written in one pass.
struct DrawnDecode {
    int32_t step = 1;
    bool premultiplied = false;
    // A soft mask: drawn smaller, its samples of any depth are averaged
    // into 8-bit ones (its values are coverage, which averages exactly), so
    // that a mask far larger than its image never becomes a bitmap of its
    // own size.
    bool softMask = false;
};
gfx::ObjectPtr CreateImageBitmap(ServiceObject* graphics, const ImageDesc& desc, DrawnDecode drawn = {});
// The graphics-service reference passed in is consumed.
gfx::ObjectPtr DecodeInlineImageBitmap(gfx::ObjectPtr graphics, PDEElement element, DrawnDecode drawn = {});
gfx::ObjectPtr DecodeImageXObjectBitmap(gfx::ObjectPtr graphics, PDEXObject xobject, DrawnDecode drawn = {});
// The same for an image that is another's /SMask.
gfx::ObjectPtr DecodeSoftMaskBitmap(gfx::ObjectPtr graphics, PDEXObject xobject, DrawnDecode drawn = {});

// The largest whole step that keeps an image of width x height pixels at
// least as large as `matrix` (image unit square to device) draws it; 1
// when it is not drawn smaller than half its size.
int32_t ChooseDrawnStep(int32_t width, int32_t height, const gfx::GMatrix& matrix);

// 2 (smooth) unless the image is magnified more than one and a half times
// in both directions by `matrix` (image unit square to device), else 0.
int32_t ChooseInterpolationMode(int32_t width, int32_t height, const gfx::GMatrix& matrix);

} // namespace paintkit
