/*
 * Reads image and form XObjects from their stream dictionaries and writes them back as new
 * streams. Loading an image gathers its entries first, then either keeps a JPEG or JPEG 2000
 * codestream for later decoding or fills in the samples at once; loading a form parses its content
 * against its own resources or those of its context. Saving first looks for grounds to hand back a
 * reference to the stored stream, and only otherwise encodes or writes anew and adds an object to
 * the file. An image's modified flag, raised by its setters and lowered by a load, steers both
 * that choice and what an unload may drop.
 */
#include "graphics/XObject.h"

#include "base/Core_Exception.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "filters/DecodeLimits.h"
#include "filters/ImageCodecs.h"
#include "streams/FilterChain.h"
#include "graphics/ImageEncoding.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"
#include "graphics/ImageConversion.h"
#include "graphics/InlineImage.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "resources/SaveOptions.h"
#include "optcontent/OCG.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Core {

namespace {

// The image XObject an entry names, through the document's repository;
// empty for anything else.
std::shared_ptr<XObjectImage> ImageEntry(Repository& repository, PDFObject* entry)
{
    std::shared_ptr<XObject> xobject = entry ? repository.GetXObject(entry, nullptr) : nullptr;
    // The kind test is what makes the static cast below valid; a form named where an image belongs
    // counts as no image.
    if (!xobject || xobject->GetXObjectKind() != XObject::Image)
        return nullptr;
    return std::static_pointer_cast<XObjectImage>(xobject);
}

// Builds a new membership object on each call that has an entry, so two XObjects naming the same
// entry do not share one. A missing entry gives null, which the writers take as nothing to store.
std::shared_ptr<OCMembership> OptionalContentEntry(Repository& repository, PDFObject* entry)
{
    if (!entry)
        return nullptr;
    auto membership = std::make_shared<OCMembership>();
    membership->Load(entry, repository, nullptr);
    return membership;
}

// Follows a reference if the entry is one, and returns fallback when the value is missing or not a
// number. Values beyond 32 bits are clamped rather than wrapped: 5000000000 becomes 2147483647.
int32_t IntegerEntry(PDFObjectStream& stream, const char* key, IPDFFile* file, int32_t fallback)
{
    const PDFObject* value = ResolveObject(stream.GetEntry(key), file);
    if (!value || !value->IsNumber())
        return fallback;
    const int64_t v = GetIntegerValue(value);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// A missing entry and one that is not a boolean both count as false.
bool BoolEntry(PDFObjectStream& stream, const char* key, IPDFFile* file)
{
    const auto* value = PDFObjectCast<PDFObjectBool>(ResolveObject(stream.GetEntry(key), file));
    return value && value->GetValue();
}

// Intent names: Perceptual 0, Saturation 2, AbsoluteColorimetric 3, any
// other name RelativeColorimetric (1).
int32_t IntentEntry(PDFObjectStream& stream, IPDFFile* file)
{
    const auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(stream.GetEntry("Intent"), file));
    // No entry, or one that is not a name, is treated like an unknown name.
    if (!name)
        return 1;
    const std::string& value = name->GetValue();
    return value == "Perceptual" ? 0 : value == "Saturation" ? 2 : value == "AbsoluteColorimetric" ? 3 : 1;
}

// Inverse of IntentEntry. Since that function folds unknown names into 1, an image read with such
// a name is written with RelativeColorimetric once it is encoded again.
const char* IntentName(int32_t intent)
{
    switch (intent) {
    case 0: return "Perceptual";
    case 2: return "Saturation";
    case 3: return "AbsoluteColorimetric";
    default: return "RelativeColorimetric";
    }
}

// /Decode: consecutive pairs of numbers; an odd last element is ignored and
// a pair holding something else is skipped.
Image::DecodePairs DecodeEntry(PDFObjectStream& stream, IPDFFile* file)
{
    Image::DecodePairs pairs;
    const auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(stream.GetEntry("Decode"), file));
    // Testing i + 1 keeps both reads inside the array: with five elements the pairs 0-1 and 2-3
    // are read and element 4 is left. The null test on the array sits in the condition, so a
    // missing entry simply gives no pairs.
    for (size_t i = 0; array && i + 1 < array->GetCount(); i += 2) {
        const PDFObject* lo = ResolveObject(array->Get(i), file);
        const PDFObject* hi = ResolveObject(array->Get(i + 1), file);
        if (lo && hi && lo->IsNumber() && hi->IsNumber())
            pairs.emplace_back(GetNumberValue(lo), GetNumberValue(hi));
    }
    return pairs;
}

// /Matte: the numbers of the array; an element that is not a number ends it
// (the values after it could not be matched to their components).
std::vector<float> MatteEntry(PDFObjectStream& stream, IPDFFile* file)
{
    std::vector<float> matte;
    const auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(stream.GetEntry("Matte"), file));
    for (size_t i = 0; array && i < array->GetCount(); ++i) {
        const PDFObject* value = ResolveObject(array->Get(i), file);
        if (!value || !value->IsNumber())
            break;
        matte.push_back(GetNumberValue(value));
    }
    return matte;
}

