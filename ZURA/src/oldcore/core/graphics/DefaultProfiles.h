// The process-wide default profiles that the device colour spaces use and
// that form the RGB end of every transform, read from the resource root.
// The profile and transform handles are cms/IccProfile.h's.
#pragma once

#include "cms/IccProfile.h"

#include <memory>
#include <string>
#include <vector>

namespace Core {

// The folder and file names of the default profiles under the resource root.
inline constexpr const char* kColorFolder = "Color";
inline constexpr const char* kRgbProfileFile = "sRGB Color Space Profile.icm";
inline constexpr const char* kCmykProfileFile = "USWebCoatedSWOP.icc";

// Builds and installs the three default profiles from the resource root
// (SetResourcePaths). The gray profile is built on its first use (a gray
// profile set before then takes its place); the RGB profile is read
// from its file, or built in memory as standard sRGB when the file cannot
// be read, so that colour-managed conversions never silently turn white.
// The CMYK profile has no honest stand-in: when its file cannot be read the
// slot stays without a handle, its path is added to `missing` and the
// result is false, which start-up reports as an error.
bool InitColorProfiles(std::vector<std::string>* missing = nullptr);

void SetDefaultGrayProfile(std::shared_ptr<IccProfile> profile);
void SetDefaultRgbProfile(std::shared_ptr<IccProfile> profile);
void SetDefaultCmykProfile(std::shared_ptr<IccProfile> profile);
std::shared_ptr<IccProfile> GetDefaultGrayProfile();
std::shared_ptr<IccProfile> GetDefaultRgbProfile();
std::shared_ptr<IccProfile> GetDefaultCmykProfile();

} // namespace Core
