// The image codec glue: JBIG2 framing and globals, bombs that fail within
// the decode limit, the encoders' choices and the filter chain's handling of
// image codec failures.
#include "cos/PDFObject.h"
#include "filters/DecodeLimits.h"
#include "streams/FilterChain.h"
#include "filters/ImageCodecs.h"
#include "graphics/ImageEncoding.h"
#include "filters/Jbig2Segments.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "image_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

using namespace imagetest;

namespace {

// A small JPEG made by the glue itself, for the tests that patch headers.
Bytes SmallJpeg(int components)
{
    auto space = components == 1 ? std::shared_ptr<Core::ColorSpace>(Core::ColorSpaceDeviceGray::Get())
                                 : std::shared_ptr<Core::ColorSpace>(Core::ColorSpaceDeviceRgb::Get());
    Core::Image image(16, 16, 8, space, {}, 1, false, false);
    const Pnm picture = TestPicture(16, 16, components);
    image.FillSamples(picture.samples.data(), int64_t(picture.samples.size()));
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(Core::EncodeDCT(image, 1, out, length));
    return Adopt(out, length);
}

Bytes SmallJpeg2000()
{
    Core::Image image(16, 16, 8, Core::ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    const Pnm picture = TestPicture(16, 16, 3);
    image.FillSamples(picture.samples.data(), int64_t(picture.samples.size()));
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(Core::EncodeJPX(image, 7, 0, out, length));
    return Adopt(out, length);
}

bool Decode(const Bytes& data, Bytes& decoded, Core::Image* image = nullptr)
{
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok =
        Core::DecodeImageCodestream(data.data(), int32_t(data.size()), out, length, Core::ImageComponentCheck(image));
    decoded = Adopt(out, length);
    return ok;
}

// Replaces the big-endian number of `width` bytes at `offset`.
void Patch(Bytes& data, size_t offset, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        data[offset + size_t(i)] = uint8_t(value >> (8 * (width - 1 - i)));
}

size_t FindMarker(const Bytes& data, uint8_t second)
{
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == second)
            return i;
    return data.size();
}

TEST(ImageCodecs, JpegRoundTripGivesInterleavedSamples)
{
    for (int components : {1, 3}) {
        Bytes decoded;
        ASSERT_TRUE(Decode(SmallJpeg(components), decoded));
        EXPECT_EQ(decoded.size(), size_t(16 * 16 * components));
    }
    Bytes decoded;
    EXPECT_FALSE(Decode({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, decoded)) << "a header cut short";
    EXPECT_FALSE(Decode({'n', 'o', 't'}, decoded));
    EXPECT_TRUE(decoded.empty());
}

TEST(ImageCodecs, Jpeg2000AlphaChannelsAreLeftOutOfTheSamples)
{
    // The header announces three components; decoding marks the last one
    // as alpha, leaving two colour components.
    const Bytes jp2 = WithAlphaChannel(SmallJpeg2000(), 3);
    Bytes decoded;
    ASSERT_TRUE(Decode(jp2, decoded));
    EXPECT_EQ(decoded.size(), size_t(16 * 16 * 2));
    // No colour space takes two components: refused, nothing handed out.
    Core::Image image(16, 16, 8, Core::ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    EXPECT_FALSE(Decode(jp2, decoded, &image));
    EXPECT_TRUE(decoded.empty());
}

// An image whose dictionary names neither colour space nor depth (both
// optional with JPEG 2000) takes them from the decoded samples: 8-bit, in
// the space their count implies.
TEST(ImageCodecs, Jpeg2000SamplesSetTheImagesDepthAndSpace)
{
    Core::Image image(16, 16, 1, Core::ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    Bytes decoded;
    ASSERT_TRUE(Decode(SmallJpeg2000(), decoded, &image));
    EXPECT_EQ(image.GetBitsPerComponent(), 8);
    ASSERT_TRUE(image.GetColorSpace());
    EXPECT_EQ(image.GetColorSpace()->GetFamily(), Core::ColorSpace::DeviceRgb);
    EXPECT_EQ(int64_t(decoded.size()), int64_t(image.GetDataSize()));
}

TEST(ImageCodecs, BombsFailWithinTheDecodeLimit)
{
    // A JPEG whose frame header claims 60000 x 60000 pixels.
    Bytes jpeg = SmallJpeg(3);
    const size_t sof = FindMarker(jpeg, 0xC0);
    ASSERT_LT(sof, jpeg.size());
    Patch(jpeg, sof + 5, 60000, 2);
    Patch(jpeg, sof + 7, 60000, 2);
    // A JPEG 2000 file whose image header and codestream claim the same.
    Bytes jpx = SmallJpeg2000();
    const size_t siz = FindMarker(jpx, 0x51);
    ASSERT_LT(siz, jpx.size());
    Patch(jpx, siz + 6, 60000, 4);
    Patch(jpx, siz + 10, 60000, 4);
    Patch(jpx, siz + 22, 60000, 4); // one tile of the whole image
    Patch(jpx, siz + 26, 60000, 4);
    // A JPEG 2000 file of a modest size cut into 65280 tiles of 16 x 16:
    // the library would set up every tile while reading the header.
    Bytes tiled = SmallJpeg2000();
    Patch(tiled, siz + 6, 4096, 4);
    Patch(tiled, siz + 10, 4080, 4);
    Patch(tiled, siz + 22, 16, 4);
    Patch(tiled, siz + 26, 16, 4);
    // A JBIG2 page of 2^20 x 2^20 pixels (128 GiB of bitmap).
    const Bytes jbig2 = Concat(Jbig2PageInfo(1u << 20, 1u << 20), Jbig2BlackRow());

    const auto started = std::chrono::steady_clock::now();
    Bytes decoded;
    EXPECT_FALSE(Decode(jpeg, decoded));
    EXPECT_FALSE(Decode(jpx, decoded));
    Core::SetDecodeOutputLimit(256 << 20);
    const auto tiledStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(Decode(tiled, decoded));
    EXPECT_LT(std::chrono::steady_clock::now() - tiledStart, std::chrono::seconds(1)) << "refused before the header";
    Core::SetDecodeOutputLimit(0);
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(Core::DecodeJBIG2(jbig2.data(), int32_t(jbig2.size()), out, length));
    Adopt(out, length);
    // Under a smaller limit, an honest 16 x 16 image is too large as well.
    const Bytes honestJpeg = SmallJpeg(3), honestJpx = SmallJpeg2000();
    Core::SetDecodeOutputLimit(100);
    EXPECT_FALSE(Decode(honestJpeg, decoded));
    EXPECT_FALSE(Decode(honestJpx, decoded));
    Core::SetDecodeOutputLimit(0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(ImageCodecs, Jbig2FramingAndGlobals)
{
    uint8_t* out = nullptr;
    int32_t length = 0;
    // The 8 x 1 all-black page decodes to one byte 0x00 (a set bit is white).
    const Bytes page = Concat(Jbig2PageInfo(), Jbig2BlackRow());
    ASSERT_TRUE(Core::DecodeJBIG2(page.data(), int32_t(page.size()), out, length));
    EXPECT_EQ(Adopt(out, length), Bytes{0x00});
    EXPECT_FALSE(Core::DecodeJBIG2(page.data(), 0, out, length));
    EXPECT_EQ(out, nullptr);

    // Through the filter chain: the globals stream's bytes go first.
    class Globals : public Core::IPDFFile {
    public:
        Core::PDFObject* LoadObjByRef(const Core::PDFObjectReference& r) override
        {
            return r.GetNumber() == 5 ? stream.get() : Core::SharedNullObject();
        }
        std::shared_ptr<Core::PDFObjectReference> AddObject(std::shared_ptr<Core::PDFObject>) override { return {}; }
        void UpdateObject(int32_t, std::shared_ptr<Core::PDFObject>) override {}
        bool Decode_Stream(Core::PDFObjectStream& s) override
        {
            ++decodes;
            return Core::DecodeStreamFilters(s, this, nullptr);
        }
        std::unique_ptr<Core::PDFObjectStream> stream = std::make_unique<Core::PDFObjectStream>();
        int decodes = 0;
    } file;
    const Bytes info = Jbig2PageInfo();
    file.stream->SetData(info.data(), int32_t(info.size()));
    file.stream->SetLoadState(Core::ESLS_Decrypted);

    Core::PDFObjectDictionary parms;
    parms.Set("JBIG2Globals", Core::PDFObjectReference(5, 0));
    Core::PDFObjectDictionary dictionary;
    dictionary.Set("Filter", Core::PDFObjectName("JBIG2Decode"));
    dictionary.Set("DecodeParms", parms);
    Core::PDFObjectStream image(dictionary);
    const Bytes region = Jbig2BlackRow();
    image.SetData(region.data(), int32_t(region.size()));
    image.SetLoadState(Core::ESLS_Decrypted);
    ASSERT_TRUE(Core::DecodeStreamFilters(image, &file, nullptr));
    EXPECT_EQ(Bytes(image.GetData(), image.GetData() + image.GetDataLength()), Bytes{0x00});
    EXPECT_EQ(file.decodes, 1);

    // Globals that are JBIG2 data naming themselves as globals fail instead
    // of recursing.
    file.stream = std::make_unique<Core::PDFObjectStream>(dictionary);
    file.stream->SetData(info.data(), int32_t(info.size()));
    file.stream->SetLoadState(Core::ESLS_Decrypted);
    image.SetData(region.data(), int32_t(region.size()));
    image.SetLoadState(Core::ESLS_Decrypted);
    EXPECT_FALSE(Core::DecodeStreamFilters(image, &file, nullptr));
}

// A JBIG2 segment header (short form, page 1) followed by its data.
Bytes Jbig2Segment(uint32_t number, uint8_t type, const Bytes& data, uint32_t announced = 0)
{
    Bytes s(11);
    Patch(s, 0, number, 4);
    s[4] = type;
    s[5] = 0x00; // no referred-to segments
    s[6] = 0x01; // page 1
    Patch(s, 7, announced ? announced : uint32_t(data.size()), 4);
    return Concat(s, data);
}

Bytes BigEndianWords(std::initializer_list<uint32_t> words)
{
    Bytes out;
    for (uint32_t w : words)
        out.insert(out.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return out;
}

// Region information (width, height, x, y, combination flags), then `rest`.
Bytes Jbig2Region(uint32_t width, uint32_t height, const Bytes& rest = {})
{
    return Concat(Concat(BigEndianWords({width, height, 0, 0}), Bytes{0x00}), rest);
}

// A text region placing `instances` glyphs (arithmetic coding, no
// refinement), and a symbol dictionary exporting and making `symbols`.
Bytes Jbig2TextRegion(uint32_t number, uint32_t width, uint32_t height, uint32_t instances)
{
    return Jbig2Segment(number, 6, Jbig2Region(width, height, Concat(Bytes{0x00, 0x10}, BigEndianWords({instances}))));
}

Bytes Jbig2SymbolDictionary(uint32_t number, uint32_t symbols)
{
    const Bytes flags = {0x04, 0x00}; // template 1: two bytes of adaptive pixels
    return Jbig2Segment(number, 0, Concat(Concat(flags, Bytes{3, 0xFF}), BigEndianWords({symbols, symbols})));
}

TEST(ImageCodecs, Jbig2SegmentsAskingMoreThanThePageShowsAreRefused)
{
    const Bytes page = Jbig2PageInfo(400, 300); // 120000 pixels
    const Bytes openPage = Jbig2PageInfo(400, 0xFFFFFFFF);
    const Bytes generic = Jbig2Segment(1, 38, Jbig2Region(400, 300, Bytes{0x01}));
    const int64_t pixels = int64_t(1) << 27;
    struct Case {
        const char* what;
        Bytes segments;
        bool fits;
    } cases[] = {
        {"a page and its generic region", Concat(page, generic), true},
        {"no page", generic, false},
        {"a region wider than the page", Concat(page, Jbig2Segment(1, 38, Jbig2Region(401, 300))), false},
        {"a region taller than the page", Concat(page, Jbig2Segment(1, 38, Jbig2Region(400, 65281))), false},
        {"a region of unknown length leaves its height open",
            Concat(page, Jbig2Segment(1, 38, Jbig2Region(400, 0xFFFFFFFF), 0xFFFFFFFF)), true},
        {"a striped page of open height", Concat(openPage, Jbig2Segment(1, 38, Jbig2Region(400, 100000))), true},
        {"a striped page, a region past the pixel limit",
            Concat(openPage, Jbig2Segment(1, 38, Jbig2Region(400, 400000))), false},
        {"glyphs of a page of text", Concat(page, Jbig2TextRegion(1, 400, 300, 5000)), true},
        {"more glyphs than the region has pixels", Concat(page, Jbig2TextRegion(1, 400, 300, 120001)), false},
        {"2^28 glyphs", Concat(page, Jbig2TextRegion(1, 400, 300, 1u << 28)), false},
        {"four regions over the page", Concat(Concat(Concat(Concat(page, generic), generic), generic), generic), true},
        {"five regions over the page",
            Concat(Concat(Concat(Concat(Concat(page, generic), generic), generic), generic), generic), false},
        {"symbols", Concat(Jbig2SymbolDictionary(0, 1000), page), true},
        {"more symbols than the page has pixels", Concat(Jbig2SymbolDictionary(0, 120001), page), false},
        {"symbols of two dictionaries add up",
            Concat(Concat(Jbig2SymbolDictionary(0, 60001), Jbig2SymbolDictionary(1, 60000)), page), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Core::Jbig2WorkFits(c.segments.data(), int64_t(c.segments.size()), pixels), c.fits) << c.what;
}

// A refinement segment referring to `referred` (one segment), its region
// combined by `combination`.
Bytes Jbig2Refinement(uint32_t number, uint8_t type, uint8_t referred, uint8_t combination)
{
    Bytes data = Jbig2Region(8, 8, Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34});
    data[16] = combination;
    Bytes s{0, 0, 0, uint8_t(number), type, 0x20, referred, 0x01}; // one referred-to segment
    s = Concat(s, BigEndianWords({uint32_t(data.size())}));
    return Concat(s, data);
}

// The installed decoder ends a page at its first intermediate generic
// region: such regions that a refinement refers to become immediate ones
// put in place, their refinements refine the page there instead (put in
// place as well), one no refinement refers to is left out; other data is
// left alone.
TEST(ImageCodecs, Jbig2IntermediateGenericRegionsBecomeImmediate)
{
    const Bytes page = Jbig2Segment(0, 48, Concat(BigEndianWords({8, 8, 0, 0}), Bytes{0, 0, 0}));
    Bytes intermediate = Jbig2Segment(1, 36, Jbig2Region(8, 8, Bytes{0x01, 0xAA}));
    intermediate[11 + 16] = 0x02; // XOR
    const Bytes unreferred = Jbig2Segment(4, 36, Jbig2Region(8, 8, Bytes{0x01, 0xBB}));
    const Bytes stream = Concat(Concat(Concat(page, intermediate),
                                    Concat(Jbig2Refinement(2, 40, 1, 0x00), Jbig2Refinement(3, 42, 2, 0x02))),
        unreferred);
    const std::string out = Core::Jbig2WithImmediateRegions(stream.data(), int64_t(stream.size()));
    const Bytes rewritten(out.begin(), out.end());
    Bytes expected = page;
    Bytes generic = Jbig2Segment(1, 38, Jbig2Region(8, 8, Bytes{0x01, 0xAA}));
    generic[11 + 16] = 0x04; // REPLACE
    expected = Concat(expected, generic);
    for (const auto& [number, type] : {std::pair<uint8_t, uint8_t>{2, 42}, {3, 42}}) {
        Bytes data = Jbig2Region(8, 8, Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34});
        data[16] = 0x04;
        expected = Concat(expected, Jbig2Segment(number, type, data));
    }
    EXPECT_EQ(rewritten, expected);
    // Without intermediate generic regions: nothing to rewrite.
    const Bytes plain = Concat(page, Jbig2Segment(1, 38, Jbig2Region(8, 8, Bytes{0x01})));
    EXPECT_TRUE(Core::Jbig2WithImmediateRegions(plain.data(), int64_t(plain.size())).empty());
}

TEST(ImageCodecs, Jbig2FuzzFindsEndQuickly)
{
    // Text regions announcing hundreds of millions of glyphs, which the
    // decoder took tens of seconds over (inputs of the fuzz target, whose
    // first byte it skips).
    for (const char* name : {"741e9244ff6d6f6939091b1a4a3887d6d37a26e4", "cfdd3961bba9e2642b760ddc2ab9636b32b84ade"}) {
        const Bytes input = ReadBytes(std::string(ZURA_TEST_SOURCE_DIR) + "/fuzz/corpus/fuzz_jbig2/" + name);
        ASSERT_GT(input.size(), 1u) << name;
        Core::SetDecodeOutputLimit(16 << 20);
        const auto started = std::chrono::steady_clock::now();
        uint8_t* out = nullptr;
        int32_t length = 0;
        EXPECT_FALSE(Core::DecodeJBIG2(input.data() + 1, int32_t(input.size() - 1), out, length)) << name;
        Adopt(out, length);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << name;
        Core::SetDecodeOutputLimit(0);
    }
}

TEST(ImageCodecs, ImageCodecFailureKeepsTheData)
{
    for (const char* filter : {"DCTDecode", "DCT", "JPXDecode"}) {
        Core::PDFObjectStream stream;
        const Bytes junk = {1, 2, 3, 4};
        stream.SetData(junk.data(), 4);
        stream.SetLoadState(Core::ESLS_Decrypted);
        stream.SetFilter(std::make_unique<Core::PDFObjectName>(filter).get());
        EXPECT_FALSE(Core::DecodeStreamFilters(stream, nullptr, nullptr)) << filter;
        EXPECT_EQ(Bytes(stream.GetData(), stream.GetData() + stream.GetDataLength()), junk) << filter;
        EXPECT_EQ(stream.GetLoadState(), Core::ESLS_Decrypted);
    }
    // A good JPEG through the chain replaces the data with samples.
    Core::PDFObjectStream stream;
    const Bytes jpeg = SmallJpeg(1);
    stream.SetData(jpeg.data(), int32_t(jpeg.size()));
    stream.SetLoadState(Core::ESLS_Decrypted);
    stream.SetFilter(std::make_unique<Core::PDFObjectName>("DCTDecode").get());
    ASSERT_TRUE(Core::DecodeStreamFilters(stream, nullptr, nullptr));
    EXPECT_EQ(stream.GetDataLength(), 256);
}

TEST(ImageCodecs, EncodeByKindChoosesTheCodec)
{
    const auto encoded = [](int kind, std::shared_ptr<Core::ColorSpace> space, int bits = 8) {
        Core::Image image(70, 70, bits, space, {}, 1, false, false);
        image.GetSamples(Core::Image::kWrite);
        return Core::EncodeImageByKind(1, kind, 256, image);
    };
    // CMYK cannot be JPEG- or JPEG 2000-encoded here: Flate.
    for (int kind : {Core::EFK_DCT, Core::EFK_JPX}) {
        auto stream = encoded(kind, Core::ColorSpaceDeviceCmyk::Get());
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetFilterKind(), Core::EFK_Flate);
        EXPECT_EQ(stream->GetLoadState(), Core::ESLS_Decrypted);
    }
    EXPECT_EQ(encoded(Core::EFK_DCT, Core::ColorSpaceDeviceRgb::Get())->GetFilterKind(), Core::EFK_DCT);
    EXPECT_EQ(encoded(Core::EFK_JPX, Core::ColorSpaceDeviceGray::Get())->GetFilterKind(), Core::EFK_JPX);
    EXPECT_EQ(encoded(Core::EFK_ASCII85, Core::ColorSpaceDeviceRgb::Get())->GetFilterKind(), Core::EFK_ASCII85);
    EXPECT_EQ(encoded(Core::EFK_LZW, Core::ColorSpaceDeviceRgb::Get())->GetFilterKind(), Core::EFK_Flate);
    // Lossless at every depth: a 16-bit image round-trips through Flate.
    Core::Image deep(3, 2, 16, Core::ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    uint8_t* samples = deep.GetSamples(Core::Image::kWrite);
    for (int i = 0; i < deep.GetDataSize(); ++i)
        samples[i] = uint8_t(i * 7);
    auto flate = Core::EncodeImageLossless(deep, Core::EFK_DCT);
    ASSERT_TRUE(flate);
    EXPECT_EQ(flate->GetFilterKind(), Core::EFK_Flate);
    ASSERT_TRUE(Core::DecodeStreamFilters(*flate, nullptr, nullptr));
    EXPECT_EQ(Bytes(flate->GetData(), flate->GetData() + flate->GetDataLength()),
        Bytes(samples, samples + deep.GetDataSize()));
}

TEST(ImageCodecs, DecodeRangesAndRgbRows)
{
    Core::Image rgb(1, 1, 8, Core::ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    EXPECT_TRUE(Core::IsDirectImageData(rgb));
    EXPECT_EQ(Core::GetImageDecodeRanges(rgb).size(), 3u);
    Core::Image decoded(1, 1, 8, Core::ColorSpaceDeviceGray::Get(), {{1.0f, 0.0f}}, 1, false, false);
    EXPECT_FALSE(Core::IsDirectImageData(decoded));
    EXPECT_EQ(Core::GetImageDecodeRanges(decoded), (Core::Image::DecodePairs{{1.0f, 0.0f}}));

    const uint8_t row[] = {1, 2, 3, 4, 5, 6};
    uint8_t out[8];
    Core::ConvertRGBRow(row, 2, true, true, out);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
    Core::ConvertRGBRow(row, 2, true, false, out);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{255, 1, 2, 3, 255, 4, 5, 6}));
    Core::ConvertRGBRow(row, 2, false, true, out);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{3, 2, 1, 6, 5, 4}));
}

} // namespace
