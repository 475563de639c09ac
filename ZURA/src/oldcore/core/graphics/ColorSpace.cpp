/*
 * Turns colour components and runs of 8-bit samples into RGB and back for the device, CIE-based
 * and ICCBased spaces, and reads and writes the latter two as PDF arrays. A single colour is
 * squeezed into one byte per component, put through a transform for the requested intent, then
 * packed or expanded again; sample runs enter the transform directly unless their encoding has to
 * change first. Transforms are made on demand from the space's current profile and kept behind a
 * mutex. Whoever replaces a profile must therefore empty the caches afterwards, or conversions go
 * on using the old one.
 */
#include "graphics/ColorSpace.h"

#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/ColorSpaceUtil.h"
#include "graphics/DefaultProfiles.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>

namespace Core {

// ---------------------------------------------------------------- helpers

PDFObject* ColorSpaceElement(PDFObject* object, size_t index)
{
    auto* array = PDFObjectCast<PDFObjectArray>(object);
    return array ? array->Get(index) : nullptr;
}

// A missing object gives null without asking the repository; ICCBased loading relies on this to
// fall through to a device space chosen by component count.
std::shared_ptr<ColorSpace> NestedColorSpace(Repository& repository, PDFObject* object)
{
    return object ? repository.GetColorSpace(object, nullptr) : nullptr;
}

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. The first test is written as a
// negation so that NaN also ends as 0 instead of reaching the cast, where the result would be
// undefined.
uint8_t UnitToByte(float value)
{
    // Clamped first: a value a little above 1 is white, not 0 after a wrap.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

// The file receives the array itself; the caller owns a separate clone of the object AddObject
// returned.
std::unique_ptr<PDFObject> SaveNewArray(Repository& repository, std::shared_ptr<PDFObjectArray> array)
{
    return std::unique_ptr<PDFObject>(repository.GetFile().AddObject(std::move(array))->Clone());
}

namespace {

// All or nothing: out is written only after the needed elements have all proved to be numbers, so
// a malformed entry leaves the caller's defaults whole. A Gamma of two numbers, for example, keeps
// all three default gammas. Elements beyond count are ignored.
bool ReadFloats(PDFObject* object, IPDFFile* file, float* out, size_t count)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array || array->GetCount() < count)
        return false;
    // Room for the largest request, the nine numbers of a CalRGB Matrix; a greater count would
    // overrun it.
    float values[9];
    for (size_t i = 0; i < count; ++i) {
        PDFObject* element = ResolveObject(array->Get(i), file);
        if (!element || !element->IsNumber())
            return false;
        values[i] = GetNumberValue(element);
    }
    std::copy_n(values, count, out);
    return true;
}

std::unique_ptr<PDFObjectArray> Reals(const float* values, size_t count)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (size_t i = 0; i < count; ++i)
        array->Adopt(new PDFObjectReal(values[i]));
    return array;
}

// The dictionary of a Cal or Lab array; null when element 1 is none.
PDFObjectDictionary* CieDictionary(PDFObject* object, Repository& repository)
{
    return GetDictionaryObject(ColorSpaceElement(object, 1), &repository.GetFile());
}

// Expects a dictionary allocated with new and passes it on to the array, so the caller does not
// free it. The family name goes first and the dictionary second, which is where CieDictionary
// looks when the space is read again.
std::unique_ptr<PDFObject> SaveCie(Repository& repository, const char* family, PDFObjectDictionary* dictionary)
{
    auto array = std::make_shared<PDFObjectArray>();
    array->Adopt(new PDFObjectName(family));
    array->Adopt(dictionary);
    return SaveNewArray(repository, array);
}

// The bytes 255, 128, 0 become 0xFFFF8000.
uint32_t PackRgb(const uint8_t* rgb)
{
    return 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
}

// The top byte is ignored, so alpha has no influence on a conversion from RGB.
void UnpackRgb(uint32_t rgb, uint8_t* out)
{
    out[0] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    out[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
    out[2] = static_cast<uint8_t>(rgb & 0xFF);
}

} // namespace

// ---------------------------------------------------------------- base

ColorSpace::~ColorSpace() = default;

