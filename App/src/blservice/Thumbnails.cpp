/*
 * Draws a document page into a small RGB picture and saves it as a PNG. The maker fetches the
 * page, works out a pixel size from its crop box and rotation through FitInto, has the paint
 * service draw into a bitmap of that size, and flattens the pixels onto white. The result moves
 * into an image object with its own pixels, which answers its size and passes them to WriteRgbPng.
 * Painting is ended before the bitmap is locked and read.
 */
#include "Thumbnails.h"

#include <bl/BLServiceSlots.h>
#include <bl/details/Document.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>

#include <graphics/GraphicsTypes.h>
#include <paintkit/PaintkitSlots.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/GraphicsCalls.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace blservice {
namespace {

using ObjectPtr = SODetails::BasicServiceObjectPtr;
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);

using BLThumbnailApi::ThumbnailSize;

// The device matrix of a page: its crop box at `sx` x `sy` pixels per
// point, turned by its rotation, with y down.
graphics::GMatrix PageMatrix(const SLRectF& crop, int32_t rotate, float sx, float sy)
{
    // The box's corners may come in either order, so they are sorted before any offset is taken
    // from them.
    const float left = std::min(crop.left, crop.right);
    const float right = std::max(crop.left, crop.right);
    const float bottom = std::min(crop.bottom, crop.top);
    const float top = std::max(crop.bottom, crop.top);
    // The double remainder brings a negative angle into 0 to 359: -90 becomes 270. An angle that
    // is no multiple of 90 is drawn unturned.
    switch (((rotate % 360) + 360) % 360) {
    case 90: return {0, sy, sx, 0, -bottom * sx, -left * sy};
    case 180: return {-sx, 0, 0, sy, right * sx, -bottom * sy};
    case 270: return {0, -sy, -sx, 0, top * sx, right * sy};
    // The top left corner of the box lands on pixel 0, 0. With top 792 and one pixel per point, y
    // 792 maps to 0 and y 0 maps to 792.
    default: return {sx, 0, 0, -sy, -left * sx, top * sy};
    }
}

class ThumbnailImageImpl {
public:
    int32_t Reserved() { return kNotImplemented; }

    int32_t GetSize(int32_t* size)
    {
        if (size == nullptr) {
            return SO_BAD_PARAMETER;
        }
        size[0] = width_;
        size[1] = height_;
        return SO_OK;
    }

    int32_t WritePng(const char16_t* path)
    {
        if (path == nullptr || *path == u'\0') {
            return SO_BAD_PARAMETER;
        }
        const std::string file = Charsetkit::Utf16ToUtf8(path);
        // An image that was never filled has width 0, which WriteRgbPng refuses. Its refusals and
        // file errors all come back as this one status.
        return WriteRgbPng(file.c_str(), rgb_, width_, height_) ? SO_OK : SO_NOT_INITIALIZED;
    }

    // Pixels and size go in together: WritePng fails unless rgb holds exactly width * height * 3
    // bytes.
    void Set(std::vector<uint8_t> rgb, int32_t width, int32_t height)
    {
        rgb_ = std::move(rgb);
        width_ = width;
        height_ = height;
    }

private:
    std::vector<uint8_t> rgb_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

using ThumbnailImageObject =
    SODetails::ServiceObjectCppTheConcrete<BLThumbnailApi::image::Interface<ThumbnailImageImpl>, ThumbnailImageImpl>;
static_assert(ThumbnailImageObject::Interface::tableSize == BLThumbnailApi::image::kTableSize);

class ThumbnailMakerImpl {
public:
    int32_t Reserved() { return kNotImplemented; }

