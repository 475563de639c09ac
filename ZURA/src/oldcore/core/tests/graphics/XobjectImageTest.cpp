// Image XObjects: loading the image with its masks, colour key, /Matte and
// optional content, and saving by keeping the stream or encoding it anew.
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "filters/ImageCodecs.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "resources/Repository.h"
#include "resources/SaveOptions.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Core;

namespace {

std::string Zlib(const std::string& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
        uLong(plain.size()), 6);
    out.resize(size);
    return out;
}

std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// A document whose objects the test states (20 and up); the page lists
// them all as XObjects named X<number>.
struct ImageDocument {
    explicit ImageDocument(const std::string& name, const std::map<int, std::string>& objects)
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        std::string xobjects;
        for (const auto& [number, body] : objects) {
            writer.Object(number, body);
            xobjects += "/X" + std::to_string(number) + " " + std::to_string(number) + " 0 R";
        }
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<</XObject<<" + xobjects + ">>>>>>");
        EXPECT_TRUE(document.Open(writer.Write(name + ".pdf", "/Root 1 0 R")));
    }

    std::shared_ptr<XObjectImage> Image(int number)
    {
        PDFObjectReference reference(uint32_t(number), 0);
        return std::dynamic_pointer_cast<XObjectImage>(document.GetRepository()->GetXObject(&reference, nullptr));
    }
    PDFObjectStream* Stream(const PDFObject* reference)
    {
        const auto* r = PDFObjectCast<PDFObjectReference>(reference);
        return r ? PDFObjectCast<PDFObjectStream>(document.GetFile().LoadObjByRef(*r)) : nullptr;
    }
    std::string Text(const PDFObject* object)
    {
        if (!object)
            return "";
        CMemory_Output_Buffer out(256);
        const_cast<PDFObject*>(object)->Save(out, true);
        return out.GetString();
    }

    TestDocument document;
};

const std::string kRgbSamples = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
                                "\x16\x17\x18";

TEST(XObjectImage, LoadsSamplesMasksColorKeyAndMatte)
{
    ImageDocument doc("load",
        {{20,
             StreamObject("/Type/XObject/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                          "/Filter/FlateDecode/Decode[0.5 1 0 1 0 1]/Mask[10 20 30 40 50 60]/SMask 21 0 R"
                          "/Intent/AbsoluteColorimetric/Interpolate true/OC 22 0 R",
                 Zlib(kRgbSamples))},
            {21,
                StreamObject("/Subtype/Image/Width 8/Height 3/ColorSpace/DeviceGray/BitsPerComponent 8"
                             "/Matte[0.25 0.5 0.75]",
                    std::string(24, '\x80'))},
            {22, "<</Type/OCG/Name(Layer)>>"},
            {23,
                StreamObject("/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8"
                             "/Mask[1 2 3 4 5]",
                    "abcdef")}});
    auto image = doc.Image(20);
    ASSERT_TRUE(image);
    auto decoded = image->GetImage();
    ASSERT_TRUE(decoded && decoded->HasSamples());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded->GetSamples()), 24), kRgbSamples);
    EXPECT_EQ(decoded->GetRenderingIntent(), 3);
    EXPECT_TRUE(decoded->IsInterpolated());
    EXPECT_EQ(decoded->GetDecodeArray().front(), std::make_pair(0.5f, 1.0f));
    EXPECT_EQ(image->GetColorKey(), (XObjectImage::ColorKey{{10, 20}, {30, 40}, {50, 60}}));
    EXPECT_EQ(image->GetFilterKind(), EFK_Flate);
    ASSERT_TRUE(image->GetSoftMask());
    EXPECT_EQ(image->GetSoftMask()->GetMatte(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(image->GetOptionalContent());
    EXPECT_EQ(image->GetMaxWidth(), 8);
    EXPECT_EQ(image->GetMaxHeight(), 3);
    // Five numbers for three components: no colour key.
    EXPECT_TRUE(doc.Image(23)->GetColorKey().empty());
}

TEST(XObjectImage, StreamsThatKeepTheirDataKeepTheirFilter)
{
    // Loading the image of a stream that keeps its data in memory leaves its
    // filter and parameters as they were: they still describe its bytes.
    std::string rows;
    for (int y = 0; y < 2; ++y)
        rows += std::string(1, '\0') + kRgbSamples.substr(size_t(y) * 12, 12);
    ImageDocument doc("resident",
        {{20,
            StreamObject("/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                         "/Filter/FlateDecode/DecodeParms<</Predictor 10/Colors 3/Columns 4>>",
                Zlib(rows))}});
    PDFObjectReference reference(20, 0);
    auto* stream = PDFObjectCast<PDFObjectStream>(doc.document.GetFile().LoadObjByRef(reference));
    ASSERT_TRUE(stream);
    stream->SetMemoryResident(true);
    auto image = doc.Image(20);
    ASSERT_TRUE(image && image->GetImage()->HasSamples());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->GetImage()->GetSamples()), 24), kRgbSamples);
    EXPECT_EQ(stream->GetFilterKind(), EFK_Flate);
    EXPECT_TRUE(stream->GetDecodeParmsDictionary());
}

