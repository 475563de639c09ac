#include "cms/IccProfile.h"

#include <lcms2.h>

#include <mutex>

namespace Core {

namespace {

// Serialises the creation of transforms: Little CMS builds its optimised
// pipelines in shared plug-in state.
std::mutex& TransformLock()
{
    static std::mutex lock;
    return lock;
}

cmsCIExyY ToXyY(double X, double Y, double Z)
{
    const double sum = X + Y + Z;
    cmsCIExyY xyY{};
    // A zero sum is damage; D50 keeps the profile usable.
    if (sum == 0.0)
        return {0.3457, 0.3585, 1.0};
    xyY.x = X / sum;
    xyY.y = Y / sum;
    xyY.Y = Y;
    return xyY;
}

cmsToneCurve* PowerCurve(float gamma)
{
    const cmsFloat64Number parameters[1] = {gamma};
    return cmsBuildParametricToneCurve(nullptr, 1, parameters);
}

} // namespace

IccProfile::~IccProfile()
{
    if (handle_)
        cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
}

std::shared_ptr<IccProfile> IccProfile::FromFile(const std::string& path)
{
    return std::make_shared<IccProfile>(cmsOpenProfileFromFile(path.c_str(), "r"));
}

std::shared_ptr<IccProfile> IccProfile::FromMemory(const void* bytes, size_t length)
{
    if (!bytes || length == 0 || length > UINT32_MAX)
        return std::make_shared<IccProfile>(nullptr);
    return std::make_shared<IccProfile>(cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(length)));
}

uint32_t IccFormatWord(const IccFormat& format)
{
    return static_cast<uint32_t>((format.extra * 16 + format.channels) * 8 + 1) | (format.swap ? (1u << 10) : 0u);
}

namespace {

// Black point compensation maps the darkest colour of one profile onto the
// darkest of the other, as colour-managed viewers convert by default:
// without it full black ink (0 0 0 1 k) through the press profile comes out
// as the grey (49, 49, 49) and every dark CMYK colour looks washed out.
// Profiles whose black is already zero (sRGB, the calibrated and Lab spaces)
// convert as before.
void* CreateHandle(void* in, const IccFormat& input, void* out, const IccFormat& output, int32_t intent, bool grid)
{
    // Each side's word names its profile's colour space: Little CMS builds its
    // optimised 8-bit pipelines only for words that say what they hold, and
    // converts several times slower without them.
    const cmsUInt32Number inWord = IccFormatWord(input) | COLORSPACE_SH(_cmsLCMScolorSpace(cmsGetColorSpace(in)));
    const cmsUInt32Number outWord = IccFormatWord(output) | COLORSPACE_SH(_cmsLCMScolorSpace(cmsGetColorSpace(out)));
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | (grid ? 0u : cmsFLAGS_NOOPTIMIZE);
    return cmsCreateTransformTHR(cmsGetProfileContextID(in), in, inWord, out, outWord,
        static_cast<cmsUInt32Number>(intent), flags);
}

// Four or more input channels: the grid is a 4-D (or larger) table whose
// build dwarfs converting a page's colours exactly.
bool ExactSingles(const IccFormat& input)
{
    return input.channels >= 4;
}

void ConvertRuns(void* handle, const IccFormat& input, const IccFormat& output, const uint8_t* in, uint8_t* out,
    size_t count)
{
    // Little CMS counts pixels in 32 bits.
    while (count > 0) {
        const size_t chunk = count > (1u << 30) ? (1u << 30) : count;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(handle), in, out, static_cast<cmsUInt32Number>(chunk));
        in += chunk * static_cast<size_t>(input.channels + input.extra);
        out += chunk * static_cast<size_t>(output.channels + output.extra);
        count -= chunk;
    }
}

} // namespace

