// Images built and cropped through the write entries, saved and judged by
// poppler (pdftoppm, pdfimages), qpdf and pikepdf.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Saves and then closes the document, so doc is unusable afterwards. The tests release their
// handles before they come here.
void Save(PDDoc doc, const std::filesystem::path& out)
{
    // Kept in a variable because params holds a bare pointer into it, which must stay valid until
    // the save call returns.
    const std::u16string path = Wide(out.string());
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, path.c_str(), nullptr, nullptr, nullptr};
    // An EXPECT and not an ASSERT, so that the document is closed even when saving fails.
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), PD_OK);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
}

// Saves and closes the document, checks the file with qpdf and answers what
// `script` (run by pikepdf's Python with the file as its argument) prints.
std::string SaveCheckAndRead(PDDoc doc, const std::filesystem::path& out, const std::string& script)
{
    // The document has to be saved and closed first, since the tools below read the finished file
    // and not the open document.
    Save(doc, out);
    // qpdf also ends with a nonzero status when it has just warnings, so the file must pass
    // without any.
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + ShellQuote(out) + " >/dev/null"), 0);
    const auto file = out.parent_path() / "read.py";
    // The unnamed stream is destroyed at the end of this statement, which writes the script out
    // and closes it before Python opens it.
    std::ofstream(file) << script;
    return Output("/usr/bin/python3 " + ShellQuote(file) + " " + ShellQuote(out));
}

// The first page rendered by pdftoppm at 72 dpi, as rows of RGB bytes.
struct Picture {
    int width = 0;
    int height = 0;
    // Three bytes per pixel, row after row from the top, with no padding between rows.
    std::string pixels;
    // Answers the colour at x, y counted from the top left, the other way up from PDF page
    // coordinates.
    std::array<int, 3> At(int x, int y) const
    {
        // In a picture 200 wide, pixel (75, 10) starts at byte (10 * 200 + 75) * 3 = 6225.
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        // A short or missing picture gives -1 in each channel instead of reading past the end.
        // Near turns that down for the colours tested here, as each has a channel of at least 128.
        if (at + 2 >= pixels.size()) {
            return {-1, -1, -1};
        }
        // Plain char may be signed, in which case a byte of 200 would turn into -56 without the
        // casts.
        return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
            static_cast<unsigned char>(pixels[at + 2])};
    }
};

Picture Render(const std::filesystem::path& pdf)
{
    // Given without its extension: with -singlefile pdftoppm adds .ppm and no page number, which
    // is the name opened below.
    const auto ppm = pdf.parent_path() / "page";
    EXPECT_EQ(docgraphtest::Run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(ppm)), 0);
    std::ifstream in(ppm.string() + ".ppm", std::ios::binary);
    Picture picture;
    std::string magic;
    int depth = 0;
    in >> magic >> picture.width >> picture.height >> depth;
    // One whitespace byte separates the header from the pixels. Exactly one is taken, because the
    // first pixel bytes may themselves look like whitespace.
    in.get();
    picture.pixels.assign(std::istreambuf_iterator<char>(in), {});
    // If no file was written the magic stays empty, so the failure is reported here as well as by
    // the colour checks.
    EXPECT_EQ(magic, "P6");
    return picture;
}

// Within `tolerance` of `expected` in every channel: images may be saved
// with a lossy encoder.
::testing::AssertionResult Near(std::array<int, 3> actual, std::array<int, 3> expected, int tolerance = 24)
{
    for (size_t i = 0; i < 3; ++i) {
        // The limit itself is allowed: with 24, a green of 160 passes from 136 to 184. One channel
        // too far off is enough to fail, and the message then gives the whole colour.
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got " << actual[0] << "," << actual[1] << "," << actual[2]
                                                 << " for " << expected[0] << "," << expected[1] << "," << expected[2];
        }
    }
    return ::testing::AssertionSuccess();
}

// The handle belongs to the caller, who must release it before the document is closed; there is no
// fixture here to do so.
PDEColorSpace Space(PDDoc doc, bool rgb)
{
    PDEColorSpace space = nullptr;
    EXPECT_EQ(rgb ? HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetDeviceRGB)(doc, &space)
                  : HFT_PDE_READ(PDEReadTable(), PDEColorSpaceGetDeviceGray)(doc, &space),
        PD_OK);
    return space;
}

