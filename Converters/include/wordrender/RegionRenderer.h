// Page regions and single image-like elements rendered into bitmaps for the
// Word document's pictures, and the questions the picture extraction asks
// about one image element (its own JPEG bytes, the saved file type, whether
// it is shown larger than its pixels, whether it has a mask).
#pragma once

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "content/PageElement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class Document;
class GraphicsObject;
class Page;
class PDFObjectStream;
class XObjectForm;
class XObjectPostScript;
} // namespace Core

namespace graphics {
class Bitmap;
}

namespace Converter::Preprocessing {

// A rendered group: the picture and where it belongs, in the converter's
// page coordinates; no bitmap when nothing was rendered.
struct RenderedImage {
    std::shared_ptr<graphics::Bitmap> bitmap;
    Math::Rectangle rect;
};

// Bitmaps are straight ARGB at 96 dpi. No bitmap is made (an empty result)
// for a side beyond the graphics layer's limit, or when the layer refuses
// the size.
RenderedImage RenderElementGroup(const std::vector<std::shared_ptr<Core::PageElement>>& elements,
    const Math::Matrix& converterMatrix, const std::shared_ptr<Core::Page>& page, float pageScale);
std::shared_ptr<graphics::Bitmap> RenderRegion(int32_t angle, const std::shared_ptr<Core::PageElement>& element,
    const Math::Rectangle& region);
std::shared_ptr<graphics::Bitmap> RenderElementToBitmap(const std::shared_ptr<Core::GraphicsObject>& element,
    float width, float height, int32_t angle);
std::shared_ptr<graphics::Bitmap> RenderImageAtNativeSize(const std::shared_ptr<Core::GraphicsObject>& element,
    float width, float height, int32_t angle);
std::shared_ptr<graphics::Bitmap> RenderImageElement(const std::shared_ptr<Core::PageElement>& element, int32_t angle);
std::shared_ptr<graphics::Bitmap> RenderImageElementAtNativeSize(const std::shared_ptr<Core::PageElement>& element);
// The element's box, or for a form placed by Do the union of what its
// content draws, in page space; false when the form draws nothing.
bool GetVisibleBounds(const std::shared_ptr<Core::PageElement>& element, Math::Rectangle& bounds);

// The device matrix of a page at a zoom (1 = 72 dpi): the crop box, turned
// by the page's /Rotate, onto pixels with y downwards.
Math::Matrix PageDeviceMatrix(const Core::Page& page, float zoom);
// The crop box's width and height, exchanged for a turn of 90 or 270.
void PageSize(const Core::Page& page, float& width, float& height);

using RenderCallback = std::function<std::shared_ptr<graphics::Bitmap>(const std::shared_ptr<Core::GraphicsObject>&,
    float, float, int32_t)>;

// Renders one image-like element (shading, raster image, inline image).
class ImageRenderer : public Core::PageElementVisitor {
public:
    ImageRenderer(RenderCallback callback, int32_t angle);

    void VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element) override;
    void VisitRasterImage(const std::shared_ptr<Core::PageElement>& element) override;
    void VisitInlineImage(const std::shared_ptr<Core::PageElement>& element) override;

    const std::shared_ptr<graphics::Bitmap>& GetResult() const { return result_; }

private:
    RenderCallback callback_;
    int32_t angle_;
    std::shared_ptr<graphics::Bitmap> result_;
};

// The raster image services over the converted document, whose file the
// image streams are loaded from.
class RasterImageExtractor {
public:
    explicit RasterImageExtractor(std::shared_ptr<Core::Document> document);
    virtual ~RasterImageExtractor();

    // The image's own JPEG bytes, unchanged: a DCT-encoded DeviceRGB image
    // XObject without soft mask, Decode array or clip. The bytes are a copy
    // the caller shares, valid after the document unloads the stream; null
    // (and length 0) otherwise.
    virtual std::shared_ptr<const std::vector<uint8_t>> GetJpegData(const std::shared_ptr<Core::PageElement>& element,
        int32_t& length);

protected:
    std::shared_ptr<Core::Document> document_;

public:
    // "jpeg" for an unmasked, unclipped image XObject stored as DCT, JBIG2
    // or JPX; "png" for anything else.
    std::u16string GetImageFileType(const std::shared_ptr<Core::PageElement>& element);
};

// The kind of a stream's only filter, named on its own or as the one entry
// of an array ([/DCTDecode] is DCT); no filter for a chain of several.
int32_t SingleFilterKind(const Core::PDFObjectStream& stream);

// Shown with fewer than 99 percent of the display pixels it covers (at its
// resolution), unless it is displayed wider or taller than 2000 of them.
bool IsUpscaled(const std::shared_ptr<Core::PageElement>& element);
bool HasMask(const std::shared_ptr<Core::PageElement>& element);
std::shared_ptr<Core::XObjectForm> GetFormXObject(const std::shared_ptr<Core::PageElement>& element);
std::shared_ptr<Core::XObjectPostScript> GetPostScriptXObject(const std::shared_ptr<Core::PageElement>& element);

} // namespace Converter::Preprocessing
