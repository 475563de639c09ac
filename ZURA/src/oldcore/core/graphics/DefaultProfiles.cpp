/*
 * Holds the process-wide default ICC profiles for gray, RGB and CMYK, one shared set behind one
 * mutex. InitColorProfiles fills it: gray is deferred, RGB falls back to a built-in sRGB profile,
 * and CMYK has no substitute. The setters replace a profile and then clear the device spaces'
 * cached transforms. The getters hand out shared pointers, so a profile in use outlives its
 * replacement.
 */
#include "graphics/DefaultProfiles.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "graphics/ColorSpace.h"

#include <mutex>

namespace Core {

namespace {

struct DefaultProfiles {
    std::mutex lock;
    std::shared_ptr<IccProfile> gray;
    std::shared_ptr<IccProfile> rgb;
    std::shared_ptr<IccProfile> cmyk;
    // The built-in gray profile is made on its first use: sampling its
    // curve takes about a tenth of a short command's start-up, and most
    // commands never convert a gray colour.
    bool grayOnFirstUse = false;
};

DefaultProfiles& Defaults()
{
    static DefaultProfiles defaults;
    return defaults;
}

// `grayOnFirstUse` says whether the gray slot, left empty, is to be built
// on its first use.
void Store(std::shared_ptr<IccProfile> DefaultProfiles::*slot, std::shared_ptr<IccProfile> profile,
    bool grayOnFirstUse = false)
{
    {
        // The swap leaves the old profile in the parameter, so this reference is released after
        // the lock. The caches are cleared outside the lock too, since the mutex is not recursive
        // and a getter called from there would deadlock.
        DefaultProfiles& defaults = Defaults();
        std::lock_guard<std::mutex> guard(defaults.lock);
        (defaults.*slot).swap(profile);
        if (slot == &DefaultProfiles::gray) {
            // Setting gray explicitly, even to null, cancels the deferred build, which would
            // otherwise overwrite it.
            defaults.grayOnFirstUse = grayOnFirstUse;
        }
    }
    // Transforms the device spaces cached from the previous profile are stale.
    ClearDeviceColorSpaceCaches();
}

std::shared_ptr<IccProfile> Load(std::shared_ptr<IccProfile> DefaultProfiles::*slot)
{
    DefaultProfiles& defaults = Defaults();
    std::lock_guard<std::mutex> guard(defaults.lock);
    return defaults.*slot;
}

std::string ProfilePath(const char* file)
{
    std::string root = WStringToUtf8(GetResourcePath(ResourceRootPath));
    for (char& c : root) {
        if (c == '\\')
            c = '/';
    }
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + "/" + kColorFolder + "/" + file;
}

} // namespace

bool InitColorProfiles(std::vector<std::string>* missing)
{
    Store(&DefaultProfiles::gray, nullptr, true);

    const std::string rgbPath = ProfilePath(kRgbProfileFile);
    std::shared_ptr<IccProfile> rgb = IccProfile::FromFile(rgbPath);
    // A null handle marks a profile that could not be read; the object itself still exists.
    if (!rgb->GetHandle())
        rgb = CreateSrgbProfile();
    SetDefaultRgbProfile(rgb);

    const std::string cmykPath = ProfilePath(kCmykProfileFile);
    std::shared_ptr<IccProfile> cmyk = IccProfile::FromFile(cmykPath);
    const bool cmykRead = cmyk->GetHandle() != nullptr;
    // Stored even when unread; the false result and the path added to missing tell the caller.
    SetDefaultCmykProfile(cmyk);
    if (!cmykRead && missing)
        missing->push_back(cmykPath);
    return cmykRead;
}

void SetDefaultGrayProfile(std::shared_ptr<IccProfile> profile)
{
    Store(&DefaultProfiles::gray, std::move(profile));
}
void SetDefaultRgbProfile(std::shared_ptr<IccProfile> profile)
{
    Store(&DefaultProfiles::rgb, std::move(profile));
}
void SetDefaultCmykProfile(std::shared_ptr<IccProfile> profile)
{
    Store(&DefaultProfiles::cmyk, std::move(profile));
}
std::shared_ptr<IccProfile> GetDefaultGrayProfile()
{
    DefaultProfiles& defaults = Defaults();
    std::lock_guard<std::mutex> guard(defaults.lock);
    // Built under the lock, so concurrent first calls make one profile. The flag is cleared last,
    // so a build that throws is tried again.
    if (defaults.grayOnFirstUse) {
        const float d50[3] = {0.9642f, 1.0f, 0.8249f};
        defaults.gray = CreateCalGrayProfile(d50, 2.2f);
        defaults.grayOnFirstUse = false;
    }
    return defaults.gray;
}
std::shared_ptr<IccProfile> GetDefaultRgbProfile()
{
    return Load(&DefaultProfiles::rgb);
}
std::shared_ptr<IccProfile> GetDefaultCmykProfile()
{
    return Load(&DefaultProfiles::cmyk);
}

} // namespace Core
