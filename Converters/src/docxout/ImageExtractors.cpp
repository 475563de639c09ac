/*
 * Turns page elements into pictures with a frame in output space. A raster image passes a series
 * of checks and is either left out, rendered to a bitmap, or handed on as its JPEG bytes. Groups
 * and shadings are rendered in every case. Rendered bitmaps end in SaveBitmapPicture, which writes
 * a temporary file held by the caller's locker, so without a locker they give no picture. The JPEG
 * route needs neither file nor locker.
 */
#include "docxout/ImageExtractors.h"

#include "converter/PathFunctions.h"
#include "docx/FileLocker.h"
#include "docx/MainStream.h"

#include "base/Core_Exception.h"
#include "base/Tetragon.h"
#include "content/GraphicsObject.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "document/Document.h"
#include "file/PDFFile.h"
#include "graphics/XObject.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <charsetkit/Strings.h>
#include <graphics/Bitmap.h>
#include <graphics/GraphicsTypes.h>
#include <platform/IgnoreError.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Converter {

namespace {

// A box side shorter than this, in page space, counts as having no extent.
constexpr float kDegenerate = 0.0001f;

Math::Rectangle Flagged(Math::Rectangle rectangle)
{
    rectangle.flag1 = true;
    rectangle.flag2 = true;
    return rectangle;
}

ObjectFrame EmptyFrame()
{
    ObjectFrame frame;
    frame.rect = Flagged(Math::Rectangle(0, 0, 0, 0));
    return frame;
}

// The rectangle with its lower edge (the larger y in output space) first.
Math::Rectangle LowerEdgeFirst(Math::Rectangle rectangle)
{
    if (rectangle.y1 < rectangle.y2)
        std::swap(rectangle.y1, rectangle.y2);
    return Flagged(rectangle);
}

// The rectangle is taken by value because TransformRect changes its argument in place.
Math::Rectangle MappedRect(const Math::Matrix& matrix, Math::Rectangle rectangle)
{
    matrix.TransformRect(rectangle);
    return rectangle;
}

} // namespace

bool IsCompleteJpeg(const std::vector<uint8_t>& bytes)
{
    return IsCompleteJpeg(bytes.data(), bytes.size());
}

// Walks the marker segments from the start and succeeds only on reaching the end marker, so data
// cut off inside a header or a scan fails. Bytes after the end marker are not looked at.
bool IsCompleteJpeg(const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return false;
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF)
            return false;
        const uint8_t marker = bytes[at + 1];
        // Extra 0xFF bytes may pad the space before a marker, so step a single byte and read
        // again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        // These markers stand alone; reading a length after them would misplace every later
        // segment.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 3 >= size)
            return false;
        // The length is big-endian and counts its own two bytes but not the marker: 0x00 0x10 is
        // 16, so the step is 18. A segment that reaches past the data ends the outer loop and
        // returns false.
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length < 2)
            return false;
        at += 2 + length;
        // Only a scan header is followed by data of unstated length. Progressive files hold
        // several scans, so the outer loop carries on from the marker where the data stops.
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: a 0xFF byte there is followed by a stuffed 0
        // or a restart marker; anything else is the next marker.
        while (at + 1 < size) {
            if (bytes[at] == 0xFF && bytes[at + 1] != 0 && (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7))
                break;
            ++at;
        }
    }
    return false;
}

int PageRotation(const Core::Page& page)
{
    const Core::PDFPage* object = page.GetPageObject();
    return object ? object->GetRotate() : 0;
}

// Compares by identity with the direct children of the page's content, so an image nested in a
// form is not found. The read lock is held for the whole walk.
bool StandsInPageContent(const std::shared_ptr<Core::Page>& page, const std::shared_ptr<Core::PageElement>& element)
{
    if (!page || !element)
        return false;
    Core::SequenceReadLock content(page);
    if (!content.Get())
        return false;
    for (const auto& child : content->GetChildren()) {
        if (child && child->GetType() == Core::PageElementType::RasterImage && child == element)
            return true;
    }
    return false;
}

