// The image entries: the attributes, colour space, interpolation, intent,
// Decode and samples of inline images and of image XObjects, and the masks,
// colour key, Matte and optional content of image XObjects.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "content/InlineImageElement.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/XObject.h"

#include <service-common/EntryCall.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/StreamServiceSlots.h>

#include <algorithm>

namespace Docgraph {

namespace {

// Answers queries about images held either by an inline image element or by an image XObject. For
// data kept in the image itself, WithImage checks the arguments, lets ImageOf turn either handle
// into a Core::Image, and passes it to a small reading function, so both families of entries share
// the same readers. Masks, the colour key, Matte and optional content belong to the XObject, so
// they go through WithXObjectImage, which passes on the object instead. Samples are handed out as
// a pointer or sent to the stream service.
std::shared_ptr<Core::Image> InlineImageOf(PDEElement element)
{
    // The type test has to come before the static_cast below, which does no checking of its own.
    if (!element->element || element->element->GetType() != Core::PageElementType::InlineImage) {
        return nullptr;
    }
    return static_cast<Core::InlineImage&>(*element->element).GetImage();
}

// Needs a non-null handle; the callers test that first. The result is a plain pointer into what
// the handle holds, so it must not be kept beyond the handle's life.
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

// InlineImageOf gives null both for another kind of element and for an inline element without an
// image, so the two cases share PD_WRONG_KIND here.
template <>
std::shared_ptr<Core::Image> ImageOf(PDEElement element, int32_t& result)
{
    std::shared_ptr<Core::Image> image = InlineImageOf(element);
    result = image ? PD_OK : PD_WRONG_KIND;
    return image;
}

// Tells two failures apart: PD_WRONG_KIND when the XObject is not an image, PD_FAILED when it is
// one but yields no Core::Image.
template <>
std::shared_ptr<Core::Image> ImageOf(PDEXObject xobject, int32_t& result)
{
    Core::XObjectImage* object = XObjectImageOf(xobject);
    std::shared_ptr<Core::Image> image = object != nullptr ? object->GetImage() : nullptr;
    result = object == nullptr ? PD_WRONG_KIND : image ? PD_OK : PD_FAILED;
    return image;
}

// Common frame of the image entries. `out` is taken as an untyped pointer because it is only
// tested for null here; the reading function captures the typed one. An entry without an out
// parameter passes the address of one of its own arguments, which is never null.
template <class Handle, class Read>
int32_t WithImage(const char* entry, Handle handle, const void* out, Read&& read)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        int32_t result = PD_OK;
        // This local shared pointer keeps the image alive until `read` has returned.
        std::shared_ptr<Core::Image> image = ImageOf(handle, result);
        if (!image) {
            return result;
        }
        return read(*image);
    });
}

// Leaves `out.size` alone; that member is the caller's and is checked by PDEImageGetAttrs.
void FillAttrs(const Core::Image& image, PDEImageAttrs& out)
{
    out.imageMask = image.IsImageMask() ? 1 : 0;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    out.bitsPerComponent = image.GetBitsPerComponent();
}

// A stencil mask is reported as having no colour space, whatever the image says. Both that and a
// missing space give a null handle with PD_OK.
int32_t ReadColorSpace(const Core::Image& image, PDEColorSpace* out)
{
    std::shared_ptr<Core::ColorSpace> space = image.IsImageMask() ? nullptr : image.GetColorSpace();
    *out = space ? new _PDEColorSpaceRec(std::move(space)) : nullptr;
    return PD_OK;
}

