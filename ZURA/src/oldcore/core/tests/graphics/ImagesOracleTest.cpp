// Images against poppler: pdfprobe images lists what pdfimages -list lists
// (page, size, components, bits, object) for files made by img2pdf and
// Ghostscript, its PNM samples equal pdfimages's for 8-bit grey and RGB, an
// inline image written back and a page of inline images re-saved render as
// the originals (pdftoppm), and an optimised save downsamples the images
// drawn above its threshold (pdfimages -list, qpdf --check).
#include "image_test_util.h"
#include "loader_test_util.h"
#include "oracle_test_util.h"
#include "pdf_test_writer.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "graphics/Image.h"
#include "graphics/InlineImage.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace imagetest;
using oracletest::Capture;
using oracletest::kProbe;
using oracletest::Quote;
using oracletest::Shell;

namespace {

// 16 x 8 RGB samples holding "EI" followed by a space every seventh pixel,
// in hex digits.
std::string RgbWithEiInHex()
{
    // Either branch adds three bytes, one pixel, so the 128 passes make 384 bytes.
    std::string samples;
    for (int i = 0; i < 16 * 8; ++i)
        samples += i % 7 == 0 ? std::string("EI ") : std::string{char(i), char(i * 3), char(255 - i)};
    samples.resize(16 * 8 * 3);
    std::string hex;
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes into the digits.
    for (unsigned char c : samples) {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Runs external command-line tools on files in a temporary directory and turns their listings into
// comparable rows. GoogleTest builds a new fixture for each test, so tests do not see each other's
// files and may reuse names.
class ImagesOracle : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

    // The rows pdfimages lists for drawn images (its "smask" and "mask" rows
    // describe masks, which pdfprobe does not list): "PAGE OBJECT W H COMP BPC".
    std::vector<std::string> PdfimagesList(const std::string& pdf)
    {
        const auto [text, status] = Capture("pdfimages -list " + Quote(pdf));
        EXPECT_EQ(status, 0);
        std::vector<std::string> rows;
        std::istringstream in(text);
        std::string line;
        // The heading lines need no special care: their third field is neither image nor stencil,
        // so the type test drops them.
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
            fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object;
            if (type != "image" && type != "stencil")
                continue;
            // An inline image has no object number. The 0 put in place of [inline] is what the
            // probe's rows must show for it.
            rows.push_back(page + " " + (object == "[inline]" ? "0" : object) + " " + width + " " + height + " " + comp
                + " " + bpc);
        }
        return rows;
    }

    // Lists the images the probe finds, in the row format of PdfimagesList, and with pnmDir also
    // has it write their samples there. The output is read as a run of seven words per image and
    // not by lines, so an empty column would shift the rows after it. The filter is read to step
    // over it.
    std::vector<std::string> ProbeList(const std::string& pdf, const std::string& pnmDir = "")
    {
        const auto [text, status] =
            Capture(kProbe + " images " + Quote(pdf) + (pnmDir.empty() ? "" : " --pnm " + Quote(pnmDir)));
        EXPECT_EQ(status, 0) << pdf;
        std::vector<std::string> rows;
        std::istringstream in(text);
        std::string page, object, width, height, comp, bpc, filter;
        while (in >> page >> object >> width >> height >> comp >> bpc >> filter)
            rows.push_back(page + " " + object + " " + width + " " + height + " " + comp + " " + bpc);
        return rows;
    }

    // Makes the two source pictures and derives the others from them, so they must be written
    // first. An ASSERT that fails here leaves this method but not the calling test, which then
    // goes on without the file.
    void MakePictures()
    {
        WriteBytes(Path("rgb.ppm"), EncodePnm(TestPicture(64, 48, 3)));
        WriteBytes(Path("grey.pgm"), EncodePnm(TestPicture(50, 40, 1)));
        ASSERT_EQ(Shell("cjpeg -outfile " + Quote(Path("rgb.jpg")) + " " + Quote(Path("rgb.ppm"))), 0);
        ASSERT_EQ(Shell("cjpeg -grayscale -outfile " + Quote(Path("grey.jpg")) + " " + Quote(Path("grey.pgm"))), 0);
        // Four resolution levels mean three halvings, which take 64 x 48 down to 8 x 6.
        ASSERT_EQ(Shell("opj_compress -n 4 -i " + Quote(Path("rgb.ppm")) + " -o " + Quote(Path("rgb.jp2"))
                      + " >/dev/null"),
            0);
        ASSERT_EQ(Shell("pnmtopng " + Quote(Path("rgb.ppm")) + " > " + Quote(Path("rgb.png")) + " 2>/dev/null"), 0);
        ASSERT_EQ(Shell("pnmtopng " + Quote(Path("grey.pgm")) + " > " + Quote(Path("grey.png")) + " 2>/dev/null"), 0);
        // Spreads the samples over 0 to 65535, which makes the PNG a 16-bit one.
        ASSERT_EQ(Shell("pamdepth 65535 " + Quote(Path("rgb.ppm")) + " 2>/dev/null | pnmtopng > "
                      + Quote(Path("deep.png")) + " 2>/dev/null"),
            0);
        // With at most 16 colours left, pnmtopng can write a palette image.
        ASSERT_EQ(Shell("pnmquant 16 " + Quote(Path("rgb.ppm")) + " 2>/dev/null | pnmtopng > "
                      + Quote(Path("palette.png")) + " 2>/dev/null"),
            0);
    }

    loadertest::TempDir dir_;
};

TEST_F(ImagesOracle, ListAndSamplesMatchPdfimages)
{
    MakePictures();
    const std::string pdf = Path("img2pdf.pdf");
    // img2pdf puts each picture on a page of its own in the order given, which fixes the order of
    // the rows in both listings.
    ASSERT_EQ(Shell("img2pdf " + Quote(Path("rgb.jpg")) + " " + Quote(Path("grey.jpg")) + " " + Quote(Path("rgb.jp2"))
                  + " " + Quote(Path("rgb.png")) + " " + Quote(Path("grey.png")) + " " + Quote(Path("deep.png")) + " "
                  + Quote(Path("palette.png")) + " -o " + Quote(pdf) + " 2>/dev/null"),
        0);
    const std::string ours = Path("ours");
    const std::string theirs = Path("theirs");
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(theirs);
    const std::vector<std::string> list = ProbeList(pdf, ours);
    EXPECT_EQ(list, PdfimagesList(pdf));
    ASSERT_EQ(Shell("pdfimages " + Quote(pdf) + " " + Quote(theirs + "/img")), 0);
    // 8-bit grey and RGB images: byte for byte (pdfimages writes grey
    // images as RGB with three equal samples).
    int compared = 0;
    // The row's index is also the number in both tools' file names, img-000 for the first. That
    // holds while the document has no soft masks, since pdfimages would number those too.
    for (size_t i = 0; i < list.size(); ++i) {
        char name[32], theirName[32];
        std::snprintf(theirName, sizeof theirName, "img-%03zu.ppm", i);
        for (const char* extension : {"pgm", "ppm"}) {
            std::snprintf(name, sizeof name, "img-%03zu.%s", i, extension);
            // The probe writes one of the two extensions or, for an image it does not dump,
            // neither; a missing file is skipped and not counted.
            if (!std::filesystem::exists(std::filesystem::path(ours) / name))
                continue;
            const Pnm expected = ParsePnm(ReadBytes(theirs + "/" + theirName));
            // Stops on a missing or unreadable file.
            ASSERT_FALSE(expected.samples.empty()) << theirName;
            Pnm mine = ParsePnm(ReadBytes(ours + "/" + name));
            if (mine.components == 1) {
                Bytes rgb;
                for (uint8_t g : mine.samples)
                    rgb.insert(rgb.end(), {g, g, g});
                mine.samples = rgb;
            }
            EXPECT_EQ(mine.samples, expected.samples) << name;
            ++compared;
        }
    }
    // Files that do not exist are passed over above, so without this count the test could succeed
    // having compared nothing.
    EXPECT_GE(compared, 5) << "two JPEGs, a JPEG 2000 and the 8-bit PNGs";
}

TEST_F(ImagesOracle, InlineImagesMasksAndCmykFromGhostscript)
{
    const std::string ps = Path("t.ps");
    // The hex strings match the image sizes: 96 digits are 48 bytes for 8 x 6 grey, 32 digits are
    // 16 bytes for a 16 x 8 one-bit mask, 128 digits are 64 bytes for 4 x 4 CMYK, and 28800 digits
    // are 14400 bytes for 120 x 120 grey. The stream is a temporary, so the file is closed at the
    // end of the statement, before Ghostscript reads it.
    std::ofstream(ps) << "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
                         "gsave 10 10 translate 40 30 scale 8 6 8 [8 0 0 6 0 0] {<"
                      << std::string(96, 'a')
                      << ">} image grestore\n"
                         "gsave 60 10 translate 40 30 scale 16 8 true [16 0 0 8 0 0] "
                         "{<f00f0ff0aa55ff00f00f0ff0aa55ff00>} imagemask grestore\n"
                         "gsave 10 60 translate 80 80 scale /DeviceCMYK setcolorspace\n"
                         "<< /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]\n"
                         "/ImageMatrix [4 0 0 4 0 0] /DataSource <"
                      << std::string(128, '3')
                      << "> >> image grestore\n"
                         "gsave 100 100 translate 90 90 scale 120 120 8 [120 0 0 120 0 0] "
                         "{<"
                      << std::string(120 * 120 * 2, '7') << ">} image grestore\nshowpage\n";
    const std::string pdf = Path("gs.pdf");
    // Automatic filter choice is off and Flate is set, so the samples are not turned into JPEG.
    // Leaving colours unchanged keeps the CMYK image at four components.
    ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dAutoFilterGrayImages=false "
                    "-dGrayImageFilter=/FlateEncode -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode "
                    "-dColorConversionStrategy=/LeaveColorUnchanged -sOutputFile="
                  + Quote(pdf) + " " + Quote(ps)),
        0);
    const std::vector<std::string> list = ProbeList(pdf);
    EXPECT_EQ(list, PdfimagesList(pdf));
    // Three images and one stencil mask. The count also rules out two empty lists that merely
    // agree.
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(ImagesOracle, RewrittenInlineImageRendersAsTheOriginal)
{
    // An RGB inline image whose samples hold "EI" followed by white space,
    // which ends unprotected data early; and a 1-bit image with /Decode.
    const std::string hex = RgbWithEiInHex();
    const std::string inlineRgb = "BI /W 16 /H 8 /BPC 8 /CS /RGB /F /AHx ID " + hex + "> EI";
    // Two rows of eight one-bit pixels, 11110000 and 00001111, with black and white exchanged by
    // /D [1 0].
    const std::string inlineMask = "BI /W 8 /H 2 /BPC 1 /CS /G /D [1 0] ID \xF0\x0F EI";
    // Builds a one-page file that draws the first image at 80 x 40 points and the second at 40 x
    // 20 above it. The original and the copy both go through here, so the images are the one thing
    // that can make their renderings differ.
    const auto page = [&](const std::string& name, const std::string& first, const std::string& second) {
        const std::string content = "q 80 0 0 40 10 10 cm " + first + " Q q 40 0 0 20 10 60 cm " + second + " Q";
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R/Resources<<>>>>");
        writer.Object(4, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream");
        return writer.Write(Path(name), "/Root 1 0 R");
    };
    const std::string original = page("original.pdf", inlineRgb, inlineMask);

    // Read both images back through the core and write them again.
    TestDocument document;
    ASSERT_TRUE(document.Open(original));
    Core::PageRepository resources(*document.GetRepository());
    std::vector<std::string> rewritten;
    for (const std::string& source : {inlineRgb, inlineMask}) {
        // The first " ID " is the end of the dictionary, as the data comes after it. The keys
        // start at offset 3, past "BI ".
        const size_t id = source.find(" ID ");
        Core::PDFObjectDictionary dictionary;
        std::istringstream keys(source.substr(3, id - 3));
        // The test's dictionaries are flat "/Key value" pairs.
        std::string key, value;
        while (keys >> key) {
            // The array is split at its space into "[1" and "0]", so the bracket is cut from the
            // front of one word and the back of the other.
            if (key == "/D") {
                std::string a, b;
                keys >> a >> b;
                Core::PDFObjectArray array;
                array.Add(Core::PDFObjectInt(std::stoi(a.substr(1))));
                array.Add(Core::PDFObjectInt(std::stoi(b.substr(0, b.size() - 1))));
                dictionary.Set("D", array);
                continue;
            }
            keys >> value;
            if (value[0] == '/')
                dictionary.Set(key.substr(1), Core::PDFObjectName(value.substr(1)));
            else
                dictionary.Set(key.substr(1), Core::PDFObjectInt(std::stoi(value)));
        }
        // Skips the four characters of " ID " in front and leaves off the three of " EI" at the
        // end. For the mask exactly its two bytes remain.
        const std::string data = source.substr(id + 4, source.size() - id - 4 - 3);
        auto image = Core::LoadInlineImage(dictionary, data, document.GetFile(), resources);
        ASSERT_TRUE(image && image->HasSamples());
        Core::CMemory_Output_Buffer out(4096);
        // The output has to be a complete inline image from BI to EI, because it is pasted into
        // the copy's content where the source text stood.
        ASSERT_TRUE(Core::WriteInlineImage(out, *image, resources));
        rewritten.push_back(out.GetString());
    }
    // Filters are listed in decoding order: hex first, then Flate. Hex digits include E but not I,
    // so the written data cannot hold an early "EI".
    EXPECT_NE(rewritten[0].find("/F[/AHx/Fl]"), std::string::npos);
    const std::string copy = page("copy.pdf", rewritten[0], rewritten[1]);
    ASSERT_EQ(Shell("pdftoppm -r 72 " + Quote(original) + " " + Quote(Path("a")) + " && pdftoppm -r 72 " + Quote(copy)
                  + " " + Quote(Path("b"))),
        0);
    const Bytes a = ReadBytes(Path("a-1.ppm")), b = ReadBytes(Path("b-1.ppm"));
    // Two missing renderings would compare equal, so one must be shown to exist.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST_F(ImagesOracle, ResavedInlineImagesRenderAsTheOriginal)
{
    // RGB samples holding "EI" and white space (in hex: the reader ends
    // unfiltered data at the first "EI" before white space), a 1-bit image
    // with /Decode, an 8-bit grey image in binary and an Indexed one, all
    // inline.
    const std::string hex = RgbWithEiInHex();
    // A line feed at every fifth byte puts plenty of white space into the binary data. Yet "EI"
    // cannot occur: after E, 69, comes either a line feed or 69 + 7 = 76, never I, 73. The data
    // therefore does not end early.
    std::string grey;
    for (int i = 0; i < 32 * 24; ++i)
        grey += char(i % 5 == 0 ? '\n' : i * 7);
    // In the last image the byte 0x1B is 00 01 10 11, so its four pixels pick palette entries 0 to
    // 3 in turn: red, green, blue and yellow.
    const std::string content = "q 80 0 0 40 10 10 cm BI /W 16 /H 8 /BPC 8 /CS /RGB /F /AHx ID " + hex
        + "> EI Q q 40 0 0 20 10 60 cm BI /W 8 /H 2 /BPC 1 /CS /G /D [1 0] ID \xF0\x0F EI Q"
          " q 30 0 0 20 60 60 cm BI /W 32 /H 24 /BPC 8 /CS /G ID "
        + grey
        + " EI Q q 20 0 0 20 10 80 cm BI /W 4 /H 1 /BPC 2 /CS [/I /RGB 3 <ff000000ff000000ffffff00>] ID \x1B EI Q";
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R/Resources<<>>>>");
    writer.Object(4, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream");
    const std::string original = writer.Write(Path("inline.pdf"), "/Root 1 0 R");
    const std::string copy = Path("inline-copy.pdf");
    const auto [out, status] = Capture(kProbe + " resave " + Quote(original) + " " + Quote(copy));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out.find("kept"), std::string::npos) << out;
    EXPECT_EQ(Shell("qpdf --check " + Quote(copy) + " >/dev/null"), 0);
    const std::vector<std::string> images = ProbeList(original);
    // Fixes the number of images read from the original before the copy is held against it, so a
    // reader that finds none cannot pass.
    EXPECT_EQ(images.size(), 4u);
    EXPECT_EQ(ProbeList(copy), images);
    // 144 pixels per inch is two pixels per point, so the page renders at 200 x 200.
    ASSERT_EQ(Shell("pdftoppm -r 144 " + Quote(original) + " " + Quote(Path("a")) + " && pdftoppm -r 144 " + Quote(copy)
                  + " " + Quote(Path("b"))),
        0);
    const Bytes a = ReadBytes(Path("a-1.ppm")), b = ReadBytes(Path("b-1.ppm"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST_F(ImagesOracle, OptimizedSaveDownsamplesImagesAboveTheThreshold)
{
    // A JPEG and a Flate RGB image drawn at 300 pixels per inch, and a grey
    // one drawn at 200 (below the threshold). The Flate image is noise: a
    // smaller image must also make a shorter stream, or the save keeps the
    // stream it has.
    WriteBytes(Path("photo.ppm"), EncodePnm(TestPicture(600, 450, 3)));
    Pnm noise = TestPicture(400, 300, 3);
    // A fixed seed makes the same noise in each run. The unsigned arithmetic wraps at 2^32 by
    // definition, and the sample comes from bits 16 to 23 because the low bits of such a generator
    // repeat after short periods.
    uint32_t seed = 12345;
    for (uint8_t& sample : noise.samples) {
        seed = seed * 1103515245u + 12345u;
        sample = uint8_t(seed >> 16);
    }
    WriteBytes(Path("flat.ppm"), EncodePnm(noise));
    WriteBytes(Path("low.pgm"), EncodePnm(TestPicture(100, 80, 1)));
    ASSERT_EQ(Shell("cjpeg -outfile " + Quote(Path("photo.jpg")) + " " + Quote(Path("photo.ppm"))), 0);
    ASSERT_EQ(Shell("pnmtopng " + Quote(Path("flat.ppm")) + " > " + Quote(Path("flat.png")) + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("pnmtopng " + Quote(Path("low.pgm")) + " > " + Quote(Path("low.png")) + " 2>/dev/null"), 0);
    // The -s option sets the drawn resolution for a whole run of img2pdf, so the two resolutions
    // need two runs. qpdf then joins the results: pages 1 and 2 at 300 per inch, page 3 at 200.
    ASSERT_EQ(Shell("img2pdf -s 300dpix300dpi " + Quote(Path("photo.jpg")) + " " + Quote(Path("flat.png")) + " -o "
                  + Quote(Path("high.pdf")) + " 2>/dev/null && img2pdf -s 200dpix200dpi " + Quote(Path("low.png"))
                  + " -o " + Quote(Path("low.pdf")) + " 2>/dev/null && qpdf --empty --pages " + Quote(Path("high.pdf"))
                  + " " + Quote(Path("low.pdf")) + " -- " + Quote(Path("in.pdf"))),
        0);
    // "PAGE WIDTH HEIGHT ENCODING" for each image pdfimages lists.
    const auto list = [](const std::string& pdf) {
        // Keeps the encoding column, which PdfimagesList drops, and leaves out the object number,
        // so a save may renumber objects without upsetting the comparison.
        const auto [text, status] = Capture("pdfimages -list " + Quote(pdf));
        EXPECT_EQ(status, 0);
        std::vector<std::string> rows;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string page, num, type, width, height, color, comp, bpc, enc;
            fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
            if (type == "image")
                rows.push_back(page + " " + width + " " + height + " " + enc);
        }
        return rows;
    };
    // Confirms the starting sizes and encodings; without them the results below would say nothing
    // about the save.
    ASSERT_EQ(list(Path("in.pdf")), (std::vector<std::string>{"1 600 450 jpeg", "2 400 300 image", "3 100 80 image"}));
    // Going from 300 to 150 per inch halves both sides: 600 x 450 becomes 300 x 225 and 400 x 300
    // becomes 200 x 150. The grey image, at 200, is under the threshold of 225 and keeps its size
    // and also its encoding, whichever compression is asked for.
    const struct {
        const char* compression;
        std::vector<std::string> expected;
    } cases[] = {
        {"0", {"1 300 225 jpeg", "2 200 150 image", "3 100 80 image"}}, // each keeps its filter
        {"2", {"1 300 225 jpeg", "2 200 150 jpeg", "3 100 80 image"}},
        {"1", {"1 300 225 jpx", "2 200 150 jpx", "3 100 80 image"}},
    };
    for (const auto& c : cases) {
        const std::string out = Path(std::string("out-") + c.compression + ".pdf");
        // The two numbers are the resolution to reduce to, 150, and the threshold, 225; the last
        // argument selects the compression of the table above.
        const auto [text, status] = Capture(kProbe + " resave " + Quote(Path("in.pdf")) + " " + Quote(out)
            + " --optimize-images 150 225 " + c.compression);
        ASSERT_EQ(status, 0) << text;
        EXPECT_EQ(list(out), c.expected) << "compression " << c.compression;
        EXPECT_EQ(Shell("qpdf --check " + Quote(out) + " >/dev/null"), 0) << "compression " << c.compression;
    }
    // Pages nobody changed keep their content; their images are still
    // downsampled by the resolution that content draws them at.
    const std::string kept = Path("out-kept.pdf");
    const auto [text, status] = Capture(kProbe + " resave " + Quote(Path("in.pdf")) + " " + Quote(kept)
        + " --optimize-images 150 225 0 --keep-content");
    ASSERT_EQ(status, 0) << text;
    // The first case also uses compression 0, so keeping the page content must not change what
    // happens to the images.
    EXPECT_EQ(list(kept), cases[0].expected);
    EXPECT_EQ(Shell("qpdf --check " + Quote(kept) + " >/dev/null"), 0);
}

} // namespace