std::shared_ptr<IccProfile> ColorSpace::GetProfile() const
{
    return nullptr;
}

// Takes the components as already lying between 0 and 1. Lab and ICCBased override this and its
// inverse because their components have ranges of their own. Both arrays must hold
// GetComponentCount() entries.
void ColorSpace::ComponentsToBytes(const float* components, uint8_t* bytes) const
{
    for (int32_t i = 0; i < GetComponentCount(); ++i)
        bytes[i] = UnitToByte(components[i]);
}

// Byte 51 gives 0.2 and byte 255 gives exactly 1.
void ColorSpace::BytesToComponents(const uint8_t* bytes, float* components) const
{
    for (int32_t i = 0; i < GetComponentCount(); ++i)
        components[i] = static_cast<float>(bytes[i]) / 255.0f;
}

// Drops just the cache's share of each transform. A conversion already running holds its own
// shared pointer and finishes with the transform it started with.
void ColorSpace::ClearCaches()
{
    std::lock_guard<std::mutex> guard(cacheLock_);
    toRgb_.clear();
    fromRgb_.clear();
}

std::shared_ptr<IccTransform> ColorSpace::CachedTransform(TransformCache& cache, int32_t intent, bool toRgb) const
{
    {
        std::lock_guard<std::mutex> guard(cacheLock_);
        auto found = cache.find(intent);
        // An entry without a handle counts as a miss, so a transform that could not be created is
        // tried again at the next request instead of being remembered as a failure.
        if (found != cache.end() && found->second && found->second->GetHandle())
            return found->second;
    }
    // Built outside the cache lock: creation takes the process-wide transform
    // lock, and an ICCBased space may build its alternate's transform.
    std::shared_ptr<IccTransform> transform = toRgb ? CreateToRgbTransform(intent) : CreateFromRgbTransform(intent);
    // Two threads that both missed may each build a transform. The later store replaces the
    // earlier one, and each caller still holds the one it built, so neither is left with a freed
    // object.
    std::lock_guard<std::mutex> guard(cacheLock_);
    cache[intent] = transform;
    return transform;
}

std::shared_ptr<IccTransform> ColorSpace::ToRgbTransform(int32_t intent) const
{
    return CachedTransform(toRgb_, intent, true);
}

std::shared_ptr<IccTransform> ColorSpace::FromRgbTransform(int32_t intent) const
{
    return CachedTransform(fromRgb_, intent, false);
}

// Component count and profile come from virtual calls, so a subclass gets this conversion by
// overriding those two. Source comes before target in both the formats and the profiles;
// CreateFromRgbTransform swaps each pair.
std::shared_ptr<IccTransform> ColorSpace::CreateToRgbTransform(int32_t intent) const
{
    return std::make_shared<IccTransform>(IccFormat{GetComponentCount(), 0, false}, IccFormat{3, 0, false}, intent,
        GetProfile(), GetDefaultRgbProfile());
}

std::shared_ptr<IccTransform> ColorSpace::CreateFromRgbTransform(int32_t intent) const
{
    return std::make_shared<IccTransform>(IccFormat{3, 0, false}, IccFormat{GetComponentCount(), 0, false}, intent,
        GetDefaultRgbProfile(), GetProfile());
}

// Up to 16 components fit on the stack, which spares an allocation for each colour; only larger
// counts use the vector. The vector is declared outside the branch because bytes points into it
// until the transform has run.
uint32_t ColorSpace::ToRgb(const float* components, int32_t intent) const
{
    const int32_t count = GetComponentCount();
    uint8_t stack[16];
    std::vector<uint8_t> heap;
    uint8_t* bytes = stack;
    if (count > 16) {
        heap.resize(static_cast<size_t>(count));
        bytes = heap.data();
    }
    ComponentsToBytes(components, bytes);
    // Starts as white, so a colour for which nothing is written comes out as 0xFFFFFFFF.
    uint8_t out[3] = {0xFF, 0xFF, 0xFF};
    ToRgbTransform(intent)->Apply(bytes, out, 1);
    return PackRgb(out);
}