std::shared_ptr<RasterImageObject> SaveBitmapPicture(const std::shared_ptr<graphics::Bitmap>& bitmap,
    const ObjectFrame& frame, const std::u16string& extension, Common::FileLocker* locker)
{
    if (!bitmap || !locker)
        return nullptr;
    const std::u16string path = MakeTempFilePath(WordConverter::GetWorkingFolder(), extension);
    std::string narrow;
    if (path.empty() || charsetkit::Utf16ToUtf8(path, &narrow) != 0 || narrow.empty())
        return nullptr;
    locker->CreateAndLock(path);
    // A picture that cannot be written whole (a full disk, a folder gone)
    // places nothing rather than a shape over an empty file.
    if (bitmap->SaveToFile(narrow) != graphics::kOk) {
        // Only a failed write gives the lock back; after a success the file stays with the locker.
        // Unlocking comes before the removal because Windows can refuse to delete a file that is
        // held open.
        locker->Unlock(path);
        std::remove(narrow.c_str());
        return nullptr;
    }
    return std::make_shared<RasterImageObject>(frame, path);
}

RasterImageExtractor::RasterImageExtractor(std::shared_ptr<Core::Document> document, float scale)
    : Preprocessing::RasterImageExtractor(std::move(document)), scale_(scale)
{
}

// Mirrored images count as sheared too. Because the test is a negation, a shear that is not a
// number also takes the rendering path.
bool RasterImageExtractor::IsSheared(const Math::MatrixDecomposition& decomposition) const
{
    return !(std::fabs(decomposition.shear) < 0.001f && !decomposition.mirrored);
}

bool RasterImageExtractor::HoldsBrokenJpeg(const std::shared_ptr<Core::PageElement>& element) const
{
    const auto raster = std::dynamic_pointer_cast<Core::RasterImage>(element);
    const auto xobject = raster ? std::dynamic_pointer_cast<Core::XObjectImage>(raster->GetXObject()) : nullptr;
    if (!xobject || !xobject->GetReference() || !document_)
        return false;
    try {
        Core::PDFObjectStream* stream = document_->GetFile().Load_Decrypt_Stream(*xobject->GetReference());
        if (!stream || Preprocessing::SingleFilterKind(*stream) != Core::EFK_DCT || !stream->GetData())
            return false;
        // A negative length would turn into a huge size_t, so it is raised to 0, which
        // IsCompleteJpeg rejects as too short.
        return !IsCompleteJpeg(stream->GetData(), static_cast<size_t>(std::max(0, stream->GetDataLength())));
    } catch (const Core::CObjects_Exception&) {
        platform::IgnoreError("a stream that cannot be loaded is left to the renderer");
        return false;
    }
}