// The Decode pairs, at most one per colour component (one for a stencil
// mask): the caller's array holds that many, whatever the file said.
int32_t ReadDecode(const Core::Image& image, float* out)
{
    const Core::Image::DecodePairs decode = image.GetDecodeArray();
    // Without a Decode array nothing is written and the caller is told PD_NOT_FOUND, so it can
    // apply its own default.
    if (decode.empty()) {
        return PD_NOT_FOUND;
    }
    const std::shared_ptr<Core::ColorSpace> space = image.GetColorSpace();
    // The clamp to 0 matters because a negative count would become a huge size_t and lift the
    // bound set below.
    const size_t components =
        image.IsImageMask() || !space ? 1 : static_cast<size_t>(std::max(space->GetComponentCount(), 0));
    // Takes the smaller of the two counts. Four pairs for a one-component image copy one pair, or
    // two floats; two pairs for a three-component image copy two pairs and leave the last two
    // floats unwritten.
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

int32_t ZURA_STDCALL PDEInlineImageGetDecode(PDEElement image, float* out)
{
    return WithImage("PDEInlineImageGetDecode", image, out,
        [&](const Core::Image& picture) { return ReadDecode(picture, out); });
}

int32_t ZURA_STDCALL PDEImageGetAttrs(PDEXObject image, PDEImageAttrs* out)
{
    // The caller must set `size` before the call; another value means its record has a different
    // layout, and nothing is written. A null `out` is passed on, since WithImage refuses it with
    // the same code.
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

int32_t ZURA_STDCALL PDEImageGetDecode(PDEXObject image, float* out)
{
    return WithImage("PDEImageGetDecode", image, out,
        [&](const Core::Image& picture) { return ReadDecode(picture, out); });
}

} // namespace Docgraph

// Masks, colour key, Matte, samples and optional content.

namespace Docgraph {

namespace {

// Like WithImage, but hands over the XObject and does not ask for its Core::Image, so an object
// whose image cannot be had can still be asked about its mask or optional content.
template <class Read>
int32_t WithXObjectImage(const char* entry, PDEXObject handle, const void* out, Read&& read)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::XObjectImage* object = XObjectImageOf(handle);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        return read(*object);
    });
}

// Wraps a mask as an XObject handle of its own, which the image entries then accept like any
// other. No mask gives null with PD_OK.
int32_t ReadMaskImage(const std::shared_ptr<Core::XObjectImage>& mask, PDEXObject* out)
{
    *out = mask ? new _PDEXObjectRec(mask) : nullptr;
    return PD_OK;
}

// Hands `count` bytes to "StreamService"'s Write with the caller's stream
// value; 1 when the service offers no entry to call.
int32_t WriteToStreamService(const uint8_t* samples, int64_t count, uint32_t stream)
{
    const SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject("StreamService");
    // A null buffer or a count of zero or less becomes length 0; the service is still called, and
    // its answer is the entry's result.
    const uint32_t length = samples != nullptr && count > 0 ? static_cast<uint32_t>(count) : 0;
    return stream_service::Write(service.get(), samples, length, stream);
}

int32_t WriteSamples(const Core::Image& image, uint32_t stream)
{
    return WriteToStreamService(image.GetSampleBuffer(), image.GetDataSize(), stream);
}

} // namespace