// Extra entries are ignored. In DeviceCMYK the list {0.5} becomes {0.5, 0, 0, 1}, since the
// initial colour has full black.
uint32_t ColorSpace::ToRgb(const std::vector<float>& components, int32_t intent) const
{
    std::vector<float> values = GetInitialColor();
    for (size_t i = 0; i < values.size() && i < components.size(); ++i)
        values[i] = components[i];
    // A space without components, such as Pattern, has an empty initial colour. One zero is added
    // so that data() points at a real element.
    values.resize(std::max<size_t>(values.size(), 1), 0.0f);
    return ToRgb(values.data(), intent);
}

// The buffer starts at 0xFF, so a component the transform does not write ends at the top of its
// range. BytesToComponents is virtual and applies the space's own ranges; components needs room
// for GetComponentCount() floats.
void ColorSpace::FromRgb(uint32_t rgb, int32_t intent, float* components) const
{
    uint8_t in[3];
    UnpackRgb(rgb, in);
    std::vector<uint8_t> buffer(static_cast<size_t>(GetComponentCount()), 0xFF);
    FromRgbTransform(intent)->Apply(in, buffer.data(), 1);
    BytesToComponents(buffer.data(), components);
}

void ColorSpace::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const
{
    if (!rgb || count <= 0)
        return;
    // Without a transform the run is white; with one, every byte is written.
    const std::shared_ptr<IccTransform> transform = ToRgbTransform(intent);
    // The count is widened before it is multiplied: as 32-bit integers the product would overflow
    // from 715,827,883 samples on.
    if (!samples || !transform->GetHandle())
        std::fill_n(rgb, static_cast<size_t>(count) * 3, uint8_t(0xFF));
    else
        transform->Apply(samples, rgb, static_cast<size_t>(count));
}

void ColorSpace::SamplesFromRgb(const uint8_t* rgb, int32_t count, int32_t intent, uint8_t* samples) const
{
    if (!samples || count <= 0)
        return;
    // The local shared pointer keeps the transform alive for the whole run even if another thread
    // empties the cache meanwhile.
    const std::shared_ptr<IccTransform> transform = FromRgbTransform(intent);
    if (!rgb || !transform->GetHandle())
        std::fill_n(samples, static_cast<size_t>(count) * static_cast<size_t>(GetComponentCount()), uint8_t(0xFF));
    else
        transform->Apply(rgb, samples, static_cast<size_t>(count));
}

// ---------------------------------------------------------------- device

std::shared_ptr<ColorSpaceDeviceGray> ColorSpaceDeviceGray::Get()
{
    // Built at the first call. C++11 makes the initialisation of a local static thread-safe, so
    // simultaneous first calls get the same instance; the other Get functions rely on this too.
    static const auto instance = std::make_shared<ColorSpaceDeviceGray>();
    return instance;
}

std::shared_ptr<ColorSpaceDeviceRgb> ColorSpaceDeviceRgb::Get()
{
    static const auto instance = std::make_shared<ColorSpaceDeviceRgb>();
    return instance;
}

std::shared_ptr<ColorSpaceDeviceCmyk> ColorSpaceDeviceCmyk::Get()
{
    static const auto instance = std::make_shared<ColorSpaceDeviceCmyk>();
    return instance;
}

std::shared_ptr<ColorSpacePattern> ColorSpacePattern::Get()
{
    static const auto instance = std::make_shared<ColorSpacePattern>();
    return instance;
}

// Pattern is left out because its conversions do not ask for a transform.
void ClearDeviceColorSpaceCaches()
{
    ColorSpaceDeviceGray::Get()->ClearCaches();
    ColorSpaceDeviceRgb::Get()->ClearCaches();
    ColorSpaceDeviceCmyk::Get()->ClearCaches();
}

// The default profile is fetched at each call and not stored, so once the cached transforms are
// gone the next one is built from whichever default is current. The other two device spaces do the
// same.
std::shared_ptr<IccProfile> ColorSpaceDeviceGray::GetProfile() const
{
    return GetDefaultGrayProfile();
}
std::shared_ptr<IccProfile> ColorSpaceDeviceRgb::GetProfile() const
{
    return GetDefaultRgbProfile();
}
std::shared_ptr<IccProfile> ColorSpaceDeviceCmyk::GetProfile() const
{
    return GetDefaultCmykProfile();
}