// A colour-key /Mask array: exactly two numbers per component, each kept as
// 16-bit unsigned; anything else gives no colour key.
XObjectImage::ColorKey ColorKeyEntry(const PDFObjectArray& array, int32_t components, IPDFFile* file)
{
    XObjectImage::ColorKey key;
    // Three components need exactly six numbers, for example; the count test also guarantees that
    // the indices 2i and 2i + 1 below exist.
    if (components <= 0 || array.GetCount() != size_t(components) * 2)
        return key;
    for (int32_t i = 0; i < components; ++i) {
        const PDFObject* lo = ResolveObject(array.Get(size_t(2 * i)), file);
        const PDFObject* hi = ResolveObject(array.Get(size_t(2 * i + 1)), file);
        // Returns a new empty key instead of the partly filled one, so a bad second pair discards
        // the first as well. A key covering only some components would match the wrong colours.
        if (!lo || !hi || !lo->IsNumber() || !hi->IsNumber())
            return {};
        key.emplace_back(uint16_t(GetIntegerValue(lo)), uint16_t(GetIntegerValue(hi)));
    }
    return key;
}

PDFObjectArray NumberArray(const std::vector<float>& values)
{
    PDFObjectArray array;
    for (float v : values)
        array.Add(PDFObjectReal(v));
    return array;
}

// Stores a resource's saved form under `key`, registering a referenced
// resource in the document repository under its object number; false when
// the resource gives nothing to store.
bool SaveResourceEntry(PDFObjectStream& stream, const char* key, const std::shared_ptr<Resource>& resource,
    Repository& repository)
{
    // A null resource and a Save that yields nothing end the same way: false, with the stream's
    // entry left untouched.
    std::unique_ptr<PDFObject> saved = resource ? resource->Save(repository) : nullptr;
    if (!saved)
        return false;
    // Only a reference carries an object number to register under; a resource saved as a direct
    // object is stored in the entry alone.
    if (const auto* reference = PDFObjectCast<PDFObjectReference>(saved.get()))
        repository.AddResource(reference->GetNumber(), resource);
    stream.SetEntry(key, *saved);
    return true;
}

// The settings group an image falls in, with the values that stand when the
// save does not optimise images.
ImageSaveSettings SettingsFor(const Image& image, const SaveOptions& options, bool& active)
{
    // Callers must look at active before acting on the compression or downsampling settings. The
    // inactive case still returns a full set because BuildStream takes the quality and tile size
    // from it even then.
    active = options.Has(SaveOptions::OptimizeImages);
    if (!active)
        return ImageSaveSettings{0, 150, 225, 0, 4, 256};
    // Bit depth is tested before the component count, so a one-bit image falls in the monochrome
    // group however many components it has.
    if (image.GetBitsPerComponent() == 1)
        return options.monochromeImages;
    return image.GetComponentCount() == 1 ? options.grayscaleImages : options.colorImages;
}

// Downsample methods of the settings to those of ResampleImage.
int32_t ResampleMethod(int32_t downsampleMethod)
{
    // A setting of 0 means no downsampling and is caught by Downsample before this mapping is
    // reached. Apart from 2 and 3, all values share method 1.
    return downsampleMethod == 2 ? 0 : downsampleMethod == 3 ? 2 : 1;
}

} // namespace

// An image made in memory starts out modified because no stream in the file holds it: DoSave then
// has to encode it, and DoUnload keeps its samples.
XObjectImage::XObjectImage(std::shared_ptr<Core::Image> image)
    : image_(std::move(image)), modified_(true), filterKind_(EFK_DCT)
{
}

std::shared_ptr<ColorSpace> XObjectImage::GetColorSpace() const
{
    // The local pointer keeps the image alive while its colour space is read, even if another
    // thread unloads or replaces it meanwhile.
    const std::shared_ptr<Core::Image> image = GetImage();
    return image ? image->GetColorSpace() : nullptr;
}

std::shared_ptr<Core::Image> XObjectImage::GetImage() const
{
    // The same lock is held for the whole of LoadSamples, DoSave and DoUnload, so a caller here
    // waits for them and does not see an image that a save has downsampled but may still put back.
    // The mutex is not recursive: code running under it, such as Downsample or WriteStream, must
    // use image_ directly instead of calling this method.
    std::lock_guard<std::mutex> hold(lock_);
    return image_;
}

