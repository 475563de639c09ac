/*
 * Converts between inline images in page content and Image objects. Loading reads the dictionary
 * into an Image without samples, wraps the raw data in a temporary stream and lets
 * DecodeImageSamples run the filters and move the result into the image. Writing goes the other
 * way: the stored samples are deflated, hex-encoded and put between the BI, ID and EI operators.
 * Both directions use the page to match colour spaces with resource names.
 */
#include "graphics/InlineImage.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "filters/Codecs.h"
#include "filters/DecodeLimits.h"
#include "graphics/ImageEncoding.h"
#include "streams/FilterChain.h"
#include "filters/Flate_Filter.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <climits>
#include <memory>

namespace Core {
namespace {

const PDFObject* Entry(const PDFObjectDictionary& dictionary, const char* abbreviation, const char* name)
{
    // The abbreviated key wins when a dictionary holds both spellings.
    const PDFObject* value = abbreviation ? dictionary.Get(abbreviation) : nullptr;
    return value ? value : dictionary.Get(name);
}

int32_t IntegerOr(const PDFObject* value, int32_t fallback)
{
    // A real number such as 8.0 is not accepted as an integer and gives the fallback; integers
    // outside the 32-bit range are clamped to its ends.
    if (!value || value->GetType() != EPOT_Int)
        return fallback;
    const int64_t v = GetIntegerValue(value);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

bool FlagOr(const PDFObject* value, bool fallback)
{
    const auto* flag = PDFObjectCast<PDFObjectBool>(value);
    return flag ? flag->GetValue() : fallback;
}

std::shared_ptr<ColorSpace> DeviceSpace(const std::string& name)
{
    if (name == "G" || name == "DeviceGray")
        return ColorSpaceDeviceGray::Get();
    if (name == "RGB" || name == "DeviceRGB")
        return ColorSpaceDeviceRgb::Get();
    if (name == "CMYK" || name == "DeviceCMYK")
        return ColorSpaceDeviceCmyk::Get();
    // Null is not an error here: ColorSpaceEntry then looks the name up in the page's resources.
    return nullptr;
}

std::shared_ptr<ColorSpace> ColorSpaceEntry(const PDFObject* value, PageRepository& page)
{
    // A missing entry means DeviceGray, while an entry that cannot be resolved gives null, which
    // makes LoadInlineImage give up. Device names are tried before the page's resources, so a
    // resource named "RGB" is never reached.
    if (!value)
        return ColorSpaceDeviceGray::Get();
    if (const auto* name = PDFObjectCast<PDFObjectName>(value)) {
        if (auto device = DeviceSpace(name->GetValue()))
            return device;
        return std::dynamic_pointer_cast<ColorSpace>(page.GetResource(name->GetValue(), ResourceKind::ColorSpace));
    }
    if (PDFObjectCast<PDFObjectArray>(value)) {
        // The repository is given a copy to work on because the dictionary entry is const; the
        // copy is freed on return.
        std::unique_ptr<PDFObject> copy(value->Clone());
        return page.GetRepository().GetColorSpace(copy.get(), nullptr);
    }
    return nullptr;
}

int32_t IntentOf(const PDFObject* value)
{
    const auto* name = PDFObjectCast<PDFObjectName>(value);
    if (!name)
        return 1;
    const std::string& v = name->GetValue();
    // 1 stands for RelativeColorimetric and also serves a missing or unknown intent.
    return v == "Perceptual" ? 0 : v == "Saturation" ? 2 : v == "AbsoluteColorimetric" ? 3 : 1;
}

} // namespace

// Null means an unusable size or colour space. The result of the decode is not passed on, so a
// returned image does not prove that its data could be decoded.
std::shared_ptr<Image> LoadInlineImage(const PDFObjectDictionary& dictionary, const std::string& data, PDFFile& file,
    PageRepository& page)
{
    const bool imageMask = FlagOr(Entry(dictionary, "IM", "ImageMask"), false);
    const int32_t width = IntegerOr(Entry(dictionary, "W", "Width"), 0);
    const int32_t height = IntegerOr(Entry(dictionary, "H", "Height"), 0);
    if (width <= 0 || height <= 0)
        return nullptr;
    // A mask is one bit of grey per pixel whatever its /BPC and /CS entries say.
    const int32_t bits = imageMask ? 1 : IntegerOr(Entry(dictionary, "BPC", "BitsPerComponent"), 1);
    std::shared_ptr<ColorSpace> colorSpace =
        imageMask ? ColorSpaceDeviceGray::Get() : ColorSpaceEntry(Entry(dictionary, "CS", "ColorSpace"), page);
    if (!colorSpace || colorSpace->GetComponentCount() <= 0)
        return nullptr;
    Image::DecodePairs decode;
    if (const auto* array = PDFObjectCast<PDFObjectArray>(Entry(dictionary, "D", "Decode"))) {
        // Takes the numbers two at a time: [0 1 0] gives the single pair (0, 1), since the last
        // number has no partner. A pair with a non-number in it is dropped whole.
        for (size_t i = 0; i + 1 < array->GetCount(); i += 2) {
            const PDFObject* lo = array->Get(i);
            const PDFObject* hi = array->Get(i + 1);
            if (lo && hi && lo->IsNumber() && hi->IsNumber())
                decode.emplace_back(GetNumberValue(lo), GetNumberValue(hi));
        }
    }
    auto image = std::make_shared<Image>(width, height, bits, std::move(colorSpace), std::move(decode),
        IntentOf(dictionary.Get("Intent")), imageMask, FlagOr(Entry(dictionary, "I", "Interpolate"), false));
    if (image->GetDataSize() <= 0)
        return image;

    // A stream of the data with the inline filter entries (the chain takes
    // the abbreviated filter names) and the height for a fax decoder's rows.
    PDFObjectDictionary streamEntries;
    if (const PDFObject* filter = Entry(dictionary, "F", "Filter"))
        streamEntries.Set("Filter", *filter);
    if (const PDFObject* parms = Entry(dictionary, "DP", "DecodeParms"))
        streamEntries.Set("DecodeParms", *parms);
    streamEntries.Set("Height", PDFObjectInt(height));
    PDFObjectStream stream(streamEntries);
    // Stream lengths are 32-bit, so longer data is cut at INT32_MAX instead of wrapping to a
    // negative length.
    stream.SetData(reinterpret_cast<const uint8_t*>(data.data()), int32_t(std::min<size_t>(data.size(), INT32_MAX)));
    // PDF encrypts a content stream as a whole, so inline data has no encryption of its own to
    // undo.
    stream.SetLoadState(ESLS_Decrypted);
    DecodeImageSamples(stream, file, *image);
    return image;
}

bool DecodeImageSamples(PDFObjectStream& stream, PDFFile& file, Image& image)
{
    ReadLockGuard<PDFFile> reading(file);
    // Holding the old space keeps its address from being reused, so the pointer comparison after
    // decoding reliably shows whether the component check replaced it.
    const std::shared_ptr<ColorSpace> before = image.GetColorSpace();
    if (!DecodeStreamFilters(stream, &file, ImageComponentCheck(&image)))
        return false;
    // The /Decode pairs were written for the components of the old space and would map the samples
    // of the new one wrongly.
    if (image.GetColorSpace() != before)
        image.ClearDecodeArray();
    // A stream that can read its data again hands the decoded bytes over
    // rather than keeping them beside a copy: a large image is then held
    // once.
    if (!stream.IsMemoryResident() && stream.GetData() && stream.GetDataLength() >= image.GetDataSize()) {
        // The length is read while the stream still holds the data. If the image does not adopt
        // the buffer, it goes back into the stream with this length, and the copy at the end uses
        // it.
        const int32_t length = stream.GetDataLength();
        std::unique_ptr<uint8_t[]> data = stream.TakeData();
        if (image.AdoptSamples(data, length)) {
            stream.FreeData();
            return true;
        }
        stream.SetData(std::move(data), length);
    }
    // Also reached when the decoded data is shorter than the image needs or the stream exists in
    // memory only.
    return image.FillSamples(stream.GetData(), stream.GetData() ? stream.GetDataLength() : 0);
}

// Each step that can fail comes before the first write, so a false return leaves `out` untouched.
bool WriteInlineImage(OutputBuffer& out, Image& image, PageRepository& page)
{
    const std::shared_ptr<ColorSpace> space = image.GetColorSpace();
    const uint8_t* samples = image.GetSamples(Image::kRead);
    if (!samples || (!space && !image.IsImageMask()))
        return false;
    std::string colorSpaceName;
    if (!image.IsImageMask()) {
        switch (space->GetFamily()) {
        case ColorSpace::DeviceGray: colorSpaceName = "/G"; break;
        case ColorSpace::DeviceRgb: colorSpaceName = "/RGB"; break;
        case ColorSpace::DeviceCmyk: colorSpaceName = "/CMYK"; break;
        default: {
            // A space that is not a device space can be written only as a name the page's
            // resources already have for it.
            const std::string name = page.GetResourceName(space);
            if (name.empty())
                return false;
            CMemory_Output_Buffer written(64);
            PDFObjectName(name).Save(written, true);
            colorSpaceName = written.GetString();
        }
        }
    }
    uint8_t* compressed = nullptr;
    int32_t compressedLength = 0;
    if (!FlateEncode(samples, image.GetDataSize(), compressed, compressedLength))
        return false;
    std::unique_ptr<uint8_t[]> compressedOwner(compressed);
    uint8_t* hex = nullptr;
    int32_t hexLength = 0;
    const bool encoded = ASCIIHexEncode(compressed, compressedLength, hex, hexLength);
    // Ownership is taken before the result is checked, so a buffer left by a failed encode is
    // freed as well.
    std::unique_ptr<uint8_t[]> hexOwner(hex);
    if (!encoded)
        return false;

    // No blanks are needed before the keys because "/" ends the preceding token: a 10 x 5 grey
    // image starts "/W 10/H 5/BPC 8/CS/G". colorSpaceName brings its own slash.
    out.WriteString("BI\n/W ");
    out.WriteInteger(image.GetWidth());
    out.WriteString("/H ");
    out.WriteInteger(image.GetHeight());
    out.WriteString("/BPC ");
    out.WriteInteger(image.GetBitsPerComponent());
    if (image.IsImageMask()) {
        out.WriteString("/IM true");
    } else {
        out.WriteString("/CS" + colorSpaceName);
        if (image.IsInterpolated())
            out.WriteString("/I true");
    }
    const Image::DecodePairs decode = image.GetDecodeArray();
    if (!decode.empty()) {
        out.WriteString("/D[");
        for (size_t i = 0; i < decode.size(); ++i) {
            if (i > 0)
                out.WriteChar(' ');
            out.WriteReal(decode[i].first);
            out.WriteChar(' ');
            out.WriteReal(decode[i].second);
        }
        out.WriteString("]");
    }
    // Filters are listed in decoding order, the reverse of the encoding above: hex first, then
    // Flate. Hex digits also keep the bytes "EI" from turning up inside the data, where a reader
    // could take them for the end.
    out.WriteString("/F[/AHx/Fl]\nID\n");
    out.WriteString(std::string(reinterpret_cast<const char*>(hex), size_t(hexLength)));
    // The end-of-data mark, so that no reader takes the "E" of "EI" for a
    // digit.
    out.WriteString(">\nEI\n");
    return true;
}

} // namespace Core