std::unique_ptr<PDFObject> ColorSpaceDeviceGray::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceGray");
}

std::unique_ptr<PDFObject> ColorSpaceDeviceRgb::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceRGB");
}

std::unique_ptr<PDFObject> ColorSpaceDeviceCmyk::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceCMYK");
}

// The intent has no effect, as no transform is involved. Components 1, 0.5, 0 give 0xFFFF7F00, the
// half being truncated to 127.
uint32_t ColorSpaceDeviceRgb::ToRgb(const float* components, int32_t) const
{
    uint8_t bytes[3];
    ComponentsToBytes(components, bytes);
    return PackRgb(bytes);
}

void ColorSpaceDeviceRgb::FromRgb(uint32_t rgb, int32_t, float* components) const
{
    uint8_t bytes[3];
    UnpackRgb(rgb, bytes);
    BytesToComponents(bytes, components);
}

// Null samples leave the output untouched here, whereas the base class fills it with white.
void ColorSpaceDeviceRgb::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t, uint8_t* rgb) const
{
    if (samples && rgb && count > 0)
        std::copy_n(samples, static_cast<size_t>(count) * 3, rgb);
}

void ColorSpaceDeviceRgb::SamplesFromRgb(const uint8_t* rgb, int32_t count, int32_t, uint8_t* samples) const
{
    if (samples && rgb && count > 0)
        std::copy_n(rgb, static_cast<size_t>(count) * 3, samples);
}

// ---------------------------------------------------------------- profiles

void ColorSpaceWithProfile::DoUnload()
{
    ClearCaches();
    profile_.reset();
}

// ---------------------------------------------------------------- CIE-based

void ColorSpaceCie::SetPoints(const float white[3], const float black[3])
{
    // Stores values without building anything. Each Set function copies its remaining parameters
    // after this and calls Rebuild last.
    std::copy_n(white, 3, whitePoint);
    std::copy_n(black, 3, blackPoint);
}

// BuildProfile reads the parameter fields, so they must all be stored before this runs. The caches
// are emptied after the profile is replaced, so the next request builds from the new one.
void ColorSpaceCie::Rebuild()
{
    profile_ = BuildProfile();
    ClearCaches();
}

void ColorSpaceCie::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    IPDFFile* file = &repository.GetFile();
    if (PDFObjectDictionary* dictionary = CieDictionary(object, repository)) {
        ReadParameters(*dictionary, file);
        ReadFloats(dictionary->Get("WhitePoint"), file, whitePoint, 3);
        ReadFloats(dictionary->Get("BlackPoint"), file, blackPoint, 3);
    }
    // Runs even when the array has no dictionary; the profile is then built from the values the
    // fields already hold, which in a new space are the defaults.
    profile_ = BuildProfile();
}

std::unique_ptr<PDFObject> ColorSpaceCie::DoSave(Repository& repository)
{
    // A space that has a reference is written as a copy of it, and its parameters are not written
    // out again. Only a space without one gets a new array.
    if (GetReference())
        return CopyReference();
    auto* dictionary = new PDFObjectDictionary;
    WriteParameters(*dictionary);
    return SaveCie(repository, FamilyName(), dictionary);
}

// ---------------------------------------------------------------- CalGray

void ColorSpaceCieGray::Set(const float white[3], const float black[3], float g)
{
    SetPoints(white, black);
    gamma = g;
    Rebuild();
}

void ColorSpaceCieGray::ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    // Gamma is a single number here, where CalRGB has an array of three, so ReadFloats does not
    // apply.
    PDFObject* g = ResolveObject(dictionary.Get("Gamma"), file);
    if (g && g->IsNumber())
        gamma = GetNumberValue(g);
}

// Writes all three entries even when they equal the defaults, unlike Lab.
void ColorSpaceCieGray::WriteParameters(PDFObjectDictionary& dictionary) const
{
    dictionary.Adopt("Gamma", new PDFObjectReal(gamma));
    dictionary.Adopt("WhitePoint", Reals(whitePoint, 3));
    dictionary.Adopt("BlackPoint", Reals(blackPoint, 3));
}