// Masks may be finer than the image they belong to, so the widest of them counts: a 100-pixel
// image with a 400-pixel soft mask gives 400. The masks answer through this same method, which
// takes in their own masks; an unloaded image contributes 0.
int32_t XObjectImage::GetMaxWidth() const
{
    const std::shared_ptr<Core::Image> image = GetImage();
    int32_t width = image ? image->GetWidth() : 0;
    for (const auto* mask : {&mask_, &softMask_})
        if (*mask)
            width = std::max(width, (*mask)->GetMaxWidth());
    return width;
}

// Works like GetMaxWidth but separately from it, so the two results may come from different
// images: 400 by 10 and 100 by 300 together give 400 and 300.
int32_t XObjectImage::GetMaxHeight() const
{
    const std::shared_ptr<Core::Image> image = GetImage();
    int32_t height = image ? image->GetHeight() : 0;
    for (const auto* mask : {&mask_, &softMask_})
        if (*mask)
            height = std::max(height, (*mask)->GetMaxHeight());
    return height;
}

// A null mask removes the current one. Raising modified_ makes the next save write a new stream
// instead of pointing to the one that was read.
void XObjectImage::SetMask(std::shared_ptr<XObjectImage> mask)
{
    mask_ = std::move(mask);
    modified_ = true;
}

// Called on a soft mask by the image that owns it, with that image's component count, because the
// matte is a colour in the owner's colour space. For three components, five numbers are cut to
// three, while two are too few to be a colour and are dropped altogether. A negative count is
// taken as 0. The modified flag stays down, since this only tidies what loading has read.
void XObjectImage::FitMatte(int32_t components)
{
    const size_t count = static_cast<size_t>(std::max(components, 0));
    if (matte_.size() < count)
        matte_.clear();
    else
        matte_.resize(count);
}

void XObjectImage::SetSoftMask(std::shared_ptr<XObjectImage> softMask)
{
    softMask_ = std::move(softMask);
    modified_ = true;
}

// An empty key removes colour keying. The pairs are stored as given, so the caller must supply one
// low and high pair per component.
void XObjectImage::SetColorKey(ColorKey key)
{
    colorKey_ = std::move(key);
    modified_ = true;
}

// Returns whether anything changed. An equal matte leaves modified_ alone, so that setting the
// same value again does not force the image to be encoded anew.
bool XObjectImage::SetMatte(std::vector<float> matte)
{
    if (matte == matte_)
        return false;
    matte_ = std::move(matte);
    modified_ = true;
    return true;
}

void XObjectImage::SetOptionalContent(std::shared_ptr<OCMembership> membership)
{
    optionalContent_ = std::move(membership);
    modified_ = true;
}

void XObjectImage::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    PDFFile& file = repository.GetFile();
    filterKind_ = stream->GetFilterKind();
    const int32_t width = IntegerEntry(*stream, "Width", &file, 0);
    const int32_t height = IntegerEntry(*stream, "Height", &file, 0);
    PDFObject* colorSpaceEntry = stream->GetEntry("ColorSpace");
    std::shared_ptr<ColorSpace> colorSpace =
        colorSpaceEntry ? repository.GetColorSpace(colorSpaceEntry, nullptr) : nullptr;
    // From here on the colour space is never null, which the component counts taken below rely on.
    if (!colorSpace)
        colorSpace = ColorSpaceDeviceGray::Get();
    const int32_t bits = IntegerEntry(*stream, "BitsPerComponent", &file, 1);
    const int32_t intent = IntentEntry(*stream, &file);
    const bool imageMask = BoolEntry(*stream, "ImageMask", &file);
    const bool interpolate = BoolEntry(*stream, "Interpolate", &file);
    matte_ = MatteEntry(*stream, &file);
    softMask_ = ImageEntry(repository, stream->GetEntry("SMask"));
    PDFObject* mask = stream->GetEntry("Mask");
    // The Mask entry has two forms. Only a reference is tried as a mask image; the array form is
    // looked for below after resolving, so a colour key stored behind a reference is found too.
    mask_ = PDFObjectCast<PDFObjectReference>(mask) ? ImageEntry(repository, mask) : nullptr;
    colorKey_.clear();
    if (const auto* key = PDFObjectCast<PDFObjectArray>(ResolveObject(mask, &file)))
        colorKey_ = ColorKeyEntry(*key, colorSpace->GetComponentCount(), &file);
    optionalContent_ = OptionalContentEntry(repository, stream->GetEntry("OC"));
    // The matte was read from the mask's own dictionary but is counted in this image's components,
    // so it can only be fitted once this colour space is known.
    if (softMask_)
        softMask_->FitMatte(imageMask ? 1 : colorSpace->GetComponentCount());

    // An image mask has one bit per sample whatever its dictionary says. The colour space is moved
    // away here, so whatever needs it must come before this statement.
    auto image = std::make_shared<Core::Image>(width, height, imageMask ? 1 : bits, std::move(colorSpace),
        DecodeEntry(*stream, &file), intent, imageMask, interpolate);
    LoadSamples(*stream, file, std::move(image));
    // Lowered last: the object now matches the stream in the file, so a save may reuse that stream
    // and an unload may drop the samples.
    modified_ = false;
}

