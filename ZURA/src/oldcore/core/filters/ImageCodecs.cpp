#include "filters/ImageCodecs.h"

#include "filters/DecodeLimits.h"
#include "filters/Jbig2Segments.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <openjpeg.h>
extern "C" {
#include <jbig2.h>
}

namespace Core {
namespace {

// Room for `count` output bytes under the decode limit, or null.
// A decoded image is written once from start to end into memory nobody has
// touched yet; in 4 KiB pages every first touch is a fault, which costs
// more than the decoding itself on a large image. Large outputs ask for
// huge pages (advice only: the kernel may decline).
uint8_t* AllocateOutput(int64_t count)
{
    if (count <= 0 || count > GetDecodeOutputLimit())
        return nullptr;
    auto* out = new (std::nothrow) uint8_t[size_t(count)];
#ifdef MADV_HUGEPAGE
    constexpr int64_t kHugePageAdviceFrom = int64_t(4) << 20;
    if (out && count >= kHugePageAdviceFrom) {
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t first = (reinterpret_cast<uintptr_t>(out) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(out) + uintptr_t(count)) & ~(page - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return out;
}

bool StartsWith(const uint8_t* data, int32_t length, const uint8_t* magic, int32_t magicLength)
{
    return length >= magicLength && std::memcmp(data, magic, size_t(magicLength)) == 0;
}

// ---------------------------------------------------------------------------
// JPEG through libjpeg. Errors longjmp back to the calling function; only
// plain data lives in the frames between setjmp and the library call, and the
// output array is released by the caller through the context.

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegSilence(j_common_ptr) {}

void InstallJpegErrors(jpeg_common_struct& info, JpegError& error)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegSilence;
}

struct JpegDecode {
    jpeg_decompress_struct info;
    JpegError error;
    uint8_t* out = nullptr;
    int64_t size = 0;
    int32_t components = 0;
    // Decoded at 1/2^level of the size (0 to 3).
    int32_t level = 0;
};

bool RunJpegDecode(JpegDecode& d, const uint8_t* data, int32_t length)
{
    InstallJpegErrors(*reinterpret_cast<jpeg_common_struct*>(&d.info), d.error);
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.info);
    // The library's own working memory (whole-image coefficient buffers of
    // progressive files) is held to the same bound as the output.
    d.info.mem->max_memory_to_use = long(GetDecodeOutputLimit());
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Grey stays grey, colour JPEGs become RGB, CMYK and YCCK become CMYK as
    // stored: the samples PDF means.
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE: d.info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: d.info.out_color_space = JCS_CMYK; break;
    default: d.info.out_color_space = JCS_RGB; break;
    }
    d.info.scale_num = 1;
    d.info.scale_denom = 1u << d.level;
    jpeg_calc_output_dimensions(&d.info);
    const int64_t rowBytes = int64_t(d.info.output_width) * d.info.out_color_components;
    d.size = rowBytes * d.info.output_height;
    d.out = AllocateOutput(d.size);
    if (!d.out)
        return false;
    d.components = d.info.out_color_components;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW rows[4];
        const JDIMENSION first = d.info.output_scanline;
        const int count = int(std::min<JDIMENSION>(4, d.info.output_height - first));
        for (int i = 0; i < count; ++i)
            rows[i] = d.out + rowBytes * (first + JDIMENSION(i));
        if (jpeg_read_scanlines(&d.info, rows, JDIMENSION(count)) == 0)
            return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

bool DecodeJpeg(const uint8_t* data, int32_t length, int32_t level, uint8_t*& out, int32_t& outLength,
    int32_t& components, int32_t* width = nullptr, int32_t* height = nullptr)
{
    auto d = std::make_unique<JpegDecode>();
    d->level = level;
    const bool ok = RunJpegDecode(*d, data, length);
    if (ok && width && height) {
        *width = int32_t(d->info.output_width);
        *height = int32_t(d->info.output_height);
    }
    jpeg_destroy_decompress(&d->info);
    if (!ok) {
        delete[] d->out;
        return false;
    }
    out = d->out;
    outLength = int32_t(d->size);
    components = d->components;
    return true;
}

struct JpegEncode {
    jpeg_compress_struct info;
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool RunJpegEncode(JpegEncode& e, const uint8_t* samples, int32_t width, int32_t height, int32_t components,
    int32_t qualityIndex)
{
    static const int kQuality[] = {50, 75, 80, 95, 100};
    InstallJpegErrors(*reinterpret_cast<jpeg_common_struct*>(&e.info), e.error);
    if (setjmp(e.error.jump))
        return false;
    jpeg_create_compress(&e.info);
    jpeg_mem_dest(&e.info, &e.buffer, &e.size);
    e.info.image_width = JDIMENSION(width);
    e.info.image_height = JDIMENSION(height);
    e.info.input_components = components;
    e.info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.info);
    if (qualityIndex >= 0 && qualityIndex < 5)
        jpeg_set_quality(&e.info, kQuality[qualityIndex], TRUE);
    jpeg_start_compress(&e.info, TRUE);
    const int64_t rowBytes = int64_t(width) * components;
    while (e.info.next_scanline < e.info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples) + rowBytes * e.info.next_scanline;
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG 2000 through OpenJPEG, read from and written to memory.

struct MemoryReader {
    const uint8_t* data;
    OPJ_SIZE_T size;
    OPJ_SIZE_T position = 0;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    if (m->position >= m->size)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min(count, m->size - m->position);
    std::memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    if (count < 0) {
        const auto back = OPJ_SIZE_T(-count);
        const OPJ_SIZE_T n = std::min(back, m->position);
        m->position -= n;
        return -OPJ_OFF_T(n);
    }
    const OPJ_SIZE_T n = std::min(OPJ_SIZE_T(count), m->size - std::min(m->position, m->size));
    m->position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    if (offset < 0 || OPJ_SIZE_T(offset) > m->size)
        return OPJ_FALSE;
    m->position = OPJ_SIZE_T(offset);
    return OPJ_TRUE;
}

// A fixed-size output area: writing past its end fails the encoding.
struct MemoryWriter {
    std::vector<uint8_t> data;
    OPJ_SIZE_T capacity;
    OPJ_SIZE_T position = 0;
};

OPJ_SIZE_T WriteMemory(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* m = static_cast<MemoryWriter*>(user);
    if (count > m->capacity - std::min(m->position, m->capacity))
        return OPJ_SIZE_T(-1);
    if (m->data.size() < m->position + count)
        m->data.resize(m->position + count);
    std::memcpy(m->data.data() + m->position, buffer, count);
    m->position += count;
    return count;
}

OPJ_OFF_T SkipWriter(OPJ_OFF_T count, void* user)
{
    auto* m = static_cast<MemoryWriter*>(user);
    if (count < 0 || OPJ_SIZE_T(count) > m->capacity - std::min(m->position, m->capacity))
        return -1;
    m->position += OPJ_SIZE_T(count);
    return count;
}

OPJ_BOOL SeekWriter(OPJ_OFF_T offset, void* user)
{
    auto* m = static_cast<MemoryWriter*>(user);
    if (offset < 0 || OPJ_SIZE_T(offset) > m->capacity)
        return OPJ_FALSE;
    m->position = OPJ_SIZE_T(offset);
    return OPJ_TRUE;
}

void OpjSilence(const char*, void*) {}

void SilenceCodec(opj_codec_t* codec)
{
    opj_set_info_handler(codec, OpjSilence, nullptr);
    opj_set_warning_handler(codec, OpjSilence, nullptr);
    opj_set_error_handler(codec, OpjSilence, nullptr);
}

// Owns what a JPEG 2000 decode or encode opens.
struct OpjSession {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~OpjSession()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

// The colour components of a decoded image: alpha channels are left out
// (a PDF takes transparency from /SMask, not from the samples).
std::vector<const opj_image_comp_t*> ColourComponents(const opj_image_t& image)
{
    std::vector<const opj_image_comp_t*> out;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
        if (!image.comps[i].alpha)
            out.push_back(&image.comps[i]);
    if (out.empty() && image.numcomps > 0)
        out.push_back(&image.comps[0]);
    return out;
}

// Whether the image area times `components` samples of `bytes` each fits
// under the decode limit.
bool ImageFits(const opj_image_t& image, OPJ_UINT32 components, int64_t bytes)
{
    const int64_t width = int64_t(image.x1) - image.x0;
    const int64_t height = int64_t(image.y1) - image.y0;
    const int64_t perPixel = int64_t(components) * bytes;
    return width > 0 && height > 0 && perPixel > 0 && width <= GetDecodeOutputLimit()
        && width * height <= GetDecodeOutputLimit() / perPixel;
}

// A component sample as 8 bits: signed samples are shifted to unsigned,
// deeper ones keep their high bits, shallower ones are scaled up.
uint8_t To8Bits(OPJ_INT32 v, const opj_image_comp_t& c)
{
    const OPJ_UINT32 precision = std::clamp<OPJ_UINT32>(c.prec, 1, 31);
    int64_t value = v;
    if (c.sgnd)
        value += int64_t(1) << (precision - 1);
    const int64_t max = (int64_t(1) << precision) - 1;
    value = std::clamp<int64_t>(value, 0, max);
    if (precision == 8)
        return uint8_t(value);
    if (precision > 8)
        return uint8_t(value >> (precision - 8));
    return uint8_t(value * 255 / max);
}

uint32_t ReadBigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Where the codestream of a JP2 file starts (its 'jp2c' box), or -1.
int64_t FindJp2Codestream(const uint8_t* data, int64_t length)
{
    int64_t at = 0;
    for (int boxes = 0; boxes < 1000 && at + 8 <= length; ++boxes) {
        int64_t size = ReadBigEndian(data + at, 4);
        int64_t header = 8;
        if (size == 1) {
            if (at + 16 > length)
                return -1;
            size = (int64_t(ReadBigEndian(data + at + 8, 4)) << 32) | ReadBigEndian(data + at + 12, 4);
            header = 16;
        } else if (size == 0) {
            size = length - at;
        }
        if (ReadBigEndian(data + at + 4, 4) == 0x6A703263) // 'jp2c'
            return at + header;
        if (size < header || size > length - at)
            return -1;
        at += size;
    }
    return -1;
}

// OpenJPEG sets up every tile of the image while it reads the main header,
// before any size can be checked through it: some kilobytes per tile and per
// tile-component. A few hundred bytes can announce 65535 tiles, which costs
// hundreds of megabytes and seconds. So the SIZ marker segment is read here
// first, and an image whose samples (as 32-bit values, as OpenJPEG holds
// them) or whose tile set would pass the decode limit fails at once. Data
// whose SIZ cannot be found is left to the library to judge.
bool Jpeg2000HeaderFits(const uint8_t* data, int32_t length, bool codestream)
{
    constexpr int64_t kBytesPerTile = 12 * 1024;
    constexpr int64_t kBytesPerTileComponent = 2 * 1024;
    const int64_t start = codestream ? 0 : FindJp2Codestream(data, length);
    // SOC, then SIZ: marker, Lsiz, Rsiz, 8 four-byte sizes, Csiz.
    if (start < 0 || length - start < 42 || ReadBigEndian(data + start, 4) != 0xFF4FFF51)
        return true;
    const uint8_t* siz = data + start + 2; // offsets below count from the marker
    const int64_t x1 = ReadBigEndian(siz + 6, 4), y1 = ReadBigEndian(siz + 10, 4);
    const int64_t x0 = ReadBigEndian(siz + 14, 4), y0 = ReadBigEndian(siz + 18, 4);
    const int64_t tileWidth = ReadBigEndian(siz + 22, 4), tileHeight = ReadBigEndian(siz + 26, 4);
    const int64_t tileX0 = ReadBigEndian(siz + 30, 4), tileY0 = ReadBigEndian(siz + 34, 4);
    const int64_t components = ReadBigEndian(siz + 38, 2);
    if (x1 <= x0 || y1 <= y0 || tileWidth == 0 || tileHeight == 0 || components == 0 || tileX0 > x0 || tileY0 > y0)
        return true; // malformed: the library says so
    // Each factor is below 2^32 and the limit below 2^31: the products
    // below cannot overflow once one factor is known to be under the limit.
    const int64_t limit = GetDecodeOutputLimit();
    const int64_t width = x1 - x0, height = y1 - y0;
    if (width > limit || width * height > limit / (components * 4))
        return false;
    const int64_t across = (x1 - tileX0 + tileWidth - 1) / tileWidth;
    const int64_t down = (y1 - tileY0 + tileHeight - 1) / tileHeight;
    return across <= limit && across * down <= limit / (kBytesPerTile + components * kBytesPerTileComponent);
}

// The resolution levels below the full one that a decoded image's tiles
// all have (the fewest of any tile-component of the main header).
int32_t Jpeg2000Levels(opj_codec_t* codec)
{
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info)
        return 0;
    OPJ_UINT32 levels = 0;
    const opj_tile_info_v2_t& tile = info->m_default_tile_info;
    if (tile.tccp_info && info->nbcomps > 0) {
        levels = UINT32_MAX;
        for (OPJ_UINT32 i = 0; i < info->nbcomps; ++i)
            levels = std::min(levels, tile.tccp_info[i].numresolutions);
        levels = levels > 0 ? levels - 1 : 0;
    }
    opj_destroy_cstr_info(&info);
    return int32_t(std::min<OPJ_UINT32>(levels, 32));
}

// Decodes JPEG 2000 data at `level` resolution levels below the full size
// (0: the full size; -1: the deepest level the data has), with the decoded
// width and height. A reduced decode reads each component at the size of
// the largest one, in proportion.
bool DecodeJpeg2000(const uint8_t* data, int32_t length, bool codestream, uint8_t*& out, int32_t& outLength,
    int32_t& components, int32_t level = 0, int32_t* decodedWidth = nullptr, int32_t* decodedHeight = nullptr)
{
    if (!Jpeg2000HeaderFits(data, length, codestream))
        return false;
    OpjSession s;
    s.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (!s.codec)
        return false;
    SilenceCodec(s.codec);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters))
        return false;
    MemoryReader reader{data, OPJ_SIZE_T(length)};
    s.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!s.stream)
        return false;
    opj_stream_set_user_data(s.stream, &reader, nullptr);
    opj_stream_set_user_data_length(s.stream, OPJ_UINT64(length));
    opj_stream_set_read_function(s.stream, ReadMemory);
    opj_stream_set_skip_function(s.stream, SkipMemory);
    opj_stream_set_seek_function(s.stream, SeekMemory);
    if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image)
        return false;

    // The announced size is checked before the tiles are decoded: the
    // library holds every component as 32-bit samples.
    if (!ImageFits(*s.image, s.image->numcomps, 4))
        return false;
    if (level != 0) {
        const int32_t levels = Jpeg2000Levels(s.codec);
        if (level < 0)
            level = levels;
        if (level == 0 || level > levels || !opj_set_decoded_resolution_factor(s.codec, OPJ_UINT32(level)))
            return false;
    }
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
        return false;

    // Decoding applies the channel definitions and palette of a JP2 file, so
    // the components (which of them are alpha, how many there are) are only
    // known now; the header's count says nothing about them.
    const auto comps = ColourComponents(*s.image);
    const auto n = int64_t(comps.size());
    if (n == 0 || !ImageFits(*s.image, OPJ_UINT32(n), 1))
        return false;
    for (const opj_image_comp_t* c : comps)
        if (!c->data || c->w == 0 || c->h == 0 || c->dx == 0 || c->dy == 0)
            return false;
    if (level != 0) {
        // The reduced size is the largest component's.
        int64_t width = 0;
        int64_t height = 0;
        for (const opj_image_comp_t* c : comps) {
            width = std::max<int64_t>(width, c->w);
            height = std::max<int64_t>(height, c->h);
        }
        uint8_t* buffer = AllocateOutput(width * height * n);
        if (!buffer)
            return false;
        for (int64_t y = 0; y < height; ++y) {
            uint8_t* row = buffer + y * width * n;
            for (int64_t i = 0; i < n; ++i) {
                const opj_image_comp_t& c = *comps[size_t(i)];
                const OPJ_INT32* line = c.data + y * int64_t(c.h) / height * c.w;
                for (int64_t x = 0; x < width; ++x)
                    row[x * n + i] = To8Bits(line[x * int64_t(c.w) / width], c);
            }
        }
        out = buffer;
        outLength = int32_t(width * height * n);
        components = int32_t(n);
        if (decodedWidth && decodedHeight) {
            *decodedWidth = int32_t(width);
            *decodedHeight = int32_t(height);
        }
        return true;
    }
    const int64_t width = int64_t(s.image->x1) - s.image->x0;
    const int64_t height = int64_t(s.image->y1) - s.image->y0;
    uint8_t* buffer = AllocateOutput(width * height * n);
    if (!buffer)
        return false;
    // Every component is read at the image's size; a subsampled component
    // repeats its samples.
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = buffer + y * width * n;
        for (int64_t i = 0; i < n; ++i) {
            const opj_image_comp_t& c = *comps[size_t(i)];
            const int64_t cy = std::min<int64_t>((y + s.image->y0) / c.dy - c.y0, int64_t(c.h) - 1);
            const OPJ_INT32* line = c.data + std::max<int64_t>(cy, 0) * c.w;
            for (int64_t x = 0; x < width; ++x) {
                const int64_t cx = std::min<int64_t>((x + s.image->x0) / c.dx - c.x0, int64_t(c.w) - 1);
                row[x * n + i] = To8Bits(line[std::max<int64_t>(cx, 0)], c);
            }
        }
    }
    out = buffer;
    outLength = int32_t(width * height * n);
    components = int32_t(n);
    if (decodedWidth && decodedHeight) {
        *decodedWidth = int32_t(width);
        *decodedHeight = int32_t(height);
    }
    return true;
}

