/*
 * Holds pixel rows in a zero-filled block of memory and converts between that storage and
 * premultiplied 32-bit pixels through PixelConverter. Writers reach the bytes through Lock and
 * Unlock, or through the copy and write methods, which finish with Touched. Both routes raise
 * version_, as does SetPalette. AcquireSurface compares that number with surfaceVersion_ to decide
 * whether its cached cairo surface still matches. mutex_ guards the palette, the lock flags, the
 * version and the surface for the length of a call.
 */
#include <graphics/Bitmap.h>
#include <graphics/Palette.h>
#include <graphics/PixelConverter.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace graphics {

Bitmap::Bitmap(int32_t width, int32_t height, int32_t format, int32_t stride)
    : width_(width), height_(height), format_(format), stride_(stride)
{
}

Bitmap::~Bitmap()
{
    // Gives up the bitmap's own reference only; AcquireSurface hands callers references of their
    // own.
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

int32_t Bitmap::Create(int32_t width, int32_t height, int32_t format, std::shared_ptr<Bitmap>* out)
{
    if (out == nullptr || width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide
        || !PixelConverter::IsFormat(format)) {
        return kBadParameter;
    }
    // Rows are padded to four bytes, as the drawing library wants them.
    const uint64_t stride = (PixelConverter::RowBytes(format, width) + 3) & ~uint64_t(3);
    // Done in 64 bits so that a large stride times height cannot wrap and slip under the limit.
    if (stride * uint64_t(height) > kMaxBitmapBytes) {
        return kBadParameter;
    }
    std::shared_ptr<Bitmap> made(new (std::nothrow) Bitmap(width, height, format, int32_t(stride)));
    if (!made) {
        return kFailed;
    }
    // calloc clears the pixels, so a new bitmap starts as zero bytes; LoadGif relies on this for
    // its clear areas.
    made->data_.reset(static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(height), 1)));
    if (!made->data_) {
        return kFailed;
    }
    *out = std::move(made);
    return kOk;
}

int32_t Bitmap::SetPalette(std::shared_ptr<const Palette> palette)
{
    std::lock_guard lock(mutex_);
    palette_ = std::move(palette);
    // Indexed pixels change colour with the palette, so a cached surface has to count as stale.
    ++version_;
    return kOk;
}

std::shared_ptr<const Palette> Bitmap::GetPalette() const
{
    std::lock_guard lock(mutex_);
    // Returns a shared owner, so a caller can convert many rows with one palette even if
    // SetPalette replaces it meanwhile.
    return palette_;
}

int32_t Bitmap::Lock(const GRectI* rect, int32_t flags, BitmapLock* out)
{
    if (out == nullptr || (flags & (kLockRead | kLockWrite)) == 0 || (flags & ~(kLockRead | kLockWrite)) != 0) {
        return kBadParameter;
    }
    GRectI r{0, 0, width_, height_};
    if (rect != nullptr) {
        r = *rect;
        if (r.x0 < 0 || r.y0 < 0 || r.x0 >= r.x1 || r.y0 >= r.y1 || r.x1 > width_ || r.y1 > height_) {
            return kBadParameter;
        }
    }
    std::lock_guard lock(mutex_);
    // One lock at a time, readers included. The lock is this flag, not mutex_, which is released
    // when Lock returns.
    if (locked_) {
        return kWrongState;
    }
    locked_ = true;
    lockedForWrite_ = (flags & kLockWrite) != 0;
    // Byte offset of the first column. With three bytes a pixel and x0 = 2 it is 9 - 3 = 6. Where
    // pixels share a byte, it is the byte that holds the pixel.
    const uint64_t column = PixelConverter::RowBytes(format_, r.x0 + 1) - PixelConverter::RowBytes(format_, 1);
    const size_t first = size_t(r.y0) * size_t(stride_) + size_t(column);
    out->data = data_.get() + first;
    // Runs to the last pixel of the last row, without its padding. For 24-bit pixels, stride 16
    // and the rectangle (1,1)-(3,3), first is 19 and the size is 32 + 9 - 19 = 22.
    out->size = uint32_t(size_t(r.y1 - 1) * size_t(stride_) + PixelConverter::RowBytes(format_, r.x1) - first);
    out->stride = stride_;
    return kOk;
}

