/*
 * Turns a bitmap of the graphics service into a PDF image XObject, and on request into a page
 * element sized by the bitmap's resolution. The pixel format selects a table row that says how
 * source pixels are read and what the image stores. The source is then locked and measured, the
 * image and a possible alpha plane are created, and the samples are written into their buffers.
 * The alpha plane is attached as a soft mask only when some pixel is not opaque. Inner helpers
 * raise exceptions, and the two public entries turn those into status codes. Handles are owned by
 * scope objects, so a failure at any step releases what was made before it.
 */
#include "imagebuilder/ImageXObjectBuilder.h"

#include <ZURA/HFTSlots.h>
#include <graphics/GraphicsTypes.h>
#include <platform/IgnoreError.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/GraphicsCalls.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

namespace domainset {

// The graphics service numbers its formats as the builder reads them.
static_assert(int32_t(kPixelBgr24) == int32_t(graphics::kFormatBgr24));
static_assert(int32_t(kPixelPbgra32) == int32_t(graphics::kFormatPargb32));
static_assert(int32_t(kPixelBgra32) == int32_t(graphics::kFormatArgb32));
static_assert(int32_t(kPixelMask8) == int32_t(graphics::kFormatAlpha8));
static_assert(int32_t(kPixelIndexed8) == int32_t(graphics::kFormatIndexed8));
static_assert(int32_t(kPixelGray8) == int32_t(graphics::kFormatGray8));
static_assert(int32_t(kPixelMask1) == int32_t(graphics::kFormatMask1));
static_assert(int32_t(kPixelIndexed1) == int32_t(graphics::kFormatIndexed1));
static_assert(int32_t(kPixelGray1) == int32_t(graphics::kFormatGray1));

namespace {

namespace bitmap_calls = graphics_calls::bitmap;
namespace palette_calls = graphics_calls::palette;

// Release entries of the content-read table for the handles made here.
constexpr uint32_t kElementReleaseSlot = ZURA::Slot::PDEElementRelease;
constexpr uint32_t kColorSpaceReleaseSlot = ZURA::Slot::PDEColorSpaceRelease;
constexpr uint32_t kXObjectReleaseSlot = ZURA::Slot::PDEXObjectRelease;

// These numbers go to PDEColorSpaceCreateDevice unchanged, so they are the table's values and not
// free to renumber.
constexpr int32_t kDeviceGray = 0;
constexpr int32_t kDeviceRgb = 1;

constexpr int32_t kBadParameter = 3;
constexpr int32_t kFailed = 4;

[[noreturn]] void Fail(int32_t code, const std::u16string& text)
{
    SO_THROW(code, text);
}

// A table entry's status: anything but success raises it with the entry's
// name.
void CheckEntry(int32_t status, const char* entry)
{
    if (status == PD_OK) {
        return;
    }
    // Gives, for example, "Call PDEImageCreate failed." The name is widened one char at a time,
    // which is right only for ASCII names. The entry's own status becomes the error code, so
    // callers of the public functions get it back unchanged.
    std::u16string text = u"Call ";
    for (const char* c = entry; *c != '\0'; ++c) {
        text.push_back(char16_t(*c));
    }
    text += u" failed.";
    Fail(status, text);
}

// A handle of the content tables, released through its group's release
// entry of the read table when dropped.
template <class T, uint32_t ReleaseSlot>
class TableHandle {
public:
    explicit TableHandle(HFTTable read) : read_(read) {}
    ~TableHandle() { Reset(); }
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;
    // For passing to an entry that writes a handle. What was held is released first, so reusing
    // the object does not leak, and the written handle is owned from then on.
    T* Receive()
    {
        Reset();
        return &handle_;
    }
    T Get() const { return handle_; }
    // Gives up ownership: the caller must release the handle or pass it on, and the destructor
    // then does nothing.
    T Detach()
    {
        T held = handle_;
        handle_ = nullptr;
        return held;
    }
    void Reset()
    {
        if (handle_ != nullptr) {
            // Detach clears the member before the release entry runs, so the same handle cannot be
            // released twice.
            ZURA::EntryAt<HFTHandleReleaseProc>(read_, ReleaseSlot)(Detach());
        }
    }

private:
    HFTTable read_;
    T handle_ = nullptr;
};

using ColorSpaceHandle = TableHandle<PDEColorSpace, kColorSpaceReleaseSlot>;
using XObjectHandle = TableHandle<PDEXObject, kXObjectReleaseSlot>;
using ElementHandle = TableHandle<PDEElement, kElementReleaseSlot>;

// The bitmap's pixels, locked for reading from construction to destruction.
class PixelLock {
public:
    explicit PixelLock(ServiceObject* bitmap) : bitmap_(bitmap)
    {
        // If Lock raises, the constructor does not finish, the destructor does not run, and no
        // Unlock is sent for a lock that was never obtained.
        bitmap_calls::Lock(bitmap_, nullptr, graphics::kLockRead, &lock_);
        locked_ = true;
    }
    ~PixelLock()
    {
        if (!locked_) {
            return;
        }
        // An exception leaving a destructor would end the program, so a failing unlock is
        // swallowed here.
        try {
            bitmap_calls::Unlock(bitmap_);
        } catch (const std::exception&) {
            platform::IgnoreError("the pixels have been read; a failing unlock changes nothing in the image");
        }
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    const graphics::BitmapLock& Record() const { return lock_; }

private:
    // Not counted by this class; the caller must keep the bitmap alive until the lock is gone.
    // Build does so with a reference declared earlier, which is destroyed later.
    ServiceObject* bitmap_;
    graphics::BitmapLock lock_{};
    bool locked_ = false;
};

size_t CheckedMultiply(size_t a, size_t b)
{
    size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        Fail(kFailed, u"The image is too large.");
    }
    return product;
}

// How one pixel format is read and what it becomes.
struct FormatRow {
    int32_t format;
    uint32_t sourceBits; // bits per source pixel
    int32_t colorSpace;  // kDeviceRgb or kDeviceGray
    // For gray formats this equals sourceBits, which is what lets WriteSamples copy their rows
    // byte for byte. A new gray row must keep that.
    uint32_t outputBits; // bits per output sample
    bool imageMask;
    bool alpha; // the pixels carry an alpha that may become a soft mask
    bool indexed;
};

// A format is supported when it has a row here. A 1-bit indexed bitmap, for example, has 1 source
// bit but 8 output bits, because each index is expanded into three RGB bytes rather than kept as
// an index.
constexpr FormatRow kFormats[] = {
    {kPixelBgr24, 24, kDeviceRgb, 8, false, false, false},
    {kPixelPbgra32, 32, kDeviceRgb, 8, false, true, false},
    {kPixelBgra32, 32, kDeviceRgb, 8, false, true, false},
    {kPixelBgrx32, 32, kDeviceRgb, 8, false, false, false},
    {kPixelMask8, 8, kDeviceGray, 8, true, false, false},
    {kPixelIndexed8, 8, kDeviceRgb, 8, false, true, true},
    {kPixelGray8, 8, kDeviceGray, 8, false, false, false},
    {kPixelMask1, 1, kDeviceGray, 1, true, false, false},
    {kPixelIndexed1, 1, kDeviceRgb, 8, false, true, true},
    {kPixelGray1, 1, kDeviceGray, 1, false, false, false},
};

const FormatRow* FindFormat(int32_t format)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

// A premultiplied colour sample made straight: colour x 255 / alpha, limited
// to 255 (a colour above its alpha is damage, not a wider value).
uint8_t Unpremultiply(uint32_t colour, uint32_t alpha)
{
    // Avoids dividing by zero; a fully transparent pixel becomes black, which the soft mask hides.
    if (alpha == 0) {
        return 0;
    }
    // The division rounds down: colour 64 at alpha 128 gives 16320 / 128 = 127. Colour 200 at
    // alpha 100 gives 510 and is cut to 255.
    const uint32_t straight = colour * 255 / alpha;
    return straight > 255 ? uint8_t(255) : uint8_t(straight);
}

// The colours an indexed bitmap's indices stand for: the palette's table of
// 256 (0xAARRGGBB), or a gray ramp over the index range when the bitmap has
// no palette.
class IndexColours {
public:
    IndexColours(ServiceObject* bitmap, const FormatRow& row)
    {
        bitmap_calls::GetPalette(bitmap, palette_.Receive());
        if (palette_.get() != nullptr) {
            palette_calls::GetColors(palette_.get(), &table_);
        }
        // Reached without a palette, and also when the palette hands out no table. With 1 bit,
        // index 0 is black and 1 is white; with 8 bits, each index is its own gray level. All ramp
        // entries are opaque, so such a bitmap never gets a soft mask.
        if (table_ == nullptr) {
            const uint32_t levels = row.sourceBits == 1 ? 2 : 256;
            for (uint32_t i = 0; i < 256; ++i) {
                const uint32_t g = i < levels ? i * 255 / (levels - 1) : 255;
                ramp_[i] = 0xFF000000u | g << 16 | g << 8 | g;
            }
            table_ = ramp_;
        }
    }
    // The mask keeps the index inside the 256 entries.
    uint32_t At(uint32_t index) const { return table_[index & 0xFF]; }

private:
    // Held as a member so that the palette stays alive while table_ may refer to its colours.
    SODetails::BasicServiceObjectPtr palette_;
    // May point into this object's own ramp_, so an instance must not be copied or moved; Build
    // constructs it in place.
    const uint32_t* table_ = nullptr;
    uint32_t ramp_[256] = {};
};

// A new image XObject with its writable sample buffer.
struct NewImage {
    explicit NewImage(HFTTable read) : xobject(read) {}
    XObjectHandle xobject;
    // Obtained from xobject and not released separately; use it only while xobject is held.
    uint8_t* samples = nullptr;
};

void MakeImage(const ImageBuilderTables& tables, int32_t space, bool imageMask, uint32_t bits, int32_t width,
    int32_t height, NewImage* image)
{
    // Needed only to create the image; this handle is released when the function returns or
    // raises.
    ColorSpaceHandle colorSpace(tables.read);
    CheckEntry(HFT_PDE_WRITE(tables.write, PDEColorSpaceCreateDevice)(space, colorSpace.Receive()),
        "PDEColorSpaceCreateDevice");
    PDEImageAttrs attrs{};
    attrs.size = sizeof(PDEImageAttrs);
    attrs.imageMask = imageMask ? 1 : 0;
    attrs.width = width;
    attrs.height = height;
    attrs.bitsPerComponent = int32_t(bits);
    CheckEntry(HFT_PDE_WRITE(tables.write, PDEImageCreateXObject)(&attrs, colorSpace.Get(), image->xobject.Receive()),
        "PDEImageCreateXObject");
    CheckEntry(HFT_PDE_READ(tables.read, PDEImageGetSamples)(image->xobject.Get(), &image->samples),
        "PDEImageGetSamples");
    // A success status with a null buffer is still treated as a failure, since WriteSamples writes
    // through the pointer without checking it.
    if (image->samples == nullptr) {
        Fail(kFailed, u"The image has no sample buffer.");
    }
}

// Writes the samples of every row of the locked pixels into the colour
// image and, for formats with an alpha, the alpha plane; true when an alpha
// below 255 was seen.
bool WriteSamples(const FormatRow& row, const graphics::BitmapLock& lock, size_t width, size_t height,
    const IndexColours* colours, uint8_t* out, uint8_t* alphaOut)
{
    // Output rows are packed to whole bytes with no further padding, unlike source rows, which
    // follow the stride. Ten pixels take 30 bytes in RGB, 10 in 8-bit gray and (10 + 7) / 8 = 2 in
    // 1-bit gray.
    const size_t outputRow =
        row.colorSpace == kDeviceRgb ? CheckedMultiply(width, 3) : (width * row.outputBits + 7) / 8;
    bool translucent = false;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = lock.data + y * size_t(lock.stride);
        uint8_t* rgb = out + y * outputRow;
        uint8_t* alpha = alphaOut != nullptr ? alphaOut + y * width : nullptr;
        // Gray and mask rows already have the output's layout. None of these formats carries
        // alpha, so skipping the pixel loop leaves no alpha plane unwritten.
        if (row.colorSpace == kDeviceGray) {
            std::memcpy(rgb, in, outputRow);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            uint32_t r = 0;
            uint32_t g = 0;
            uint32_t b = 0;
            uint32_t a = 255;
            if (row.indexed) {
                // In 1-bit rows the leftmost pixel is the highest bit: x = 10 reads byte 1 shifted
                // right by 5.
                const uint32_t index = row.sourceBits == 1 ? (in[x >> 3] >> (7 - (x & 7))) & 1u : in[x];
                const uint32_t colour = colours->At(index);
                a = colour >> 24;
                r = (colour >> 16) & 0xFF;
                g = (colour >> 8) & 0xFF;
                b = colour & 0xFF;
            } else {
                // Pixels are stored as blue, green, red and, in 32-bit formats, a fourth byte.
                // That byte is read only when the format has alpha; for kPixelBgrx32 it is ignored
                // and the pixel counts as opaque.
                const uint8_t* p = in + x * (row.sourceBits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
                if (row.alpha) {
                    a = p[3];
                }
                // The soft mask applies alpha when the image is drawn, so colours already
                // multiplied by it would be darkened twice.
                if (row.format == kPixelPbgra32) {
                    r = Unpremultiply(r, a);
                    g = Unpremultiply(g, a);
                    b = Unpremultiply(b, a);
                }
            }
            rgb[3 * x] = uint8_t(r);
            rgb[3 * x + 1] = uint8_t(g);
            rgb[3 * x + 2] = uint8_t(b);
            if (alpha != nullptr) {
                alpha[x] = uint8_t(a);
                translucent = translucent || a < 255;
            }
        }
    }
    return translucent;
}

PDEXObject Build(ServiceObject* bitmap, const ImageBuilderTables& tables)
{
    // The bitmap is held for the whole build, whoever else drops it.
    const SODetails::BasicServiceObjectPtr held = SODetails::BasicServiceObjectPtr::Share(bitmap);
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    bitmap_calls::GetSize(bitmap, &width, &height);
    bitmap_calls::GetPixelFormat(bitmap, &format);
    // Besides refusing empty bitmaps, this makes the conversions to size_t and the h - 1 below
    // valid.
    if (width <= 0 || height <= 0) {
        Fail(kBadParameter, u"The bitmap has no pixels.");
    }
    const FormatRow* row = FindFormat(format);
    if (row == nullptr) {
        Fail(kImageFormatNotSupported, u"The bitmap's pixel format is not supported.");
    }
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    std::optional<IndexColours> colours;
    // Constructed before the pixels are locked, and only for formats whose pixels are indices.
    if (row->indexed) {
        colours.emplace(bitmap, *row);
    }

    const PixelLock pixels(bitmap);
    const graphics::BitmapLock& lock = pixels.Record();
    // Every row read must lie inside what the lock handed out.
    const size_t sourceRow = (CheckedMultiply(w, row->sourceBits) + 7) / 8;
    // The last row needs only its pixels, not the full stride. At 10 pixels of 24 bits, a row is
    // 30 bytes; with stride 32 and 4 rows the lock must cover 3 * 32 + 30 = 126 bytes. A single
    // row may have any stride that is not negative, because it is never stepped over.
    if (lock.data == nullptr || lock.stride < 0 || (h > 1 && size_t(lock.stride) < sourceRow)
        || CheckedMultiply(h - 1, size_t(lock.stride)) + sourceRow > lock.size) {
        Fail(kBadParameter, u"The bitmap's pixels do not cover its size.");
    }

    NewImage image(tables.read);
    MakeImage(tables, row->colorSpace, row->imageMask, row->outputBits, width, height, &image);
    std::optional<NewImage> alpha;
    if (row->alpha) {
        // Called for its overflow check alone: it raises before an alpha plane is made whose byte
        // count would not fit size_t.
        CheckedMultiply(w, h);
        alpha.emplace(tables.read);
        MakeImage(tables, kDeviceGray, false, 8, width, height, &*alpha);
    }
    const bool translucent =
        WriteSamples(*row, lock, w, h, colours ? &*colours : nullptr, image.samples, alpha ? alpha->samples : nullptr);
    // When every pixel is opaque the alpha image is dropped unused, and the result carries no soft
    // mask.
    if (translucent) {
        CheckEntry(HFT_PDE_WRITE(tables.write, PDEImageSetSMask)(image.xobject.Get(), alpha->xobject.Get()),
            "PDEImageSetSMask");
    }
    // Ownership passes to the caller only here; any earlier exception releases the image through
    // its handle.
    return image.xobject.Detach();
}

// The length in points of `pixels` at `dpi` dots per inch. A resolution
// that gives no finite length (0, negative, not finite, or so small that
// the length overflows) counts as kFallbackResolution.
float PointLength(int32_t pixels, float dpi)
{
    // 300 pixels at 150 dpi give 144 points. The division runs before dpi is checked: a zero gives
    // infinity or NaN in floating point, and the test below rejects it.
    const float points = float(pixels) * 72.0f / dpi;
    if (std::isfinite(dpi) && dpi > 0 && std::isfinite(points)) {
        return points;
    }
    return float(pixels) * 72.0f / kFallbackResolution;
}

// Runs `body`, turning what it raises into the returned status and the
// thread's last error.
template <class Body>
int32_t Guarded(Body&& body) noexcept
{
    // std::bad_alloc derives from std::exception, so its handler must stay ahead of the general
    // one. Because the function is noexcept, anything thrown that matches none of these handlers
    // ends the program.
    try {
        return body();
    } catch (const ServiceObjectException& error) {
        error.SaveAsLastErrorIfOwn();
        return error.Code();
    } catch (const std::bad_alloc&) {
        ServiceObjectException(kFailed, u"Not enough memory for the image.", __func__, __FILE__, __LINE__)
            .SaveAsLastError();
        return kFailed;
    } catch (const std::exception& error) {
        ServiceObjectException(error, __func__, __FILE__, __LINE__).SaveAsLastError();
        return kFailed;
    }
}

bool TablesPresent(const ImageBuilderTables& tables)
{
    return tables.read != nullptr && tables.write != nullptr;
}

} // namespace

int32_t BuildImageXObject(ServiceObject* bitmap, const ImageBuilderTables& tables, PDEXObject* out) noexcept
{
    // Checked apart from the other arguments because the output is cleared next, so that a caller
    // finds null there after any later failure.
    if (out == nullptr) {
        return kBadParameter;
    }
    *out = nullptr;
    if (bitmap == nullptr || !TablesPresent(tables)) {
        return kBadParameter;
    }
    return Guarded([&] {
        *out = Build(bitmap, tables);
        return PD_OK;
    });
}

int32_t CreateImageElement(ServiceObject* bitmap, const ImageBuilderTables& tables, PDEElement* out) noexcept
{
    if (out == nullptr) {
        return kBadParameter;
    }
    *out = nullptr;
    if (bitmap == nullptr || !TablesPresent(tables)) {
        return kBadParameter;
    }
    return Guarded([&] {
        // Owns the XObject that Build returns while the element is made from it, and releases this
        // reference on success and failure alike.
        XObjectHandle xobject(tables.read);
        *xobject.Receive() = Build(bitmap, tables);
        ElementHandle element(tables.read);
        CheckEntry(HFT_PDE_WRITE(tables.write, PDEImageCreate)(xobject.Get(), element.Receive()), "PDEImageCreate");

        int32_t width = 0;
        int32_t height = 0;
        float dpiX = 0;
        float dpiY = 0;
        bitmap_calls::GetSize(bitmap, &width, &height);
        bitmap_calls::GetResolutionX(bitmap, &dpiX);
        bitmap_calls::GetResolutionY(bitmap, &dpiY);
        // A PDF image fills the unit square, so the two scale factors are its width and height in
        // points. The offsets are zero, which puts its corner at the origin until the caller
        // places it. Each axis uses its own resolution.
        const PDEMatrix matrix{PointLength(width, dpiX), 0.0f, 0.0f, PointLength(height, dpiY), 0.0f, 0.0f};
        CheckEntry(HFT_PDE_WRITE(tables.write, PDEElementSetMatrix)(element.Get(), &matrix), "PDEElementSetMatrix");
        *out = element.Detach();
        return PD_OK;
    });
}

} // namespace domainset