std::shared_ptr<RasterImageObject> RasterImageExtractor::Extract(const Math::Matrix& pageMatrix,
    Common::FileLocker* locker, const std::shared_ptr<Core::PageElement>& element,
    const std::shared_ptr<Core::Page>& page)
{
    if (!element || !page || Preprocessing::GetPostScriptXObject(element))
        return nullptr;
    // A JPEG that ends before its image does is left out, as viewers leave
    // it out, rather than shown as its decoded top over a grey fill.
    if (HoldsBrokenJpeg(element))
        return nullptr;
    ObjectFrame frame = EmptyFrame();
    if (Preprocessing::GetFormXObject(element) || Preprocessing::IsUpscaled(element)
        || Preprocessing::HasMask(element)) {
        const Preprocessing::RenderedImage rendered =
            Preprocessing::RenderElementGroup({element}, pageMatrix, page, scale_);
        if (!rendered.bitmap)
            return nullptr;
        // The renderer reports the rectangle its bitmap covers and has been given the page matrix,
        // so the frame needs no further mapping or angle.
        frame.rect = Flagged(rendered.rect);
        return SaveBitmapPicture(rendered.bitmap, frame, u"png", locker);
    }
    const auto object = std::dynamic_pointer_cast<Core::GraphicsObject>(element);
    if (!object)
        return nullptr;
    const int rotation = PageRotation(*page);
    const Math::MatrixDecomposition decomposition = object->GetMatrix().Decompose();
    if (IsSheared(decomposition)) {
        // A rectangle and an angle cannot express shear, so the slant goes into the pixels and the
        // picture fills the element's mapped bounding box.
        const auto bitmap = Preprocessing::RenderImageElement(element, rotation);
        Math::Rectangle box = MappedRect(pageMatrix, element->GetBBox());
        std::swap(box.y1, box.y2);
        frame.rect = Flagged(box);
        return SaveBitmapPicture(bitmap, frame, u"png", locker);
    }
    const std::u16string extension = GetImageFileType(element);
    Math::Tetragon square = object->GetUnitSquare();
    pageMatrix.TransformTetragon(square);
    frame.angle = std::fmod(static_cast<float>(rotation) - decomposition.rotation, 360.0f);
    frame.mirrored = decomposition.mirrored;
    const Math::Rectangle bounds = square.GetBoundingRect();
    const Math::Point centre((bounds.x1 + bounds.x2) * 0.5f, (bounds.y1 + bounds.y2) * 0.5f);
    // The square is turned back about its centre to get the box as it is before the frame's angle
    // applies. An image 100 wide and 50 high at a quarter turn has bounds of 50 by 100, but its
    // frame has to be 100 by 50.
    frame.rect = LowerEdgeFirst(TurnedBoxAbout(square, -frame.angle, centre));
    int32_t length = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes = GetJpegData(element, length);
    // Passing the bytes on avoids decoding and encoding the image again. An image that the page
    // does not draw directly is rendered at its native size instead, with the same frame.
    if (bytes && length > 0 && StandsInPageContent(page, element))
        return std::make_shared<RasterImageObject>(frame, std::move(bytes));
    return SaveBitmapPicture(Preprocessing::RenderImageElementAtNativeSize(element), frame, extension, locker);
}

// Flattens the whole group into one bitmap. Members under different links therefore have to arrive
// in separate calls, as a picture is given one link as a whole.
std::shared_ptr<RasterImageObject>
ComplexImageExtractor::Extract(const std::vector<std::shared_ptr<Core::PageElement>>& group,
    const Math::Matrix& pageMatrix, Common::FileLocker* locker, const std::shared_ptr<Core::Page>& page) const
{
    if (!page)
        return nullptr;
    const Preprocessing::RenderedImage rendered = Preprocessing::RenderElementGroup(group, pageMatrix, page, scale_);
    if (!rendered.bitmap)
        return nullptr;
    ObjectFrame frame = EmptyFrame();
    frame.rect = Flagged(rendered.rect);
    return SaveBitmapPicture(rendered.bitmap, frame, u"png", locker);
}

std::shared_ptr<RasterImageObject> ShadingImageExtractor::Extract(const Math::Matrix& pageMatrix,
    Common::FileLocker* locker, const std::shared_ptr<Core::PageElement>& element,
    const std::shared_ptr<Core::Page>& page) const
{
    if (!element || !page)
        return nullptr;
    Math::Rectangle region = element->GetBBox();
    // One flat side is enough to fall back to the crop box: a width of 0.00005 is below the limit
    // even if the height is 500.
    if (std::fabs(region.x2 - region.x1) < kDegenerate || std::fabs(region.y2 - region.y1) < kDegenerate) {
        const Core::PDFPage* object = page->GetPageObject();
        region = object ? object->GetCropBox() : Math::Rectangle(0, 0, 612, 792);
    }
    const auto bitmap = Preprocessing::RenderRegion(PageRotation(*page), element, region);
    ObjectFrame frame = EmptyFrame();
    // The region that was rendered is also the one mapped, so bitmap and frame agree after the
    // fallback too.
    frame.rect = Flagged(MappedRect(pageMatrix, region));
    if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0)
        return nullptr;
    return SaveBitmapPicture(bitmap, frame, u"png", locker);
}

} // namespace Converter
