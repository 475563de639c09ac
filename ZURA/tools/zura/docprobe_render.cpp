// docprobe render FILE PAGES --dpi N --out DIR [--password PW] [--annots]:
// draws pages through "PaintkitService" into bitmaps of "GraphicsService"
// and writes them as DIR/page-N.png (8-bit RGB on white). PAGES is "all", a
// number or a range such as 1-5. With --annots each annotation's appearance
// is drawn over the page as the annotation service ("BLPDAnnotService")
// paints it, popup notes aside. On a terminal a progress line tells the
// page drawn.
#include "docprobe.h"

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <graphics/GraphicsTypes.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>
#include <support-proxy/GraphicsCalls.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace docprobe {

namespace {

using ObjectPtr = SODetails::BasicServiceObjectPtr;

// The record DrawPageContent takes.
struct RenderParams {
    ServiceObject* renderTarget;
    int32_t visible[4];
    void* ocConfig;
    ServiceObject* renderContext;
    void* shouldStop;
    void* elementDone;
    void* userData;
};

ObjectPtr Service(const char* name)
{
    BindTable(ZURA::kDocgraphServiceName); // roots the provider at the modules folder
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    if (ServiceProviderGetServiceObject(atom, &object, &systemError) != 0 || object == nullptr) {
        throw ProbeError(std::string("the service ") + name + " cannot be had");
    }
    return ObjectPtr(object);
}

template <class... A>
int32_t Call(ServiceObject* object, uint32_t k, A... args)
{
    using Fn = int32_t(SL_STDCALL*)(ServiceObject*, A...);
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    if (entry == nullptr) {
        throw ProbeError(std::string(object->interfaceName) + " has no entry " + std::to_string(k));
    }
    return entry(object, args...);
}

void CheckCall(int32_t result, const char* what)
{
    if (result != 0) {
        throw ProbeError(std::string(what) + " answered " + std::to_string(result));
    }
}

// The position of DrawPageContent in "PaintkitService"'s table.
constexpr uint32_t kPaintkitDrawPageContent = 7;
// "BLPDAnnotService"'s DrawAnnotCommon: (annotation, params, zoom, rotation,
// drawing flags).
constexpr uint32_t kAnnotDrawCommon = 3;

// Each annotation of the page but popup notes, through the annotation
// service; an annotation that cannot be drawn is told on stderr.
void DrawAnnotations(ServiceObject* annots, PDPage page, const RenderParams& render, float zoom, int32_t rotate)
{
    int32_t count = 0;
    if (HFT_DOCGRAPH(Docgraph(), PDPageGetAnnotCount)(page, &count) != 0) {
        return;
    }
    int32_t popup = -1;
    SLGetAtomFromString("Popup", &popup);
    for (int32_t i = 0; i < count; ++i) {
        PDAnnot annot = nullptr;
        if (HFT_DOCGRAPH(Docgraph(), PDPageGetAnnot)(page, i, &annot) != 0 || annot == nullptr) {
            continue;
        }
        int32_t subtype = -1;
        HFT_DOCGRAPH(Docgraph(), PDAnnotGetSubtype)(annot, &subtype);
        if (subtype != popup) {
            const int32_t result = Call(annots, kAnnotDrawCommon, annot, &render, zoom, rotate, uint8_t(0));
            if (result != 0) {
                std::cerr << "docprobe: annotation " << i << " not drawn (" << result << ")\n";
            }
        }
        ZURA::EntryAt<HFTHandleReleaseProc>(Docgraph(), ZURA::Slot::PDAnnotRelease)(annot);
    }
}

void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void PutChunk(std::ofstream& file, const char* type, const std::string& data)
{
    std::string chunk;
    PutU32(chunk, static_cast<uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    PutU32(chunk, static_cast<uint32_t>(crc));
    file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// Rows of a page converted to RGB over white (each led by PNG filter byte
// 0) and compressed as raw deflate data: the data of the stream's last
// band ends it, that of any other ends on a byte boundary, so that the
// bands' data joined in order is one stream. With the Adler-32 of the
// band's bytes; a failure is kept to be raised by the thread that writes.
// `drain`, when set, is called after each piece of output, and may take
// what `data` holds so far.
struct PackedRows {
    std::string data;
    uLong adler = adler32(0, nullptr, 0);
    uLong length = 0;
    std::exception_ptr failure;
    std::function<void(std::string&)> drain;
};

void PackRows(const uint8_t* pixels, int32_t stride, int32_t width, int32_t first, int32_t end, bool last,
    PackedRows& band)
{
    try {
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw ProbeError("the page cannot be compressed");
        }
        struct End {
            z_stream& z;
            ~End() { deflateEnd(&z); }
        } ending{z};
        std::string raw(size_t(width) * 3 + 1, '\0');
        std::string out(size_t(1) << 16, '\0');
        const auto pump = [&](int flush) {
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(out.size());
                if (deflate(&z, flush) == Z_STREAM_ERROR) {
                    throw ProbeError("the page cannot be compressed");
                }
                band.data.append(out.data(), out.size() - z.avail_out);
                if (band.drain) {
                    band.drain(band.data);
                }
            } while (z.avail_out == 0);
        };
        for (int32_t y = first; y < end; ++y) {
            const uint8_t* source = pixels + size_t(y) * size_t(stride);
            // A row like the one before converts the same (large blank
            // pages are mostly such rows).
            const bool repeated = y > first && std::memcmp(source, source - stride, size_t(width) * 4) == 0;
            const uint32_t* row = reinterpret_cast<const uint32_t*>(source);
            char* put = raw.data() + 1;
            for (int32_t x = 0; !repeated && x < width; ++x) {
                const uint32_t p = row[x];
                const uint32_t white = 255 - (p >> 24);
                *put++ = static_cast<char>(((p >> 16) & 0xFF) + white);
                *put++ = static_cast<char>(((p >> 8) & 0xFF) + white);
                *put++ = static_cast<char>((p & 0xFF) + white);
            }
            band.adler = adler32(band.adler, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
            band.length += raw.size();
            z.next_in = reinterpret_cast<Bytef*>(raw.data());
            z.avail_in = static_cast<uInt>(raw.size());
            pump(Z_NO_FLUSH);
        }
        pump(last ? Z_FINISH : Z_SYNC_FLUSH);
    } catch (...) {
        band.failure = std::current_exception();
    }
}

// Writes premultiplied 0xAARRGGBB pixels over white as an RGB PNG. Rows are
// converted one at a time and compressed for speed rather than size, a
// tall page in bands on several threads (a page of 13,889 pixels square is
// half a gigabyte of rows), so that a page costs little beyond its bitmap.
void WritePng(const std::string& path, const uint8_t* pixels, int32_t stride, int32_t width, int32_t height)
{
    std::ofstream file(path, std::ios::binary);
    if (!file) {
        throw ProbeError("cannot write " + path);
    }
    file.write("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    PutChunk(file, "IHDR", header);

    // The zlib stream: its header (deflate, 32 KB window, fastest), the
    // bands' data, the Adler-32 of all the rows. What is pending of it goes
    // out in chunks of a megabyte.
    std::string stream("\x78\x01", 2);
    constexpr size_t kChunk = size_t(1) << 20;
    const auto writeChunks = [&](std::string& pending) {
        size_t written = 0;
        for (; pending.size() - written >= kChunk; written += kChunk) {
            PutChunk(file, "IDAT", pending.substr(written, kChunk));
        }
        pending.erase(0, written);
    };
    constexpr int32_t kRowsPerBand = 1024;
    constexpr int32_t kMostBands = 8;
    const int32_t count = std::clamp(height / kRowsPerBand, 1, kMostBands);
    std::vector<PackedRows> bands(static_cast<size_t>(count));
    // The first band is packed on this thread straight into the stream and
    // written as it grows, so that a page of one band (most pages) is never
    // held compressed in memory; the others are packed on threads meanwhile.
    bands[0].data = std::move(stream);
    bands[0].drain = writeChunks;
    {
        std::vector<std::jthread> workers;
        for (int32_t i = 1; i < count; ++i) {
            const auto first = static_cast<int32_t>(int64_t(height) * i / count);
            const auto end = static_cast<int32_t>(int64_t(height) * (i + 1) / count);
            PackedRows& band = bands[static_cast<size_t>(i)];
            const bool last = i + 1 == count;
            workers.emplace_back([=, &band] { PackRows(pixels, stride, width, first, end, last, band); });
        }
        PackRows(pixels, stride, width, 0, static_cast<int32_t>(int64_t(height) / count), count == 1, bands[0]);
    }
    stream = std::move(bands[0].data);
    uLong adler = adler32(0, nullptr, 0);
    for (PackedRows& band : bands) {
        if (band.failure) {
            std::rethrow_exception(band.failure);
        }
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
        if (&band != &bands[0]) {
            stream += band.data;
            band.data = {};
            writeChunks(stream);
        }
    }
    PutU32(stream, static_cast<uint32_t>(adler));
    PutChunk(file, "IDAT", stream);
    PutChunk(file, "IEND", "");
    if (!file) {
        throw ProbeError("cannot write " + path);
    }
}

int32_t Number(const std::string& text, const char* what)
{
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1) {
        throw UsageError(std::string("not ") + what + ": " + text);
    }
    return value;
}

// The device matrix of a page: its crop box at `scale` pixels per point,
// turned by its rotation, with y down.
graphics::GMatrix PageMatrix(const SLRectF& crop, int32_t rotate, float scale)
{
    const float left = std::min(crop.left, crop.right);
    const float right = std::max(crop.left, crop.right);
    const float bottom = std::min(crop.bottom, crop.top);
    const float top = std::max(crop.bottom, crop.top);
    const float s = scale;
    switch (((rotate % 360) + 360) % 360) {
    case 90: return {0, s, s, 0, -bottom * s, -left * s};
    case 180: return {-s, 0, 0, s, right * s, -bottom * s};
    case 270: return {0, -s, -s, 0, top * s, right * s};
    default: return {s, 0, 0, -s, -left * s, top * s};
    }
}

} // namespace

void UseConsoleLogger()
{
    InitLibrary();
    // The renderer's diagnostics (elements left out, a drawing stopped at
    // its work bound) go to the logger: here the console's, on stderr.
    ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0);
}

