// Stream decoder throughput: Flate without and with a PNG predictor next to
// zlib's own inflate of the same data, and a large Group 4 fax page.
// Figures are MB/s of decoded output ("bytes_per_second").
#include "filters/CCITTFaxDecoder.h"
#include "filters/Flate_Filter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The image and the decoder's predictor settings share these figures: one row is 3000 * 3 = 9000
// bytes, and the whole image 18,000,000.
constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kColors = 3;
constexpr int kRowBytes = kWidth * kColors;

// A photograph-like RGB image: smooth gradients with a little noise
// (Flate packs it to roughly a fifth).
Bytes MakeImage()
{
    Bytes image(size_t(kRowBytes) * kHeight);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < kColors; ++c) {
                // The fixed seed and the unsigned wrap at 32 bits give the same image in every
                // run, so figures can be compared between runs.
                seed = seed * 1103515245u + 12345u;
                const int noise = (seed >> 16) % 5 == 0 ? int((seed >> 20) & 3) : 0;
                // At x = 120, y = 60, c = 1 this is 120 * 2 / 12 + 60 / 3 = 40 plus noise; the
                // mask lets the gradient start again from 0 past 255.
                const int v = (x * (c + 1) / 12 + y / (c + 2) + noise) & 255;
                image[size_t(y) * kRowBytes + size_t(x) * kColors + c] = uint8_t(v);
            }
    return image;
}

// PNG rows with the Up filter (tag 2) ahead of each row, as PNG encoders write.
Bytes PngRows(const Bytes& image)
{
    Bytes rows;
    rows.reserve(image.size() + kHeight);
    for (int y = 0; y < kHeight; ++y) {
        rows.push_back(2);
        for (int i = 0; i < kRowBytes; ++i) {
            // The first row has no row above it, so it is predicted from zeros and its bytes are
            // stored as they are.
            const uint8_t up = y ? image[size_t(y - 1) * kRowBytes + i] : 0;
            // The difference wraps modulo 256: 3 under 250 is stored as 9, and 250 + 9 wraps back
            // to 3.
            rows.push_back(uint8_t(image[size_t(y) * kRowBytes + i] - up));
        }
    }
    return rows;
}

Bytes Deflate(const Bytes& plain)
{
    // Holds the room available going into compress2 and the packed length coming out, hence the
    // resize afterwards.
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), uLong(plain.size()), 6);
    out.resize(size);
    return out;
}

// Members are initialised in the order declared, so image must stay ahead of png, and both ahead
// of their packed forms.
struct Data {
    Bytes image = MakeImage();
    Bytes png = PngRows(image);
    Bytes packedImage = Deflate(image);
    Bytes packedPng = Deflate(png);
};

// Built on the first call and then shared. The benchmarks call it while passing arguments, before
// the timed loop starts, so making the data is not measured.
const Data& GetData()
{
    static const Data data;
    return data;
}

void RawInflate(benchmark::State& state, const Bytes& packed, size_t plainSize)
{
    Bytes out(plainSize);
    for (auto _ : state) {
        // Set anew each pass, since uncompress overwrites it with the length it wrote.
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plainSize));
}

// The same, into a new array each time, as a decoder that hands its output
// over must do.
void RawInflateNewArray(benchmark::State& state, const Bytes& packed, size_t plainSize)
{
    for (auto _ : state) {
        // Plain new leaves the bytes uninitialised, so the pass pays for allocation and release
        // but not for a separate clearing.
        std::unique_ptr<uint8_t[]> out(new uint8_t[plainSize]);
        uLongf size = uLongf(plainSize);
        uncompress(out.get(), &size, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plainSize));
}

void FlateDecode(benchmark::State& state, const Bytes& packed, int predictor, int columns, size_t plainSize)
{
    for (auto _ : state) {
        // A new filter for each pass, so its construction counts in the time.
        Core::CFlate_Filter filter(predictor, columns, kColors, 8);
        uint8_t* out = nullptr;
        int32_t length = 0;
        filter.DecodeBytes(packed.data(), int32_t(packed.size()), out, length);
        // Takes over the decoded array, so each pass frees its own output.
        std::unique_ptr<uint8_t[]> owner(out);
        if (size_t(length) != plainSize)
            state.SkipWithError("wrong decoded size");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plainSize));
}

void BM_ZlibInflate(benchmark::State& s) { RawInflate(s, GetData().packedImage, GetData().image.size()); }
void BM_ZlibInflateNewArray(benchmark::State& s)
{
    RawInflateNewArray(s, GetData().packedImage, GetData().image.size());
}
void BM_FlateDecode(benchmark::State& s)
{
    FlateDecode(s, GetData().packedImage, 1, 1, GetData().image.size());
}
void BM_ZlibInflatePngRows(benchmark::State& s) { RawInflate(s, GetData().packedPng, GetData().png.size()); }
void BM_ZlibInflatePngRowsNewArray(benchmark::State& s)
{
    RawInflateNewArray(s, GetData().packedPng, GetData().png.size());
}
void BM_FlateDecodePngPredictor(benchmark::State& s)
{
    // Predictor 15 means PNG rows, each led by its filter tag. The tags are dropped in decoding,
    // so the expected size is the image's 18,000,000 bytes, not the 18,002,000 inflated.
    FlateDecode(s, GetData().packedPng, 15, kWidth, GetData().image.size());
}

struct FaxPage {
    Bytes data;
    int columns = 0;
    int rows = 0;
};

// Runs the generator script once. If that fails the page stays empty, which the benchmark takes as
// the sign to skip.
const FaxPage& GetFaxPage()
{
    static const FaxPage page = [] {
        FaxPage p;
        const std::string dir = ZURA_BENCH_DATA;
        const std::string command =
            "/usr/bin/python3 '" + std::string(ZURA_BENCH_DIR) + "/make_g4_image.py' '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            return p;
        std::ifstream in(dir + "/page.g4", std::ios::binary);
        p.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ifstream info(dir + "/page.info");
        info >> p.columns >> p.rows;
        return p;
    }();
    return page;
}

void BM_CCITTGroup4(benchmark::State& state)
{
    const FaxPage& page = GetFaxPage();
    if (page.data.empty()) {
        state.SkipWithError("no Group 4 data (pnmtotiff and tiffcp are needed)");
        return;
    }
    const Core::CCITTFaxDecoder decoder(-1, false, false, page.columns, page.rows, true, true);
    // Rows are one bit a pixel, padded to whole bytes: 1729 columns would take (1729 + 7) / 8 =
    // 217 bytes.
    const size_t plainSize = size_t(page.rows) * size_t((page.columns + 7) / 8);
    for (auto _ : state) {
        uint8_t* out = nullptr;
        int32_t length = 0;
        decoder.Decode(page.data.data(), int32_t(page.data.size()), out, length);
        std::unique_ptr<uint8_t[]> owner(out);
        if (size_t(length) != plainSize)
            state.SkipWithError("wrong decoded size");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plainSize));
    state.counters["input_bytes"] = double(page.data.size());
}

} // namespace

// Registered so that zlib's two figures come just ahead of the Flate filter's for the same packed
// data.
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateNewArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflatePngRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflatePngRowsNewArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateDecodePngPredictor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CCITTGroup4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
