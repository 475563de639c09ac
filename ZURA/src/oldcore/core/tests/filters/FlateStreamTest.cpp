// Streaming Flate: decoding from an input buffer into an output buffer,
// compressing a buffer into another, and decoding one stream of a PDF file
// straight into a file.
#include "base/File.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "filters/DecodeLimits.h"
#include "filters/Flate_Filter.h"
#include "filter_test_util.h"
#include "flate_stream_test_util.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace filter_test;
using namespace flatestream_test;

namespace {

// Exercises streaming Flate in memory and on files: decoding must give the same bytes as the
// one-call decoder, compressed output must inflate back, and failures must be reported. The
// helpers wrap plain bytes in an input buffer, run the filter into a memory buffer and return both
// the success flag and whatever came out, since a failed decode can still leave output. The decode
// limit is state outside the filter, so tests change it through a scoped guard that sets it to 0
// on leaving, even when an assertion returns early. It does not restore an earlier value, so
// guards must not be nested.
class LimitGuard {
public:
    explicit LimitGuard(int64_t limit) { Core::SetDecodeOutputLimit(limit); }
    ~LimitGuard() { Core::SetDecodeOutputLimit(0); }
};

Bytes TakeData(Core::OutputBuffer& buffer)
{
    int32_t size = 0;
    uint8_t* data = buffer.GetData(size);
    return Adopt(data, size);
}

// The flag and the bytes are judged separately: damaged input gives true with partial output, and
// hitting the limit gives false with partial output.
struct Streamed {
    bool ok;
    Bytes bytes;
};

// The filter comes from the caller so that a test can run it again after another decode and show
// that no state carries over.
Streamed DecodeStreaming(Core::CFlate_Filter& filter, const Bytes& in)
{
    Core::MemoryInputBuffer source(in.data(), int32_t(in.size()));
    Core::CMemory_Output_Buffer target;
    const bool ok = filter.DecodeTo(&source, &target);
    return {ok, TakeData(target)};
}

Bytes Text(size_t n)
{
    // Every third byte, starting at index 0, becomes the same letter; the two between stay
    // pseudo-random.
    Bytes plain = Pseudo(n);
    for (size_t i = 0; i < plain.size(); i += 3)
        plain[i] = 'q'; // compressible, but not trivially
    return plain;
}

Bytes Uncompress(const Bytes& packed, size_t expected)
{
    // The spare byte gives uncompress a real buffer even when nothing is expected, and lets a
    // result one byte too long show up as a size mismatch.
    Bytes out(expected + 1);
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, packed.data(), uLong(packed.size())) != Z_OK)
        return {};
    // On return size holds the number of bytes produced, no longer the capacity.
    out.resize(size);
    return out;
}

} // namespace

TEST(FlateStream, DecodeToEqualsDecodeBytes)
{
    // Covers empty input, both sides of the 4096-byte boundary, and sizes that need many blocks.
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(70000),
                        size_t(1500000)}) {
        const Bytes plain = Text(size);
        const Bytes packed = Zlib(plain);
        // One filter serves both decodes: each resets the inflate stream.
        Core::CFlate_Filter filter;
        uint8_t* out = nullptr;
        int32_t length = 0;
        filter.DecodeBytes(packed.data(), int32_t(packed.size()), out, length);
        const Bytes whole = Adopt(out, length);
        const Streamed streamed = DecodeStreaming(filter, packed);
        EXPECT_TRUE(streamed.ok) << size;
        EXPECT_EQ(streamed.bytes, whole) << size;
        EXPECT_EQ(streamed.bytes, plain) << size;
    }
}

TEST(FlateStream, DecodeToRejectsNullBuffers)
{
    const Bytes packed = Zlib(Text(10));
    Core::MemoryInputBuffer source(packed.data(), int32_t(packed.size()));
    Core::CMemory_Output_Buffer target;
    Core::CFlate_Filter filter;
    EXPECT_FALSE(filter.DecodeTo(nullptr, &target));
    EXPECT_FALSE(filter.DecodeTo(&source, nullptr));
    // A refused call must not have written to the target, even where the target itself was valid.
    EXPECT_EQ(target.GetSize(), 0);
}