std::shared_ptr<IccProfile> ColorSpaceCieGray::BuildProfile() const
{
    // The black point plays no part in the profile; it is kept so that it can be written back. The
    // same holds for CalRGB and Lab.
    return CreateCalGrayProfile(whitePoint, gamma);
}

// ---------------------------------------------------------------- CalRGB

void ColorSpaceCieRgb::Set(const float white[3], const float black[3], const float g[3], const float m[9])
{
    SetPoints(white, black);
    std::copy_n(g, 3, gamma);
    std::copy_n(m, 9, matrix);
    Rebuild();
}

// The two entries stand alone: a damaged Matrix keeps the identity matrix while a valid Gamma is
// still used.
void ColorSpaceCieRgb::ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    ReadFloats(dictionary.Get("Gamma"), file, gamma, 3);
    ReadFloats(dictionary.Get("Matrix"), file, matrix, 9);
}

void ColorSpaceCieRgb::WriteParameters(PDFObjectDictionary& dictionary) const
{
    dictionary.Adopt("Gamma", Reals(gamma, 3));
    dictionary.Adopt("WhitePoint", Reals(whitePoint, 3));
    dictionary.Adopt("BlackPoint", Reals(blackPoint, 3));
    dictionary.Adopt("Matrix", Reals(matrix, 9));
}

std::shared_ptr<IccProfile> ColorSpaceCieRgb::BuildProfile() const
{
    return CreateCalRgbProfile(whitePoint, gamma, matrix);
}

// ---------------------------------------------------------------- Lab

void ColorSpaceCieLab::Set(const float white[3], const float black[3], const float r[4])
{
    SetPoints(white, black);
    std::copy_n(r, 4, range);
    Rebuild();
}

// Component 1 uses the first pair of range and component 2 the second. Any other index gets the
// limits of L, 0 to 100.
float ColorSpaceCieLab::GetRangeMin(int32_t component) const
{
    return component == 1 ? range[0] : component == 2 ? range[2] : 0.0f;
}

float ColorSpaceCieLab::GetRangeMax(int32_t component) const
{
    return component == 1 ? range[1] : component == 2 ? range[3] : 100.0f;
}

std::vector<float> ColorSpaceCieLab::GetInitialColor() const
{
    // Zero is moved to the nearest end of each range: with a Range of 10 to 50 the component
    // starts at 10. std::clamp requires a low bound not above the high one, so the inner max turns
    // an inverted range into the single value of its low end.
    return {0.0f, std::clamp(0.0f, range[0], std::max(range[0], range[1])),
        std::clamp(0.0f, range[2], std::max(range[2], range[3]))};
}

namespace {

// Returns a fraction, not a byte. It may lie outside 0 to 1, which UnitToByte then clamps. An
// empty or inverted span gives 0 and so avoids a division by zero.
float SpanToByte(float value, float low, float high)
{
    return high > low ? (value - low) / (high - low) : 0.0f;
}

} // namespace

// With the default Range an a of 0 lies halfway through -100 to 100 and becomes byte 127. This is
// the encoding of image samples, not the one EncodeLab produces.
void ColorSpaceCieLab::ComponentsToBytes(const float* components, uint8_t* bytes) const
{
    bytes[0] = UnitToByte(components[0] / 100.0f);
    bytes[1] = UnitToByte(SpanToByte(components[1], range[0], range[1]));
    bytes[2] = UnitToByte(SpanToByte(components[2], range[2], range[3]));
}

// Zero does not survive the round trip exactly: with the default Range byte 127 comes back as
// about -0.39.
void ColorSpaceCieLab::BytesToComponents(const uint8_t* bytes, float* components) const
{
    components[0] = static_cast<float>(bytes[0]) / 255.0f * 100.0f;
    components[1] = (range[1] - range[0]) * (static_cast<float>(bytes[1]) / 255.0f) + range[0];
    components[2] = (range[3] - range[2]) * (static_cast<float>(bytes[2]) / 255.0f) + range[2];
}