namespace {

// A JPEG or JPEG 2000 image alone is kept as it is and decoded when its
// samples are first needed: a drawing that shows it smaller decodes it at
// that size. A JPEG 2000 image's components are only known once decoded
// (its palette and channel definitions apply), so its smallest resolution
// level is decoded now to fit the colour space to them, as a whole decode
// would. False leaves the stream to the filter chain.
bool KeepCodestream(PDFObjectStream& stream, PDFFile& file, Image& image)
{
    static const uint8_t kJpeg[] = {0xFF, 0xD8};
    const uint8_t* data = stream.GetData();
    const int32_t length = data ? stream.GetDataLength() : 0;
    // Also ensures that the two-byte comparison below stays inside the data.
    if (length <= 2)
        return false;
    const bool jpeg = std::memcmp(data, kJpeg, sizeof kJpeg) == 0;
    {
        // Held only while the filter entries are looked up through the file; the block ends before
        // the decoding further down.
        ReadLockGuard<PDFFile> reading(file);
        // The data and the declared filter must agree: data starting with FF D8 needs a single DCT
        // filter, anything else a single JPXDecode. A JPEG wrapped in a further filter therefore
        // goes to the filter chain.
        if (jpeg ? !HasSingleFilter(stream, &file, "DCTDecode") && !HasSingleFilter(stream, &file, "DCT")
                 : !HasSingleFilter(stream, &file, "JPXDecode"))
            return false;
    }
    if (!jpeg) {
        uint8_t* out = nullptr;
        int32_t outLength = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t components = 0;
        if (!DecodeImageCodestreamReduced(data, length, -1, out, outLength, width, height, components))
            return false;
        // Only the component count is wanted from this decode; the owner frees the pixels on each
        // way out.
        std::unique_ptr<uint8_t[]> owner(out);
        const std::shared_ptr<ColorSpace> before = image.GetColorSpace();
        if (!ImageComponentCheck(&image)(components))
            return false;
        // The Decode pairs were written for the components of the old colour space, so they no
        // longer apply once the check has put another in its place.
        if (image.GetColorSpace() != before)
            image.ClearDecodeArray();
    }
    // Copies the bytes, which lets LoadSamples free the stream's data straight afterwards.
    image.SetCodestream(std::make_shared<const std::vector<uint8_t>>(data, data + length));
    return true;
}

} // namespace

void XObjectImage::LoadSamples(PDFObjectStream& stream, PDFFile& file, std::shared_ptr<Core::Image> image)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Set before any decoding, so each early return below still leaves an image with its size and
    // colour space. Such an image may lack samples, which DoSave tests for.
    image_ = image;
    // Sizes beyond what the decoders may produce are not worth decoding.
    if (image->GetDataSize() <= 0 || image->GetDataSize() > GetDecodeOutputLimit())
        return;
    // The data of a decoded stream are already samples: they are neither decrypted nor run through
    // filters again.
    if (stream.GetLoadState() == ESLS_Decoded && stream.GetData()) {
        image->FillSamples(stream.GetData(), stream.GetDataLength());
        return;
    }
    // Must come before KeepCodestream, which judges the stream by its first bytes.
    if (!file.Decrypt_Stream(stream))
        return;
    if (KeepCodestream(stream, file, *image)) {
        stream.FreeData();
        return;
    }
    DecodeImageSamples(stream, file, *image);
    // A stream that keeps its data keeps its filter and parameters too: they
    // still describe the data the file holds.
    stream.FreeData();
}

void XObjectImage::DoUnload()
{
    std::lock_guard<std::mutex> hold(lock_);
    // The samples of a modified image exist nowhere else, so it stays loaded along with its masks.
    // An unmodified one can be read from the file again.
    if (!modified_) {
        image_.reset();
        for (std::shared_ptr<XObjectImage>* mask : {&mask_, &softMask_}) {
            // Another holder may keep the mask object alive after the reset below, so it is told
            // to unload first.
            if (*mask)
                (*mask)->Unload();
            mask->reset();
        }
    }
    optionalContent_.reset();
}

// DoSave calls this with the lock held. Without image optimisation the answer is false; otherwise
// a compression that differs from the current filter, or a resolution above the threshold on
// either axis, calls for encoding. With a threshold of 225, an image at 300 by 200 qualifies and
// one at 225 by 225 does not.
bool XObjectImage::NeedsReencoding(const SaveOptions& options) const
{
    if (!image_)
        return false;
    bool active = false;
    const ImageSaveSettings settings = SettingsFor(*image_, options, active);
    if (!active)
        return false;
    if (settings.compression != 0 && settings.compression != filterKind_)
        return true;
    return settings.downsampleMethod != 0
        && (image_->GetResolutionX() > float(settings.thresholdResolution)
            || image_->GetResolutionY() > float(settings.thresholdResolution));
}

