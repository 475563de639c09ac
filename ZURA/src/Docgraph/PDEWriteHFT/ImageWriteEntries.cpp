// The image write entries: new image elements and image XObjects, elements
// and XObjects cut down to a rectangle of their pixels, and the attributes,
// masks, colour key, Matte and optional content of images.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "content/InlineImageElement.h"
#include "content/RasterImage.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/ImageCrop.h"
#include "graphics/XObject.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Docgraph {

namespace {

// The resource name of every image element made here; saving lists the
// XObject under the name the page's resources give it.
constexpr const char* kNewImageName = "theName";

Core::InlineImage* InlineImageElementOf(PDEElement element)
{
    return element->element && element->element->GetType() == Core::PageElementType::InlineImage
        ? static_cast<Core::InlineImage*>(element->element.get())
        : nullptr;
}

Core::RasterImage* ImageElementOf(PDEElement element)
{
    return element->element && element->element->GetType() == Core::PageElementType::RasterImage
        ? static_cast<Core::RasterImage*>(element->element.get())
        : nullptr;
}

std::shared_ptr<Core::XObjectImage> ImageXObjectOf(const std::shared_ptr<Core::XObject>& xobject)
{
    return xobject && xobject->GetXObjectKind() == Core::XObject::Image
        ? std::static_pointer_cast<Core::XObjectImage>(xobject)
        : nullptr;
}

// Runs `change` on the raster of an inline image element.
template <class Change>
int32_t OnInlineImage(const char* entry, PDEElement element, Change&& change)
{
    return Guarded(entry, [&]() -> int32_t {
        if (element == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::InlineImage* inlineImage = InlineImageElementOf(element);
        if (inlineImage == nullptr) {
            return PD_WRONG_KIND;
        }
        const std::shared_ptr<Core::Image>& image = inlineImage->GetImage();
        return image ? change(*image) : PD_FAILED;
    });
}

// Runs `change` on an image XObject.
template <class Change>
int32_t OnImageXObject(const char* entry, PDEXObject handle, Change&& change)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::XObjectImage> object = ImageXObjectOf(handle->xobject);
        return object ? change(*object) : PD_WRONG_KIND;
    });
}

// Runs `change` on the raster of an image XObject; the image is written
// anew on save when `change` reports a change.
template <class Change>
int32_t OnImageRaster(const char* entry, PDEXObject handle, Change&& change)
{
    return OnImageXObject(entry, handle, [&](Core::XObjectImage& object) -> int32_t {
        const std::shared_ptr<Core::Image> image = object.GetImage();
        if (!image) {
            return PD_FAILED;
        }
        const int32_t result = change(*image);
        if (result == PD_OK) {
            object.SetModified();
        }
        return result;
    });
}

// The colour components of an image with a colour space; 0 for an image
// mask or an image without one, which has no per-component lists.
size_t ColorComponents(const Core::Image& image)
{
    const std::shared_ptr<Core::ColorSpace> space = image.GetColorSpace();
    if (image.IsImageMask() || !space) {
        return 0;
    }
    return static_cast<size_t>(std::max(space->GetComponentCount(), 0));
}

size_t ColorComponents(const Core::XObjectImage& object)
{
    const std::shared_ptr<Core::Image> raster = object.GetImage();
    return raster ? ColorComponents(*raster) : 0;
}

// Reads exactly one (min, max) pair per colour component from `decode`;
// null empties the list. 3 for an image without colour components.
int32_t SetDecodePairs(Core::Image& image, const float* decode)
{
    if (decode == nullptr) {
        image.ClearDecodeArray();
        return PD_OK;
    }
    const size_t components = ColorComponents(image);
    if (components == 0) {
        return PD_BAD_ARGUMENT;
    }
    Core::Image::DecodePairs pairs(components);
    for (size_t i = 0; i < components; ++i) {
        pairs[i] = {decode[2 * i], decode[2 * i + 1]};
    }
    image.SetDecodeArray(std::move(pairs));
    return PD_OK;
}

// The crop rectangle in fractions of a picture of `width` x `height`: a
// start below 1 counts from the first sample, an end is limited to the size.
Core::CropFractions CropFractionsOf(const PDEImageCropRect& rect, int32_t width, int32_t height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return Core::ClampCropFractions({static_cast<float>(rect.x0 >= 1 ? rect.x0 : 0) / w,
        static_cast<float>(rect.y0 >= 1 ? rect.y0 : 0) / h, static_cast<float>(std::min(rect.x1, width)) / w,
        static_cast<float>(std::min(rect.y1, height)) / h});
}

