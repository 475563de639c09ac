// Subsets arbitrary bytes as a font program: the first byte is the face
// index, the next 16 bytes eight glyph indices (16-bit, big-endian), the
// rest the program. A program that cannot be subset gives no result; nothing
// may crash, hang or leak, and a result must be the same on a second run.
#include "fonts/FontSubset.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 17;
    if (size < kHeader)
        return 0;
    const unsigned face = data[0];
    std::set<std::uint32_t> glyphs;
    for (size_t i = 1; i + 1 < kHeader; i += 2)
        glyphs.insert(static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]));
    const std::string program(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
    const auto first = Core::SubsetFontProgram(program, face, glyphs);
    if (first && Core::SubsetFontProgram(program, face, glyphs) != first)
        std::abort();
    return 0;
}