// Needs a loaded image and the lock held, both of which DoSave ensures. With a target of 150 and a
// threshold of 225, an image at 200 is left alone and one at 300 is brought to 150; the gap spares
// images whose gain would be small.
void XObjectImage::Downsample(const SaveOptions& options)
{
    bool active = false;
    const ImageSaveSettings settings = SettingsFor(*image_, options, active);
    // A threshold below the target could enlarge an image: with 100 and 150, one at 120 would be
    // scaled up.
    if (!active || settings.downsampleMethod == 0 || settings.thresholdResolution < settings.targetResolution)
        return;
    const auto threshold = float(settings.thresholdResolution);
    if (image_->GetResolutionX() <= threshold && image_->GetResolutionY() <= threshold)
        return;
    const auto target = float(settings.targetResolution);
    // When the resampling gives nothing, the image stays at its full size and is still encoded.
    if (std::shared_ptr<Core::Image> smaller =
            ResampleImage(image_, ResampleMethod(settings.downsampleMethod), target, target))
        image_ = std::move(smaller);
}

std::unique_ptr<PDFObjectStream> XObjectImage::BuildStream(int32_t filterKind, const SaveOptions& options) const
{
    bool active = false;
    const ImageSaveSettings settings = SettingsFor(*image_, options, active);
    const bool monochrome = image_->GetBitsPerComponent() == 1;
    int32_t kind = filterKind;
    // Without active settings, or with compression 0, the filter kind passed in by the caller
    // stands.
    switch (active ? settings.compression : 0) {
    case 0: break;
    case 1:
        // For images deeper than one bit, JPEG 2000 is used only with one or three components; a
        // four-component image goes to Flate.
        kind = monochrome                                                          ? EFK_ASCII85
            : image_->GetComponentCount() == 1 || image_->GetComponentCount() == 3 ? EFK_JPX
                                                                                   : EFK_Flate;
        break;
    case 2: kind = monochrome ? EFK_ASCIIHex : EFK_DCT; break;
    case 3: kind = EFK_Flate; break;
    case 4: kind = monochrome ? EFK_RunLength : EFK_DCT; break;
    default: kind = monochrome ? EFK_Flate : EFK_DCT; break;
    }
    // The lossy encoders serve 8-bit images; deeper or shallower samples,
    // masks and image masks stay lossless.
    const bool lossy = (kind == EFK_DCT || kind == EFK_JPX) && !monochrome && !image_->IsImageMask()
        && image_->GetBitsPerComponent() == 8;
    // The kind alone does not decide: a 16-bit image with kind DCT still takes the lossless
    // branch. The result may be null even after the Flate attempt below, which DoSave has to
    // handle.
    std::unique_ptr<PDFObjectStream> stream = lossy
        ? EncodeImageByKind(settings.quality, kind, settings.tileSize, *image_)
        : EncodeImageLossless(*image_, kind);
    // An image the chosen encoder cannot take is kept losslessly rather than
    // lost.
    if (!stream && kind != EFK_Flate)
        stream = EncodeImageLossless(*image_, EFK_Flate);
    return stream;
}

// Callers must have made sure that the image has a reference, since it is dereferenced here
// without a test.
std::unique_ptr<PDFObject> XObjectImage::KeepExisting(Repository& repository)
{
    // The save says whether an image kept as it was read keeps its metadata.
    if (repository.GetSaveOptions().Has(SaveOptions::DropImageMetadata)) {
        PDFFile& file = repository.GetFile();
        if (auto* stream = PDFObjectCast<PDFObjectStream>(file.LoadObjByRef(*GetReference()))) {
            // The object is marked as changed only when metadata was really removed, so a stream
            // without any stays as it is in the file.
            if (stream->RemoveMetadata())
                file.MarkObjectChanged(int32_t(GetReference()->GetNumber()));
        }
    }
    return CopyReference();
}