void ColorSpaceCieLab::EncodeLab(const float* components, uint8_t* lab) const
{
    // Little CMS's 8-bit Lab: L 0-100 on 0-255, a and b offset by 128.
    const float l = std::clamp(components[0], 0.0f, 100.0f);
    // min and max put an inverted Range in order before std::clamp sees it.
    const float a = std::clamp(components[1], std::min(range[0], range[1]), std::max(range[0], range[1]));
    const float b = std::clamp(components[2], std::min(range[2], range[3]), std::max(range[2], range[3]));
    lab[0] = static_cast<uint8_t>(std::lround(l * 255.0f / 100.0f));
    // Needed when Range goes beyond what a byte can hold: an a of 200 would be 328 and is held at
    // 255. The bounds are long literals because std::clamp needs the same type as lround returns.
    lab[1] = static_cast<uint8_t>(std::clamp(std::lround(a + 128.0f), 0L, 255L));
    lab[2] = static_cast<uint8_t>(std::clamp(std::lround(b + 128.0f), 0L, 255L));
}

// Goes through EncodeLab instead of ComponentsToBytes because the transform expects the offset
// encoding. With the default Range an a of 100 is byte 228 there, but 255 in the sample encoding.
uint32_t ColorSpaceCieLab::ToRgb(const float* components, int32_t intent) const
{
    uint8_t lab[3];
    EncodeLab(components, lab);
    uint8_t out[3] = {0xFF, 0xFF, 0xFF};
    ToRgbTransform(intent)->Apply(lab, out, 1);
    return PackRgb(out);
}

// Undoes the offset encoding directly. The results for a and b run from -128 to 127 and are not
// clamped to Range.
void ColorSpaceCieLab::FromRgb(uint32_t rgb, int32_t intent, float* components) const
{
    uint8_t in[3];
    UnpackRgb(rgb, in);
    uint8_t lab[3] = {0xFF, 0xFF, 0xFF};
    FromRgbTransform(intent)->Apply(in, lab, 1);
    components[0] = static_cast<float>(lab[0]) * 100.0f / 255.0f;
    components[1] = static_cast<float>(lab[1]) - 128.0f;
    components[2] = static_cast<float>(lab[2]) - 128.0f;
}

void ColorSpaceCieLab::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const
{
    if (!rgb || count <= 0)
        return;
    const std::shared_ptr<IccTransform> transform = ToRgbTransform(intent);
    if (!samples || !transform->GetHandle()) {
        std::fill_n(rgb, static_cast<size_t>(count) * 3, uint8_t(0xFF));
        return;
    }
    // Samples map each range onto 0-255; one table per component re-encodes
    // them as Little CMS's Lab, then the whole run goes through one call.
    uint8_t table[3][256];
    bool identity = true;
    // The table is filled through the same two functions that decode samples and encode single
    // colours, so both follow the same rules. With the default Range an a sample of 0 means -100
    // and becomes 28, and 255 means 100 and becomes 228.
    for (int32_t v = 0; v < 256; ++v) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
        float components[3];
        BytesToComponents(bytes, components);
        uint8_t lab[3];
        EncodeLab(components, lab);
        table[0][v] = lab[0];
        table[1][v] = lab[1];
        table[2][v] = lab[2];
        // Stays true only if all three tables map every byte to itself; a single difference sends
        // the run through the copy below.
        identity = identity && lab[0] == v && lab[1] == v && lab[2] == v;
    }
    // With a Range of -128 to 127 the samples are Little CMS's Lab already:
    // no second copy of the image.
    if (identity) {
        transform->Apply(samples, rgb, static_cast<size_t>(count));
        return;
    }
    // The samples belong to the caller and are const, so the re-encoded bytes need a buffer of
    // their own. Components are interleaved, which is why i % 3 selects the table.
    std::vector<uint8_t> lab(static_cast<size_t>(count) * 3);
    for (size_t i = 0; i < lab.size(); ++i)
        lab[i] = table[i % 3][samples[i]];
    transform->Apply(lab.data(), rgb, static_cast<size_t>(count));
}

void ColorSpaceCieLab::ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    // The order is low and high for a, then low and high for b.
    ReadFloats(dictionary.Get("Range"), file, range, 4);
}

