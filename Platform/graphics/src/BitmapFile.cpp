// Bitmap::LoadFromFile: PNG through libpng, JPEG through libjpeg-turbo, GIF
// through giflib and uncompressed BMP read here. The decoders that report
// errors with longjmp run in functions that hold only plain data, so that no
// destructor is skipped; the bitmap is made between reading the header and
// reading the rows, and Create's limits refuse sizes too large to hold
// before any row is read.
#include <graphics/Bitmap.h>

#include <cairo.h>

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <atomic>
#include <algorithm>
#include <cctype>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace graphics {

namespace {

constexpr float kDefaultDpi = 96.0f;
// Multiplying dots per metre by this gives dots per inch: 3780 becomes about 96.
constexpr float kInchesPerMetre = 0.0254f;
// Multiplying dots per centimetre by this gives dots per inch: 38 becomes about 96.5.
constexpr float kCentimetresPerInch = 2.54f;

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen needs no check here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A resolution from the file only when it is a sensible one.
float ValidDpi(float dpi)
{
    // A NaN fails both comparisons and so also gives the default.
    return dpi >= 1.0f && dpi <= 100000.0f ? dpi : kDefaultDpi;
}

std::shared_ptr<Bitmap> MakeBitmap(int64_t width, int64_t height, bool alpha)
{
    // Checked while still 64 bits wide, because the casts to int32_t below could turn an oversized
    // value into a plausible one. Create then checks the total byte count.
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    std::shared_ptr<Bitmap> bitmap;
    if (Bitmap::Create(int32_t(width), int32_t(height), alpha ? kFormatArgb32 : kFormatBgr24, &bitmap) != kOk)
        return nullptr;
    return bitmap;
}

// The bitmap's rows, locked for writing while the decoder fills them.
class WriteRows {
public:
    // Locks the whole bitmap. Callers must check Locked() before using Row, since lock_ has no
    // valid data when the lock was refused.
    explicit WriteRows(Bitmap& bitmap) : bitmap_(bitmap) { locked_ = bitmap.Lock(nullptr, kLockWrite, &lock_) == kOk; }
    ~WriteRows()
    {
        // Unlocking also raises the bitmap's version. Doing it in the destructor covers the
        // loaders' early returns.
        if (locked_)
            bitmap_.Unlock();
    }
    WriteRows(const WriteRows&) = delete;
    WriteRows& operator=(const WriteRows&) = delete;
    bool Locked() const { return locked_; }
    // Steps by the stride, so decoders write whole rows without knowing about the padding.
    uint8_t* Row(int32_t y) const { return lock_.data + size_t(y) * size_t(lock_.stride); }

private:
    Bitmap& bitmap_;
    BitmapLock lock_{};
    bool locked_ = false;
};

// ---- PNG

struct PngHeader {
    // Describes the image after the transforms, as the rows will arrive, not as the file stores
    // it.
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false;
    float dpiX = kDefaultDpi;
    float dpiY = kDefaultDpi;
};

// Damage is answered by the caller's null bitmap, not printed.
void PngError(png_structp png, png_const_charp)
{
    // libpng requires that its error handler does not return. This jumps to the setjmp most
    // recently made on the reader's jump buffer.
    png_longjmp(png, 1);
}

// Warnings are dropped, and decoding carries on after them.
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader()
    {
        // Also copes with a reader whose info structure was never created.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Reads the header and sets the transforms that give three bytes blue,
// green, red, or four with alpha last.
bool ReadPngHeader(PngReader& reader, std::FILE* file, PngHeader& header)
{
    // An error in any libpng call below lands here a second time with a nonzero value, and the
    // function returns false.
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_init_io(reader.png, file);
    png_read_info(reader.png, reader.info);
    const png_byte type = png_get_color_type(reader.png, reader.info);
    const png_byte depth = png_get_bit_depth(reader.png, reader.info);
    const bool transparent = png_get_valid(reader.png, reader.info, PNG_INFO_tRNS) != 0;
    // Palette indexes become colours, since the target bitmap has no palette.
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(reader.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(reader.png);
    // Turns a transparent colour or palette entry into a real alpha channel, which header.alpha
    // then accounts for.
    if (transparent)
        png_set_tRNS_to_alpha(reader.png);
    // Keeps the high byte of each sample, as the bitmap has eight bits a channel.
    if (depth == 16)
        png_set_strip_16(reader.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(reader.png);
    png_set_bgr(reader.png);
    // Lets png_read_image run all the passes of an interlaced file into the same rows.
    png_set_interlace_handling(reader.png);
    // Brings info up to date with the transforms set above; without it the channel count below
    // would still describe the file.
    png_read_update_info(reader.png, reader.info);
    header.width = png_get_image_width(reader.png, reader.info);
    header.height = png_get_image_height(reader.png, reader.info);
    header.alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || transparent;
    // libpng writes this many bytes for each pixel, so a mismatch with the chosen bitmap format
    // would run past the rows.
    if (png_get_channels(reader.png, reader.info) != (header.alpha ? 4 : 3))
        return false;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    // Without a metre unit the values give only the pixel's shape, so the default resolution
    // stays.
    if (png_get_pHYs(reader.png, reader.info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        header.dpiX = ValidDpi(float(x) * kInchesPerMetre);
        header.dpiY = ValidDpi(float(y) * kInchesPerMetre);
    }
    return true;
}

bool ReadPngRows(PngReader& reader, png_bytepp rows)
{
    // Set again because the earlier jump target belonged to ReadPngHeader, whose frame is gone
    // once it returns.
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_image(reader.png, rows);
    return true;
}

std::shared_ptr<Bitmap> LoadPng(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    // Declared after the file, so it is destroyed first and libpng never holds a closed stream.
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!reader.png)
        return nullptr;
    reader.info = png_create_info_struct(reader.png);
    PngHeader header;
    if (!reader.info || !ReadPngHeader(reader, file.get(), header))
        return nullptr;
    auto bitmap = MakeBitmap(header.width, header.height, header.alpha);
    if (!bitmap)
        return nullptr;
    {
        // The inner block ends the write lock before the bitmap is handed out.
        WriteRows locked(*bitmap);
        if (!locked.Locked())
            return nullptr;
        // Lives here and not in ReadPngRows, where a longjmp would skip the vector's destructor.
        std::vector<png_bytep> rows(header.height);
        for (uint32_t y = 0; y < header.height; ++y)
            rows[y] = locked.Row(int32_t(y));
        if (!ReadPngRows(reader, rows.data()))
            return nullptr;
    }
    bitmap->SetResolution(header.dpiX, header.dpiY);
    return bitmap;
}

// ---- JPEG

struct JpegError {
    // Must stay the first member: JpegErrorExit casts the library's pointer to the manager into a
    // pointer to the whole structure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces the library's default handler, which ends the process. It must not return, so it jumps
// to the last setjmp on this error's buffer.
void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Keeps the library's warnings and trace messages off the error stream.
void JpegSilence(j_common_ptr, int) {}

struct JpegHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    bool cmyk = false;
    bool inverted = false;
    float dpiX = kDefaultDpi;
    float dpiY = kDefaultDpi;
};

bool ReadJpegHeader(jpeg_decompress_struct& info, JpegError& error, JpegHeader& header)
{
    if (setjmp(error.jump))
        return false;
    // TRUE makes a file that has only tables and no image an error.
    jpeg_read_header(&info, TRUE);
    header.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Adobe writes CMYK with every component inverted.
    header.inverted = header.cmyk && info.saw_Adobe_marker;
    // Must be set between reading the header and starting to decompress. The library turns YCCK
    // into CMYK but has no step from CMYK to RGB, so ReadJpegRows does that part. JCS_EXT_BGR
    // gives the bitmap's byte order directly.
    info.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // The output size is settled only once jpeg_start_decompress has run.
    header.width = info.output_width;
    header.height = info.output_height;
    if (info.output_components != (header.cmyk ? 4 : 3))
        return false;
    // Unit 1 is dots per inch and 2 is dots per centimetre. With 0 the numbers are only a ratio,
    // so the default stays.
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2)) {
        const float scale = info.density_unit == 2 ? kCentimetresPerInch : 1.0f;
        header.dpiX = ValidDpi(float(info.X_density) * scale);
        header.dpiY = ValidDpi(float(info.Y_density) * scale);
    }
    return true;
}

// Reads every row; CMYK rows go through `scratch` and become blue, green,
// red.
bool ReadJpegRows(jpeg_decompress_struct& info, JpegError& error, const WriteRows& rows, const JpegHeader& header,
    uint8_t* scratch)
{
    // A fresh jump target, because the one set in ReadJpegHeader ended with that call.
    if (setjmp(error.jump))
        return false;
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both picks the row and ends the
        // loop.
        uint8_t* row = rows.Row(int32_t(info.output_scanline));
        JSAMPROW target = header.cmyk ? scratch : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (!header.cmyk)
            continue;
        for (uint32_t x = 0; x < header.width; ++x) {
            const uint8_t* p = scratch + size_t(x) * 4;
            // From here the four values mean light let through, with 255 for no ink. Plain cyan 55
            // with black 0 gives c = 200 and k = 255, so red is 200 * 255 / 255 = 200.
            const unsigned c = header.inverted ? p[0] : 255u - p[0];
            const unsigned m = header.inverted ? p[1] : 255u - p[1];
            const unsigned yellow = header.inverted ? p[2] : 255u - p[2];
            const unsigned k = header.inverted ? p[3] : 255u - p[3];
            row[size_t(x) * 3 + 0] = uint8_t(yellow * k / 255u);
            row[size_t(x) * 3 + 1] = uint8_t(m * k / 255u);
            row[size_t(x) * 3 + 2] = uint8_t(c * k / 255u);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

struct JpegDecompressor {
    jpeg_decompress_struct info{};
    JpegError error{};
    JpegDecompressor()
    {
        // The error manager has to be in place before the structure is created, since creating it
        // can already report errors.
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = JpegErrorExit;
        error.manager.emit_message = JpegSilence;
        jpeg_create_decompress(&info);
    }
    ~JpegDecompressor() { jpeg_destroy_decompress(&info); }
    // info.err points into this same object, so a copy would still refer to the original's error
    // manager.
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
};

std::shared_ptr<Bitmap> LoadJpeg(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    // Declared after the file, so the decompressor is destroyed while its stream is still open.
    JpegDecompressor jpeg;
    jpeg_stdio_src(&jpeg.info, file.get());
    JpegHeader header;
    if (!ReadJpegHeader(jpeg.info, jpeg.error, header))
        return nullptr;
    auto bitmap = MakeBitmap(header.width, header.height, false);
    if (!bitmap)
        return nullptr;
    // One row of four-byte CMYK pixels, empty for other images. It is allocated here so that
    // ReadJpegRows holds no object with a destructor when a jump leaves it.
    std::vector<uint8_t> scratch(header.cmyk ? size_t(header.width) * 4 : 0);
    {
        WriteRows rows(*bitmap);
        // If the rows fail, the partly filled bitmap is dropped and the caller gets null.
        if (!rows.Locked() || !ReadJpegRows(jpeg.info, jpeg.error, rows, header, scratch.data()))
            return nullptr;
    }
    bitmap->SetResolution(header.dpiX, header.dpiY);
    return bitmap;
}

// ---- GIF: the first frame on the logical screen.

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::shared_ptr<Bitmap> LoadGif(const std::string& path)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    // The screen's size is known before the frames are read: one too large
    // for a bitmap is refused before the decoder allocates its frame.
    if (!gif || gif->SWidth > kMaxBitmapSide || gif->SHeight > kMaxBitmapSide
        || uint64_t(gif->SWidth) * uint64_t(gif->SHeight) * 4 > kMaxBitmapBytes)
        return nullptr;
    // Reads all the frames into memory, although only the first is used below.
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        return nullptr;
    const SavedImage& frame = gif->SavedImages[0];
    const GifImageDesc& desc = frame.ImageDesc;
    // A frame's own colour map takes precedence over the one shared by the whole file.
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || !frame.RasterBits || desc.Width < 1 || desc.Height < 1)
        return nullptr;
    GraphicsControlBlock control{};
    // Preset because the call below leaves control unchanged when the first frame has no graphics
    // control block.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);
    const bool alpha = control.TransparentColor != NO_TRANSPARENT_COLOR;
    // A screen size of zero falls back to the size of the frame.
    const int64_t width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    const int64_t height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    auto bitmap = MakeBitmap(width, height, alpha);
    if (!bitmap)
        return nullptr;
    // Stays locked until the function returns; the returned pointer keeps the bitmap alive while
    // this unlocks it.
    WriteRows rows(*bitmap);
    if (!rows.Locked())
        return nullptr;
    const int channels = alpha ? 4 : 3;
    // Outside the frame the screen is clear (with transparency) or white.
    if (!alpha) {
        for (int32_t y = 0; y < int32_t(height); ++y)
            std::memset(rows.Row(y), 0xFF, size_t(width) * 3);
    }
    // The frame may reach past the screen, so it is clipped pixel by pixel. On a screen 10 wide, a
    // frame at left 8 with width 4 keeps columns 8 and 9.
    for (int64_t y = 0; y < desc.Height; ++y) {
        const int64_t top = desc.Top + y;
        if (top < 0 || top >= height)
            continue;
        uint8_t* row = rows.Row(int32_t(top));
        for (int64_t x = 0; x < desc.Width; ++x) {
            const int64_t left = desc.Left + x;
            if (left < 0 || left >= width)
                continue;
            const int index = frame.RasterBits[size_t(y) * size_t(desc.Width) + size_t(x)];
            // Skipped pixels keep the zeros from Create, which means fully clear.
            if (alpha && index == control.TransparentColor)
                continue;
            // An index beyond the colour map has no colour, so the background stays.
            if (index >= colours->ColorCount)
                continue;
            const GifColorType& colour = colours->Colors[index];
            uint8_t* pixel = row + size_t(left) * size_t(channels);
            pixel[0] = colour.Blue;
            pixel[1] = colour.Green;
            pixel[2] = colour.Red;
            if (alpha)
                pixel[3] = 0xFF;
        }
    }
    return bitmap;
}

// ---- BMP: uncompressed 1, 4, 8, 24 and 32 bits per pixel.

uint32_t Le32(const std::vector<uint8_t>& data, size_t at)
{
    // Does no bounds check: the caller must make sure that at + 3 is inside the data. The casts
    // keep the top byte from being shifted into a sign bit.
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16
        | uint32_t(data[at + 3]) << 24;
}

uint16_t Le16(const std::vector<uint8_t>& data, size_t at)
{
    return uint16_t(data[at] | data[at + 1] << 8);
}

std::shared_ptr<Bitmap> LoadBmp(const std::string& path)
{
    constexpr size_t kFileHeader = 14;
    constexpr size_t kHeaders = kFileHeader + 40;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data(kHeaders);
    // A file shorter than the 54 header bytes fails this read, so the fixed offsets below are
    // valid.
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(kHeaders)) || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    // The whole file is read only for a size a bitmap can have.
    const int64_t declaredWidth = int32_t(Le32(data, kFileHeader + 4));
    // Widened before abs, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t declaredHeight = std::abs(int64_t(int32_t(Le32(data, kFileHeader + 8))));
    if (declaredWidth < 1 || declaredWidth > kMaxBitmapSide || declaredHeight < 1 || declaredHeight > kMaxBitmapSide
        || uint64_t(declaredWidth) * uint64_t(declaredHeight) * 4 > kMaxBitmapBytes)
        return nullptr;
    // Appended behind the headers, so an index into data is also an offset into the file.
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const uint32_t pixelsAt = Le32(data, 10);
    const uint32_t infoSize = Le32(data, kFileHeader);
    // Longer headers are accepted, since their first 40 bytes have the same layout.
    if (infoSize < 40 || kFileHeader + infoSize > data.size())
        return nullptr;
    const int64_t width = int32_t(Le32(data, kFileHeader + 4));
    const int64_t rawHeight = int32_t(Le32(data, kFileHeader + 8));
    const uint16_t bits = Le16(data, kFileHeader + 14);
    const uint32_t compression = Le32(data, kFileHeader + 16);
    const float dpiX = ValidDpi(float(int32_t(Le32(data, kFileHeader + 24))) * kInchesPerMetre);
    const float dpiY = ValidDpi(float(int32_t(Le32(data, kFileHeader + 28))) * kInchesPerMetre);
    uint32_t paletteCount = Le32(data, kFileHeader + 32);
    // A negative height marks a file that stores its top row first.
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -rawHeight : rawHeight;
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return nullptr;
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    // File rows are padded to four bytes. Width 5 at 24 bits is 120 bits: (120 + 31) / 32 = 4
    // words, or 16 bytes.
    const size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
    // pixelsAt is compared first so that the subtraction cannot wrap below zero.
    if (pixelsAt > data.size() || rowBytes * size_t(height) > data.size() - pixelsAt)
        return nullptr;
    std::vector<uint8_t> palette;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        // Zero stands for a full palette, and a count above what the index bits can address is cut
        // to that.
        if (paletteCount == 0 || paletteCount > most)
            paletteCount = most;
        const size_t paletteAt = kFileHeader + infoSize;
        // The palette has to end before the pixels begin.
        if (paletteAt + size_t(paletteCount) * 4 > pixelsAt)
            return nullptr;
        palette.assign(data.begin() + std::ptrdiff_t(paletteAt),
            data.begin() + std::ptrdiff_t(paletteAt + size_t(paletteCount) * 4));
    }
    // Made without alpha, so the fourth byte of 32-bit pixels is ignored.
    auto bitmap = MakeBitmap(width, height, false);
    if (!bitmap)
        return nullptr;
    {
        WriteRows rows(*bitmap);
        if (!rows.Locked())
            return nullptr;
        for (int64_t y = 0; y < height; ++y) {
            // Bottom-up files are flipped here: with height 3, row 0 comes from stored row 2.
            const uint8_t* source = data.data() + pixelsAt + size_t(topDown ? y : height - 1 - y) * rowBytes;
            uint8_t* target = rows.Row(int32_t(y));
            for (int64_t x = 0; x < width; ++x) {
                uint8_t* pixel = target + size_t(x) * 3;
                if (bits >= 24) {
                    // Pixels of both 24 and 32 bits begin with blue, green and red; only the step
                    // between them differs.
                    std::memcpy(pixel, source + size_t(x) * (bits / 8), 3);
                    continue;
                }
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits and x = 3, bit is 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and masked with 15.
                const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette leaves the pixel at zero, which is black.
                if (index < paletteCount)
                    std::memcpy(pixel, palette.data() + size_t(index) * 4, 3);
            }
        }
    }
    bitmap->SetResolution(dpiX, dpiY);
    return bitmap;
}