// Expects the encoded samples in stream and builds the dictionary around them from image_, so the
// width and height are those after any downsampling. Returns a reference to the newly added
// object.
std::unique_ptr<PDFObject> XObjectImage::WriteStream(Repository& repository, std::unique_ptr<PDFObjectStream> stream)
{
    const Core::Image& image = *image_;
    stream->SetMemoryResident(true);
    stream->SetEntry("Type", PDFObjectName("XObject"));
    stream->SetEntry("Subtype", PDFObjectName("Image"));
    stream->SetEntry("Width", PDFObjectInt(image.GetWidth()));
    stream->SetEntry("Height", PDFObjectInt(image.GetHeight()));
    stream->SetEntry("ImageMask", PDFObjectBool(image.IsImageMask()));
    if (!image.GetDecodeArray().empty()) {
        // Written as they are: [0.5 1] stays [0.5 1].
        std::vector<float> values;
        for (const auto& [lo, hi] : image.GetDecodeArray()) {
            values.push_back(lo);
            values.push_back(hi);
        }
        stream->SetEntry("Decode", NumberArray(values));
    }
    // An image mask is painted in the current colour, so it gets no colour space, bit depth or
    // mask of its own.
    if (!image.IsImageMask()) {
        SaveResourceEntry(*stream, "ColorSpace", image.GetColorSpace(), repository);
        stream->SetEntry("BitsPerComponent", PDFObjectInt(image.GetBitsPerComponent()));
        // A mask image and a colour key share the one Mask entry; when both are set, the mask
        // image wins.
        if (mask_) {
            SaveResourceEntry(*stream, "Mask", mask_, repository);
        } else if (!colorKey_.empty()) {
            PDFObjectArray key;
            for (const auto& [lo, hi] : colorKey_) {
                key.Add(PDFObjectInt(lo));
                key.Add(PDFObjectInt(hi));
            }
            stream->SetEntry("Mask", key);
        }
    }
    stream->SetEntry("Intent", PDFObjectName(IntentName(image.GetRenderingIntent())));
    SaveResourceEntry(*stream, "SMask", softMask_, repository);
    if (!matte_.empty())
        stream->SetEntry("Matte", NumberArray(matte_));
    stream->SetEntry("Interpolate", PDFObjectBool(image.IsInterpolated()));
    if (optionalContent_) {
        if (std::unique_ptr<PDFObject> oc = optionalContent_->Save(repository))
            stream->SetEntry("OC", *oc);
    }
    std::shared_ptr<PDFObjectReference> reference =
        repository.GetFile().AddObject(std::shared_ptr<PDFObject>(std::move(stream)));
    // Throwing here keeps a caller from storing a reference to an object that does not exist.
    if (!reference)
        throw CResources_Exception(ECE_WriteFailed, "The image could not be added to the file.");
    return std::unique_ptr<PDFObject>(reference->Clone());
}

// Decides in this order: reuse the stored stream if nothing asks for a new one, fall back on it if
// there are no samples, otherwise downsample, encode and compare sizes. The lock is held
// throughout because image_ may be swapped on the way and put back.
std::unique_ptr<PDFObject> XObjectImage::DoSave(Repository& repository)
{
    std::lock_guard<std::mutex> hold(lock_);
    PDFFile& file = repository.GetFile();
    // The stream the image was read from, when it can be written again as
    // it stands (not already replaced by decoded data).
    const auto existing = [&]() -> PDFObjectStream* {
        if (!GetReference() || modified_)
            return nullptr;
        auto* stream = PDFObjectCast<PDFObjectStream>(file.LoadObjByRef(*GetReference()));
        return stream && stream->GetLoadState() != ESLS_Decoded ? stream : nullptr;
    };
    const SaveOptions options = repository.GetSaveOptions();
    const bool reencode = NeedsReencoding(options);
    // Nothing asks for new encoding, so the stored stream is reused when there is one; a modified
    // or new image goes on to be encoded.
    if (!reencode) {
        if (existing())
            return KeepExisting(repository);
    }
    if (!image_ || !image_->HasSamples()) {
        // Nothing to encode: the stream read before is the only copy left.
        if (GetReference() && PDFObjectCast<PDFObjectStream>(file.LoadObjByRef(*GetReference())))
            return KeepExisting(repository);
        throw CResources_Exception(ECE_WriteFailed, "The image has no samples to write.");
    }
    // When the stream read before is kept after all, the image stays the
    // one that stream holds, with its filter.
    const std::shared_ptr<Core::Image> unchanged = image_;
    const auto keepUnchanged = [&]() {
        image_ = unchanged;
        return KeepExisting(repository);
    };
    if (reencode)
        Downsample(options);
    int32_t kind = filterKind_;
    if (!reencode) {
        const bool small = image_->GetWidth() < 64 || image_->GetHeight() < 64;
        const auto space = image_->GetColorSpace();
        const bool indexed = space && space->GetFamily() == ColorSpace::Indexed;
        // Small, one-bit and palette images stay lossless: a lossy codec would blend palette
        // indices into unrelated colours. A 63 by 500 image gets Flate, an 8-bit RGB image of 64
        // by 64 gets DCT.
        kind = small || image_->GetBitsPerComponent() == 1 || indexed ? EFK_Flate : EFK_DCT;
    }
    std::unique_ptr<PDFObjectStream> stream = BuildStream(kind, options);
    if (!stream) {
        if (GetReference() && PDFObjectCast<PDFObjectStream>(file.LoadObjByRef(*GetReference())))
            return keepUnchanged();
        throw CResources_Exception(ECE_WriteFailed, "The image could not be encoded.");
    }
    if (reencode) {
        const PDFObjectStream* old = existing();
        // Re-encoding is given up when the stored stream is smaller, for example 40000 bytes
        // against 52000 new ones. Equal sizes favour the new stream, and so does a negative
        // declared length, which cannot be compared.
        if (old && old->GetDeclaredLength() >= 0 && old->GetDeclaredLength() < stream->GetDataLength())
            return keepUnchanged();
    }
    // Done only after the last way back to the old stream, so that filterKind_ keeps describing
    // the stream in use. The next NeedsReencoding compares against this value.
    if (stream->GetLoadState() == ESLS_Decrypted)
        filterKind_ = stream->GetFilterKind();
    return WriteStream(repository, std::move(stream));
}

