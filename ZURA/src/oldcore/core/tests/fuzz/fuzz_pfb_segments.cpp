// The PFB segment check of the standard font programs, on any bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "standard-fonts/StandardFontPrograms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::FindPfbLayoutFault(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