// ---------------------------------------------------------------------------
// JBIG2 through jbig2dec, with an allocator that holds the library to the
// decode limit (a page claiming a huge size fails when it asks for memory).

struct CountingAllocator {
    Jbig2Allocator base; // first: the library passes this pointer back
    int64_t used = 0;
    int64_t limit = 0;
};

constexpr size_t kHeader = 16; // keeps the block size, preserves alignment

void* CountedAlloc(Jbig2Allocator* allocator, size_t size)
{
    auto* a = reinterpret_cast<CountingAllocator*>(allocator);
    if (size > size_t(a->limit) || a->used > a->limit - int64_t(size))
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    a->used += int64_t(size);
    return block + kHeader;
}

void CountedFree(Jbig2Allocator* allocator, void* p)
{
    if (!p)
        return;
    auto* a = reinterpret_cast<CountingAllocator*>(allocator);
    uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    a->used -= int64_t(size);
    std::free(block);
}

void* CountedRealloc(Jbig2Allocator* allocator, void* p, size_t size)
{
    if (!p)
        return CountedAlloc(allocator, size);
    auto* a = reinterpret_cast<CountingAllocator*>(allocator);
    uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
    size_t old;
    std::memcpy(&old, block, sizeof old);
    if (size > old && (size - old > size_t(a->limit) || a->used > a->limit - int64_t(size - old)))
        return nullptr;
    auto* grown = static_cast<uint8_t*>(std::realloc(block, size + kHeader));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    a->used += int64_t(size) - int64_t(old);
    return grown + kHeader;
}