TEST(FlateStream, DamagedInputKeepsWhatWasInflated)
{
    const Bytes plain = Text(300000);
    const Bytes packed = Zlib(plain);
    Bytes corrupt = packed;
    // XOR with a nonzero value is certain to change each of the 64 bytes, which overwriting them
    // with a constant would not be.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i)
        corrupt[i] ^= 0x5A;
    // A zlib stream ends in a four-byte checksum, so the second case still holds all of its
    // compressed data. In the third case inflate may emit wrong bytes before it notices the
    // damage, so its output is compared with the one-call decoder but not with the plain text.
    const struct {
        const char* name;
        Bytes input;
        bool prefix; // cut input: what comes out is a prefix of the plain bytes
    } cases[] = {
        {"first half", Bytes(packed.begin(), packed.begin() + packed.size() / 2), true},
        {"no checksum", Bytes(packed.begin(), packed.end() - 4), true},
        {"damaged middle", corrupt, false},
    };
    for (const auto& c : cases) {
        Core::CFlate_Filter filter;
        uint8_t* out = nullptr;
        int32_t length = 0;
        filter.DecodeBytes(c.input.data(), int32_t(c.input.size()), out, length);
        const Bytes whole = Adopt(out, length);
        const Streamed d = DecodeStreaming(filter, c.input);
        EXPECT_TRUE(d.ok) << c.name;
        ASSERT_FALSE(d.bytes.empty()) << c.name;
        EXPECT_EQ(d.bytes, whole) << c.name;
        // This has to precede the prefix check, which reads as many bytes from plain as were
        // decoded.
        ASSERT_LE(d.bytes.size(), plain.size()) << c.name;
        if (c.prefix) {
            EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.end(), plain.begin())) << c.name;
        }
    }
    // A wrong header produces nothing.
    Core::CFlate_Filter filter;
    // Only the output is judged here; the success flag is left unchecked.
    const Streamed bad = DecodeStreaming(filter, ToBytes("x"));
    EXPECT_TRUE(bad.bytes.empty());
}

TEST(FlateStream, DecodeToStopsAtTheOutputLimit)
{
    LimitGuard guard(10000);
    const Bytes plain = Text(50000);
    Core::CFlate_Filter filter;
    const Streamed d = DecodeStreaming(filter, Zlib(plain));
    EXPECT_FALSE(d.ok);
    // The limit is exact: the first 10000 bytes arrive, not a count rounded to a block.
    EXPECT_EQ(d.bytes, Bytes(plain.begin(), plain.begin() + 10000));
}

TEST(FlateStream, DecodeToReportsAFailedLastWrite)
{
    loadertest::TempDir dir;
    const std::u16string path = dir.Write("readonly.bin", "x");
    Common::File file;
    ASSERT_TRUE(file.Open(path, true)); // writes to it fail
    const Bytes packed = Zlib(Text(100)); // less than one output block
    Core::MemoryInputBuffer source(packed.data(), int32_t(packed.size()));
    // The 100 decoded bytes are fewer than the 1024 given here, so the write error may not appear
    // until the remainder is flushed at the end. DecodeTo has to include that last step in its
    // result.
    Core::CFile_Output_Buffer target(&file, 1024);
    Core::CFlate_Filter filter;
    EXPECT_FALSE(filter.DecodeTo(&source, &target));
}

TEST(FlateStream, EncodeStreamInflatesBack)
{
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(8193), size_t(1500000)}) {
        const Bytes plain = Text(size);
        Core::MemoryInputBuffer source(plain.data(), int32_t(plain.size()));
        Core::CMemory_Output_Buffer target;
        // Zero bytes are valid input here and still give a complete zlib stream, unlike
        // FlateEncode, which refuses a length of 0.
        ASSERT_TRUE(Core::FlateEncodeStream(source, target)) << size;
        const Bytes packed = TakeData(target);
        // Guards the two index accesses that follow.
        ASSERT_GE(packed.size(), 2u) << size;
        // A zlib header for window bits 15 at the default level.
        EXPECT_EQ(packed[0], 0x78) << size;
        EXPECT_EQ(packed[1], 0x9C) << size;
        // zlib's own decoder checks the output first, so a mistake shared by the encoder and the
        // filter cannot cancel out.
        EXPECT_EQ(Uncompress(packed, size), plain) << size;
        Core::CFlate_Filter filter;
        EXPECT_EQ(DecodeStreaming(filter, packed).bytes, plain) << size;
    }
}

