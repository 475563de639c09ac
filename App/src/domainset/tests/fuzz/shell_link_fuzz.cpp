// Feeds arbitrary bytes to the shell-link reader as the content of a ".lnk"
// file: every read stays inside the bytes, and a target, when one comes out,
// is a path.
#include "docmanager/FileKinds.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const std::u16string target =
            domainset::ShortcutTargetOf(std::vector<uint8_t>(data, data + size), u"/links/shortcut.lnk");
        if (target.find(u'\0') != std::u16string::npos) {
            std::abort();
        }
    } catch (const std::exception&) {
        // Text that does not convert: the caller counts it as no target.
        return 0;
    }
    return 0;
}
