// The bitmaps of images and of their masks, through the images cache of a
// drawing when it has one. Each takes over the graphics-service reference
// passed in; the result carries one reference (empty when the image cannot
// be decoded).
#pragma once
#include "DrawingState.h"

namespace paintkit {

// `device` maps the image's unit square to device pixels: an image drawn
// smaller than half its size is decoded reduced (ChooseDrawnStep), in the
// premultiplied pixels drawing reads, and cached under that reduction.
gfx::ObjectPtr GetImageXObjectBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject xobject,
    const gfx::GMatrix& device);
gfx::ObjectPtr GetInlineImageBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEElement element,
    const gfx::GMatrix& device);
// The decoded /SMask of `image`, else its /Mask image; cached under the
// mask's own XObject.
gfx::ObjectPtr GetImageMaskBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject image,
    const gfx::GMatrix& device);

} // namespace paintkit