TEST(FlateStream, EncodeStreamReportsAFailedWrite)
{
    loadertest::TempDir dir;
    Common::File file;
    ASSERT_TRUE(file.Open(dir.Write("readonly.bin", "x"), true));
    const Bytes plain = Pseudo(100000); // incompressible: many full blocks
    Core::MemoryInputBuffer source(plain.data(), int32_t(plain.size()));
    Core::CFile_Output_Buffer target(&file, 1024);
    EXPECT_FALSE(Core::FlateEncodeStream(source, target));
}

TEST(FlateStream, DecodesOneStreamOfAFileIntoAFile)
{
    const Bytes plain = Text(200000);
    const Bytes packed = Zlib(plain);
    const std::string data(packed.begin(), packed.end());
    std::string hex;
    for (uint8_t b : packed) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    loadertest::TempDir dir;
    // The entries become objects numbered from 3, as the notes beside them show; the loops below
    // rely on those numbers.
    const std::u16string pdfPath = dir.Write("in.pdf", StreamsFile({
        {"/Filter /FlateDecode", data},                      // 3
        {"/Filter [/FlateDecode]", data},                    // 4
        {"/Filter [/ASCIIHexDecode /FlateDecode]", hex},     // 5
        {"/Filter /ASCIIHexDecode", hex},                    // 6
        {"", data},                                          // 7
        {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>", data}, // 8
    }));
    Core::PDFFile file;
    file.Load(pdfPath, nullptr);

    const auto target = dir.Path() / "out.bin";
    for (uint32_t number : {3u, 4u, 8u}) {
        // Removes the previous round's result, which would otherwise satisfy the comparison even
        // if nothing were written. Removing a missing file is no error.
        std::filesystem::remove(target);
        Core::PDFObjectStream* stream = StreamAt(file, number);
        ASSERT_NE(stream, nullptr) << number;
        EXPECT_TRUE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target))) << number;
        // The parameters are not applied: the inflated bytes as they are.
        EXPECT_EQ(ReadAll(target), std::string(plain.begin(), plain.end())) << number;
    }
    // Object 5 has another filter in front, 6 has no Flate at all, and 7 holds zlib data without
    // declaring it. The dictionary decides, not the look of the bytes.
    for (uint32_t number : {5u, 6u, 7u}) {
        std::filesystem::remove(target);
        Core::PDFObjectStream* stream = StreamAt(file, number);
        ASSERT_NE(stream, nullptr) << number;
        EXPECT_FALSE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target))) << number;
        // A refusal must come before the target is created.
        EXPECT_FALSE(std::filesystem::exists(target)) << number;
    }
}

TEST(FlateStream, FailedDecodeLeavesTheTargetFileAlone)
{
    const Bytes plain = Text(50000);
    const Bytes packed = Zlib(plain);
    loadertest::TempDir dir;
    const std::u16string pdfPath =
        dir.Write("in.pdf", StreamsFile({{"/Filter /FlateDecode", std::string(packed.begin(), packed.end())}}));
    Core::PDFFile file;
    file.Load(pdfPath, nullptr);
    Core::PDFObjectStream* stream = StreamAt(file, 3);
    ASSERT_NE(stream, nullptr);

    const auto target = dir.Path() / "keep.bin";
    dir.Write("keep.bin", "earlier contents");
    {
        // The guard lives in its own block so that the limit is gone again before the decode that
        // has to succeed.
        LimitGuard guard(1000); // the decode fails past 1000 bytes
        EXPECT_FALSE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target)));
    }
    EXPECT_EQ(ReadAll(target), "earlier contents");
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    // The two are the PDF and the kept target.
    EXPECT_EQ(files, 2u);

    // A successful decode replaces it.
    EXPECT_TRUE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target)));
    EXPECT_EQ(ReadAll(target), std::string(plain.begin(), plain.end()));
    // A read-only target is not replaced.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    // On POSIX a rename over a read-only file succeeds if the directory is writable, so the
    // refusal has to come from looking at the target's own permissions.
    EXPECT_FALSE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target)));
}