bool HasPage(PDDoc doc, int32_t number)
{
    if (number < 1) {
        return true;
    }
    PDPage page = nullptr;
    const int32_t status = HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, number - 1, &page);
    if (page != nullptr) {
        HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page);
    }
    if (status == PD_OUT_OF_RANGE) {
        return false;
    }
    Check(status, "PDDocGetPage");
    return true;
}

int RunRender(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    const bool annots = invocation.Has("annots");
    const int32_t dpi = invocation.Has("dpi") ? Number(*invocation.Value("dpi"), "a resolution") : 72;
    const std::string out = invocation.ValueOr("out", "");
    if (out.empty()) {
        throw UsageError("expected FILE, PAGES and --out DIR");
    }
    if (dpi > 2400) {
        throw UsageError("the resolution is at most 2400");
    }

    UseConsoleLogger();
    const Document document(positional[0], invocation.Password());
    PDDoc doc = document.get();

    // The count needs the whole page tree: a range is checked by its last
    // page instead, which reads the tree only as far as the pages drawn.
    const auto pageCount = [doc] {
        int32_t count = 0;
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPageCount)(doc, &count), "PDDocGetPageCount");
        return count;
    };
    int32_t first = 1;
    int32_t last = 0;
    if (positional[1] == "all") {
        last = pageCount();
    } else {
        const std::string& pages = positional[1];
        const size_t dash = pages.find('-');
        first = Number(pages.substr(0, dash), "a page number");
        last = dash == std::string::npos ? first : Number(pages.substr(dash + 1), "a page number");
        if (last < first) {
            throw UsageError("not a page range: " + pages);
        }
        if (!HasPage(doc, last)) {
            throw ProbeError("the document has " + std::to_string(pageCount()) + " pages");
        }
    }
    RenderPages(doc, first, last, dpi, out, annots);
    return 0;
}