int32_t Bitmap::Unlock()
{
    std::lock_guard lock(mutex_);
    if (!locked_) {
        return kWrongState;
    }
    locked_ = false;
    if (lockedForWrite_) {
        // Raised on unlocking, when the caller has finished writing; a read lock leaves the cached
        // surface valid.
        ++version_;
    }
    return kOk;
}

void Bitmap::Touched()
{
    std::lock_guard lock(mutex_);
    ++version_;
}

// stridePixels counts 32-bit pixels, while the bitmap's own stride_ counts bytes.
void Bitmap::ReadPremultiplied(uint32_t* out, int32_t stridePixels) const
{
    const auto palette = GetPalette();
    for (int32_t y = 0; y < height_; ++y) {
        PixelConverter::ToPremultiplied(format_, data_.get() + size_t(y) * size_t(stride_), width_, palette.get(),
            out + size_t(y) * size_t(stridePixels));
    }
}

void Bitmap::WritePremultiplied(const uint32_t* in, int32_t stridePixels)
{
    const auto palette = GetPalette();
    for (int32_t y = 0; y < height_; ++y) {
        PixelConverter::FromPremultiplied(format_, in + size_t(y) * size_t(stridePixels), width_, palette.get(),
            data_.get() + size_t(y) * size_t(stride_));
    }
    Touched();
}

