// What the picture extraction asks about one image element.
#include "wordrender/PageRenderer.h"
#include "wordrender/RegionRenderer.h"

#include "base/Core_Exception.h"
#include "content/InlineImageElement.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "document/Document.h"
#include "file/PDFFile.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Image.h"
#include "graphics/XObject.h"

#include <platform/IgnoreError.h>

#include <cmath>

namespace Converter::Preprocessing {

namespace {

// Filter kinds of a stream, as the stream numbers them.
constexpr int32_t kFilterJbig2 = Core::EFK_JBIG2;
constexpr int32_t kFilterDct = Core::EFK_DCT;
constexpr int32_t kFilterJpx = Core::EFK_JPX;

// The unmasked, unclipped image XObject an element places; null for
// anything else.
std::shared_ptr<Core::XObjectImage> PlainImage(const std::shared_ptr<Core::PageElement>& element)
{
    // A RasterImage can also place a form or PostScript, so the cast of its XObject sorts those
    // out. A soft mask rules the image out here; the clip is left to Clipped, which both callers
    // ask themselves.
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    if (!raster || !raster->GetXObject())
        return nullptr;
    auto image = std::dynamic_pointer_cast<Core::XObjectImage>(raster->GetXObject());
    if (!image || image->GetSoftMask())
        return nullptr;
    return image;
}

} // namespace

// A filter given by name is answered with the kind the stream reports. A filter array counts only
// when it holds exactly one name, and then only the three image filters are told apart. With two
// entries, such as ASCII85Decode and DCTDecode, the answer is EFK_None, since the data is not a
// bare JPEG.
int32_t SingleFilterKind(const Core::PDFObjectStream& stream)
{
    if (stream.GetFilterName())
        return stream.GetFilterKind();
    const Core::PDFObjectArray* filters = stream.GetFilterArray();
    if (!filters || filters->GetCount() != 1 || !filters->Get(0) || !filters->Get(0)->Is(Core::EPOT_Name))
        return Core::EFK_None;
    // The static cast relies on the EPOT_Name test just above.
    const std::string& name = static_cast<const Core::PDFObjectName*>(filters->Get(0))->GetValue();
    if (name == "DCTDecode")
        return kFilterDct;
    if (name == "JBIG2Decode")
        return kFilterJbig2;
    if (name == "JPXDecode")
        return kFilterJpx;
    return Core::EFK_None;
}

namespace {

// An element that is not a GraphicsObject has no graphics state and counts as unclipped.
bool Clipped(const std::shared_ptr<Core::PageElement>& element)
{
    const auto object = std::dynamic_pointer_cast<Core::GraphicsObject>(element);
    return object && object->GetGraphicsState().HasClip();
}

} // namespace

// The document may be null: both methods test it and then answer as for an image whose data cannot
// be read.
RasterImageExtractor::RasterImageExtractor(std::shared_ptr<Core::Document> document) : document_(std::move(document)) {}

RasterImageExtractor::~RasterImageExtractor() = default;

// Passes an image's bytes through only if they show the same picture without further work; each
// test rules out something a bare JPEG would lose. The result is null, with length 0, whenever the
// image has to be rendered instead.
std::shared_ptr<const std::vector<uint8_t>>
RasterImageExtractor::GetJpegData(const std::shared_ptr<Core::PageElement>& element, int32_t& length)
{
    length = 0;
    const auto xobject = PlainImage(element);
    if (!xobject)
        return nullptr;
    const std::shared_ptr<Core::Image> image = xobject->GetImage();
    // A Decode array remaps the sample values, and a JPEG file taken out of the document does not
    // carry it. Colour spaces other than DeviceRgb are left to rendering.
    if (!image || !image->GetColorSpace() || image->GetColorSpace()->GetFamily() != Core::ColorSpace::DeviceRgb
        || !image->GetDecodeArray().empty())
        return nullptr;
    // A clip would be lost with the bare bytes, and without a reference there is nothing to load
    // the stream by.
    if (Clipped(element) || !xobject->GetReference() || !document_)
        return nullptr;
    try {
        Core::PDFObjectStream* stream = document_->GetFile().Load_Decrypt_Stream(*xobject->GetReference());
        if (!stream || SingleFilterKind(*stream) != kFilterDct || !stream->GetData() || stream->GetDataLength() < 1)
            return nullptr;
        // A copy: the stream's own bytes go when the document unloads it.
        auto bytes =
            std::make_shared<std::vector<uint8_t>>(stream->GetData(), stream->GetData() + stream->GetDataLength());
        length = int32_t(bytes->size());
        return bytes;
    } catch (const Core::CObjects_Exception&) {
        platform::IgnoreError("a stream that cannot be loaded has no bytes to pass through; the image is rendered");
        length = 0;
        return nullptr;
    }
}

// The answer depends on the filter alone, with fewer tests than GetJpegData makes. A DeviceGray
// image with a DCT filter gives jpeg here although GetJpegData returns null for it, so the type
// does not promise that bytes are available. Every failure falls back to png.
std::u16string RasterImageExtractor::GetImageFileType(const std::shared_ptr<Core::PageElement>& element)
{
    const auto xobject = PlainImage(element);
    if (!xobject || Clipped(element) || !xobject->GetReference() || !document_)
        return u"png";
    try {
        Core::PDFObjectStream* stream = document_->GetFile().Load_Decrypt_Stream(*xobject->GetReference());
        if (!stream)
            return u"png";
        const int32_t kind = SingleFilterKind(*stream);
        return kind == kFilterJbig2 || kind == kFilterDct || kind == kFilterJpx ? u"jpeg" : u"png";
    } catch (const Core::CObjects_Exception&) {
        platform::IgnoreError("a stream that cannot be loaded is rendered, and saved as PNG");
        return u"png";
    }
}

// Compares the pixels the placed image covers at its own resolution with the pixels it has. A 100
// by 100 image at 96 dpi placed 150 points wide and high covers 200 by 200: 40000 exceeds 400 +
// 10000, so it is upscaled. At 75 points it covers 100 by 100, and 10000 does not exceed 100 +
// 10000.
bool IsUpscaled(const std::shared_ptr<Core::PageElement>& element)
{
    const auto object = std::dynamic_pointer_cast<Core::GraphicsObject>(element);
    if (!object)
        return false;
    double pixels = 0;
    std::shared_ptr<Core::Image> reference;
    if (const auto inlineImage = std::dynamic_pointer_cast<Core::InlineImage>(element)) {
        reference = inlineImage->GetImage();
        if (!reference)
            return false;
        pixels = double(reference->GetWidth()) * reference->GetHeight();
    } else if (const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element)) {
        const auto xobject = std::dynamic_pointer_cast<Core::XObjectImage>(raster->GetXObject());
        if (!xobject)
            return false;
        reference = xobject->GetImage();
        // The sample count comes from the XObject's maximum size, while the image is needed for
        // its resolution only. It may be null here, and 96 dpi is then assumed.
        pixels = double(xobject->GetMaxWidth()) * xobject->GetMaxHeight();
    } else {
        return false;
    }
    const float dpiX = reference ? reference->GetResolutionX() : 96.0f;
    const float dpiY = reference ? reference->GetResolutionY() : 96.0f;
    const Math::Matrix& m = object->GetMatrix();
    // For an upright image c is 0 and for a quarter turn a is 0, so the sum gives the placed side
    // in points. Dividing by 72 turns points into inches, and the resolution turns inches into
    // pixels.
    const double W = std::fabs(double(m.a) + m.c) * dpiX / 72;
    const double H = std::fabs(double(m.b) + m.d) * dpiY / 72;
    // The comparisons are written negated so that a NaN side is turned away as well as one above
    // 2000.
    if (!(H <= 2000) || !(W <= 2000))
        return false;
    // The hundredth of the area is a tolerance: rounding in the matrix does not make an image
    // shown at its own size look upscaled.
    return W * H > W * H * 0.01 + pixels;
}

// Either kind of mask counts here, whereas PlainImage looks for a soft mask only. An inline image
// is not a RasterImage and gives false.
bool HasMask(const std::shared_ptr<Core::PageElement>& element)
{
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    if (!raster)
        return false;
    const auto xobject = std::dynamic_pointer_cast<Core::XObjectImage>(raster->GetXObject());
    return xobject && (xobject->GetSoftMask() || xobject->GetMask());
}

std::shared_ptr<Core::XObjectForm> GetFormXObject(const std::shared_ptr<Core::PageElement>& element)
{
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    return raster ? CastToForm(raster->GetXObject()) : nullptr;
}

std::shared_ptr<Core::XObjectPostScript> GetPostScriptXObject(const std::shared_ptr<Core::PageElement>& element)
{
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    return raster ? CastToPostScript(raster->GetXObject()) : nullptr;
}

} // namespace Converter::Preprocessing
