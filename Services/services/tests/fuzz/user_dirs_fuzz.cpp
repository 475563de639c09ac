// Feeds arbitrary bytes to the user-dirs.dirs reader: whatever it returns is
// empty, or an absolute path.
#include <services/Xdg.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string value = xdg::ParseUserDirsEntry(text, "XDG_DOCUMENTS_DIR", "/home/u");
    if (!value.empty() && value[0] != '/') {
        std::abort();
    }
    return 0;
}
