// The process-wide set-up of the PDF core that every conversion runs first.
#pragma once

#include <string>

namespace Converter {

// Gives the core its folders {application folder + "/resources/", temporary
// folder, application-data folder}, then builds the default colour profiles
// and starts a new scan of the installed fonts. Every conversion does it, so
// each run resets the core's folders.
void InitCoreEnvironment(const std::u16string& applicationDataFolder, const std::u16string& temporaryFolder,
    const std::u16string& applicationFolder);

} // namespace Converter
