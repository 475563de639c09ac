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
};

DefaultProfiles& Defaults()
{
    static DefaultProfiles defaults;
    return defaults;
}

void Store(std::shared_ptr<IccProfile> DefaultProfiles::*slot, std::shared_ptr<IccProfile> profile)
{
    {
        DefaultProfiles& defaults = Defaults();
        std::lock_guard<std::mutex> guard(defaults.lock);
        (defaults.*slot).swap(profile);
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
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    SetDefaultGrayProfile(CreateCalGrayProfile(d50, 2.2f));

    const std::string rgbPath = ProfilePath(kRgbProfileFile);
    std::shared_ptr<IccProfile> rgb = IccProfile::FromFile(rgbPath);
    if (!rgb->GetHandle())
        rgb = CreateSrgbProfile();
    SetDefaultRgbProfile(rgb);

    const std::string cmykPath = ProfilePath(kCmykProfileFile);
    std::shared_ptr<IccProfile> cmyk = IccProfile::FromFile(cmykPath);
    const bool cmykRead = cmyk->GetHandle() != nullptr;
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
    return Load(&DefaultProfiles::gray);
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