// An omitted entry equals the initial value of its field, so a new space that reads the dictionary
// back ends with the same parameters.
void ColorSpaceCieLab::WriteParameters(PDFObjectDictionary& dictionary) const
{
    // Lab writes only the entries that differ from their defaults, except
    // the white point, which has none.
    if (range[0] != -100 || range[1] != 100 || range[2] != -100 || range[3] != 100)
        dictionary.Adopt("Range", Reals(range, 4));
    dictionary.Adopt("WhitePoint", Reals(whitePoint, 3));
    if (blackPoint[0] != 0 || blackPoint[1] != 0 || blackPoint[2] != 0)
        dictionary.Adopt("BlackPoint", Reals(blackPoint, 3));
}

std::shared_ptr<IccProfile> ColorSpaceCieLab::BuildProfile() const
{
    return CreateLabProfile(whitePoint);
}

// ---------------------------------------------------------------- ICCBased

float ColorSpaceIccBased::GetRangeMin(int32_t component) const
{
    // DoLoad pads range_ to the component count, so the fallback here and in GetRangeMax serves an
    // index past the stored pairs or a space whose ranges were cleared by unloading.
    return component >= 0 && static_cast<size_t>(component) < range_.size() ? range_[component].first : 0.0f;
}

float ColorSpaceIccBased::GetRangeMax(int32_t component) const
{
    return component >= 0 && static_cast<size_t>(component) < range_.size() ? range_[component].second : 1.0f;
}

// Moves zero to the nearest end of each range: 0.2 to 0.8 starts at 0.2, and -1 to -0.5 starts at
// -0.5. An inverted range is still well defined, as the low end is tested first: 1 to -1 gives 1.
std::vector<float> ColorSpaceIccBased::GetInitialColor() const
{
    std::vector<float> initial(static_cast<size_t>(n_), 0.0f);
    for (int32_t i = 0; i < n_; ++i) {
        const float low = GetRangeMin(i);
        const float high = GetRangeMax(i);
        initial[i] = 0.0f < low ? low : (0.0f > high ? high : 0.0f);
    }
    return initial;
}

// Maps each component's own range onto 0-255: in a range of -1 to 1 the value 0 becomes 127. The
// division is reached only for a value strictly between low and high, so the divisor is above
// zero. NaN fails the first comparison and gives 0.
void ColorSpaceIccBased::ComponentsToBytes(const float* components, uint8_t* bytes) const
{
    for (int32_t i = 0; i < n_; ++i) {
        const float low = GetRangeMin(i);
        const float high = GetRangeMax(i);
        const float v = components[i];
        if (!(v > low))
            bytes[i] = 0;
        else if (v >= high)
            bytes[i] = 255;
        else
            bytes[i] = static_cast<uint8_t>((v - low) / (high - low) * 255.0f);
    }
}

void ColorSpaceIccBased::BytesToComponents(const uint8_t* bytes, float* components) const
{
    for (int32_t i = 0; i < n_; ++i)
        components[i] = (GetRangeMax(i) - GetRangeMin(i)) * (static_cast<float>(bytes[i]) / 255.0f) + GetRangeMin(i);
}

// The alternate's create function is called directly, so the result goes into this space's cache
// and not the alternate's. An alternate that is itself ICCBased can fall back once more in the
// same way. The counts must match because the transform will read bytes laid out with n_
// components per sample.
std::shared_ptr<IccTransform> ColorSpaceIccBased::CreateToRgbTransform(int32_t intent) const
{
    std::shared_ptr<IccTransform> transform = ColorSpace::CreateToRgbTransform(intent);
    // A damaged or unsupported profile: the alternate's transform, when it
    // takes as many components.
    if (!transform->GetHandle() && alternate_ && alternate_->GetComponentCount() == n_)
        return alternate_->CreateToRgbTransform(intent);
    return transform;
}

std::shared_ptr<IccTransform> ColorSpaceIccBased::CreateFromRgbTransform(int32_t intent) const
{
    std::shared_ptr<IccTransform> transform = ColorSpace::CreateFromRgbTransform(intent);
    if (!transform->GetHandle() && alternate_ && alternate_->GetComponentCount() == n_)
        return alternate_->CreateFromRgbTransform(intent);
    return transform;
}

