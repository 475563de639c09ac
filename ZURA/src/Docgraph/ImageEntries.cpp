// The image entries: the attributes, colour space, interpolation, intent
// and Decode of inline images and of image XObjects.
#include "ContentRecords.h"
#include "EntryGuard.h"
#include "Entries.h"

#include "content/InlineImageElement.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/XObject.h"

#include <algorithm>

namespace Docgraph {

namespace {

// Answers questions about an image, whether it sits inline in page content or in an image XObject.
// Both families of entries go through WithImage, which checks the pointers, lets the ImageOf
// overload for the handle type find the Core::Image, and passes it to a small reader. FillAttrs,
// ReadColorSpace and ReadDecode are shared, so both families give the same answers. The work in
// WithImage runs under Guarded, so an exception there becomes a status code.
std::shared_ptr<Core::Image> InlineImageOf(PDEElement element)
{
    if (!element->element || element->element->GetType() != Core::PageElementType::InlineImage) {
        return nullptr;
    }
    return static_cast<Core::InlineImage&>(*element->element).GetImage();
}

// The pointer is borrowed from the handle's own shared pointer and is good only while that handle
// keeps its object.
Core::XObjectImage* XObjectImageOf(PDEXObject xobject)
{
    return xobject->xobject && xobject->xobject->GetXObjectKind() == Core::XObject::Image
        ? static_cast<Core::XObjectImage*>(xobject->xobject.get())
        : nullptr;
}

// The image of an inline image element or an image XObject; null with the
// answer in `result` when the handle is not one.
template <class Handle>
std::shared_ptr<Core::Image> ImageOf(Handle handle, int32_t& result);

// An inline image element that holds no image gets the same PD_WRONG_KIND as an element of another
// type.
template <>
std::shared_ptr<Core::Image> ImageOf(PDEElement element, int32_t& result)
{
    std::shared_ptr<Core::Image> image = InlineImageOf(element);
    result = image ? PD_OK : PD_WRONG_KIND;
    return image;
}

// Keeps two cases apart: PD_WRONG_KIND for an XObject that isn't an image, PD_FAILED for an image
// XObject that yields no image.
template <>
std::shared_ptr<Core::Image> ImageOf(PDEXObject xobject, int32_t& result)
{
    Core::XObjectImage* object = XObjectImageOf(xobject);
    std::shared_ptr<Core::Image> image = object != nullptr ? object->GetImage() : nullptr;
    result = object == nullptr ? PD_WRONG_KIND : image ? PD_OK : PD_FAILED;
    return image;
}

// The out pointer comes in untyped because it is only tested for null here; the reader captures
// the typed one and does the writing.
template <class Handle, class Read>
int32_t WithImage(const char* entry, Handle handle, const void* out, Read&& read)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        int32_t result = PD_OK;
        // This shared pointer keeps the image alive until the reader has finished with the
        // reference.
        std::shared_ptr<Core::Image> image = ImageOf(handle, result);
        if (!image) {
            return result;
        }
        return read(*image);
    });
}

// Leaves out.size alone, so the value the caller put there survives.
void FillAttrs(const Core::Image& image, PDEImageAttrs& out)
{
    out.imageMask = image.IsImageMask() ? 1 : 0;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    out.bitsPerComponent = image.GetBitsPerComponent();
}

int32_t ReadColorSpace(const Core::Image& image, PDEColorSpace* out)
{
    // A stencil mask, or an image without a colour space, yields a null handle with PD_OK, so
    // callers must test the handle as well as the status. Otherwise each call allocates a new
    // record.
    std::shared_ptr<Core::ColorSpace> space = image.IsImageMask() ? nullptr : image.GetColorSpace();
    *out = space ? new _PDEColorSpaceRec(std::move(space)) : nullptr;
    return PD_OK;
}