void Jbig2Silence(void*, const char*, Jbig2Severity, uint32_t) {}

// The framing around embedded data: a file header for one page in
// sequential organisation, then end-of-page and end-of-file segments.
const uint8_t kJbig2FileHeader[] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x01};
const uint8_t kJbig2EndOfPage[] = {0x00, 0x00, 0x00, 0x03, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
const uint8_t kJbig2EndOfFile[] = {0x00, 0x00, 0x00, 0x04, 0x33, 0x01, 0x00, 0x00, 0x00, 0x00};

// ---------------------------------------------------------------------------
// Encoding helpers.

// What the encoders take: 8-bit samples of 1 or 3 components and a size.
bool EncodableSamples(const uint8_t* samples, int32_t width, int32_t height, int32_t n)
{
    return samples && width > 0 && height > 0 && (n == 1 || n == 3);
}

// The encoded bytes in a new array of their own.
bool CopyOut(const uint8_t* data, size_t size, uint8_t*& out, int32_t& outLength)
{
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return false;
    out = new (std::nothrow) uint8_t[size];
    if (!out)
        return false;
    std::memcpy(out, data, size);
    outLength = int32_t(size);
    return true;
}

} // namespace

bool DecodeImageCodestream(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength,
    const ComponentCheck& acceptJpeg2000)
{
    static const uint8_t kJpeg[] = {0xFF, 0xD8};
    static const uint8_t kJp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
    out = nullptr;
    outLength = 0;
    if (!data || length <= 0)
        return false;
    int32_t components = 0;
    if (StartsWith(data, length, kJpeg, 2))
        return DecodeJpeg(data, length, 0, out, outLength, components);
    const bool isJp2 = StartsWith(data, length, kJp2, 12);
    if (!isJp2 && !StartsWith(data, length, kCodestream, 4))
        return false;
    if (!DecodeJpeg2000(data, length, !isJp2, out, outLength, components))
        return false;
    if (acceptJpeg2000 && !acceptJpeg2000(components)) {
        delete[] out;
        out = nullptr;
        outLength = 0;
        return false;
    }
    return true;
}