void RenderPages(PDDoc doc, int32_t first, int32_t last, int32_t dpi, const std::string& out, bool annots)
{
    // Layers show as the document's default configuration sets them (none
    // when the document has no optional content).
    PDOCConfig layers = nullptr;
    Check(HFT_DOCGRAPH(Docgraph(), PDDocGetOCConfig)(doc, &layers), "PDDocGetOCConfig");
    struct ConfigRelease {
        PDOCConfig config;
        ~ConfigRelease()
        {
            if (config != nullptr) {
                HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(config);
            }
        }
    } configRelease{layers};

    std::filesystem::create_directories(out);

    const HFTTable read = BindTable(ZURA::kPDEReadServiceName);
    const ObjectPtr graphics = Service("GraphicsService");
    const ObjectPtr paintkit = Service("PaintkitService");
    const ObjectPtr annotService = annots ? Service("BLPDAnnotService") : ObjectPtr();
    const bool terminal = isatty(STDERR_FILENO) != 0 && !Quiet();
    const float scale = static_cast<float>(dpi) / 72.0f;
    for (int32_t number = first; number <= last; ++number) {
        if (terminal) {
            std::cerr << "\rpage " << number << " of " << last << std::flush;
        }
        PDPage page = nullptr;
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, number - 1, &page), "PDDocGetPage");
        struct PageReleaser {
            HFTTable read;
            void* handle;
            ~PageReleaser()
            {
                if (handle != nullptr) {
                    HFT_PDE_READ(read, HFTHandleRelease)(handle);
                }
            }
        } pageHeld{read, page};
        SLRectF crop{};
        Check(HFT_DOCGRAPH(Docgraph(), PDPageGetCropBox)(page, &crop), "PDPageGetCropBox");
        int32_t rotate = 0;
        Check(HFT_DOCGRAPH(Docgraph(), PDPageGetRotate)(page, &rotate), "PDPageGetRotate");
        float w = std::fabs(crop.right - crop.left) * scale;
        float h = std::fabs(crop.top - crop.bottom) * scale;
        if ((((rotate % 360) + 360) % 360) % 180 == 90) {
            std::swap(w, h);
        }
        const int32_t width = std::max(1, static_cast<int32_t>(std::ceil(w - 0.001f)));
        const int32_t height = std::max(1, static_cast<int32_t>(std::ceil(h - 0.001f)));

        const graphics::BitmapProps props{width, height, graphics::kFormatPargb32, float(dpi), float(dpi)};
        ServiceObject* bitmapRaw = nullptr;
        CheckCall(graphics_calls::service::CreateBitmap(graphics.get(), &props, &bitmapRaw), "CreateBitmap");
        const ObjectPtr bitmap(bitmapRaw);
        ServiceObject* targetRaw = nullptr;
        CheckCall(graphics_calls::service::CreateBitmapRenderTarget(graphics.get(), bitmap.get(), 1, &targetRaw),
            "CreateBitmapRenderTarget");
        const ObjectPtr target(targetRaw);
        const graphics::GMatrix device = PageMatrix(crop, rotate, scale);
        CheckCall(graphics_calls::target::SetTransform(target.get(), &device), "SetTransform");

        // Drawn as the content is read: the page's elements are never held
        // all at once.
        const RenderParams render{target.get(), {0, 0, width, height}, layers, nullptr, nullptr, nullptr, nullptr};
        CheckCall(Call(paintkit.get(), kPaintkitDrawPageContent, page, &render), "DrawPageContent");
        if (annotService) {
            CheckCall(graphics_calls::target::SetTransform(target.get(), &device), "SetTransform");
            DrawAnnotations(annotService.get(), page, render, scale, rotate);
        }
        CheckCall(graphics_calls::target::EndPaint(target.get()), "EndPaint");

        graphics::BitmapLock lock{};
        CheckCall(graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockRead, &lock), "Lock");
        WritePng(out + "/page-" + std::to_string(number) + ".png", lock.data, lock.stride, width, height);
        graphics_calls::bitmap::Unlock(bitmap.get());
    }
    if (terminal && TraceProgress()) {
        std::cerr << "\rrendered pages " << first << " to " << last << "   \n";
    } else if (terminal) {
        std::cerr << "\r\033[K" << std::flush; // the user's commands end silent
    }
}

} // namespace docprobe
