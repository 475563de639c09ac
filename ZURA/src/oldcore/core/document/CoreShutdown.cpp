#include "document/CoreShutdown.h"

#include "fonts/SystemFonts.h"
#include "graphics/DefaultProfiles.h"

namespace Core {

void ShutdownCore()
{
    ReleaseSystemFonts();
    // Replacing a default profile also empties the shared device spaces'
    // transform caches, so that nothing built from these profiles survives.
    SetDefaultGrayProfile(nullptr);
    SetDefaultRgbProfile(nullptr);
    SetDefaultCmykProfile(nullptr);
}

} // namespace Core