bool DecodeImageCodestreamReduced(const uint8_t* data, int32_t length, int32_t level, uint8_t*& out, int32_t& outLength,
    int32_t& width, int32_t& height, int32_t& components)
{
    static const uint8_t kJpeg[] = {0xFF, 0xD8};
    static const uint8_t kJp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
    out = nullptr;
    outLength = 0;
    if (!data || length <= 0 || level < -1 || level > kMaxJpegReduction + 29)
        return false;
    if (StartsWith(data, length, kJpeg, 2))
        return level >= 0 && level <= kMaxJpegReduction
            && DecodeJpeg(data, length, level, out, outLength, components, &width, &height);
    const bool isJp2 = StartsWith(data, length, kJp2, 12);
    if (!isJp2 && !StartsWith(data, length, kCodestream, 4))
        return false;
    if (level == 0)
        return false;
    return DecodeJpeg2000(data, length, !isJp2, out, outLength, components, level, &width, &height);
}

bool DecodeJBIG2(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!data || length < 1)
        return false;
    // The allocator below bounds the decoder's memory, not its time: the
    // segments must not ask for more work than the page can show.
    if (!Jbig2WorkFits(data, length, GetDecodeOutputLimit() * 8))
        return false;
    const std::string rewritten = Jbig2WithImmediateRegions(data, length);
    if (!rewritten.empty() && rewritten.size() <= size_t(INT32_MAX)) {
        data = reinterpret_cast<const uint8_t*>(rewritten.data());
        length = int32_t(rewritten.size());
    }
    CountingAllocator allocator{{CountedAlloc, CountedFree, CountedRealloc}, 0, GetDecodeOutputLimit()};
    Jbig2Ctx* context = jbig2_ctx_new(&allocator.base, Jbig2Options(0), nullptr, Jbig2Silence, nullptr);
    if (!context)
        return false;
    bool fed = jbig2_data_in(context, kJbig2FileHeader, sizeof kJbig2FileHeader) >= 0;
    for (int32_t at = 0; fed && at < length; at += 4096)
        fed = jbig2_data_in(context, data + at, size_t(std::min(4096, length - at))) >= 0;
    fed = fed && jbig2_data_in(context, kJbig2EndOfPage, sizeof kJbig2EndOfPage) >= 0;
    fed = fed && jbig2_data_in(context, kJbig2EndOfFile, sizeof kJbig2EndOfFile) >= 0;
    (void)fed; // a feeding error ends the input; what was decoded still counts
    jbig2_complete_page(context);
    if (Jbig2Image* page = jbig2_page_out(context)) {
        const int64_t size = int64_t(page->height) * page->stride;
        if (page->data && size > 0) {
            out = AllocateOutput(size);
            if (out) {
                for (int64_t i = 0; i < size; ++i)
                    out[i] = uint8_t(~page->data[i]);
                outLength = int32_t(size);
            }
        }
        jbig2_release_page(context, page);
    }
    jbig2_ctx_free(context);
    return outLength > 0;
}