TEST(XObjectImage, UnchangedImagesKeepTheirStream)
{
    ImageDocument doc("keep",
        {{20, StreamObject("/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8", "abcdef")}});
    auto image = doc.Image(20);
    ASSERT_TRUE(image);
    const auto saved = image->Save(*doc.document.GetRepository());
    ASSERT_TRUE(saved);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(saved.get())->GetNumber(), 20u);
}

TEST(XObjectImage, RewrittenImagesKeepDecodeColorKeyAndMatte)
{
    ImageDocument doc("rewrite",
        {{20,
             StreamObject("/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                          "/Decode[0.5 1 0 1 0 1]/Mask[10 20 30 40 50 60]/SMask 21 0 R",
                 kRgbSamples)},
            {21,
                StreamObject("/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"
                             "/Matte[0.25 0.5 0.75]",
                    std::string(8, '\x80'))}});
    auto image = doc.Image(20);
    ASSERT_TRUE(image);
    image->SetModified();
    image->GetSoftMask()->SetModified();
    const auto saved = image->Save(*doc.document.GetRepository());
    PDFObjectStream* stream = doc.Stream(saved.get());
    ASSERT_TRUE(stream);
    EXPECT_NE(PDFObjectCast<PDFObjectReference>(saved.get())->GetNumber(), 20u);
    EXPECT_EQ(doc.Text(stream->GetEntry("Decode")), "[.5 1 0 1 0 1]");
    EXPECT_EQ(doc.Text(stream->GetEntry("Mask")), "[10 20 30 40 50 60]");
    EXPECT_EQ(stream->GetFilterKind(), EFK_Flate) << "4 x 2 is written losslessly";
    PDFObjectStream* softMask = doc.Stream(stream->GetEntry("SMask"));
    ASSERT_TRUE(softMask);
    EXPECT_EQ(doc.Text(softMask->GetEntry("Matte")), "[.25 .5 .75]");
    // The written samples decode to the image's.
    ASSERT_TRUE(doc.document.GetFile().Decode_Stream(*stream));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), size_t(stream->GetDataLength())),
        kRgbSamples);
}

TEST(XObjectImage, ImagesThatCannotBeEncodedAreNotLost)
{
    // 100 x 100 CMYK would go to JPEG, which does not take four components:
    // it is written with Flate instead of being dropped.
    const std::string cmyk(100 * 100 * 4, '\x40');
    ImageDocument doc("fallback",
        {{20,
             StreamObject("/Subtype/Image/Width 100/Height 100/ColorSpace/DeviceCMYK/BitsPerComponent 8"
                          "/Filter/FlateDecode",
                 Zlib(cmyk))},
            {21,
                StreamObject("/Subtype/Image/Width 100/Height 100/ColorSpace/DeviceRGB/BitsPerComponent 8"
                             "/Filter/DCTDecode",
                    "not a jpeg")}});
    auto image = doc.Image(20);
    image->SetModified();
    PDFObjectStream* stream = doc.Stream(image->Save(*doc.document.GetRepository()).get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetFilterKind(), EFK_Flate);

    // An image whose data cannot be decoded has nothing to encode: its
    // existing stream is kept rather than left out.
    auto broken = doc.Image(21);
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->GetImage()->HasSamples());
    broken->SetModified();
    const auto kept = broken->Save(*doc.document.GetRepository());
    ASSERT_TRUE(kept);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(kept.get())->GetNumber(), 21u);

    // An image made in memory without samples cannot be written at all: the
    // save fails instead of reporting success without it.
    auto empty = std::make_shared<XObjectImage>(std::make_shared<Core::Image>(0, 0, 8, ColorSpaceDeviceRgb::Get(),
        Core::Image::DecodePairs{}, 1, false, false));
    EXPECT_THROW(empty->Save(*doc.document.GetRepository()), std::runtime_error);
}