    // Draws page `index` of `document` on white into at most `size`.
    int32_t MakeThumbnail(ServiceObject* document, int32_t index, const ThumbnailSize* size, ServiceObject** image)
    {
        // A call refused here leaves *image untouched; every later failure leaves it null.
        if (document == nullptr || size == nullptr || image == nullptr || index < 0 || size->width <= 0
            || size->height <= 0) {
            return SO_BAD_PARAMETER;
        }
        *image = nullptr;
        // Raises (and the entry answers) the failure of fetching the
        // document-model tables.
        ZURA::ProxyTables::Bind();
        ZURA::Page page;
        // An empty result means that the object has no such entry, which is answered as a bad
        // document rather than as a failed fetch.
        const auto got = SODetails::CallEntryIfPresent<BLDocumentApi::GetPageFn>(document, BLDocumentApi::kGetPage,
            static_cast<uint32_t>(index), page.Receive());
        if (!got) {
            return SO_BAD_PARAMETER;
        }
        if (*got != SO_OK) {
            return *got;
        }
        if (!page) {
            return SO_NOT_INITIALIZED;
        }
        SLRectF crop{};
        int32_t rotate = 0;
        int32_t status = ZP_DOCGRAPH(PDPageGetCropBox)(page.Get(), &crop);
        if (status == SO_OK) {
            status = ZP_DOCGRAPH(PDPageGetRotate)(page.Get(), &rotate);
        }
        if (status != SO_OK) {
            return status;
        }
        double pageWidth = std::fabs(double(crop.right) - double(crop.left));
        double pageHeight = std::fabs(double(crop.top) - double(crop.bottom));
        // True for 90 and 270, where the page's sides change places: a 612 x 792 page is then
        // fitted as 792 x 612.
        const bool turned = (((rotate % 360) + 360) % 360) % 180 == 90;
        if (turned) {
            std::swap(pageWidth, pageHeight);
        }
        // Written as negated comparisons so that a NaN side is refused along with a zero one;
        // FitInto divides by both.
        if (!(pageWidth > 0) || !(pageHeight > 0)) {
            return SO_NOT_INITIALIZED;
        }
        int32_t width = 0;
        int32_t height = 0;
        FitInto(pageWidth, pageHeight, size->width, size->height, &width, &height);
        // The scales along the page's own axes.
        const float sx = static_cast<float>(double(turned ? height : width) / (turned ? pageHeight : pageWidth));
        const float sy = static_cast<float>(double(turned ? width : height) / (turned ? pageWidth : pageHeight));

        const ObjectPtr graphics = SP::QueryServiceObject("GraphicsService");
        const ObjectPtr paintkit = SP::QueryServiceObject(PaintkitApi::kServiceName);
        if (!graphics || !paintkit) {
            return SO_NOT_INITIALIZED;
        }
        const graphics::BitmapProps props{width, height, graphics::kFormatPargb32, 72.0f, 72.0f};
        ServiceObject* bitmapRaw = nullptr;
        status = graphics_calls::service::CreateBitmap(graphics.get(), &props, &bitmapRaw);
        // The raw pointer goes into its holder before the status is read, so the early returns
        // need no cleanup of their own. Success with a null object counts as a failure too.
        const ObjectPtr bitmap(bitmapRaw);
        if (status != SO_OK || !bitmap) {
            return status != SO_OK ? status : SO_NOT_INITIALIZED;
        }
        ServiceObject* targetRaw = nullptr;
        status = graphics_calls::service::CreateBitmapRenderTarget(graphics.get(), bitmap.get(), 1, &targetRaw);
        const ObjectPtr target(targetRaw);
        if (status != SO_OK || !target) {
            return status != SO_OK ? status : SO_NOT_INITIALIZED;
        }
        const graphics::GMatrix device = PageMatrix(crop, rotate, sx, sy);
        status = graphics_calls::target::SetTransform(target.get(), &device);
        if (status != SO_OK) {
            return status;
        }
        const PaintkitApi::RenderParams render{target.get(), {0, 0, width, height}, nullptr, nullptr, {}};
        const auto drawn = SODetails::CallEntryIfPresent<PaintkitApi::service::DrawPageContentFn>(paintkit.get(),
            PaintkitApi::service::kDrawPageContent, page.Get(), &render);
        // Painting is ended even when the drawing failed, and only then are the results judged.
        // The drawing's own status is reported first; a missing draw entry or a failed end gives
        // the general one.
        const int32_t ended = graphics_calls::target::EndPaint(target.get());
        if (!drawn || *drawn != SO_OK || ended != SO_OK) {
            return drawn && *drawn != SO_OK ? *drawn : SO_NOT_INITIALIZED;
        }

        graphics::BitmapLock lock{};
        status = graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockRead, &lock);
        if (status != SO_OK || lock.data == nullptr) {
            return status != SO_OK ? status : SO_NOT_INITIALIZED;
        }
        // Premultiplied 0xAARRGGBB over white.
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        for (int32_t y = 0; y < height; ++y) {
            // Source rows are found by the stride, which need not equal width * 4, while the
            // output rows are packed with no padding.
            const auto* row = reinterpret_cast<const uint32_t*>(lock.data + size_t(y) * size_t(lock.stride));
            uint8_t* put = rgb.data() + size_t(y) * size_t(width) * 3;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                // The share of white showing through. The channels are already multiplied by
                // alpha, so adding it is the whole blend: 0x80800000 gives white 127, hence red
                // 128 + 127 = 255 and green and blue 127. A fully clear pixel becomes white. The
                // cap at 255 keeps a channel larger than its alpha from wrapping around.
                const uint32_t white = 255 - (p >> 24);
                *put++ = static_cast<uint8_t>(std::min<uint32_t>(255, ((p >> 16) & 0xFF) + white));
                *put++ = static_cast<uint8_t>(std::min<uint32_t>(255, ((p >> 8) & 0xFF) + white));
                *put++ = static_cast<uint8_t>(std::min<uint32_t>(255, (p & 0xFF) + white));
            }
        }
        graphics_calls::bitmap::Unlock(bitmap.get());