// The Decode pairs, at most one per colour component (one for a stencil
// mask): the caller's array holds that many, whatever the file said.
int32_t ReadDecode(const Core::Image& image, float* out)
{
    const Core::Image::DecodePairs decode = image.GetDecodeArray();
    if (decode.empty()) {
        return PD_NOT_FOUND;
    }
    const std::shared_ptr<Core::ColorSpace> space = image.GetColorSpace();
    // A negative component count is raised to 0 before the cast, which would otherwise turn it
    // into a huge size. With 0 components nothing is written and the answer is still PD_OK.
    const size_t components =
        image.IsImageMask() || !space ? 1 : static_cast<size_t>(std::max(space->GetComponentCount(), 0));
    // Four pairs with three components write three pairs, six floats. One pair with three
    // components writes two floats and leaves the rest of the array untouched.
    const size_t pairs = std::min(decode.size(), components);
    for (size_t i = 0; i < pairs; ++i) {
        out[2 * i] = decode[i].first;
        out[2 * i + 1] = decode[i].second;
    }
    return PD_OK;
}

} // namespace

int32_t ZURA_STDCALL PDEInlineImageGetAttrs(PDEElement image, PDEImageAttrs* out)
{
    return WithImage("PDEInlineImageGetAttrs", image, out, [&](const Core::Image& picture) {
        FillAttrs(picture, *out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageGetColorSpace(PDEElement image, PDEColorSpace* out)
{
    return WithImage("PDEInlineImageGetColorSpace", image, out,
        [&](const Core::Image& picture) { return ReadColorSpace(picture, out); });
}

int32_t ZURA_STDCALL PDEInlineImageGetInterpolate(PDEElement image, PDBool* out)
{
    return WithImage("PDEInlineImageGetInterpolate", image, out, [&](const Core::Image& picture) {
        *out = picture.IsInterpolated() ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageGetIntent(PDEElement image, int32_t* out)
{
    return WithImage("PDEInlineImageGetIntent", image, out, [&](const Core::Image& picture) {
        *out = picture.GetRenderingIntent();
        return PD_OK;
    });
}

// The array needs two floats per colour component: six for three components, two for a stencil
// mask or an image without a colour space.
int32_t ZURA_STDCALL PDEInlineImageGetDecode(PDEElement image, float* out)
{
    return WithImage("PDEInlineImageGetDecode", image, out,
        [&](const Core::Image& picture) { return ReadDecode(picture, out); });
}

int32_t ZURA_STDCALL PDEImageGetAttrs(PDEXObject image, PDEImageAttrs* out)
{
    // The caller must set size before the call. A null out is let through for WithImage to refuse,
    // and a wrong size is reported before the handle is looked at.
    if (out != nullptr && out->size != static_cast<int32_t>(sizeof(PDEImageAttrs))) {
        return PD_BAD_ARGUMENT;
    }
    return WithImage("PDEImageGetAttrs", image, out, [&](const Core::Image& picture) {
        FillAttrs(picture, *out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetColorSpace(PDEXObject image, PDEColorSpace* out)
{
    return WithImage("PDEImageGetColorSpace", image, out,
        [&](const Core::Image& picture) { return ReadColorSpace(picture, out); });
}

int32_t ZURA_STDCALL PDEImageGetInterpolate(PDEXObject image, PDBool* out)
{
    return WithImage("PDEImageGetInterpolate", image, out, [&](const Core::Image& picture) {
        *out = picture.IsInterpolated() ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetIntent(PDEXObject image, int32_t* out)
{
    return WithImage("PDEImageGetIntent", image, out, [&](const Core::Image& picture) {
        *out = picture.GetRenderingIntent();
        return PD_OK;
    });
}

// Takes the same array size as PDEInlineImageGetDecode, and PD_NOT_FOUND likewise means that
// nothing was written.
int32_t ZURA_STDCALL PDEImageGetDecode(PDEXObject image, float* out)
{
    return WithImage("PDEImageGetDecode", image, out,
        [&](const Core::Image& picture) { return ReadDecode(picture, out); });
}

} // namespace Docgraph
