#include "converter/CoreEnvironment.h"

#include "base/ResourcePaths.h"
#include "fonts/SystemFonts.h"
#include "graphics/DefaultProfiles.h"

namespace Converter {

void InitCoreEnvironment(const std::u16string& applicationDataFolder, const std::u16string& temporaryFolder,
    const std::u16string& applicationFolder)
{
    const std::u16string paths[3] = {applicationFolder + u"/resources/", temporaryFolder, applicationDataFolder};
    Core::SetResourcePaths(paths);
    Core::InitColorProfiles();
    // The JPEG 2000 codec and the ciphers keep no registry that needs
    // setting up; the font scan runs on its own thread.
    Core::InitSystemFonts();
}

} // namespace Converter
