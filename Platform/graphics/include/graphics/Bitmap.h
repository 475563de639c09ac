// A bitmap in one of the pixel formats, with Lock/Unlock access to its rows,
// a palette for the indexed formats and conversion from other bitmaps.
// Drawing reads it as premultiplied colour; that view is made on demand and
// kept until the pixels change.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _cairo_surface;

namespace graphics {

class Palette;

// A pixel position.
struct GPointI {
    int32_t x;
    int32_t y;
};

// The library's life in a process: Startup before the first drawing of a
// task, Shutdown after its last, in pairs (they may nest). Shutdown without
// a Startup is kWrongState. Drawing does not depend on them; they count the
// users, so that a caller can tell whether the library is in use.
int32_t Startup();
int32_t Shutdown();
int32_t StartupCount();

class Bitmap {
public:
    // A cleared bitmap (all bytes 0). Sizes from 1 to kMaxBitmapSide, at
    // most kMaxBitmapBytes bytes, a format of PixelFormat.
    static int32_t Create(int32_t width, int32_t height, int32_t format, std::shared_ptr<Bitmap>* out);
    // A PNG, JPEG, GIF or BMP file (a UTF-8 path) decoded into kFormatArgb32
    // when the file has alpha or a transparent colour, else kFormatBgr24,
    // with the resolution the file gives (PNG pHYs, JPEG JFIF density, BMP
    // pixels per metre), 96 dpi when it gives none. Null for a file that
    // cannot be read or decoded, or whose bitmap Create refuses.
    static std::shared_ptr<Bitmap> LoadFromFile(const std::string& path);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Format() const { return format_; }
    int32_t Stride() const { return stride_; }
    // Pixels per inch; 96 until set.
    float DpiX() const { return dpiX_; }
    float DpiY() const { return dpiY_; }
    void SetResolution(float dpiX, float dpiY)
    {
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    }

    // Palette of an indexed bitmap (formats 6 and 9); null removes it.
    int32_t SetPalette(std::shared_ptr<const Palette> palette);
    std::shared_ptr<const Palette> GetPalette() const;

    // Rows of the whole bitmap (null rectangle) or of a rectangle inside it;
    // one lock at a time. The data of a rectangle starts at its first pixel
    // (one-bit formats: at the byte that holds it).
    int32_t Lock(const GRectI* rect, int32_t flags, BitmapLock* out);
    int32_t Unlock();

    // Converts the whole of `source` into this bitmap's format, at the top
    // left; pixels outside the overlap keep their values.
    int32_t CopyFromBitmap(const Bitmap& source);
    // Converts the rectangle `sourceRect` of `source` (null: all of it) into
    // this bitmap at `destination` (null: the top left). The part that
    // falls outside either bitmap is left out; a source rectangle that is
    // empty or reaches outside the source is kBadParameter.
    int32_t CopyFromBitmap(const GPointI* destination, const Bitmap& source, const GRectI* sourceRect);

    // Writes the bitmap to a file (a UTF-8 path) of the type its extension
    // names: ".png" (with alpha) or ".jpeg" / ".jpg" (composited over
    // white, quality 90), case ignored. kBadParameter for another
    // extension, kFailed when the file cannot be written whole (it is then
    // removed).
    int32_t SaveToFile(const std::string& path) const;

    // The straight 0xAARRGGBB colour of a pixel (0 outside the bitmap).
    uint32_t PixelAt(int32_t x, int32_t y) const;

    // Premultiplied ARGB32 view for drawing, with a new reference; null when
    // memory runs out. Safe to call from several threads.
    _cairo_surface* AcquireSurface() const;

    // For render targets: the pixels as one premultiplied ARGB32 block, and
    // a write of such a block back into the format.
    void ReadPremultiplied(uint32_t* out, int32_t stridePixels) const;
    void WritePremultiplied(const uint32_t* in, int32_t stridePixels);
    // Raw rows for a render target drawing into the bitmap's own memory
    // (kFormatPargb32 and kFormatAlpha8); Touched() after drawing.
    uint8_t* Data() { return data_.get(); }
    void Touched();

private:
    Bitmap(int32_t width, int32_t height, int32_t format, int32_t stride);

    int32_t width_;
    int32_t height_;
    int32_t format_;
    int32_t stride_;
    float dpiX_ = 96.0f;
    float dpiY_ = 96.0f;
    struct FreeBytes {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    // Zeroed by the allocator: a large bitmap's pages come zeroed from the
    // system and stay unmapped until they are drawn on or read.
    std::unique_ptr<uint8_t[], FreeBytes> data_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Palette> palette_;
    bool locked_ = false;
    bool lockedForWrite_ = false;
    uint64_t version_ = 1;
    mutable uint64_t surfaceVersion_ = 0;
    mutable _cairo_surface* surface_ = nullptr;
};

} // namespace graphics