TEST(XObjectImage, RgbImagesOfSixtyFourPixelsAndMoreGoToJpeg)
{
    std::string rgb(100 * 100 * 3, '\0');
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = char(i % 251);
    ImageDocument doc("dct",
        {{20,
            StreamObject("/Subtype/Image/Width 100/Height 100/ColorSpace/DeviceRGB"
                         "/BitsPerComponent 8/Filter/FlateDecode",
                Zlib(rgb))}});
    auto image = doc.Image(20);
    image->SetModified();
    PDFObjectStream* stream = doc.Stream(image->Save(*doc.document.GetRepository()).get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetFilterKind(), EFK_DCT);
    EXPECT_EQ(image->GetFilterKind(), EFK_DCT);
}

TEST(XObjectImage, OptimizedSaveDownsamplesOrKeepsTheStreamAndItsImage)
{
    // Two 100 x 100 RGB images drawn at 300 pixels per inch: noise, whose
    // smaller JPEG is shorter than its stream, and a flat colour, whose
    // Flate stream is shorter than any JPEG.
    std::string noise(100 * 100 * 3, '\0');
    uint32_t seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    const std::string entries = "/Subtype/Image/Width 100/Height 100/ColorSpace/DeviceRGB/BitsPerComponent 8"
                                "/Filter/FlateDecode";
    ImageDocument doc("optimized",
        {{20, StreamObject(entries, Zlib(noise))}, {21, StreamObject(entries, Zlib(std::string(30000, 'x')))}});
    SaveOptions options;
    options.options = SaveOptions::OptimizeImages;
    options.colorImages = {1, 150, 225, 2, 0, 256}; // area average, JPEG
    doc.document.GetRepository()->SetSaveOptions(options);

    auto noisy = doc.Image(20);
    noisy->GetImage()->SetResolution(300, 300);
    PDFObjectStream* written = doc.Stream(noisy->Save(*doc.document.GetRepository()).get());
    ASSERT_TRUE(written);
    EXPECT_EQ(doc.Text(written->GetEntry("Width")), "50");
    EXPECT_EQ(written->GetFilterKind(), EFK_DCT);
    EXPECT_EQ(noisy->GetImage()->GetWidth(), 50);

    // The flat image keeps its stream, and with it its own samples and
    // filter: not the downsampled copy that was not written.
    auto flat = doc.Image(21);
    flat->GetImage()->SetResolution(300, 300);
    const auto kept = flat->Save(*doc.document.GetRepository());
    ASSERT_TRUE(kept);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(kept.get())->GetNumber(), 21u);
    EXPECT_EQ(flat->GetImage()->GetWidth(), 100);
    EXPECT_EQ(flat->GetFilterKind(), EFK_Flate);
}

} // namespace

namespace {

// An RGB JPEG of `width` x `height` smooth pixels.
std::string SmoothRgbJpeg(int32_t width, int32_t height)
{
    std::vector<uint8_t> samples(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t((i / 3 % size_t(width)) * 255 / size_t(width) + i % 3 * 40);
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(EncodeJpegSamples(samples.data(), width, height, 3, 3, out, length));
    std::unique_ptr<uint8_t[]> owner(out);
    return std::string(reinterpret_cast<const char*>(out), size_t(length));
}

} // namespace

// A JPEG image gives the samples a full decode gives, and at 1/2, 1/4 and
// 1/8 of its size the samples libjpeg scales to while decoding; once its
// samples are written, or for an image whose components the JPEG does not
// have, there are no reduced samples.
TEST(XObjectImage, JpegImagesDecodeWhenReadAndReducedOnRequest)
{
    const std::string jpeg = SmoothRgbJpeg(37, 21);
    const std::string rgb = "/Subtype/Image/Width 37/Height 21/BitsPerComponent 8/Filter/DCTDecode";
    ImageDocument doc("jpeg",
        {{20, StreamObject(rgb + "/ColorSpace/DeviceRGB", jpeg)},
            {21, StreamObject(rgb + "/ColorSpace/DeviceGray", jpeg)}});
    const std::shared_ptr<Image> image = doc.Image(20)->GetImage();
    ASSERT_TRUE(image && image->HasSamples());
    struct Case {
        int32_t level;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{1, 19, 11}, Case{2, 10, 6}, Case{3, 5, 3}}) {
        const uint8_t* samples = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(image->GetReducedSamples(c.level, samples, width, height)) << c.level;
        EXPECT_EQ(width, c.width) << c.level;
        EXPECT_EQ(height, c.height) << c.level;
        uint8_t* direct = nullptr;
        int32_t length = 0;
        int32_t w = 0;
        int32_t h = 0;
        int32_t n = 0;
        ASSERT_TRUE(DecodeImageCodestreamReduced(reinterpret_cast<const uint8_t*>(jpeg.data()), int32_t(jpeg.size()),
            c.level, direct, length, w, h, n));
        std::unique_ptr<uint8_t[]> owner(direct);
        ASSERT_EQ(length, width * height * 3);
        EXPECT_EQ(0, std::memcmp(samples, direct, size_t(length))) << c.level;
        // Asked again: the same buffer, decoded once.
        const uint8_t* again = nullptr;
        ASSERT_TRUE(image->GetReducedSamples(c.level, again, width, height));
        EXPECT_EQ(again, samples);
    }
    const uint8_t* none = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(image->GetReducedSamples(0, none, width, height)) << "level 0 is the sample buffer";
    EXPECT_FALSE(image->GetReducedSamples(4, none, width, height));