// ---- writing

// Compresses rows of RGB bytes into the open file; false on any error the
// library reports (a full disk among them).
bool WriteJpegRows(std::FILE* file, int32_t width, int32_t height, float dpiX, float dpiY,
    const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and has to come before the quality and density
    // settings, which it would otherwise reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;
    // Clamped to what the 16-bit field can hold, then rounded: 95.6 becomes 96.1 and is cut to 96.
    info.X_density = UINT16(std::clamp(dpiX, 1.0f, 65535.0f) + 0.5f);
    info.Y_density = UINT16(std::clamp(dpiY, 1.0f, 65535.0f) + 0.5f);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The rows are packed without padding. The library takes a non-const pointer, hence the
        // cast.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still buffered, so a full disk may show up only here.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

cairo_status_t WritePngChunk(void* closure, const unsigned char* data, unsigned int length)
{
    // A short write is passed back to cairo, which then stops and reports the error to SaveToFile.
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot inside a directory name does not count: "a.b/c" has no extension, while "photo.PNG"
    // gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::atomic<int32_t> g_startups{0};

} // namespace

int32_t Startup()
{
    ++g_startups;
    return kOk;
}

int32_t Shutdown()
{
    int32_t count = g_startups.load();
    // A failed exchange reloads count, so the loop retries with the current value or stops at
    // zero. The total therefore cannot go negative, and count stays positive only if this call
    // took one off.
    while (count > 0 && !g_startups.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? kOk : kWrongState;
}

int32_t StartupCount()
{
    return g_startups.load();
}

int32_t Bitmap::SaveToFile(const std::string& path) const
{
    const std::string extension = LowerExtension(path);
    const bool png = extension == "png";
    if (!png && extension != "jpeg" && extension != "jpg")
        return kBadParameter;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> rgb;
    try {
        // Allocated before the file is opened, since opening for writing empties an existing file.
        pixels.resize(size_t(width_) * size_t(height_));
        if (!png)
            rgb.assign(pixels.size() * 3, 0); // resize() here trips gcc 12's -Warray-bounds
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    ReadPremultiplied(pixels.data(), width_);
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return kFailed;
    bool written = false;
    if (png) {
        // Wraps the pixels without copying them, so the surface is destroyed while the vector
        // still exists.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
            CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
        written = cairo_surface_write_to_png_stream(surface, WritePngChunk, file.get()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
    } else {
        // Over white: premultiplied colour plus white times what is left.
        for (size_t i = 0; i < pixels.size(); ++i) {
            // For 0x80400000 rest is 127, so red is 64 + 127 = 191 and green and blue are 127. The
            // minimum holds back colour values larger than their alpha.
            const uint32_t p = pixels[i];
            const uint32_t rest = 255 - (p >> 24);
            rgb[i * 3] = uint8_t(std::min<uint32_t>(255, ((p >> 16) & 0xFF) + rest));
            rgb[i * 3 + 1] = uint8_t(std::min<uint32_t>(255, ((p >> 8) & 0xFF) + rest));
            rgb[i * 3 + 2] = uint8_t(std::min<uint32_t>(255, (p & 0xFF) + rest));
        }
        written = WriteJpegRows(file.get(), width_, height_, dpiX_, dpiY_, rgb);
    }
    // The flush comes first in the condition so that it runs even after a failed write, while an
    // earlier failure is kept.
    written = std::fflush(file.get()) == 0 && written;
    // release() hands over the file, so FileCloser does not close it a second time. Closing can
    // still report a write error.
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        // Removes the incomplete file so that a failed save does not leave a damaged image behind.
        std::remove(path.c_str());
        return kFailed;
    }
    return kOk;
}

std::shared_ptr<Bitmap> Bitmap::LoadFromFile(const std::string& path)
{
    // Zeroed so that a file of four to seven bytes can still be compared over all eight.
    uint8_t magic[8] = {};
    {
        // The format is chosen from the first bytes, not from the file name. The block closes the
        // file before a loader opens it again.
        File file(std::fopen(path.c_str(), "rb"));
        if (!file || std::fread(magic, 1, sizeof magic, file.get()) < 4)
            return nullptr;
    }
    if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        return LoadPng(path);
    if (magic[0] == 0xFF && magic[1] == 0xD8)
        return LoadJpeg(path);
    // Covers both GIF versions, 87a and 89a.
    if (std::memcmp(magic, "GIF8", 4) == 0)
        return LoadGif(path);
    if (magic[0] == 'B' && magic[1] == 'M')
        return LoadBmp(path);
    return nullptr;
}

} // namespace graphics