// The source's state with a matrix that maps the unit square onto the part
// of the source's unit square the cropped pixels covered (rows run downward
// from its top edge): scale, then translate, then the source matrix.
Core::CElement_Graphics_State CroppedState(const Core::CElement_Graphics_State& source, const Core::CropFractions& f)
{
    Core::CElement_Graphics_State state(source);
    const Math::Matrix& m = source.matrix;
    const float sx = f.x1 - f.x0;
    const float sy = f.y1 - f.y0;
    const float tx = f.x0;
    const float ty = 1.0f - f.y1;
    state.matrix =
        Math::Matrix(sx * m.a, sx * m.b, sy * m.c, sy * m.d, m.a * tx + m.c * ty + m.e, m.b * tx + m.d * ty + m.f);
    return state;
}

} // namespace

int32_t ZURA_STDCALL HFTSlotRefusesRecord(const int32_t* record, int32_t value, void*)
{
    return record != nullptr && record[1] != 0 && value != 0 ? PD_NOT_SUPPORTED : PD_BAD_ARGUMENT;
}

int32_t ZURA_STDCALL PDEInlineImageCreateCropped(PDEElement image, const PDEImageCropRect* rect, PDEElement* out)
{
    return Guarded("PDEInlineImageCreateCropped", [&]() -> int32_t {
        if (image == nullptr || rect == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::InlineImage* source = InlineImageElementOf(image);
        if (source == nullptr) {
            return PD_WRONG_KIND;
        }
        const std::shared_ptr<Core::Image>& raster = source->GetImage();
        if (!raster || raster->GetWidth() <= 0 || raster->GetHeight() <= 0) {
            return PD_BAD_ARGUMENT;
        }
        const Core::CropFractions fractions = CropFractionsOf(*rect, raster->GetWidth(), raster->GetHeight());
        *out = MakeElement(std::make_shared<Core::InlineImage>(CroppedState(source->GetFullGraphicsState(), fractions),
            Core::CropImage(*raster, fractions)));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageSetInterpolate(PDEElement image, PDBool interpolate)
{
    return OnInlineImage("PDEInlineImageSetInterpolate", image, [&](Core::Image& raster) {
        raster.SetInterpolate(interpolate != 0);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageSetIntent(PDEElement image, int32_t intent)
{
    return OnInlineImage("PDEInlineImageSetIntent", image, [&](Core::Image& raster) {
        raster.SetRenderingIntent(intent);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageSetDecode(PDEElement image, const float* decode)
{
    return OnInlineImage("PDEInlineImageSetDecode", image,
        [&](Core::Image& raster) { return SetDecodePairs(raster, decode); });
}

int32_t ZURA_STDCALL PDEImageCreate(PDEXObject xobject, PDEElement* out)
{
    return Guarded("PDEImageCreate", [&]() -> int32_t {
        if (xobject == nullptr || out == nullptr || !xobject->xobject) {
            return PD_BAD_ARGUMENT;
        }
        *out = MakeElement(std::make_shared<Core::RasterImage>(kNewImageName, Core::CElement_Graphics_State(),
            xobject->xobject));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageCreateCropped(PDEElement image, const PDEImageCropRect* rect, PDEElement* out)
{
    return Guarded("PDEImageCreateCropped", [&]() -> int32_t {
        if (image == nullptr || rect == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::RasterImage* source = ImageElementOf(image);
        if (source == nullptr) {
            return PD_WRONG_KIND;
        }
        const std::shared_ptr<Core::XObjectImage> object = ImageXObjectOf(source->GetXObject());
        if (!object) {
            return PD_WRONG_KIND;
        }
        const int32_t width = object->GetMaxWidth();
        const int32_t height = object->GetMaxHeight();
        if (width <= 0 || height <= 0) {
            return PD_BAD_ARGUMENT;
        }
        const Core::CropFractions fractions = CropFractionsOf(*rect, width, height);
        std::shared_ptr<Core::XObjectImage> cropped = Core::CropXObjectImage(*object, fractions);
        if (!cropped) {
            return PD_FAILED;
        }
        *out = MakeElement(std::make_shared<Core::RasterImage>(kNewImageName,
            CroppedState(source->GetFullGraphicsState(), fractions), std::move(cropped)));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageSetXObject(PDEElement image, PDEXObject xobject)
{
    return Guarded("PDEImageSetXObject", [&]() -> int32_t {
        if (image == nullptr || xobject == nullptr || !xobject->xobject) {
            return PD_BAD_ARGUMENT;
        }
        Core::RasterImage* element = ImageElementOf(image);
        if (element == nullptr) {
            return PD_WRONG_KIND;
        }
        element->SetXObject(xobject->xobject);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageCreateXObject(const PDEImageAttrs* attrs, PDEColorSpace space, PDEXObject* out)
{
    return Guarded("PDEImageCreateXObject", [&]() -> int32_t {
        if (attrs == nullptr || space == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        constexpr int32_t kRelativeColorimetric = 1;
        auto image = std::make_shared<Core::Image>(attrs->width, attrs->height, attrs->bitsPerComponent, space->space,
            Core::Image::DecodePairs(), kRelativeColorimetric, attrs->imageMask != 0, true);
        *out = new _PDEXObjectRec(std::make_shared<Core::XObjectImage>(std::move(image)));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageCreateCroppedXObject(PDEXObject image, const PDEImageCropRect* rect, PDEXObject* out)
{
    if (rect == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnImageXObject("PDEImageCreateCroppedXObject", image, [&](Core::XObjectImage& object) -> int32_t {
        const int32_t width = object.GetMaxWidth();
        const int32_t height = object.GetMaxHeight();
        if (width <= 0 || height <= 0) {
            return PD_BAD_ARGUMENT;
        }
        const Core::CropFractions fractions{static_cast<float>(rect->x0) / static_cast<float>(width),
            static_cast<float>(rect->y0) / static_cast<float>(height),
            static_cast<float>(rect->x1) / static_cast<float>(width),
            static_cast<float>(rect->y1) / static_cast<float>(height)};
        std::shared_ptr<Core::XObjectImage> cropped = Core::CropXObjectImage(object, fractions);
        if (!cropped) {
            return PD_FAILED;
        }
        *out = new _PDEXObjectRec(std::move(cropped));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageSetInterpolate(PDEXObject image, PDBool interpolate)
{
    return OnImageRaster("PDEImageSetInterpolate", image, [&](Core::Image& raster) {
        raster.SetInterpolate(interpolate != 0);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageSetIntent(PDEXObject image, int32_t intent)
{
    return OnImageRaster("PDEImageSetIntent", image, [&](Core::Image& raster) {
        raster.SetRenderingIntent(intent);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageSetDecode(PDEXObject image, const float* decode)
{
    return OnImageRaster("PDEImageSetDecode", image,
        [&](Core::Image& raster) { return SetDecodePairs(raster, decode); });
}

} // namespace Docgraph

// Masks, colour key, Matte and optional content of image XObjects.

namespace Docgraph {

namespace {

// Makes the image behind `mask` (none for null) the image's mask through
// `set`; 0x2000a when the handle holds another kind of XObject.
int32_t SetMaskImage(const char* entry, PDEXObject image, PDEXObject mask,
    void (Core::XObjectImage::*set)(std::shared_ptr<Core::XObjectImage>))
{
    return OnImageXObject(entry, image, [&](Core::XObjectImage& object) -> int32_t {
        std::shared_ptr<Core::XObjectImage> maskImage = mask != nullptr ? ImageXObjectOf(mask->xobject) : nullptr;
        if (mask != nullptr && !maskImage) {
            return PD_WRONG_KIND;
        }
        (object.*set)(std::move(maskImage));
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDEImageSetMask(PDEXObject image, PDEXObject mask)
{
    return SetMaskImage("PDEImageSetMask", image, mask, &Core::XObjectImage::SetMask);
}

int32_t ZURA_STDCALL PDEImageSetSMask(PDEXObject image, PDEXObject mask)
{
    return SetMaskImage("PDEImageSetSMask", image, mask, &Core::XObjectImage::SetSoftMask);
}

// Exactly one (min, max) pair per colour component is read from `key`;
// values beyond the 16 bits a sample can hold are limited to that range.
int32_t ZURA_STDCALL PDEImageSetColorKeyMask(PDEXObject image, const int32_t* key)
{
    return OnImageXObject("PDEImageSetColorKeyMask", image, [&](Core::XObjectImage& object) -> int32_t {
        if (key == nullptr) {
            object.SetColorKey({});
            return PD_OK;
        }
        const size_t components = ColorComponents(object);
        if (components == 0) {
            return PD_BAD_ARGUMENT;
        }
        const auto sample = [](int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); };
        Core::XObjectImage::ColorKey ranges(components);
        for (size_t i = 0; i < components; ++i) {
            ranges[i] = {sample(key[2 * i]), sample(key[2 * i + 1])};
        }
        object.SetColorKey(std::move(ranges));
        return PD_OK;
    });
}

// Exactly one value per colour component is read from `matte`; the image
// counts as changed only when the values differ from those it holds.
int32_t ZURA_STDCALL PDEImageSetMatte(PDEXObject image, const float* matte)
{
    return OnImageXObject("PDEImageSetMatte", image, [&](Core::XObjectImage& object) -> int32_t {
        if (matte == nullptr) {
            object.SetMatte({});
            return PD_OK;
        }
        const size_t components = ColorComponents(object);
        if (components == 0) {
            return PD_BAD_ARGUMENT;
        }
        object.SetMatte(std::vector<float>(matte, matte + components));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageSetOCMD(PDEXObject image, PDOCMD membership)
{
    return OnImageXObject("PDEImageSetOCMD", image, [&](Core::XObjectImage& object) {
        object.SetOptionalContent(membership != nullptr ? membership->membership : nullptr);
        return PD_OK;
    });
}

} // namespace Docgraph