XObjectForm::XObjectForm() = default;

XObjectForm::~XObjectForm() = default;

// The box is given in the form's own space and the matrix carries it into the space of whoever
// draws it. Four corners are returned because a rotated or skewed box is no longer an upright
// rectangle.
Math::Tetragon XObjectForm::GetCorners() const
{
    Math::Tetragon corners(bbox_);
    matrix_.TransformTetragon(corners);
    return corners;
}

// The upright rectangle around the transformed corners, which may be larger than the shape itself:
// a 10 by 10 box turned by 45 degrees gives about 14.1 by 14.1.
Math::Rectangle XObjectForm::GetBBox() const
{
    return GetCorners().GetBoundingRect();
}

// Changes an existing group in place, so whoever shares the pointer sees the new values. All three
// properties are replaced; a null colour space leaves the group without one.
void XObjectForm::SetTransparencyGroup(bool isolated, bool knockout, std::shared_ptr<ColorSpace> colorSpace)
{
    if (!group_)
        group_ = std::make_shared<Group>();
    group_->colorSpace = std::move(colorSpace);
    group_->isolated = isolated;
    group_->knockout = knockout;
}

// The index may run from 0 to the number of blocks; the latter appends. It is not checked here.
void XObjectForm::InsertTextBlock(size_t index, std::shared_ptr<TextBlock> block)
{
    textBlocks_.insert(textBlocks_.begin() + static_cast<std::ptrdiff_t>(index), std::move(block));
}

// The index must be below the number of blocks, so the list may not be empty; neither is checked
// here.
void XObjectForm::RemoveTextBlock(size_t index)
{
    textBlocks_.erase(textBlocks_.begin() + static_cast<std::ptrdiff_t>(index));
}

void XObjectForm::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    IPDFFile* file = &repository.GetFile();
    if (const PDFObject* formType = ResolveObject(stream->GetEntry("FormType"), file); formType && formType->IsNumber())
        formType_ = static_cast<int32_t>(std::clamp<int64_t>(GetIntegerValue(formType), INT32_MIN, INT32_MAX));
    if (auto* bbox = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("BBox"), file)))
        bbox_ = bbox->GetRectangle(file);
    if (auto* matrix = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("Matrix"), file))) {
        // A matrix of the wrong length ends the load with an exception, whereas a missing one
        // merely leaves matrix_ as it was.
        if (matrix->GetCount() != 6)
            throw CObjects_Exception(ECE_WrongObjectValue, "Array not matrix");
        matrix_ = matrix->GetMatrix(file);
    }
    if (PDFObjectDictionary* group = GetDictionaryObject(stream->GetEntry("Group"), file)) {
        group_ = std::make_shared<Group>();
        if (PDFObject* colorSpace = group->Get("CS"))
            group_->colorSpace = repository.GetColorSpace(colorSpace, nullptr);
        if (auto* isolated = PDFObjectCast<PDFObjectBool>(ResolveObject(group->Get("I"), file)))
            group_->isolated = isolated->GetValue();
        if (auto* knockout = PDFObjectCast<PDFObjectBool>(ResolveObject(group->Get("K"), file)))
            group_->knockout = knockout->GetValue();
    }
    // Only metadata given as a reference is kept, as a copy this form owns.
    if (auto* metadata = PDFObjectCast<PDFObjectReference>(stream->GetEntry("Metadata")))
        metadata_.reset(metadata->Clone());
    optionalContent_ = OptionalContentEntry(repository, stream->GetEntry("OC"));

    // The resources have to be in place before LoadContent, which is handed them for the names the
    // content uses.
    resources_ = std::make_shared<PageRepository>(repository);
    if (PDFObjectDictionary* resources = GetDictionaryObject(stream->GetEntry("Resources"), file)) {
        // Works on a copy, so the dictionary inside the loaded stream is not the one held here.
        resources_->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
    } else {
        // A form without Resources looks its names up in those of its context. The flag is
        // remembered because DoSave then writes the form anew, with a resource list of its own.
        resources_->Attach(false, context);
        resourcesInherited_ = true;
    }
    bool cmapMissing = false;
    bool unread = false;
    content_ = repository.LoadContent(object, resources_, &cmapMissing, &unread);
    // Names a form takes from its page fail in the page's dictionary (which
    // is in the middle of loading this form).
    contentIncomplete_ = cmapMissing || unread || resources_->HasUnloadedNames()
        || (resourcesInherited_ && context && context->HasFailedNames());
    if (content_)
        repository.BuildTextBlocks(*content_, textBlocks_);
    // Set even when there was no content, so that an empty list counts as built.
    textBlocksBuilt_ = true;
}