IccTransform::IccTransform(const IccFormat& input, const IccFormat& output, int32_t intent,
    std::shared_ptr<IccProfile> inputProfile, std::shared_ptr<IccProfile> outputProfile)
    : input_(input), output_(output)
{
    void* in = inputProfile ? inputProfile->GetHandle() : nullptr;
    void* out = outputProfile ? outputProfile->GetHandle() : nullptr;
    // Every side has 1 to 15 channels; Little CMS refuses other counts anyway,
    // but its format word would silently wrap them.
    if (!in || !out || input.channels < 1 || input.channels > 15 || output.channels < 1 || output.channels > 15)
        return;
    if (intent < 0 || intent > 3)
        intent = INTENT_RELATIVE_COLORIMETRIC;
    intent_ = intent;
    std::lock_guard<std::mutex> guard(TransformLock());
    if (!ExactSingles(input)) {
        handle_ = CreateHandle(in, input, out, output, intent, true);
        runHandle_.store(handle_);
        return;
    }
    handle_ = CreateHandle(in, input, out, output, intent, false);
    inputProfile_ = std::move(inputProfile);
    outputProfile_ = std::move(outputProfile);
}

IccTransform::~IccTransform()
{
    void* runs = runHandle_.load();
    if (runs && runs != handle_)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(runs));
    if (handle_)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

void* IccTransform::RunHandle() const
{
    if (void* runs = runHandle_.load(std::memory_order_acquire))
        return runs;
    std::lock_guard<std::mutex> guard(TransformLock());
    if (void* runs = runHandle_.load(std::memory_order_acquire))
        return runs;
    void* runs = CreateHandle(inputProfile_->GetHandle(), input_, outputProfile_->GetHandle(), output_, intent_, true);
    // Should the grid be refused where the exact pipeline was not, runs
    // convert exactly too.
    if (!runs)
        runs = handle_;
    runHandle_.store(runs, std::memory_order_release);
    return runs;
}

void IccTransform::Apply(const uint8_t* in, uint8_t* out, size_t count) const
{
    if (!handle_ || !in || !out || count == 0)
        return;
    ConvertRuns(count == 1 ? handle_ : RunHandle(), input_, output_, in, out, count);
}

std::shared_ptr<IccProfile> CreateCalGrayProfile(const float whitePoint[3], float gamma)
{
    const cmsCIExyY white = ToXyY(whitePoint[0], whitePoint[1], whitePoint[2]);
    cmsToneCurve* curve = PowerCurve(gamma);
    void* handle = curve ? cmsCreateGrayProfileTHR(nullptr, &white, curve) : nullptr;
    if (curve)
        cmsFreeToneCurve(curve);
    return std::make_shared<IccProfile>(handle);
}

std::shared_ptr<IccProfile> CreateCalRgbProfile(const float whitePoint[3], const float gamma[3], const float matrix[9])
{
    const cmsCIExyY white = ToXyY(whitePoint[0], whitePoint[1], whitePoint[2]);
    const cmsCIExyYTRIPLE primaries = {
        ToXyY(matrix[0], matrix[1], matrix[2]),
        ToXyY(matrix[3], matrix[4], matrix[5]),
        ToXyY(matrix[6], matrix[7], matrix[8]),
    };
    cmsToneCurve* curves[3] = {PowerCurve(gamma[0]), PowerCurve(gamma[1]), PowerCurve(gamma[2])};
    void* handle = nullptr;
    if (curves[0] && curves[1] && curves[2])
        handle = cmsCreateRGBProfileTHR(nullptr, &white, &primaries, curves);
    for (cmsToneCurve* curve : curves) {
        if (curve)
            cmsFreeToneCurve(curve);
    }
    return std::make_shared<IccProfile>(handle);
}

std::shared_ptr<IccProfile> CreateLabProfile(const float whitePoint[3])
{
    const cmsCIExyY white = ToXyY(whitePoint[0], whitePoint[1], whitePoint[2]);
    return std::make_shared<IccProfile>(cmsCreateLab4ProfileTHR(nullptr, &white));
}

std::shared_ptr<IccProfile> CreateSrgbProfile()
{
    return std::make_shared<IccProfile>(cmsCreate_sRGBProfile());
}

} // namespace Core