// A new image XObject; `pixel(x, y)` gives the bytes of each pixel.
template <class Pixel>
PDEXObject NewImage(PDDoc doc, int32_t width, int32_t height, int32_t bits, bool rgb, Pixel&& pixel)
{
    const PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, width, height, bits};
    PDEColorSpace space = Space(doc, rgb);
    PDEXObject image = nullptr;
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&attrs, space, &image), PD_OK);
    // The image stays usable without this handle, so it is released as soon as the image exists.
    ReleaseHandle(space);
    uint8_t* samples = nullptr;
    // A new image has no samples until this call creates them.
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSamples)(image, &samples), PD_OK);
    // Bytes are written one after another with no padding at the end of a row, which suits the
    // 8-bit images made here. pixel must return one byte per component, three for RGB and one for
    // gray; more would run past the buffer.
    for (int32_t y = 0; y < height && samples != nullptr; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (uint8_t value : pixel(x, y)) {
                *samples++ = value;
            }
        }
    }
    return image;
}

// Adds an element for `image` drawn through `matrix` at the end of the
// page's content; the element handle is released.
void Place(PDPage page, PDEElement element, const PDEMatrix& matrix)
{
    // The ASSERT macros leave this function alone and not the calling test, so a failure here is
    // recorded and the test goes on to its later checks.
    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDPageGetContent)(page, &content), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEElementSetMatrix)(element, &matrix), PD_OK);
    int32_t count = -1;
    // The number of elements is also the index just past the last one, so the new element is drawn
    // over those already there.
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEContentGetNumElems)(content, &count), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEContentAddElem)(content, count, element), PD_OK);
    // Just the content handle is released here. The element's handle stays with the caller, and
    // each test releases it after this call.
    ReleaseHandle(content);
}

// A new empty document, the library started.
PDDoc NewDocument()
{
    // These tests have no fixture, so starting the library is done here. The result may be null,
    // and callers check it before going on.
    InitLibrary();
    PDDoc doc = nullptr;
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc), PD_OK);
    return doc;
}

PDPage NewPage(PDDoc doc, float width, float height)
{
    // The upper edge comes before the lower one: the second value is the height and the last is 0,
    // with the origin at the lower left corner.
    const SLRectF media{0, height, width, 0};
    PDPage page = nullptr;
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreatePage)(doc, -1, &media, &page), PD_OK);
    return page;
}

// Red, green, blue and black, each 50 columns wide. The outer two are far from white, so either
// one showing where the page should be blank is noticed.
std::vector<uint8_t> Band(int32_t x)
{
    if (x < 50) {
        return {255, 0, 0};
    }
    if (x < 100) {
        return {0, 160, 0};
    }
    if (x < 150) {
        return {0, 0, 255};
    }
    return {0, 0, 0};
}

// A 200 x 100 image of four vertical bands; its middle half, cut out
// through the tables and placed where it was, is all that shows.
TEST(ImageWriteOracle, ACroppedMiddleHalfRendersAsTheMiddleHalf)
{
    const auto folder = ScratchFolder("ImageWriteCropped");
    PDDoc doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    PDPage page = NewPage(doc, 200, 100);
    // The colour depends on the column alone; the row is not used.
    PDEXObject image = NewImage(doc, 200, 100, 8, true, [](int32_t x, int32_t) { return Band(x); });
    PDEElement whole = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(image, &whole), PD_OK);
    // The whole image is never added to the page. It needs its matrix because the cropped
    // element's place is worked out from it.
    const PDEMatrix full{200, 0, 0, 100, 0, 0};
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEElementSetMatrix)(whole, &full), PD_OK);
    const PDEImageCropRect middle{50, 0, 150, 100};
    PDEElement cropped = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateCropped)(whole, &middle, &cropped), PD_OK);
    // Read back instead of written by hand, so the rendering below judges the matrix the crop
    // entry computed. For columns 50 to 149 the picture should be 100 wide and start at x = 50.
    PDEMatrix placed{};
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEElementGetMatrix)(cropped, &placed), PD_OK);
    Place(page, cropped, placed);
    // Each handle is released before Save, which closes the document.
    ReleaseHandle(cropped);
    ReleaseHandle(whole);
    ReleaseHandle(image);
    ReleaseHandle(page);
    const auto out = folder / "cropped.pdf";
    Save(doc, out);

    EXPECT_EQ(docgraphtest::Run("qpdf --check " + ShellQuote(out) + " >/dev/null"), 0);
    // The first two lines of the listing are headings; columns 4 and 5 are width and height. A
    // single line of 100 100 shows that the full 200 x 100 picture was not saved along with the
    // crop.
    EXPECT_EQ(Output("pdfimages -list " + ShellQuote(out) + " | awk 'NR>2 {print $4, $5}'"), "100 100\n");
    const Picture picture = Render(out);
    // At 72 dpi one point is one pixel, so positions in the picture match page units.
    ASSERT_EQ(picture.width, 200);
    for (int y : {10, 50, 90}) {
        // The four columns tested lie in the middle of the four bands, away from edges that
        // smoothing or lossy encoding could blur.
        EXPECT_TRUE(Near(picture.At(25, y), {255, 255, 255})) << "left quarter stays blank";
        EXPECT_TRUE(Near(picture.At(75, y), {0, 160, 0}));
        EXPECT_TRUE(Near(picture.At(125, y), {0, 0, 255}));
        EXPECT_TRUE(Near(picture.At(175, y), {255, 255, 255})) << "right quarter stays blank";
    }
}