int32_t Bitmap::CopyFromBitmap(const Bitmap& source)
{
    if (&source == this) {
        return kOk;
    }
    // The common top left part is copied without scaling; pixels beyond it keep their values.
    const int32_t w = std::min(width_, source.width_);
    const int32_t h = std::min(height_, source.height_);
    std::vector<uint32_t> row;
    try {
        row.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    const auto sourcePalette = source.GetPalette();
    const auto palette = GetPalette();
    for (int32_t y = 0; y < h; ++y) {
        PixelConverter::ToPremultiplied(source.format_, source.data_.get() + size_t(y) * size_t(source.stride_), w,
            sourcePalette.get(), row.data());
        PixelConverter::FromPremultiplied(format_, row.data(), w, palette.get(),
            data_.get() + size_t(y) * size_t(stride_));
    }
    Touched();
    return kOk;
}

int32_t Bitmap::CopyFromBitmap(const GPointI* destination, const Bitmap& source, const GRectI* sourceRect)
{
    GRectI from{0, 0, source.width_, source.height_};
    if (sourceRect != nullptr) {
        from = *sourceRect;
        if (from.x0 < 0 || from.y0 < 0 || from.x0 >= from.x1 || from.y0 >= from.y1 || from.x1 > source.width_
            || from.y1 > source.height_) {
            return kBadParameter;
        }
    }
    int64_t toX = destination != nullptr ? destination->x : 0;
    int64_t toY = destination != nullptr ? destination->y : 0;
    // Cut the rectangle to what lands inside this bitmap.
    if (toX < 0) {
        // A negative target moves the source edge instead: x0 = 0, x1 = 10 and toX = -3 give x0 =
        // 3 and seven columns. Stopping at x1 leaves a width of zero when nothing lands inside.
        from.x0 = int32_t(std::min<int64_t>(from.x1, from.x0 - toX));
        toX = 0;
    }
    if (toY < 0) {
        from.y0 = int32_t(std::min<int64_t>(from.y1, from.y0 - toY));
        toY = 0;
    }
    const int64_t w = std::min<int64_t>(from.x1 - from.x0, width_ - toX);
    const int64_t h = std::min<int64_t>(from.y1 - from.y0, height_ - toY);
    if (w <= 0 || h <= 0) {
        return kOk;
    }
    std::vector<uint32_t> row;
    try {
        // Rows are decoded from column 0, so the buffer also holds the pixels left of from.x0.
        row.resize(size_t(from.x0 + w));
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    // The pixels pass through one row buffer, so a copy within one bitmap
    // reads each row before it is written.
    const auto sourcePalette = source.GetPalette();
    const auto palette = GetPalette();
    std::vector<uint32_t> kept;
    const bool overlapping = &source == this;
    for (int64_t y = 0; y < h; ++y) {
        // Moving down within one bitmap goes from the bottom up. Copying rows 0 to 2 onto 1 to 3
        // runs 2, 1, 0; top down, row 1 would be overwritten before it was read.
        const int64_t sy = overlapping && toY > from.y0 ? h - 1 - y : y;
        PixelConverter::ToPremultiplied(source.format_,
            source.data_.get() + size_t(from.y0 + sy) * size_t(source.stride_), int32_t(from.x0 + w),
            sourcePalette.get(), row.data());
        uint8_t* out = data_.get() + size_t(toY + sy) * size_t(stride_);
        if (toX == 0) {
            PixelConverter::FromPremultiplied(format_, row.data() + from.x0, int32_t(w), palette.get(), out);
            continue;
        }
        // Formats of less than a byte a pixel cannot start mid-byte: the
        // row is rebuilt up to the destination's end.
        try {
            kept.resize(size_t(toX + w));
        } catch (const std::bad_alloc&) {
            return kFailed;
        }
        // The pixels left of the target are decoded first, so that encoding from column 0 puts
        // them back.
        PixelConverter::ToPremultiplied(format_, out, int32_t(toX), palette.get(), kept.data());
        std::copy(row.begin() + from.x0, row.begin() + from.x0 + w, kept.begin() + toX);
        PixelConverter::FromPremultiplied(format_, kept.data(), int32_t(toX + w), palette.get(), out);
    }
    Touched();
    return kOk;
}

uint32_t Bitmap::PixelAt(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const auto palette = GetPalette();
    const uint8_t* row = data_.get() + size_t(y) * size_t(stride_);
    // Decoding starts at column 0, so the cost grows with x.
    std::vector<uint32_t> pixels(size_t(x) + 1);
    PixelConverter::ToPremultiplied(format_, row, x + 1, palette.get(), pixels.data());
    return PixelConverter::Unpremultiply(pixels[size_t(x)]);
}

_cairo_surface* Bitmap::AcquireSurface() const
{
    std::lock_guard lock(mutex_);
    if (surface_ != nullptr && surfaceVersion_ == version_) {
        // The caller owns this reference and must release it with cairo_surface_destroy.
        return cairo_surface_reference(surface_);
    }
    if (format_ == kFormatPargb32) {
        // Drawn straight from the bitmap's own memory.
        if (surface_ == nullptr) {
            // cairo does not copy this memory, so data_ has to stay in place while the surface is
            // in use.
            surface_ = cairo_image_surface_create_for_data(const_cast<uint8_t*>(data_.get()), CAIRO_FORMAT_ARGB32,
                width_, height_, stride_);
        } else {
            cairo_surface_mark_dirty(surface_);
        }
    } else {
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(made);
            return nullptr;
        }
        cairo_surface_flush(made);
        auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(made));
        const int32_t stridePixels = cairo_image_surface_get_stride(made) / 4;
        for (int32_t y = 0; y < height_; ++y) {
            // Uses palette_ directly because mutex_ is already held and GetPalette would lock it
            // again.
            PixelConverter::ToPremultiplied(format_, data_.get() + size_t(y) * size_t(stride_), width_, palette_.get(),
                pixels + size_t(y) * size_t(stridePixels));
        }
        cairo_surface_mark_dirty(made);
        if (surface_ != nullptr) {
            cairo_surface_destroy(surface_);
        }
        // A new surface replaces the old one, so earlier callers keep an unchanged picture through
        // their own references.
        surface_ = made;
    }
    // cairo reports failure through an error surface, not a null pointer.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return nullptr;
    }
    surfaceVersion_ = version_;
    return cairo_surface_reference(surface_);
}

} // namespace graphics