    uint8_t* full = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(DecodeImageCodestream(reinterpret_cast<const uint8_t*>(jpeg.data()), int32_t(jpeg.size()), full,
        length));
    std::unique_ptr<uint8_t[]> fullOwner(full);
    ASSERT_EQ(length, image->GetDataSize());
    ASSERT_NE(image->GetSampleBuffer(), nullptr);
    EXPECT_EQ(0, std::memcmp(image->GetSampleBuffer(), full, size_t(length)));
    EXPECT_TRUE(image->GetReducedSamples(1, none, width, height)) << "reading the samples keeps the JPEG";
    image->SetPixel(0, 0, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(image->GetReducedSamples(1, none, width, height)) << "written samples are no longer the JPEG's";
    EXPECT_EQ(image->GetSampleBuffer()[0], 0);

    const std::shared_ptr<Image> gray = doc.Image(21)->GetImage();
    ASSERT_TRUE(gray);
    EXPECT_FALSE(gray->GetReducedSamples(1, none, width, height)) << "three components for a grey image";
    ASSERT_NE(gray->GetSampleBuffer(), nullptr);
    EXPECT_EQ(0, std::memcmp(gray->GetSampleBuffer(), full, size_t(gray->GetDataSize())));
}

// A JPEG 2000 image gets the colour space of its components when it loads,
// before its samples are decoded (a grey image holding RGB becomes RGB), and
// gives its lower resolution levels on request without a whole decode.
TEST(XObjectImage, Jpeg2000ImagesFitTheirSpaceOnLoadAndDecodeLevelsOnRequest)
{
    std::vector<uint8_t> rgb(64 * 48 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i / 3 % 64 * 4 + i % 3 * 30);
    uint8_t* encoded = nullptr;
    int32_t encodedLength = 0;
    ASSERT_TRUE(EncodeJpeg2000Samples(rgb.data(), 64, 48, 3, -1, 0, encoded, encodedLength));
    const std::string jpx(reinterpret_cast<const char*>(encoded), size_t(encodedLength));
    delete[] encoded;
    ImageDocument doc("jpx",
        {{20,
            StreamObject("/Subtype/Image/Width 64/Height 48/ColorSpace/DeviceGray/BitsPerComponent 4"
                         "/Decode[1 0]/Filter/JPXDecode",
                jpx)}});
    const std::shared_ptr<Image> image = doc.Image(20)->GetImage();
    ASSERT_TRUE(image && image->HasSamples());
    EXPECT_EQ(image->GetComponentCount(), 3);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);
    EXPECT_TRUE(image->GetDecodeArray().empty()) << "the grey space's Decode pairs went with it";
    struct Case {
        int32_t level;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{1, 32, 24}, Case{3, 8, 6}}) {
        const uint8_t* samples = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(image->GetReducedSamples(c.level, samples, width, height)) << c.level;
        EXPECT_EQ(width, c.width) << c.level;
        EXPECT_EQ(height, c.height) << c.level;
        // Away from the edges a pixel of a lower level is near the columns
        // it stands for, from x 2^level on (red rises by 4 a column).
        const int32_t x = width / 2;
        const int32_t span = 1 << c.level;
        EXPECT_NEAR(samples[size_t(height / 2) * size_t(width) * 3 + size_t(x) * 3], 4 * x * span, 2 * span + 4)
            << c.level;
    }
    uint8_t* full = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(DecodeImageCodestream(reinterpret_cast<const uint8_t*>(jpx.data()), int32_t(jpx.size()), full, length));
    std::unique_ptr<uint8_t[]> fullOwner(full);
    ASSERT_EQ(length, image->GetDataSize());
    ASSERT_NE(image->GetSampleBuffer(), nullptr);
    EXPECT_EQ(0, std::memcmp(image->GetSampleBuffer(), full, size_t(length)));
}