// An image made from nothing, filled through its sample buffer and placed
// on a page: poppler draws its pixels and lists its size, depth and colour.
TEST(ImageWriteOracle, AnImageFilledThroughItsSamplesIsDrawnAndListed)
{
    const auto folder = ScratchFolder("ImageWriteFilled");
    PDDoc doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    PDPage page = NewPage(doc, 100, 100);
    // Top half yellow, bottom half dark blue.
    PDEXObject image = NewImage(doc, 20, 10, 8, true, [](int32_t, int32_t y) {
        // Row 0 is the top of the picture, so rows 0 to 4 are the yellow half.
        return y < 5 ? std::vector<uint8_t>{255, 220, 0} : std::vector<uint8_t>{0, 0, 128};
    });
    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(image, &element), PD_OK);
    // Stretches the 20 x 10 picture over the whole 100 x 100 page.
    Place(page, element, PDEMatrix{100, 0, 0, 100, 0, 0});
    ReleaseHandle(element);
    // A gray image beside it, to see the colour family listed.
    PDEXObject gray = NewImage(doc, 8, 4, 8, false, [](int32_t, int32_t) { return std::vector<uint8_t>{128}; });
    PDEElement grayElement = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(gray, &grayElement), PD_OK);
    // Added second, so it covers the lower left 10 x 10 corner of the large picture.
    Place(page, grayElement, PDEMatrix{10, 0, 0, 10, 0, 0});
    ReleaseHandle(grayElement);
    ReleaseHandle(gray);
    ReleaseHandle(image);
    ReleaseHandle(page);
    const auto out = folder / "filled.pdf";
    Save(doc, out);

    EXPECT_EQ(docgraphtest::Run("qpdf --check " + ShellQuote(out) + " >/dev/null"), 0);
    // Columns 4 to 8 are width, height, colour, components and bits per component. The images are
    // listed in the order they were placed.
    EXPECT_EQ(Output("pdfimages -list " + ShellQuote(out) + " | awk 'NR>2 {print $4, $5, $6, $7, $8}'"),
        "20 10 rgb 3 8\n8 4 gray 1 8\n");
    const Picture picture = Render(out);
    EXPECT_TRUE(Near(picture.At(50, 20), {255, 220, 0}));
    EXPECT_TRUE(Near(picture.At(50, 80), {0, 0, 128}));
    // Row 95 from the top is about five points above the lower edge, inside the small gray square.
    EXPECT_TRUE(Near(picture.At(5, 95), {128, 128, 128}));
}

