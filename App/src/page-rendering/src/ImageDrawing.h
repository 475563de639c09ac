// The bitmaps of images and of their masks, through the images cache of a
// drawing when it has one. Each takes over the graphics-service reference
// passed in; the result carries one reference (empty when the image cannot
// be decoded).
#pragma once
#include "DrawingState.h"

namespace paintkit {

gfx::ObjectPtr GetImageXObjectBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject xobject);
gfx::ObjectPtr GetInlineImageBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEElement element);
// The decoded /SMask of `image`, else its /Mask image; cached under the
// mask's own XObject.
gfx::ObjectPtr GetImageMaskBitmap(gfx::ObjectPtr graphics, ImagesCache* images, PDEXObject image);

} // namespace paintkit