bool EncodeJpegSamples(const uint8_t* samples, int32_t width, int32_t height, int32_t n, int32_t qualityIndex,
    uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (!EncodableSamples(samples, width, height, n))
        return false;
    auto e = std::make_unique<JpegEncode>();
    const bool ok = RunJpegEncode(*e, samples, width, height, n, qualityIndex);
    jpeg_destroy_compress(&e->info);
    const bool copied = ok && CopyOut(e->buffer, e->size, out, outLength);
    std::free(e->buffer);
    return copied;
}

bool EncodeJpeg2000Samples(const uint8_t* samples, int32_t width, int32_t height, int32_t n, int32_t rateIndex,
    int32_t tileSize, uint8_t*& out, int32_t& outLength)
{
    static const float kRates[] = {0.024f, 0.04f, 0.06f, 0.09f, 0.107f};
    out = nullptr;
    outLength = 0;
    if (!EncodableSamples(samples, width, height, n))
        return false;

    std::vector<opj_image_cmptparm_t> parameters(static_cast<size_t>(n));
    for (auto& p : parameters) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    OpjSession s;
    s.image = opj_image_create(OPJ_UINT32(n), parameters.data(), n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!s.image)
        return false;
    s.image->x1 = OPJ_UINT32(width);
    s.image->y1 = OPJ_UINT32(height);
    const int64_t pixels = int64_t(width) * height;
    for (int32_t c = 0; c < n; ++c)
        for (int64_t i = 0; i < pixels; ++i)
            s.image->comps[c].data[i] = samples[size_t(i * n + c)];

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    // Real mode: the irreversible wavelet. The rate is the compressed size
    // as a fraction of the samples, which OpenJPEG takes as its inverse, a
    // compression ratio, for one quality layer.
    cp.irreversible = 1;
    cp.tcp_numlayers = 1;
    cp.cp_disto_alloc = 1;
    cp.tcp_rates[0] = rateIndex >= 0 && rateIndex < 5 ? 1.0f / kRates[rateIndex] : 0.0f;
    if (tileSize >= 128 && tileSize <= 2048) {
        cp.tile_size_on = OPJ_TRUE;
        cp.cp_tdx = cp.cp_tdy = tileSize;
    }
    // Fewer resolution levels than OpenJPEG's default for small images,
    // whose smallest level would otherwise be under one pixel.
    while (cp.numresolution > 1 && (std::min(width, height) >> (cp.numresolution - 1)) < 1)
        --cp.numresolution;
    s.codec = opj_create_compress(OPJ_CODEC_JP2);
    if (!s.codec)
        return false;
    SilenceCodec(s.codec);
    if (!opj_setup_encoder(s.codec, &cp, s.image))
        return false;
    MemoryWriter writer{{}, OPJ_SIZE_T(pixels * n + 448)};
    s.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (!s.stream)
        return false;
    opj_stream_set_user_data(s.stream, &writer, nullptr);
    opj_stream_set_write_function(s.stream, WriteMemory);
    opj_stream_set_skip_function(s.stream, SkipWriter);
    opj_stream_set_seek_function(s.stream, SeekWriter);
    if (!opj_start_compress(s.codec, s.image, s.stream) || !opj_encode(s.codec, s.stream)
        || !opj_end_compress(s.codec, s.stream))
        return false;
    return CopyOut(writer.data.data(), writer.data.size(), out, outLength);
}

void ConvertRGBRow(const uint8_t* rgb, int32_t count, bool fourBytes, bool swap, uint8_t* out)
{
    for (int32_t i = 0; i < count; ++i, rgb += 3) {
        if (fourBytes) {
            if (swap) {
                *out++ = rgb[2], *out++ = rgb[1], *out++ = rgb[0], *out++ = 255;
            } else {
                *out++ = 255, *out++ = rgb[0], *out++ = rgb[1], *out++ = rgb[2];
            }
        } else if (swap) {
            *out++ = rgb[2], *out++ = rgb[1], *out++ = rgb[0];
        } else {
            *out++ = rgb[0], *out++ = rgb[1], *out++ = rgb[2];
        }
    }
}

} // namespace Core