std::unique_ptr<PDFObject> XObjectForm::DoSave(Repository& repository)
{
    const bool rewrite = repository.GetSaveOptions().Has(SaveOptions::RewriteForms);
    // While saving_ is set, a form met again through its own content answers with its reference,
    // which ends the recursion. Otherwise a form already in the file is left as it is, unless it
    // borrowed its resources or the save asks for forms to be rewritten.
    if (saving_ || (!resourcesInherited_ && GetReference() && !rewrite))
        return CopyReference();
    // Writing what was read would lose the operators that were not.
    if (contentIncomplete_ && GetReference())
        return CopyReference();
    std::unique_ptr<PDFObjectStream> stream;
    {
        // Cleared however the writing ends.
        struct SavingMark {
            bool& saving;
            explicit SavingMark(bool& flag) : saving(flag) { saving = true; }
            ~SavingMark() { saving = false; }
        } mark(saving_);
        stream = WriteStream(repository);
    }
    const std::shared_ptr<PDFObjectReference> reference = repository.GetFile().AddObject(std::move(stream));
    return std::unique_ptr<PDFObject>(reference->Clone());
}

// The order matters: the resource list is emptied, writing the content fills it with what is
// really used, and only then is it saved into the stream. Saving it earlier would leave out names
// the new content needs.
std::unique_ptr<PDFObjectStream> XObjectForm::WriteStream(Repository& repository)
{
    // The stream written below carries its own Resources, so later saves need not rewrite the form
    // for this reason.
    resourcesInherited_ = false;
    if (!resources_)
        resources_ = std::make_shared<PageRepository>(repository);
    // Only what the content writes below is listed afterwards.
    resources_->Clear();
    CMemory_Output_Buffer out(1024);
    if (content_)
        repository.SaveContent(*content_, out, resources_);
    std::unique_ptr<PDFObjectStream> stream(out.MakeFlateStream());
    // The form must still exist when the buffer yields no stream, so an empty one marked as
    // decoded takes its place.
    if (!stream) {
        stream = std::make_unique<PDFObjectStream>();
        stream->SetLoadState(ESLS_Decoded);
    }

    stream->SetEntry("Type", PDFObjectName("XObject"));
    stream->SetEntry("Subtype", PDFObjectName("Form"));
    stream->SetEntry("BBox", PDFObjectArray(bbox_));
    if (std::unique_ptr<PDFObjectDictionary> resources = resources_->Save())
        stream->SetEntry("Resources", *resources);
    if (!compoundType_.empty()) {
        PDFObjectDictionary compound;
        compound.Set("Private", PDFObjectName(compoundType_));
        PDFObjectDictionary pieceInfo;
        pieceInfo.Set("ADBE_CompoundType", compound);
        stream->SetEntry("PieceInfo", pieceInfo);
    }
    // Written in the order a, b, c, d, e, f, the six numbers DoLoad insists on.
    stream->SetEntry("Matrix", NumberArray({matrix_.a, matrix_.b, matrix_.c, matrix_.d, matrix_.e, matrix_.f}));
    if (group_) {
        PDFObjectDictionary group;
        group.Set("S", PDFObjectName("Transparency"));
        if (group_->colorSpace)
            group.Adopt("CS", group_->colorSpace->Save(repository));
        // The two flags are written only when true; a missing one means false in PDF.
        if (group_->isolated)
            group.Set("I", PDFObjectBool(true));
        if (group_->knockout)
            group.Set("K", PDFObjectBool(true));
        stream->SetEntry("Group", group);
    }
    if (optionalContent_) {
        if (std::unique_ptr<PDFObject> membership = optionalContent_->Save(repository))
            stream->SetEntry("OC", *membership);
    }
    if (metadata_) {
        stream->SetEntry("Metadata", *metadata_);
        metadata_.reset();
    }
    return stream;
}

void XObjectForm::DoUnload()
{
    // A form without Resources holds the dictionary that loaded it, which
    // may list the form: whoever still holds the form's resources lets go
    // of that one too.
    if (resources_) {
        resources_->Clear();
        resources_->Attach(false, nullptr);
    }
    // The box and the matrix are not reset, so GetCorners and GetBBox still answer after an
    // unload.
    resources_.reset();
    content_.reset();
    contentIncomplete_ = false;
    textBlocksBuilt_ = false;
    // The next load hands this same list to BuildTextBlocks; emptying it keeps old blocks from
    // standing beside the new ones.
    textBlocks_.clear();
    group_.reset();
    optionalContent_.reset();
}

} // namespace Core