        ObjectPtr made = ThumbnailImageObject::Create();
        if (!made) {
            return SO_NOT_INITIALIZED;
        }
        // Filled before it is handed out, so the caller never gets an image without its size and
        // pixels. Detach then passes the reference on to the caller.
        ThumbnailImageObject::ImplOf(made.get()).Set(std::move(rgb), width, height);
        *image = made.Detach();
        return SO_OK;
    }
};

using ThumbnailMakerObject =
    SODetails::ServiceObjectCppTheConcrete<BLThumbnailApi::maker::Interface<ThumbnailMakerImpl>, ThumbnailMakerImpl>;
static_assert(ThumbnailMakerObject::Interface::tableSize == BLThumbnailApi::maker::kTableSize);

} // namespace

SODetails::BasicServiceObjectPtr CreateThumbnailMaker()
{
    return ThumbnailMakerObject::Create();
}

// Both page sides must be above 0, and both limits at least 1, since the clamp needs its upper
// bound no lower than its lower one. MakeThumbnail checks this before it calls.
void FitInto(double pageWidth, double pageHeight, int32_t maxWidth, int32_t maxHeight, int32_t* width, int32_t* height)
{
    // The tighter side decides. For 612 x 792 into 256 x 256 the ratios are about 0.418 and 0.323,
    // so 0.323 is used and the result is 198 x 256.
    const double scale = std::min(double(maxWidth) / pageWidth, double(maxHeight) / pageHeight);
    // A part of a pixel counts as a pixel, as raster tools size their pages.
    const auto pixels = [](double extent, int32_t most) {
        // The small allowance keeps rounding noise from adding a pixel: 198.0000000001 stays 198,
        // while 197.82 becomes 198. A very thin page, 1 x 10000 into 100 x 100, comes to 0.01 wide
        // and is raised to 1.
        return std::clamp(static_cast<int32_t>(std::ceil(extent - 1e-6)), 1, most);
    };
    *width = pixels(pageWidth * scale, maxWidth);
    *height = pixels(pageHeight * scale, maxHeight);
}

bool WriteRgbPng(const char* path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height)
{
    // Checked before the file is opened, so a bad size neither creates a file nor empties an
    // existing one. The row pointers below rely on the exact byte count.
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png != nullptr && info != nullptr) {
        // Built ahead of the setjmp, because a jump out of libpng runs no destructors: a vector
        // made after it could be leaked.
        std::vector<png_bytep> rows(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y) {
            rows[size_t(y)] = const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3);
        }
        // libpng reports its errors by jumping back here.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            png_write_image(png, rows.data());
            png_write_end(png, info);
            // Set after the last libpng call that can jump, so an error in any of them leaves it
            // false.
            written = true;
        }
    }
    // Reached on success, on an error and when either structure could not be made; the null
    // arguments stand for what was not made.
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    // The close comes first in the condition so that it happens even after a failed write. Its
    // result counts because buffered bytes may reach the disk only now, and a full disk can show
    // up here.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        // No partial picture is left behind. A file that stood at this path before is gone as
        // well, since opening it had already emptied it.
        std::remove(path);
    }
    return written;
}

} // namespace blservice
