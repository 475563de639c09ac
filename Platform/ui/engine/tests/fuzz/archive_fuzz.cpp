// Feeds arbitrary bytes to the UI engine's resource-archive reader as a zip
// archive: every entry it keeps stays inside the archive and reads back.
#include <ui/engine/ResourceArchive.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto archive =
        uiengine::ResourceArchive::FromZip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive) {
        return 0;
    }
    for (const std::string& path : archive->Paths()) {
        if (!uiengine::IsContainedPath(path) || !archive->Read(path)) {
            std::abort();
        }
    }
    archive->Read("../outside");
    return 0;
}
