/*
 * Reads an image's pixel size from bytes held in memory, choosing the format by its leading
 * signature rather than by a file name. ReadImageSize hands the bytes to a reader built on libpng,
 * libjpeg or giflib, which goes no further than the header, so no pixels are decoded. The
 * libraries report trouble differently: libpng and libjpeg jump back into the reader that called
 * them, giflib returns null. The readers turn either into an empty result after releasing what the
 * library had allocated.
 */
#include "ImageInfo.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace ebook {

namespace {

struct MemoryReader {
    const std::string& data;
    size_t offset = 0;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in PngSize, so the copy below runs with
    // all the bytes present.
    if (reader->offset + length > reader->data.size())
        png_error(png, "truncated");
    memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
}

std::optional<ImageSize> PngSize(const std::string& data)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data};
    std::optional<ImageSize> size;
    // A jump out of libpng lands here with a non-zero value, which skips the block and leaves size
    // empty; both paths then reach the destroy call.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, PngRead);
        png_read_info(png, info);
        size = ImageSize{
            static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info))};
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return size;
}

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    // The cast from the manager's address to the whole struct holds because manager is JpegError's
    // first member.
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

std::optional<ImageSize> JpegSize(const std::string& data)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's own error_exit ends the process, so it must be replaced before the first call that
    // can fail.
    error.manager.error_exit = JpegFail;
    error.manager.output_message = [](j_common_ptr) {};
    std::optional<ImageSize> size;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
            static_cast<unsigned long>(data.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
            size = ImageSize{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    }
    jpeg_destroy_decompress(&info);
    return size;
}

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    // A short count at the end of the data is how giflib learns that the image is cut off.
    const size_t left = reader->data.size() - reader->offset;
    const size_t count = std::min(left, static_cast<size_t>(length < 0 ? 0 : length));
    memcpy(out, reader->data.data() + reader->offset, count);
    reader->offset += count;
    return static_cast<int>(count);
}

std::optional<ImageSize> GifSize(const std::string& data)
{
    MemoryReader reader{data};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GifRead, &error);
    if (!gif)
        return std::nullopt;
    const ImageSize size{gif->SWidth, gif->SHeight};
    DGifCloseFile(gif, &error);
    return size;
}

} // namespace

std::optional<ImageSize> ReadImageSize(const std::string& data)
{
    std::optional<ImageSize> size;
    if (data.size() >= 8 && memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        size = PngSize(data);
    else if (data.size() >= 3 && memcmp(data.data(), "\xFF\xD8\xFF", 3) == 0)
        size = JpegSize(data);
    else if (data.size() >= 6 && (memcmp(data.data(), "GIF87a", 6) == 0 || memcmp(data.data(), "GIF89a", 6) == 0))
        size = GifSize(data);
    // A header can parse and still give a zero size, which callers could not scale by.
    if (size && (size->width <= 0 || size->height <= 0))
        return std::nullopt;
    return size;
}

} // namespace ebook