// Masks, soft mask with Matte, colour key, intent and Decode set through
// the tables are what pikepdf reads from the saved file.
TEST(ImageWriteOracle, MasksColourKeyAndMatteAreSaved)
{
    const auto folder = ScratchFolder("ImageWriteMasks");
    PDDoc doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    PDPage page = NewPage(doc, 100, 100);
    // The red values are 0, 60, 120 and 180 across the four columns, all within a byte, while
    // green 30 and blue 200 do not change.
    const auto rgb = [](int32_t x, int32_t) { return std::vector<uint8_t>{uint8_t(x * 60), 30, 200}; };
    // Matte holds one value per colour component: a gray image and its mask.
    PDEXObject withSoft =
        NewImage(doc, 4, 4, 8, false, [](int32_t x, int32_t) { return std::vector<uint8_t>{uint8_t(x * 60)}; });
    PDEXObject soft =
        NewImage(doc, 4, 4, 8, false, [](int32_t x, int32_t) { return std::vector<uint8_t>{uint8_t(x * 80)}; });
    const float matte[1] = {0.25f};
    // Matte goes on the mask and not on the image that uses it; the script accordingly looks for
    // it under /SMask.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMatte)(soft, matte), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetSMask)(withSoft, soft), PD_OK);

    PDEXObject keyed = NewImage(doc, 4, 4, 8, true, rgb);
    // Pairs of lowest and highest value for red, green and blue. The first column, (0, 30, 200),
    // lies within all three ranges; the second, with red 60, does not.
    const int32_t key[6] = {0, 10, 20, 40, 190, 210};
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetColorKeyMask)(keyed, key), PD_OK);
    // Intent 3 is saved as AbsoluteColorimetric. The images left alone keep the default 1, saved
    // as RelativeColorimetric.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetIntent)(keyed, 3), PD_OK);
    // Reverses red and leaves green and blue as they are, so the list differs from the default and
    // has to appear in the file.
    const float decode[6] = {1, 0, 0, 1, 0, 1};
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetDecode)(keyed, decode), PD_OK);
    // New images interpolate unless told otherwise, so turning it off is the change that can be
    // seen.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetInterpolate)(keyed, 0), PD_OK);

    PDEXObject masked = NewImage(doc, 4, 4, 8, true, rgb);
    // An image mask of 8 x 2 at 1 bit, one byte to a row.
    const PDEImageAttrs maskAttrs{sizeof(PDEImageAttrs), 1, {}, 8, 2, 1};
    PDEColorSpace gray = Space(doc, false);
    PDEXObject stencil = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreateXObject)(&maskAttrs, gray, &stencil), PD_OK);
    ReleaseHandle(gray);
    uint8_t* bits = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSamples)(stencil, &bits), PD_OK);
    ASSERT_NE(bits, nullptr);
    // The left half of the first row and the right half of the second are ones.
    bits[0] = 0xF0;
    bits[1] = 0x0F;
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMask)(masked, stencil), PD_OK);

    // Pictures 30 wide are placed 33 apart, at 0, 33 and 66, so they do not overlap. The two masks
    // are not placed; they reach the file through the images that use them.
    float x = 0;
    for (PDEXObject image : {withSoft, keyed, masked}) {
        PDEElement element = nullptr;
        ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageCreate)(image, &element), PD_OK);
        Place(page, element, PDEMatrix{30, 0, 0, 30, x, 0});
        ReleaseHandle(element);
        x += 33;
    }
    // Released before saving: the placed images and their masks must survive without these
    // handles.
    for (PDEXObject handle : {withSoft, soft, keyed, masked, stencil}) {
        ReleaseHandle(handle);
    }
    ReleaseHandle(page);
    // The script prints one line per image, its parts joined in a fixed order. The checks search
    // within the listing, so they do not depend on the names the saved images were given.
    const std::string listing = SaveCheckAndRead(doc, folder / "masks.pdf", R"(import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
names = sorted(page.Resources.XObject.keys())
images = [page.Resources.XObject[n] for n in names]
for im in images:
    out = []
    if '/SMask' in im:
        s = im.SMask
        out.append('smask %d %s' % (int(s.Width), [float(v) for v in s.get('/Matte', [])]))
    if '/Mask' in im:
        m = im.Mask
        if isinstance(m, pikepdf.Array):
            out.append('key %s' % [int(v) for v in m])
        else:
            out.append('mask %d %d %s' % (int(m.Width), int(m.Height), bool(m.ImageMask)))
    if '/Decode' in im:
        out.append('decode %s' % [float(v) for v in im.Decode])
    out.append('intent %s interpolate %s' % (im.get('/Intent'), bool(im.get('/Interpolate', False))))
    print('; '.join(out))
)");
    // The intent directly after the smask part shows that this image has neither a /Mask nor a
    // /Decode entry.
    EXPECT_NE(listing.find("smask 4 [0.25]; intent /RelativeColorimetric interpolate True"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("key [0, 10, 20, 40, 190, 210]; decode [1.0, 0.0, 0.0, 1.0, 0.0, 1.0]; "
                           "intent /AbsoluteColorimetric interpolate False"),
        std::string::npos)
        << listing;
    // The width, height and mask flag are those the stencil was created with.
    EXPECT_NE(listing.find("mask 8 2 True"), std::string::npos) << listing;
}

