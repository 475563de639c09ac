// The image codec glue against the reference tools of its libraries: a JPEG
// made by cjpeg decodes to djpeg's samples, a JPEG 2000 file or codestream
// made by opj_compress to opj_decompress's, a JBIG2 page to jbig2dec's; and
// what the glue encodes, those tools read back.
#include "graphics/ImageEncoding.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "image_test_util.h"
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace imagetest;
using oracletest::Quote;
using oracletest::Shell;

namespace {

// Checks the image codecs in both directions against command-line tools, working in a temporary
// directory. For decoding, a tool encodes a generated picture, then the tool's decoder and the
// library decode the same file and the samples must match exactly. For encoding, the library
// writes the file and the tool reads it back. The shell status is asserted at each step, because
// later steps read the file that step wrote.
Bytes DecodeCodestream(const Bytes& data, Core::Image* image = nullptr)
{
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok =
        Core::DecodeImageCodestream(data.data(), int32_t(data.size()), out, length, Core::ImageComponentCheck(image));
    // The buffer is taken over before the result is judged, so a failed decode is handled too. The
    // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    Bytes bytes = Adopt(out, length);
    EXPECT_TRUE(ok);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so each has its own directory and file names such
// as "a.jpg" can recur.
class ImageCodecsOracle : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
    loadertest::TempDir dir_;
};

TEST_F(ImageCodecsOracle, JpegDecodesToDjpegSamples)
{
    // Sizes such as 37 x 19 are no multiple of 8, so the last blocks of a row and column are only
    // partly filled. The options cover progressive, grayscale and full-resolution chroma files.
    struct Case {
        int width, height, components;
        std::string options;
    } cases[] = {
        {64, 48, 3, ""},
        {37, 19, 3, "-progressive -quality 90"},
        {50, 33, 1, "-grayscale"},
        {17, 40, 3, "-sample 1x1 -optimize"},
    };
    for (const Case& c : cases) {
        WriteBytes(Path("in.pnm"), EncodePnm(TestPicture(c.width, c.height, c.components)));
        ASSERT_EQ(Shell("cjpeg " + c.options + " -outfile " + Quote(Path("a.jpg")) + " " + Quote(Path("in.pnm"))), 0);
        ASSERT_EQ(Shell("djpeg -pnm -outfile " + Quote(Path("a.pnm")) + " " + Quote(Path("a.jpg"))), 0);
        const Pnm expected = ParsePnm(ReadBytes(Path("a.pnm")));
        ASSERT_EQ(expected.components, c.components) << c.options;
        // No tolerance is given although JPEG is lossy: both sides decode the same file, so they
        // must agree down to the rounding and the chroma upsampling.
        EXPECT_EQ(DecodeCodestream(ReadBytes(Path("a.jpg"))), expected.samples) << c.options;
    }
}

TEST_F(ImageCodecsOracle, Jpeg2000DecodesToOpjDecompressSamples)
{
    // The cases mix the file format with the bare codestream, and default with lossy settings. In
    // the last, tiles of 32 split 70 x 20 into three across, 32, 32 and 6 wide, in a single row.
    struct Case {
        int width, height, components;
        std::string extension, options;
    } cases[] = {
        {64, 48, 3, "jp2", ""},
        {33, 21, 3, "j2k", "-r 20"},
        {40, 30, 1, "jp2", "-I -r 10"},
        {70, 20, 3, "jp2", "-t 32,32"},
    };
    for (const Case& c : cases) {
        const std::string encoded = Path("a." + c.extension);
        WriteBytes(Path("in.pnm"), EncodePnm(TestPicture(c.width, c.height, c.components)));
        // Four resolutions mean three halvings, which even the shortest side survives: 20, 10, 5,
        // 3.
        ASSERT_EQ(Shell("opj_compress -n 4 " + c.options + " -i " + Quote(Path("in.pnm")) + " -o " + Quote(encoded)
                      + " >/dev/null"),
            0);
        // opj_decompress picks its output format from the extension, so this must suit the
        // component count.
        const std::string decoded = Path(c.components == 1 ? "a.pgm" : "a.ppm");
        ASSERT_EQ(Shell("opj_decompress -i " + Quote(encoded) + " -o " + Quote(decoded) + " >/dev/null"), 0);
        const Pnm expected = ParsePnm(ReadBytes(decoded));
        // The image starts with no colour space, so the one found after decoding must have been
        // set by the decode.
        Core::Image image(c.width, c.height, 8, nullptr, {}, 1, false, false);
        EXPECT_EQ(DecodeCodestream(ReadBytes(encoded), &image), expected.samples) << c.extension << c.options;
        // A file without /ColorSpace takes the space the codestream implies.
        ASSERT_TRUE(image.GetColorSpace());
        EXPECT_EQ(image.GetColorSpace()->GetComponentCount(), c.components);
    }
}

TEST_F(ImageCodecsOracle, Jpeg2000AlphaChannelIsLeftOutOfTheColor)
{
    // An RGBA picture whose fourth component a channel definition marks as
    // alpha (an image with /SMaskInData): the samples are its RGB.
    const Pnm rgba = TestPicture(9, 5, 4);
    // The sizes here must agree with the 9 x 5 picture of four components, whose 180 sample bytes
    // follow directly.
    const std::string header = "P7\nWIDTH 9\nHEIGHT 5\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    WriteBytes(Path("in.pam"), Concat(Bytes(header.begin(), header.end()), rgba.samples));
    // A single resolution is enough for a picture this small.
    ASSERT_EQ(Shell("opj_compress -n 1 -i " + Quote(Path("in.pam")) + " -o " + Quote(Path("a.jp2")) + " >/dev/null"),
        0);
    Core::Image image(9, 5, 8, Core::ColorSpaceDeviceRgb::Get(), {}, 1, false, false);
    const Bytes decoded = DecodeCodestream(WithAlphaChannel(ReadBytes(Path("a.jp2")), 4), &image);
    Bytes rgb;
    // Copies three bytes out of each four: at i = 4 it takes bytes 4 to 6 and skips 7. The 180
    // bytes shrink to 135.
    for (size_t i = 0; i < rgba.samples.size(); i += 4)
        rgb.insert(rgb.end(), rgba.samples.begin() + std::ptrdiff_t(i), rgba.samples.begin() + std::ptrdiff_t(i + 3));
    EXPECT_EQ(decoded, rgb);
    EXPECT_EQ(image.GetColorSpace()->GetComponentCount(), 3);
}

TEST_F(ImageCodecsOracle, Jbig2DecodesToJbig2decPage)
{
    // jbig2dec reads the same segments framed as a file; its PBM has a set
    // bit for black, the glue's output the inverse.
    const Bytes framed =
        Concat(Concat({0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 1}, Jbig2PageInfo()),
            Jbig2BlackRow());
    WriteBytes(Path("a.jb2"), framed);
    ASSERT_EQ(Shell("jbig2dec -q -t pbm -o " + Quote(Path("a.pbm")) + " " + Quote(Path("a.jb2"))), 0);
    const Pnm expected = ParsePnm(ReadBytes(Path("a.pbm")));
    // The library gets the bare segments, without the file header that the tool needs.
    const Bytes data = Concat(Jbig2PageInfo(), Jbig2BlackRow());
    uint8_t* out = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(Core::DecodeJBIG2(data.data(), int32_t(data.size()), out, length));
    Bytes decoded = Adopt(out, length);
    // Must hold before the loop, which indexes both arrays by the decoded size.
    ASSERT_EQ(decoded.size(), expected.samples.size());
    // The complement is computed as an int, so the cast is needed to get back to eight bits: 0x00
    // becomes 0xFF.
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_EQ(uint8_t(~decoded[i]), expected.samples[i]);
    // Pins the value itself, independent of the tool: eight black pixels make one zero byte.
    EXPECT_EQ(decoded, Bytes{0x00});
}

TEST_F(ImageCodecsOracle, EncodedImagesReadBackWithTheReferenceTools)
{
    for (int components : {1, 3}) {
        const Pnm picture = TestPicture(48, 40, components);
        // Both arms are converted to the base pointer because the conditional operator needs one
        // common type.
        std::shared_ptr<Core::ColorSpace> space = components == 1
            ? std::shared_ptr<Core::ColorSpace>(Core::ColorSpaceDeviceGray::Get())
            : std::shared_ptr<Core::ColorSpace>(Core::ColorSpaceDeviceRgb::Get());
        Core::Image image(48, 40, 8, space, {}, 1, false, false);
        ASSERT_TRUE(image.FillSamples(picture.samples.data(), int64_t(picture.samples.size())));

        uint8_t* out = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(Core::EncodeDCT(image, 4, out, length));
        WriteBytes(Path("e.jpg"), Adopt(out, length));
        ASSERT_EQ(Shell("djpeg -pnm -outfile " + Quote(Path("e.pnm")) + " " + Quote(Path("e.jpg"))), 0);
        const Pnm jpeg = ParsePnm(ReadBytes(Path("e.pnm")));
        EXPECT_EQ(jpeg.components, components);
        // Fatal, since the loop below reads both sample arrays with one index.
        ASSERT_EQ(jpeg.samples.size(), picture.samples.size());
        // Quality 100 stays near the picture (colour edges suffer from the
        // halved chroma resolution, so the mean is judged).
        int64_t total = 0;
        for (size_t i = 0; i < jpeg.samples.size(); ++i)
            total += std::abs(int(jpeg.samples[i]) - int(picture.samples[i]));
        // For the colour picture, 48 x 40 x 3 = 5760 samples, this allows a summed difference of
        // 23040.
        EXPECT_LE(double(total) / double(jpeg.samples.size()), 4.0);

        // The same two variables can be used again because Adopt has already taken over the JPEG
        // buffer.
        ASSERT_TRUE(Core::EncodeJPX(image, 7, 0, out, length));
        WriteBytes(Path("e.jp2"), Adopt(out, length));
        const std::string decoded = Path(components == 1 ? "e.pgm" : "e.ppm");
        ASSERT_EQ(Shell("opj_decompress -i " + Quote(Path("e.jp2")) + " -o " + Quote(decoded) + " >/dev/null"), 0);
        const Pnm jpx = ParsePnm(ReadBytes(decoded));
        EXPECT_EQ(jpx.components, components);
        // For JPEG 2000 only the component and sample counts are compared, not the sample values.
        EXPECT_EQ(jpx.samples.size(), picture.samples.size());
    }
}

} // namespace