// Passes on the pointer the image returns, without copying. It can be null even with PD_OK, and no
// length comes with it.
int32_t ZURA_STDCALL PDEInlineImageGetSampleBuffer(PDEElement image, uint8_t** out)
{
    return WithImage("PDEInlineImageGetSampleBuffer", image, out, [&](const Core::Image& picture) {
        *out = picture.GetSampleBuffer();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEInlineImageWriteSamples(PDEElement image, uint32_t stream)
{
    // `&stream` only satisfies the null test in WithImage; the stream value itself is not judged
    // here.
    return WithImage("PDEInlineImageWriteSamples", image, &stream,
        [&](const Core::Image& picture) { return WriteSamples(picture, stream); });
}

int32_t ZURA_STDCALL PDEImageGetMask(PDEXObject image, PDEXObject* out)
{
    return WithXObjectImage("PDEImageGetMask", image, out,
        [&](const Core::XObjectImage& object) { return ReadMaskImage(object.GetMask(), out); });
}

int32_t ZURA_STDCALL PDEImageGetSMask(PDEXObject image, PDEXObject* out)
{
    return WithXObjectImage("PDEImageGetSMask", image, out,
        [&](const Core::XObjectImage& object) { return ReadMaskImage(object.GetSoftMask(), out); });
}

// The colour key holds one pair per colour component or none (fitted when
// the image loads); the copy is bounded by the component count as well, so
// the caller's array of that many pairs is never overrun.
int32_t ZURA_STDCALL PDEImageGetColorKeyMask(PDEXObject image, int32_t* out)
{
    return WithXObjectImage("PDEImageGetColorKeyMask", image, out, [&](const Core::XObjectImage& object) {
        const Core::XObjectImage::ColorKey& key = object.GetColorKey();
        const std::shared_ptr<Core::Image> picture = object.GetImage();
        // Without a Core::Image there is no component count to go by, so the key's own size is
        // used and the minimum below changes nothing.
        const size_t components = picture ? static_cast<size_t>(std::max(picture->GetComponentCount(), 0)) : key.size();
        if (key.empty()) {
            return PD_NOT_FOUND;
        }
        // Three pairs on a three-component image fill six integers, first and second of each pair
        // side by side; a key longer than the component count is cut.
        const size_t pairs = std::min(key.size(), components);
        for (size_t i = 0; i < pairs; ++i) {
            out[2 * i] = key[i].first;
            out[2 * i + 1] = key[i].second;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetMatte(PDEXObject image, float* out)
{
    return WithXObjectImage("PDEImageGetMatte", image, out, [&](const Core::XObjectImage& object) {
        const std::vector<float>& matte = object.GetMatte();
        // An image without Matte is answered with PD_NOT_FOUND and `out` untouched, as for a
        // missing colour key.
        if (matte.empty()) {
            return PD_NOT_FOUND;
        }
        std::copy(matte.begin(), matte.end(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetSampleBuffer(PDEXObject image, uint8_t** out)
{
    return WithImage("PDEImageGetSampleBuffer", image, out, [&](const Core::Image& picture) {
        *out = picture.GetSampleBuffer();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetReduced(PDEXObject image, int32_t level, uint8_t** samples, int32_t* width,
    int32_t* height)
{
    // WithImage can test only one pointer, here `samples`, so the other two are tested before it
    // is called.
    if (width == nullptr || height == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return WithImage("PDEImageGetReduced", image, samples, [&](const Core::Image& picture) {
        const uint8_t* reduced = nullptr;
        // PD_NOT_FOUND says that this image has no codestream to reduce, whatever the level;
        // PD_FAILED below says that the requested level could not be produced.
        if (!picture.HasCodestream()) {
            return PD_NOT_FOUND;
        }
        // The samples arrive in a local pointer first, so `*samples` changes only on success. The
        // image returns them as const, and the cast below merely fits the entry's signature:
        // callers should treat them as read-only.
        if (!picture.GetReducedSamples(level, reduced, *width, *height)) {
            return PD_FAILED;
        }
        *samples = const_cast<uint8_t*>(reduced);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageGetSamples(PDEXObject image, uint8_t** out)
{
    // This reader takes a non-const image, unlike the others, so WithImage and ImageOf must keep
    // handing over a mutable one.
    return WithImage("PDEImageGetSamples", image, out, [&](Core::Image& picture) {
        *out = picture.GetSamples();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEImageWriteSamples(PDEXObject image, uint32_t stream)
{
    return WithImage("PDEImageWriteSamples", image, &stream,
        [&](const Core::Image& picture) { return WriteSamples(picture, stream); });
}

int32_t ZURA_STDCALL PDEImageGetOCMD(PDEXObject image, PDOCMD* out)
{
    return WithXObjectImage("PDEImageGetOCMD", image, out, [&](const Core::XObjectImage& object) {
        // An image with no optional content gives a null handle and PD_OK, not an error.
        std::shared_ptr<Core::OCMembership> membership = object.GetOptionalContent();
        *out = membership ? new _PDOCMDRec(std::move(membership)) : nullptr;
        return PD_OK;
    });
}

} // namespace Docgraph