// A loaded image whose soft mask is given the Matte it already has keeps
// that mask's stream as it was read; the image given a new intent and the
// inline image asked to interpolate are written anew.
TEST(ImageWriteOracle, OnlyRealChangesRewriteALoadedImage)
{
    InitLibrary();
    const auto folder = ScratchFolder("ImageWriteLoaded");
    const auto in = folder / "in.pdf";
    // /Length covers the data alone, without the newlines around it.
    const auto stream = [](const std::string& dictionary, const std::string& data) {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    // Two pictures: /Im drawn through Do, then an inline image of two gray samples, 0x40 and 0xC0.
    const std::string content = "q 50 0 0 50 0 0 cm /Im Do Q q 20 0 0 20 60 60 cm BI /W 2 /H 1 /BPC 8 /CS /G ID "
                                "\x40\xC0\nEI Q";
    // The references count the list from 1, so the image is object 5 and its soft mask object 6.
    // The mask already has the Matte value used below.
    WriteObjects(in,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im 5 0 R "
            ">> >> /Contents 4 0 R >>",
            stream("", content),
            stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                   "/ColorSpace /DeviceGray /SMask 6 0 R",
                "a"),
            stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                   "/ColorSpace /DeviceGray /Matte [0.5]",
                "z")});
    PDDoc doc = nullptr;
    ASSERT_EQ(OpenFile(in, &doc), PD_OK);
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, 0, &page), PD_OK);
    PDEContent content_ = nullptr;
    // Content that can be edited is asked for here, since the changes made through it have to
    // reach the saved file.
    ASSERT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDPageGetContent)(page, &content_), PD_OK);
    PDEElement element = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEContentGetElem)(content_, 0, &element), PD_OK);
    PDEXObject image = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetXObject)(element, &image), PD_OK);
    PDEXObject soft = nullptr;
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEImageGetSMask)(image, &soft), PD_OK);
    ASSERT_NE(soft, nullptr);
    // Equal to the /Matte [0.5] in the file, so this call succeeds but must not count as a change.
    const float same[1] = {0.5f};
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetMatte)(soft, same), PD_OK);
    // A real change, from no stated intent to 2, saved as Saturation.
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEImageSetIntent)(image, 2), PD_OK);
    PDEElement inlineImage = nullptr;
    // Element 1 is the inline image; element 0 is the Do before it.
    ASSERT_EQ(HFT_PDE_READ(PDEReadTable(), PDEContentGetElem)(content_, 1, &inlineImage), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(PDEWriteTable(), PDEInlineImageSetInterpolate)(inlineImage, 1), PD_OK);
    // The size field is zero here too, and the record is filled in all the same.
    PDEImageAttrs attrs{0, 0, {}, 0, 0, 0};
    EXPECT_EQ(HFT_PDE_READ(PDEReadTable(), PDEInlineImageGetAttrs)(inlineImage, &attrs), PD_OK);
    EXPECT_EQ(attrs.width, 2);
    EXPECT_EQ(attrs.imageMask, 0);
    // The handles have different types, and a braced list needs a single one, hence the casts.
    // They are released in the reverse of the order they were obtained, before the document is
    // closed.
    for (void* handle : {static_cast<void*>(inlineImage), static_cast<void*>(soft), static_cast<void*>(image),
             static_cast<void*>(element), static_cast<void*>(content_), static_cast<void*>(page)}) {
        ReleaseHandle(handle);
    }
    // The mask must come back without an /Interpolate entry, which a newly made image would carry,
    // and with its one byte z. The page content may be saved as one stream or as an array, so the
    // script joins the parts before it looks for the short inline key /I.
    EXPECT_EQ(SaveCheckAndRead(doc, folder / "out.pdf", R"(import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
xobjects = page.Resources.XObject
im = xobjects[sorted(xobjects.keys())[0]]
print('intent', im.get('/Intent'))
print('mask kept', '/Interpolate' not in im.SMask, im.SMask.read_bytes() == b'z')
data = b''.join(c.read_bytes() for c in (page.Contents if isinstance(page.Contents, pikepdf.Array) else [page.Contents]))
print('inline interpolates', b'/I true' in data)
)"),
        "intent /Saturation\nmask kept True True\ninline interpolates True\n");
}

} // namespace