void ColorSpaceIccBased::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    IPDFFile* file = &repository.GetFile();
    PDFObject* element = ColorSpaceElement(object, 1);
    // Cloned before it is resolved, so DoSave writes back the element as it stood in the array.
    if (element)
        profileStream_.reset(element->Clone());
    // Without a stream loading ends here, and a new space stays at zero components with neither
    // profile nor alternate.
    auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(element, file));
    if (!stream)
        return;
    // ICC profiles have at most 15 colour channels; any other count is damage.
    PDFObject* n = ResolveObject(stream->GetEntry("N"), file);
    // A rejected N leaves n_ as it was, which is zero in a new space.
    if (n && n->GetType() == EPOT_Int && GetIntegerValue(n) >= 1 && GetIntegerValue(n) <= 15)
        n_ = static_cast<int32_t>(GetIntegerValue(n));
    range_.clear();
    std::vector<float> range;
    auto* rangeArray = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("Range"), file));
    if (rangeArray) {
        // Reads low and high in pairs and drops an odd last number, so five numbers give two
        // pairs. Unlike ReadFloats, a bad element is replaced alone, by 0 for a low end or 1 for a
        // high end.
        for (size_t i = 0; i + 1 < rangeArray->GetCount() && range_.size() < 15; i += 2) {
            PDFObject* low = ResolveObject(rangeArray->Get(i), file);
            PDFObject* high = ResolveObject(rangeArray->Get(i + 1), file);
            range_.emplace_back(low && low->IsNumber() ? GetNumberValue(low) : 0.0f,
                high && high->IsNumber() ? GetNumberValue(high) : 1.0f);
        }
    }
    // Components the Range does not cover range from 0 to 1.
    while (range_.size() < static_cast<size_t>(n_))
        range_.emplace_back(0.0f, 1.0f);
    try {
        const std::string bytes = stream->GetDecodedData(file);
        profile_ = IccProfile::FromMemory(bytes.data(), bytes.size());
    } catch (const std::exception& error) {
        // An unreadable profile stream: the alternate converts.
        RecordSkippedError({.sink = file,
                               .what = "an ICC profile stream cannot be read",
                               .outcome = "the alternate colour space converts",
                               .object = stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1},
            error);
        // Leaves profile_ non-null, so the create functions still have a profile object to pass
        // on.
        profile_ = std::make_shared<IccProfile>(nullptr);
    }
    alternate_ = NestedColorSpace(repository, stream->GetEntry("Alternate"));
    // An alternate with a different count could not read this space's samples. With N of 3 and a
    // CMYK Alternate, the alternate is dropped and DeviceRGB takes its place below.
    if (alternate_ && alternate_->GetComponentCount() != n_)
        alternate_.reset();
    if (alternate_)
        return;
    // Other counts, such as 2, end without an alternate. If the profile then yields no transform
    // either, sample runs come out white.
    switch (n_) {
    case 1: alternate_ = ColorSpaceDeviceGray::Get(); break;
    case 3: alternate_ = ColorSpaceDeviceRgb::Get(); break;
    case 4: alternate_ = ColorSpaceDeviceCmyk::Get(); break;
    default: break;
    }
}

std::unique_ptr<PDFObject> ColorSpaceIccBased::DoSave(Repository&)
{
    if (GetReference())
        return CopyReference();
    // Nothing can be written for a space that was not loaded from an array with a second element;
    // the caller gets null.
    if (!profileStream_)
        return nullptr;
    auto array = std::make_unique<PDFObjectArray>();
    array->Adopt(new PDFObjectName("ICCBased"));
    // The space keeps its own profileStream_, so it can be saved more than once. The array is
    // returned directly and not added to the file as SaveCie does.
    array->Add(*profileStream_);
    return array;
}

// The component count, alternate and profile stream stay, so an unloaded space still reports its
// count and can still be saved. With range_ empty its components report 0 to 1 until the next
// load.
void ColorSpaceIccBased::DoUnload()
{
    ColorSpaceWithProfile::DoUnload();
    range_.clear();
}

} // namespace Core
